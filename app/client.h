#pragma once

class Connection;
class QApplication;
class QString;

// The program entry's steps after the application object exists; gives the exit code.
int RunClient(QApplication &app);

// The start before the login: a data folder that could not be laid out (folderProblem) is said
// and ends the program, as no books can be kept without it; otherwise the start-up recovery
// runs on conn. On a server the folder holds no books and the login says the problem. False
// when the program is to end.
bool PrepareBooks(Connection &conn, const QString &folderProblem, const QString &backupFolder);
