/*
 * Checks how ChooseFolders picks the program and data folders. A writable folder of the program's
 * own keeps data beside it. A layout of usr/bin with usr/share/tessaly counts as installed,
 * sending program files to share and data to the user's data folder. A folder that cannot be
 * written sends data to the user's folder. UserData points XDG_DATA_HOME at a temporary folder for
 * each test and restores the old value when it goes out of scope.
 */
#include "datalayer/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A scratch user data folder for QStandardPaths, put back afterwards.
class UserData {
public:
    // The old value is saved before it is overwritten. home is declared before m_old, so it
    // already exists when the body reads its path.
    UserData() : m_old(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", QFile::encodeName(home.path())); }
    ~UserData()
    {
        // qgetenv gives a null array when the variable was unset, so an unset variable is unset
        // again rather than left set to empty.
        if (m_old.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_old);
    }
    // The data folder expected under the scratch XDG_DATA_HOME.
    QString Folder() const { return home.path() + "/Tessaly/"; }
    QTemporaryDir home;

private:
    QByteArray m_old;
};

TEST(DataFolder, AFolderOfItsOwnThatCanBeWrittenKeepsTheBooksBesideTheProgram)
{
    QTemporaryDir stick;
    UserData user;
    const FolderChoice c = ChooseFolders(stick.path());
    EXPECT_FALSE(c.installed);
    EXPECT_EQ(c.programFolder, stick.path() + "/");
    EXPECT_EQ(c.dataFolder, stick.path() + "/");
}

TEST(DataFolder, AnInstalledProgramKeepsTheBooksInTheUsersDataFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("usr/bin"));
    ASSERT_TRUE(QDir(root.path()).mkpath("usr/share/tessaly"));
    UserData user;
    // Even where the program's folders can be written, as by root.
    const FolderChoice c = ChooseFolders(root.path() + "/usr/bin");
    EXPECT_TRUE(c.installed);
    EXPECT_EQ(c.programFolder, root.path() + "/usr/share/tessaly/");
    EXPECT_EQ(c.dataFolder, user.Folder());
}

TEST(DataFolder, AProgramFolderThatCannotBeWrittenSendsTheBooksToTheUsersDataFolder)
{
    // Root ignores permission bits, so a read-only folder would still be writable.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    QTemporaryDir readOnly;
    UserData user;
    // The owner can read and enter the folder but not write to it.
    ASSERT_TRUE(QFile(readOnly.path()).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    const FolderChoice c = ChooseFolders(readOnly.path());
    // Write permission is given back so QTemporaryDir can delete the folder.
    QFile(readOnly.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(c.programFolder, readOnly.path() + "/");
    EXPECT_EQ(c.dataFolder, user.Folder());
}

TEST(DataFolder, ATestFolderHoldsBothAndEveryDataPathComesFromIt)
{
    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    EXPECT_EQ(DataFolder(), dir.path() + "/");
    EXPECT_EQ(DataPath("config.ini"), dir.path() + "/config.ini");
    EXPECT_EQ(ProgramPath("skins"), dir.path() + "/skins");
    SetProgramFolder(QString());
}

} // namespace
