#pragma once
#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "tests/support/enginebook.h"

#include <QString>
#include <climits>
#include <gtest/gtest.h>

// A long list on either engine, read whole and read in batches, so that a test compares them
// cell by cell. A fixture fills the book in its SetUp after this one's.
class WholeAndPagedList : public OnBothEngines {
protected:
    static constexpr const char *kList = "Select * From 库存管理 where 编号 <> 'X' Order By ID DESC";
    // Rows enough for three whole batches and part of a fourth.
    const int kRows = 3 * Query::BatchRows() + 37;

    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Attach(conn);
    }
    ~WholeAndPagedList() override { Query::SetPagedAbove(2000); }
    void write(const QString &sql) { ASSERT_TRUE(RunSQL(sql, conn)) << conn.LastError().toStdString(); }
    void open(const QString &sort = QString())
    {
        Query::SetPagedAbove(INT_MAX);
        whole.Reopen(kList);
        whole.SetSort(sort);
        Query::SetPagedAbove(Query::BatchRows());
        paged.Reopen(kList);
        paged.SetSort(sort);
        ASSERT_FALSE(whole.Paged());
        ASSERT_TRUE(paged.Paged());
    }

    Connection conn;
    Query whole{&conn, QStringLiteral("ADOQuery1")};
    Query paged{&conn, QStringLiteral("ADOQuery2")};
};
