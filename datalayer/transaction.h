#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

class Connection;

// A write the books refuse while it runs (too little stock, a lot changed meanwhile): the
// transaction is rolled back and the text shown as a notice.
class WriteRefused : public std::runtime_error {
public:
    explicit WriteRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

enum class Together { Done, Refused, Failed };

// Runs work as one transaction: committed when it returns, rolled back when it throws.
// Refused (WriteRefused) and Failed (the engine's error) leave their text in conn.LastError().
Together RunTogether(Connection &conn, const std::function<void()> &work);

// Ends a transaction that failed, whatever the engine did already. On a server a failed
// transaction stays aborted until rolled back: every later statement of the connection fails.
void RollBackFailed(Connection &conn);


