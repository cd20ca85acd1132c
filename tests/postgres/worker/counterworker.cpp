// A counter selling from one lot of a book on the server, as a separate process that the
// two-counter test kills at random: counterworker <conninfo> <lot key> <counter> <sales> <seed>.
// Each sale is one transaction: the lot's guarded, relative take, the sale row (carrying the
// counter's own sale key in 备用2) and the journal line. It prints "sold" or "refused" after each
// attempt, and exits with 3 when a sale was refused although the lot held enough.
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "postgres/pgconnection.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    PgConnection conn(args[1]);
    const qint64 lot = args[2].toLongLong();
    const QString counter = args[3];
    const int sales = args[4].toInt();
    QRandomGenerator random(args[5].toUInt());
    try {
        for (int i = 0; i < sales; ++i) {
            const double weight = RoundToGram(random.bounded(1, 20) / 10.0); // 0.1 to 1.9 kg
            const QString key = counter + QLatin1Char('-') + args[5] + QLatin1Char('-') + QString::number(i);
            conn.BeginTransaction();
            conn.Execute(StockMoveStatement(lot, -weight));
            if (conn.RowsAffected() == 0) {
                const double left = conn.Select("Select 剩余重量 From 库存管理 where ID = " + QString::number(lot))
                                        .rows.at(0)
                                        .at(0)
                                        .toDouble();
                conn.Rollback();
                // Stock only goes down, so what is left now was there at the refusal too.
                if (left >= weight) {
                    std::printf("wrong %s %s\n", qPrintable(FormatGeneral(weight)), qPrintable(FormatGeneral(left)));
                    return 3;
                }
                std::printf("refused\n");
            } else {
                conn.Execute("insert into 销售记录(编号,重量," + columns::SaleLotKey + ",备用2) select 编号," +
                             FormatGeneral(weight) + "," + QuotedStr(QString::number(lot)) + "," + QuotedStr(key) +
                             " from 库存管理 where ID = " + QString::number(lot));
                conn.Execute(StockLineStatement(lot, -weight, stockkind::Sale, {tables::Sales, conn.LastInsertId()},
                                                counter));
                conn.Commit();
                std::printf("sold\n");
            }
            std::fflush(stdout);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
