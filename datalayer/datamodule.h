#pragma once
#include "datalayer/connection.h"
#include "datalayer/query.h"

#include <QObject>
#include <QStringList>
#include <memory>

// What the export's save dialog keeps between uses.
struct SaveDialogSettings {
    QStringList filters;
    int filterIndex = 1;
    QString fileName;
    QString defaultExt;
};

// The data module: owns the one local connection and the shared queries every screen borrows.
class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(QObject *parent = nullptr);
    ~DataModule() override;

    Connection connection{QStringLiteral("ADOConnection1")};
    Query *sharedQuery;
    Query *mainQuery;
    Query *userQuery;
    Query *salesQuery;
    Query *statisticsQuery;
    Query *dayStatisticsQuery;
    Query *dealerQuery;
    SaveDialogSettings saveDialog;

    QList<Query *> SharedQueries() const;

    // The creation step: opens the database exclusively.
    // Throws DbError with the engine's text; the caller shows it in the standard error box.
    void FormCreate();
};

// The one data module, alive from the successful login to the end of the program.
extern DataModule *g_dataModule;
