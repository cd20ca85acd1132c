/*
 * Sets up the one connection and seven named queries built on it, then lets FormCreate open the
 * database through the first of them. The constructor only configures the connection (the file
 * under the data folder, its password, exclusive use), so nothing touches the file until
 * FormCreate runs. The destructor clears the global pointer only when it still names this module.
 */
#include "datalayer/datamodule.h"

#include "datalayer/programfolder.h"

DataModule *g_dataModule = nullptr;

DataModule::DataModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Form_sql"));
    connection.SetDatabase(DataPath(QStringLiteral("data/datas.mdb")));
    connection.SetPassword(kDatabasePassword);
    connection.SetExclusive(true);
    // Each query is built on the module's connection and is given the module as its parent
    // argument.
    auto make = [this](const char *name) { return new Query(&connection, QString::fromLatin1(name), this); };
    sharedQuery = make("ADOQuery1");
    mainQuery = make("main_ADOQuery");
    userQuery = make("ADOQuery_user");
    salesQuery = make("ADOQuery_xs");
    statisticsQuery = make("ADOQuery_tj");
    dayStatisticsQuery = make("ADOQuery_tj1");
    dealerQuery = make("ADOQuery_GGuser");
}

DataModule::~DataModule()
{
    // A different module already installed in the global is left alone.
    if (g_dataModule == this)
        g_dataModule = nullptr;
}

QList<Query *> DataModule::SharedQueries() const
{
    // The same seven queries, in the order they were made.
    return {sharedQuery, mainQuery, userQuery, salesQuery, statisticsQuery, dayStatisticsQuery, dealerQuery};
}

void DataModule::FormCreate()
{
    // The first open connects to the database; its rows wait for a screen to replace them.
    sharedQuery->Close();
    // Closing and clearing first means any earlier statement or open rows on the shared query are
    // dropped before the new text is set.
    sharedQuery->ClearSQL();
    sharedQuery->SetSQL(QStringLiteral("Select 用户名 From 用户管理 Order By Id Desc"));
    sharedQuery->Open();
}
