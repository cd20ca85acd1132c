#pragma once
#include <QString>

// The fixed texts of the standard boxes. The data layer refuses writes with them too, so they
// live here, below the boxes that show them.
namespace Dialogs {

inline const QString kCaption = QStringLiteral("提示!");
// The notice of a change or deletion that names no row of the list.
inline const QString kChooseRow = QStringLiteral("请先在列表中选择一条记录!");
// The notice of a change or deletion whose row is no longer in the table.
inline const QString kRowGone = QStringLiteral("所选记录已不存在，请在列表中重新选择!");

// A lot-number lookup that failed for another reason than an unknown number: nothing is loaded.
inline QString LookUpFailed(const QString &lotNumber, const QString &reason)
{
    return QStringLiteral("查找编号“") + lotNumber + QStringLiteral("”时出错，没有载入任何茶叶：") + reason;
}

} // namespace Dialogs
