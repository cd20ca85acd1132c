/*
 * Tests four pieces of the data layer and widgets. PinyinInitial maps the first character of a
 * text to a letter through its GBK code. ListFolder appends a folder's entries to a list.
 * PrepareForm makes labels see-through. LabeledEdit joins a caption to a line edit. The pinyin
 * cases form a parameter table run by one TEST_P, and a premise test checks that the GBK
 * conversions give the codes the table names. The folder tests share a temporary tree built in
 * SetUp, and the form tests show real widgets and read pixels back from a grab.
 */
#include "datalayer/gbk.h"
#include "widgets/labelededit.h"
#include "datalayer/sysfun.h"
#include "widgets/formpreparation.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// One pinyin case holds a name for gtest's output, the input text and the expected letter; a space
// means the text yields no letter, as the Latin, digit and empty cases show.
struct InitialCase {
    const char *name;
    QString text;
    char initial;
};

class PinyinInitialTest : public ::testing::TestWithParam<InitialCase> {};

TEST_P(PinyinInitialTest, GivesTheLetterOfTheFirstCharactersRange)
{
    // The expected char is wrapped as a QChar, so for the space cases PinyinInitial must return a
    // real space, not a null QChar.
    EXPECT_EQ(PinyinInitial(GetParam().text), QChar(QLatin1Char(GetParam().initial)));
}

// Lets a case name a GBK code exactly, as raw bytes, instead of writing the character in source;
// QByteArray(const char *) reads up to the first zero byte.
QString Gbk(const char *bytes)
{
    return FromGbk(QByteArray(bytes));
}

// The lambda names each instance after its name field, so a failure reads as
// Cases/PinyinInitialTest.FirstOfB. Besides Chinese text, the table covers texts opening with a
// Latin letter, a digit, full-width punctuation or kana, and an empty text. It also covers the
// first and last codes that give a letter, a code past them, and pairs of codes one apart that
// expect neighbouring letters and so pin each edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, PinyinInitialTest,
    ::testing::Values(InitialCase{"TieGuanYin", QStringLiteral("铁观音"), 'T'},
                      InitialCase{"Xue", QStringLiteral("雪芽"), 'X'},
                      InitialCase{"AnXi", QStringLiteral("安溪"), 'A'},
                      InitialCase{"LatinLetter", QStringLiteral("Longjing"), ' '},
                      InitialCase{"Digit", QStringLiteral("1号茶"), ' '},
                      InitialCase{"Empty", QString(), ' '},
                      InitialCase{"SingleByte", QStringLiteral("a"), ' '},
                      InitialCase{"FirstLevelFirst", Gbk("\xB0\xA1"), 'A'},
                      InitialCase{"FirstLevelLast", Gbk("\xD7\xF9"), 'Z'},
                      InitialCase{"SecondLevel", Gbk("\xD8\xA1"), ' '},
                      InitialCase{"LastOfA", Gbk("\xB0\xC4"), 'A'},
                      InitialCase{"FirstOfB", Gbk("\xB0\xC5"), 'B'},
                      InitialCase{"LastOfO", Gbk("\xC5\xBD"), 'O'},
                      InitialCase{"FirstOfP", Gbk("\xC5\xBE"), 'P'},
                      InitialCase{"LastOfT", Gbk("\xCD\xD9"), 'T'},
                      InitialCase{"FirstOfW", Gbk("\xCD\xDA"), 'W'},
                      // A GBK extension code inside a range counts by its raw value.
                      InitialCase{"ExtensionInsideB", Gbk("\xB1\x40"), 'B'},
                      InitialCase{"ExtensionBeforeA", Gbk("\xB0\x40"), ' '},
                      InitialCase{"Punctuation", QStringLiteral("，雪"), ' '},
                      InitialCase{"Kana", QStringLiteral("あ"), ' '}),
    [](const ::testing::TestParamInfo<InitialCase> &info) { return std::string(info.param.name); });

