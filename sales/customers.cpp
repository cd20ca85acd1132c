#include "sales/customers.h"

#include "datalayer/dialect.h"
#include "datalayer/schema.h"

QString CustomerListStatement()
{
    return QStringLiteral("select 名称 from ") + tables::Contacts + QStringLiteral(" where 类型 = '客户'");
}

QString CustomerKindStatement(const QString &name)
{
    return QStringLiteral("Select 名称,客户类型 From ") + tables::Contacts +
           QStringLiteral(" where 类型 = '客户' and 名称 = ") + QuotedStr(name);
}
