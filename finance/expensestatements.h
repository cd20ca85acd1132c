#pragma once
#include <QDate>
#include <QString>

class Connection;
class RowAsLoaded;

// The statements of the expenses window over 支出管理.

// Every expense newest day first ("重新导入"), or the expenses of one day ("查").
QString ExpenseListStatement();
QString ExpenseDayStatement(const QDate &day);

// Add, change and delete; the amount as checked, the description quoted whole.
QString ExpenseInsertStatement(const QDate &day, double amount, const QString &description,
                               const QString &paymentMethod);
QString ExpenseUpdateStatement(qint64 id, const QDate &day, double amount, const QString &description,
                               const QString &paymentMethod);
QString ExpenseDeleteStatement(qint64 id);

// The writes inside the caller's transaction, refused (WriteRefused) when the expense's day,
// stored or new, is closed; a change or deletion is of the expense as the window loaded it (one
// changed since is refused with kExpenseChanged), change-logged, and gives the rows changed (0:
// gone).
void AddExpense(Connection &conn, const QDate &day, double amount, const QString &description,
                const QString &paymentMethod);
int ChangeExpense(Connection &conn, const RowAsLoaded &loaded, const QDate &day, double amount,
                  const QString &description, const QString &paymentMethod);
int DeleteExpense(Connection &conn, const RowAsLoaded &loaded);
inline const QString kExpenseChanged = QStringLiteral("此支出记录刚被其他柜台修改，请重新选择后再修改!");

// Why a typed amount cannot be stored, or empty.
QString ExpenseAmountProblem(const QString &amount);

// The description box's first line.
inline const QString kExpenseMemoStart = QStringLiteral("事项：");