// Checks what the table leans on: a character converts to the two bytes named, an extension code
// survives FromGbk then ToGbk unchanged, and the SecondLevel bytes become one QChar. If any of
// these fails, the parameter cases prove nothing.
TEST(PinyinInitialPremise, TheCasesHoldTheCodesTheyName)
{
    EXPECT_EQ(ToGbk(QStringLiteral("雪")), QByteArray("\xD1\xA9"));
    EXPECT_EQ(ToGbk(Gbk("\xB1\x40")), QByteArray("\xB1\x40"));
    EXPECT_EQ(Gbk("\xD8\xA1").size(), 1);
}

// Builds skins under a fresh temporary directory with two subfolders, one dot-named, and four
// files, one dot-named and one with a non-Latin name. QTemporaryDir removes the tree when the
// fixture goes.
class ListFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("skins/old")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("skins/.cache")));
        // Opening a QFile WriteOnly creates it empty, and it closes as the QFile leaves scope on
        // each pass.
        for (const char *name : {"skin0076.skn", "skin0012.skn", ".hidden", "皮肤.skn"}) {
            QFile file(folder() + "/" + QString::fromUtf8(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    QString folder() const { return m_dir.filePath(QStringLiteral("skins")); }

    QTemporaryDir m_dir;
};

// The bare path and the path ending in either separator must give the same result: old and the
// three visible files in this order, with .cache and .hidden left out. The count returned is the
// list's new size.
TEST_F(ListFolderTest, ListsFilesAndFoldersButNoDotNames)
{
    const QStringList expected{QStringLiteral("old"), QStringLiteral("skin0012.skn"), QStringLiteral("skin0076.skn"),
                               QStringLiteral("皮肤.skn")};
    for (const QString &path : {folder(), folder() + "/", folder() + "\\"}) {
        QStringList names;
        EXPECT_EQ(ListFolder(path, names), 4) << path.toStdString();
        EXPECT_EQ(names, expected) << path.toStdString();
    }
}

// A dot file alone adds nothing, so the only name is the subfolder.
TEST_F(ListFolderTest, AFolderWithOnlyOldAndADotFileGivesOld)
{
    const QString path = m_dir.filePath(QStringLiteral("bakdata"));
    ASSERT_TRUE(QDir().mkpath(path + "/old"));
    QFile dotFile(path + "/.keep");
    ASSERT_TRUE(dotFile.open(QIODevice::WriteOnly));
    QStringList names;
    EXPECT_EQ(ListFolder(path, names), 1);
    EXPECT_EQ(names, QStringList{QStringLiteral("old")});
}

// ListFolder appends rather than replaces, so the earlier entry stays first and the return is the
// whole list's size, 1 + 4 = 5.
TEST_F(ListFolderTest, NamesAlreadyInTheListStayAndCount)
{
    QStringList names{QStringLiteral("earlier")};
    EXPECT_EQ(ListFolder(folder(), names), 5);
    EXPECT_EQ(names.first(), "earlier");
    EXPECT_EQ(names.size(), 5);
}

// A missing path, a path naming a file and an empty string all leave the list untouched, and the
// return is its unchanged size, 1.
TEST_F(ListFolderTest, WhatIsNoFolderLeavesTheListAsItWas)
{
    for (const QString &path : {m_dir.filePath(QStringLiteral("missing")), folder() + "/skin0012.skn", QString()}) {
        QStringList names{QStringLiteral("earlier")};
        EXPECT_EQ(ListFolder(path, names), 1) << path.toStdString();
        EXPECT_EQ(names, QStringList{QStringLiteral("earlier")}) << path.toStdString();
    }
}

// A widget paints its palette's Window colour only with autoFillBackground set, so both steps are
// needed for the colour to show in a grab.
void MakeOpaque(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The colour the form shows at the right end of a widget, where no caption text reaches.
QColor ShownBehind(QWidget *form, QWidget *widget)
{
    // The sample point is mapped into form coordinates and scaled by devicePixelRatio, because the
    // grabbed image has that many pixels per logical unit: at a ratio of 2, point (198, 10)
    // becomes pixel (396, 20).
    const QImage image = form->grab().toImage();
    const QPoint point = widget->mapTo(form, QPoint(widget->width() - 2, widget->height() / 2));
    return image.pixelColor(point * image.devicePixelRatio());
}

// With a red form and blue labels, each label's sampled pixel must turn from blue to red after
// PrepareForm, which shows the label no longer paints its own background.
TEST(PrepareForm, MakesLabelsAndLabeledEditLabelsTransparent)
{
    QWidget form;
    form.resize(300, 200);
    MakeOpaque(&form, Qt::red);
    auto *layout = new QVBoxLayout(&form);
    auto *panel = new QFrame(&form); // labels on panels belong to the form too
    auto *panelLayout = new QVBoxLayout(panel);
    auto *label = new QLabel(panel);
    label->setObjectName(QStringLiteral("Label1"));
    panelLayout->addWidget(label);
    auto *edit = new LabeledEdit(QStringLiteral("单价"), &form);
    edit->setObjectName(QStringLiteral("LabeledEdit3"));
    layout->addWidget(panel);
    layout->addWidget(edit);
    for (QLabel *l : {label, edit->EditLabel()}) {
        // The 200-pixel minimum width leaves the right end of each label clear of caption text,
        // where ShownBehind samples.
        l->setMinimumSize(200, 20);
        MakeOpaque(l, Qt::blue);
    }
    form.show();
    QApplication::processEvents();
    // This proves the blue really shows before the call, so red afterwards can only come from
    // PrepareForm.
    ASSERT_EQ(ShownBehind(&form, label), QColor(Qt::blue));

    PrepareForm(&form);

    for (QLabel *l : {label, edit->EditLabel()}) {
        EXPECT_FALSE(l->autoFillBackground());
        // Both the cleared autofill flag and a zero-alpha Window colour are required, not just one
        // of them.
        EXPECT_EQ(l->palette().color(QPalette::Window).alpha(), 0);
        EXPECT_EQ(ShownBehind(&form, l), QColor(Qt::red));
    }
}

// Returns the name that accessibility tools read from the widget, or an empty string when Qt gives
// no interface for it.
QString AccessibleName(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The caption is the label's buddy and names the edit for accessibility, and a new caption renames
// it. Surrounding spaces are trimmed and the & marker dropped, so " 实收款(&S) " gives "实收款(S)" both
// through the interface and in the edit's own accessibleName.
TEST(LabeledEdit, TheEditIsNamedByItsCaption)
{
    LabeledEdit edit(QStringLiteral("重量"));
    EXPECT_EQ(edit.EditLabel()->buddy(), edit.Edit());
    EXPECT_EQ(AccessibleName(edit.Edit()), "重量");
    edit.setLabelText(QStringLiteral("单价"));
    EXPECT_EQ(AccessibleName(edit.Edit()), "单价");
    edit.setLabelText(QStringLiteral(" 实收款(&S) "));
    EXPECT_EQ(AccessibleName(edit.Edit()), "实收款(S)");
    EXPECT_EQ(edit.Edit()->accessibleName(), "实收款(S)");
}

// text() and setText() reach the inner QLineEdit in both directions. processEvents lets the layout
// apply geometry before it is read: Above puts the caption's bottom over the edit's top, and Left
// puts its right edge before the edit's left.
TEST(LabeledEdit, TextPassesThroughAndTheCaptionMoves)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new LabeledEdit(QStringLiteral("编号"), &form);
    layout->addWidget(edit);
    edit->setText(QStringLiteral("T0001"));
    EXPECT_EQ(edit->Edit()->text(), "T0001");
    edit->Edit()->setText(QStringLiteral("X0002"));
    EXPECT_EQ(edit->text(), "X0002");

    form.show();
    QApplication::processEvents();
    EXPECT_EQ(edit->labelPosition(), LabeledEdit::Above);
    EXPECT_LT(edit->EditLabel()->geometry().bottom(), edit->Edit()->geometry().top());
    edit->setLabelPosition(LabeledEdit::Left);
    QApplication::processEvents();
    EXPECT_LT(edit->EditLabel()->geometry().right(), edit->Edit()->geometry().left());
}

} // namespace
