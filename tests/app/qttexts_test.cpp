/*
 * Checks that installing Qt's own Chinese translations switches the save dialog from English texts
 * to Chinese ones. saveDialogTexts builds and shows a fresh dialog each time and gathers its
 * visible, non-empty button and label texts. The test reads these texts before and after
 * InstallQtChineseTexts. It then removes and deletes the translator so later tests see
 * untranslated texts.
 */
#include "app/qttexts.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// The visible texts of the save dialog's buttons and captions.
QStringList saveDialogTexts()
{
    const auto dialog = Dialogs::MakeSaveDialog(
        nullptr, {Dialogs::Kind::SaveFile, {}, QStringLiteral("导出"), QStringLiteral("/tmp/a.txt"),
                  {QStringLiteral("文本文件 (*.txt)")}});
    dialog->show();
    QStringList texts;
    for (const QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->isVisible() && !b->text().isEmpty())
            texts << b->text();
    for (const QLabel *l : dialog->findChildren<QLabel *>())
        if (l->isVisible() && !l->text().isEmpty())
            texts << l->text();
    return texts;
}

TEST(QtTexts, TheSaveDialogSpeaksChineseOnceQtsTextsAreInstalled)
{
    // Treats as English any text made only of Latin letters, spaces, colons, dots and the &
    // mnemonic marker, such as &Save.
    const QRegularExpression english(QStringLiteral("^[&A-Za-z :.]+$"));
    // Without Qt's texts the buttons read "Save" and "Cancel": the check below can tell.
    bool englishBefore = false;
    for (const QString &t : saveDialogTexts())
        englishBefore = englishBefore || english.match(t).hasMatch();
    EXPECT_TRUE(englishBefore);

    QTranslator *texts = InstallQtChineseTexts(*qApp);
    ASSERT_NE(texts, nullptr) << "Qt's Chinese translations (qt6-translations-l10n) are missing";
    const QStringList after = saveDialogTexts();
    QCoreApplication::removeTranslator(texts);
    delete texts;
    EXPECT_FALSE(after.isEmpty());
    for (const QString &t : after)
        EXPECT_FALSE(english.match(t).hasMatch()) << t.toStdString();
    // Accepts the save button text with or without its mnemonic.
    EXPECT_TRUE(after.contains(QStringLiteral("保存(&S)")) || after.contains(QStringLiteral("保存")))
        << after.join(u'|').toStdString();
}

} // namespace
