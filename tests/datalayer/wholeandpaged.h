#pragma once
#include "datalayer/query.h"

#include <QString>
#include <climits>
#include <gtest/gtest.h>

// The same list read whole and read in batches, so that a test compares them cell by cell.
inline void OpenWholeAndPaged(Query &whole, Query &paged, const QString &sql, const QString &sort)
{
    Query::SetPagedAbove(INT_MAX);
    whole.Reopen(sql);
    whole.SetSort(sort);
    Query::SetPagedAbove(Query::BatchRows());
    paged.Reopen(sql);
    paged.SetSort(sort);
    ASSERT_FALSE(whole.Paged());
    ASSERT_TRUE(paged.Paged());
}
