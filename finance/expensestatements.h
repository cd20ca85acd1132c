#pragma once
#include <QDate>
#include <QString>

class Connection;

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
// stored or new, is closed; a change or deletion is change-logged and gives the rows changed.
void AddExpense(Connection &conn, const QDate &day, double amount, const QString &description,
                const QString &paymentMethod);
int ChangeExpense(Connection &conn, qint64 id, const QDate &day, double amount, const QString &description,
                  const QString &paymentMethod);
int DeleteExpense(Connection &conn, qint64 id);

// Why a typed amount cannot be stored, or empty.
QString ExpenseAmountProblem(const QString &amount);

// The description box's first line.
inline const QString kExpenseMemoStart = QStringLiteral("事项：");
