/*
 * A modal dialog that lists checked backups and restores the chosen one over the database of a
 * given connection, together with the start-up routine that shows it. Callers build the list with
 * RecoveryCandidates, at most kOffered entries, and pass the number refused. The dialog keeps its
 * own copy of the list, and row i of backupList is m_candidates[i]. A successful restore keeps the
 * unusable file, tells the user and accepts the dialog; "退出" rejects it.
 */
#include "maintenance/recoverwindow.h"

#include "datalayer/connection.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/labelfor.h"
#include "datalayer/numbertext.h"
#include "datalayer/databasecopy.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

RecoverWindow::RecoverWindow(Connection &conn, const QString &problem, const QList<RecoveryCandidate> &candidates,
                             int refused, QWidget *parent)
    : QDialog(parent), m_conn(conn), m_candidates(candidates)
{
    // The dialog is not destroyed on close, because callers keep it on the stack and read the
    // result of exec() afterwards.
    MakeToolWindow(this, QStringLiteral("Form_recover"), QStringLiteral("数据库无法使用"), {520, 340},
                   {.destroyedWhenClosed = false, .closedByEscape = false}); // closing it ends the program
    QString text = QStringLiteral("数据库无法使用：") + problem + '\n' +
                   QDir::toNativeSeparators(QFileInfo(conn.Database()).absoluteFilePath()) + "\n\n";
    text += candidates.isEmpty() ? QStringLiteral("没有通过检查的备份可以还原。按“退出”结束程序，文件都保持原样。")
                                 : QStringLiteral("请选择一个备份还原，或按“退出”结束程序（文件都保持原样）。");
    // The refused count is mentioned only when at least one backup failed the check.
    if (refused > 0)
        text += QStringLiteral("\n另有 ") + QString::number(refused) + QStringLiteral(" 个备份未通过检查，不能还原。");
    problemLabel = new QLabel(text, this);
    problemLabel->setObjectName(QStringLiteral("Label1"));
    problemLabel->setWordWrap(true);
    auto *listLabel = new QLabel(QStringLiteral("可还原的备份："), this);
    backupList = new QListWidget(this);
    backupList->setObjectName(QStringLiteral("ListBox1"));
    LabelFor(listLabel, backupList);
    for (const RecoveryCandidate &c : candidates)
        backupList->addItem(c.day + QStringLiteral(" / ") + c.name + QStringLiteral("    （写于 ") +
                          DateToStr(c.written.date()) + ' ' + TimeToStr(c.written.time()) + QStringLiteral("）"));
    // The first backup is preselected; with no candidates nothing is selected.
    backupList->setCurrentRow(candidates.isEmpty() ? -1 : 0);
    failureLabel = new QLabel(this);
    failureLabel->setObjectName(QStringLiteral("Label2"));
    failureLabel->setWordWrap(true);
    failureLabel->setStyleSheet(QStringLiteral("color: red;"));
    restoreButton = MakeButton(this, "Button1", QStringLiteral("还原"), QRect());
    restoreButton->setAccessibleName(restoreButton->text());
    // With no candidates only "退出" can be used.
    restoreButton->setEnabled(!candidates.isEmpty());
    exitButton = MakeButton(this, "Button2", QStringLiteral("退出"), QRect());
    exitButton->setAccessibleName(exitButton->text());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(restoreButton);
    buttons->addWidget(exitButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(problemLabel);
    layout->addWidget(listLabel);
    layout->addWidget(backupList, 1);
    layout->addWidget(failureLabel);
    layout->addLayout(buttons);

    connect(restoreButton, &QPushButton::clicked, this, &RecoverWindow::restoreClicked);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row (by double-click or Enter) restores it, just as the button does.
    connect(backupList, &QListWidget::itemActivated, this, &RecoverWindow::restoreClicked);
}

void RecoverWindow::restoreClicked()
{
    const int row = backupList->currentRow();
    // With no row selected there is nothing to restore.
    if (row < 0 || row >= m_candidates.size())
        return;
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定还原此数据库!")))
        return;
    // The file that could not be used may still hold rows written since the backup: it is kept.
    const QString kept = KeptDamagedPath(m_conn.Database());
    // The second argument is passed empty; an empty result means the chosen backup is now in
    // place.
    const QString problem = RestoreDatabase(m_conn, m_candidates[row].path, QString(), kept);
    if (!problem.isEmpty()) {
        // On failure the dialog stays open with the reason shown, so another backup can be tried.
        failureLabel->setText(QStringLiteral("数据库还原失败：") + problem);
        return;
    }
    QString text = QStringLiteral("数据库还原成功：") + QDir::toNativeSeparators(m_candidates[row].path);
    if (QFileInfo::exists(kept))
        text += QStringLiteral("\n无法使用的数据库保存在：") + QDir::toNativeSeparators(kept);
    Dialogs::Notice(this, text);
    accept();
}

bool RecoverAtStartup(Connection &conn, const QString &backupFolder)
{
    const StartupFinding found = CheckAtStartup(conn, backupFolder);
    // Only a Damaged finding opens the dialog; every other state lets start-up continue.
    if (found.state != StartupFinding::Damaged)
        return true; // a file held by another program is the login's to report
    int refused = 0;
    const QList<RecoveryCandidate> candidates = RecoveryCandidates(backupFolder, RecoverWindow::kOffered, &refused);
    RecoverWindow window(conn, found.problem, candidates, refused);
    // A rejected dialog returns false, and the caller ends the program.
    if (window.exec() != QDialog::Accepted)
        return false;
    // The file in place now is a checked backup, not the one the unclean run left.
    MarkEnded(conn.Database());
    return true;
}
