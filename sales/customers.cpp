#include "sales/customers.h"

#include "datalayer/dialect.h"
#include "datalayer/schema.h"

QString CustomerListStatement()
{
    return QStringLiteral("select 名称 from ") + tables::Contacts + QStringLiteral(" where 类型 = '客户'");
}

QString CustomerKindStatement(const QString &name)
{
    // By the name's index: every customer's 类型 is 客户, and the file's planner, left to choose,
    // took 类型's index and read all of them (20 ms a lookup among 50,000 members' customers).
    return QStringLiteral("Select 名称,客户类型 From ") + tables::Contacts + QStringLiteral(" where 名称 = ") +
           QuotedStr(name) + QStringLiteral(" and 类型 || '' = '客户'");
}
