#include "app/aboutwindow.h"
#include "app/folders.h"
#include "datalayer/programfolder.h"
#include "tests/support/testfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(DataFolderLayout, TheFirstStartCopiesTheInstallationDatabaseAndLaterStartsKeepTheBooks)
{
    QTemporaryDir program, home;
    write(program.filePath("data/datas.mdb"), "installation");
    const QString data = home.filePath(".local/share/Tessaly");
    EXPECT_EQ(LayOutDataFolder(program.path(), data), "");
    EXPECT_TRUE(QFileInfo(data + "/bakdata").isDir());
    EXPECT_EQ(read(data + "/data/datas.mdb"), "installation");

    write(data + "/data/datas.mdb", "the shop's books");
    write(program.filePath("data/datas.mdb"), "a newer installation");
    EXPECT_EQ(LayOutDataFolder(program.path(), data), "");
    EXPECT_EQ(read(data + "/data/datas.mdb"), "the shop's books");
    EXPECT_TRUE(QDir(data + "/data").entryList(QDir::Files | QDir::Hidden).size() == 1); // no temporaries left
}

TEST(DataFolderLayout, WithoutAnInstallationDatabaseTheReasonIsGivenAndNoBooksAreMade)
{
    QTemporaryDir program, home;
    const QString data = home.filePath("Tessaly");
    EXPECT_EQ(LayOutDataFolder(program.path(), data), "无法创建数据库文件 " + data + "/data/datas.mdb");
    EXPECT_FALSE(QFileInfo::exists(data + "/data/datas.mdb"));
}

TEST(DataFolderLayout, AFolderBesideTheProgramIsLeftAsItIs)
{
    TestFolder folder;
    const QByteArray before = read(folder.DatabasePath());
    EXPECT_EQ(CreateProgramFolders(), "");
    EXPECT_EQ(read(folder.DatabasePath()), before);
    EXPECT_TRUE(QFileInfo(folder.Path("bakdata")).isDir());
}

TEST(DataFolderLayout, TheAboutTextSaysWhereTheBooksAre)
{
    TestFolder folder;
    const QString text = AboutText();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(folder.DatabasePath()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(DataFolder())));
}

} // namespace
