/*
 * Handles damage that the engine reports while the books are in use. The live connection is
 * closed, FindDamage classifies the damage, and then one of three things happens: no damage leaves
 * things as they were; intact rows lead to a rebuild; otherwise the recovery dialog is opened on
 * the checked backups. Each branch tells the user in a dialog and returns its DamageRepair
 * outcome.
 */
#include "maintenance/damagerepair.h"

#include "datalayer/connection.h"
#include "datalayer/databasecheck.h"
#include "datalayer/databasecopy.h"
#include "datalayer/dberror.h"
#include "maintenance/recoverwindow.h"
#include "maintenance/startupcheck.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QFileInfo>

DamageRepair RepairDamage(Connection &live, const QString &backupFolder, const QString &engineText, QWidget *owner)
{
    live.Close(); // the check reads the file on connections of its own
    const QString path = live.Database();
    const Damage damage = FindDamage(path);
    // With nothing found, the connection is reopened; a failed reopen is ignored here and the
    // engine's own text is shown.
    if (damage == Damage::None) {
        try {
            live.Open();
        } catch (const DbError &) {
        }
        Dialogs::ShowError(owner, DamageText(engineText));
        return DamageRepair::NotFound;
    }
    QString why = QStringLiteral("数据库文件已损坏，有记录无法读出");
    if (damage == Damage::RowsIntact) {
        const QString kept = KeptDamagedPath(path);
        // A failed rebuild does not return here: its reason is added to why and control falls
        // through to the recovery dialog.
        const QString problem = RebuildFromRows(live, kept);
        if (problem.isEmpty()) {
            QString text = QStringLiteral("数据库文件的索引已损坏，记录都完好：程序已从记录重建了数据库（REINDEX），"
                                          "刚才的操作没有完成，请再做一次。");
            if (QFileInfo::exists(kept))
                text += QStringLiteral("\n损坏的文件保存在：") + QDir::toNativeSeparators(kept);
            Dialogs::Notice(owner, text);
            return DamageRepair::Rebuilt;
        }
        why = QStringLiteral("数据库文件的索引已损坏，重建没有成功（") + problem + QStringLiteral("）");
    }
    Dialogs::ShowError(owner, why + QStringLiteral("，刚才的操作没有完成。\n接下来的窗口列出通过检查的备份，请选一个还原。"));
    // Filled by RecoveryCandidates with the number of backups that failed the check, so the dialog
    // can mention them.
    int refused = 0;
    const QList<RecoveryCandidate> candidates = RecoveryCandidates(backupFolder, RecoverWindow::kOffered, &refused);
    RecoverWindow window(live, why, candidates, refused, owner);
    if (window.exec() == QDialog::Accepted)
        return DamageRepair::Restored;
    return DamageRepair::Ended;
}
