#pragma once
#include "maintenance/startupcheck.h"

#include <QDialog>

class Connection;
class QLabel;
class QListWidget;
class QPushButton;

// Shown at start-up when the database cannot be used: says why, offers the newest backups
// that pass the backup check, and puts the chosen one in place through the restore routine.
// Accepted once a backup is in place; rejected when the user ends the program, with every
// file as it was.
class RecoverWindow : public QDialog {
    Q_OBJECT
public:
    RecoverWindow(Connection &conn, const QString &problem, const QList<RecoveryCandidate> &candidates,
                  int refused, QWidget *parent = nullptr);

    QLabel *problemLabel;        // what is wrong
    QListWidget *backupList; // the backups offered, newest first
    QPushButton *restoreButton;  // 还原
    QPushButton *exitButton;  // 退出
    QLabel *failureLabel;        // the outcome of a restore that failed

    // How many backups are offered at most.
    static constexpr int kOffered = 8;

public slots:
    void restoreClicked();

private:
    Connection &m_conn;
    QList<RecoveryCandidate> m_candidates;
};

// The start-up before the login: clears leftovers, checks the database on conn (the login's
// connection) and, when it cannot be used, shows the recovery window. False when the user
// chose to end the program.
bool RecoverAtStartup(Connection &conn, const QString &backupFolder);
