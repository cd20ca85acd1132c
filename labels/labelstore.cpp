/*
 * Keeps the label side of the stock books: lots in 库存管理, packed bags in 分装标签 and shelf lives in
 * 品种管理. A lot first needs a label code (EnsureLabelCode). PackLabel then checks the lot again,
 * inserts the bag's row, builds the printed code from the new row's ID and writes that code back,
 * all inside RunTogether. At the counter, LabelsWithCode finds bags by code, MarkLabelSold claims
 * one for a sale and ReleaseLabelsOfSale frees them again. WritePriceList exports every lot that
 * has stock and a price, giving codes to lots that lack one.
 */
#include "labels/labelstore.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/dialogtexts.h"
#include "datalayer/gbk.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/transaction.h"

#include <QIODevice>
#include <QStringList>

namespace {

// Decimal text of a key, spliced straight into the SQL statements below.
QString key(qint64 v)
{
    return QString::number(v);
}

// A CSV cell: quoted where a separator, quote or line break would split it.
QString csvCell(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Quotes inside are doubled and the whole cell is wrapped, so 6"x becomes "6""x".
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

} // namespace

LabelLot ReadLabelLot(Connection &conn, qint64 lotId)
{
    Query q(&conn, QStringLiteral("label lot"));
    // Column 5 is the label code; the column positions read below must follow this select list.
    q.Reopen(QStringLiteral("Select ID,编号,品种,销售单价,剩余重量,") + columns::LotLabelCode +
             QStringLiteral(" From 库存管理 where ID = ") + key(lotId));
    LabelLot lot;
    // No row leaves the default id of -1, which callers take to mean the lot is gone.
    if (q.IsEmpty())
        return lot;
    lot.id = lotId;
    lot.number = q.Text(0, 1);
    lot.variety = q.Text(0, 2);
    lot.price = q.Number(0, 3);
    lot.remaining = q.Number(0, 4);
    lot.labelCode = qint64(q.Number(0, 5));
    // Shelf life is kept per variety, so this is a second query on 品种管理.
    lot.shelfLifeMonths = ShelfLifeOf(conn, lot.variety);
    return lot;
}

qint64 EnsureLabelCode(Connection &conn, qint64 lotId)
{
    // Each attempt reads the lot again, so a code written meanwhile by another counter is returned
    // as it is. The loop ends only by returning or throwing: a failed third attempt throws the
    // engine's error.
    for (int attempt = 1;; ++attempt) {
        const LabelLot lot = ReadLabelLot(conn, lotId);
        if (lot.id < 0)
            throw WriteRefused(Dialogs::kRowGone);
        if (lot.labelCode > 0)
            return lot.labelCode;
        // Another counter giving a code at the same moment takes the same number: the unique
        // index refuses the later one, which then reads the largest again.
        const Together outcome = RunTogether(conn, [&] {
            // One statement takes max+1 and writes it. With codes 1 to 7 given, this lot gets 8.
            // The "is null" guard stops an overwrite when the lot got its code after the read
            // above.
            conn.Execute(QStringLiteral("update 库存管理 set ") + columns::LotLabelCode + QStringLiteral(" = (select coalesce(max(") +
                         columns::LotLabelCode + QStringLiteral("), 0) + 1 from 库存管理) where ID = ") + key(lotId) +
                         QStringLiteral(" and ") + columns::LotLabelCode + QStringLiteral(" is null"));
        });
        // Failures on attempts 1 and 2 go round again without reporting.
        if (outcome != Together::Done && attempt == 3)
            throw DbError(conn.LastError());
    }
}

qint64 LotWithLabelCode(Connection &conn, qint64 labelCode)
{
    Query q(&conn, QStringLiteral("lot of a label code"));
    q.Reopen(QStringLiteral("Select ID From 库存管理 where ") + columns::LotLabelCode + QStringLiteral(" = ") + key(labelCode));
    return q.IsEmpty() ? -1 : qint64(q.Number(0, 0));
}

PackedStock UnsoldBags(Connection &conn, qint64 lotId)
{
    Query q(&conn, QStringLiteral("unsold bags"));
    // Only rows with no 销售ID count. Weights are stored in kg, so GramsOf turns the sum back into
    // grams.
    q.Reopen(QStringLiteral("Select count(*), sum(重量) From 分装标签 where 库存ID = ") + key(lotId) +
             QStringLiteral(" and 销售ID is null"));
    return {int(q.Number(0, 0)), GramsOf(q.Number(0, 1))};
}

QString PackingProblem(const LabelLot &lot, qint64 grams, const PackedStock &packed)
{
    if (lot.id < 0)
        return Dialogs::kRowGone;
    if (lot.price <= 0)
        return kNoSalePrice;
    if (grams <= 0)
        return QStringLiteral("请输入正确的净重!");
    // The bag must fit beside the unsold bags. With 2 kg remaining and 1500 g already packed, a
    // 600 g bag gives 2100 > 2000 and is refused.
    if (grams + packed.grams > GramsOf(lot.remaining))
        return QStringLiteral("此批茶叶剩余 ") + FormatGeneral(lot.remaining) + QStringLiteral(" Kg，其中已分装未售 ") +
               QString::number(packed.bags) + QStringLiteral(" 袋共 ") + FormatGeneral(double(packed.grams) / 1000) +
               QStringLiteral(" Kg，不够再分装这一袋!");
    return {};
}

Together PackLabel(Connection &conn, qint64 lotId, qint64 grams, const ScanRule &own, const QString &user,
                   PackedLabel &out)
{
    // The check and the insert run in one transaction, so a bag packed by another counter after
    // the window's own check is still counted here.
    return RunTogether(conn, [&] {
        const LabelLot lot = ReadLabelLot(conn, lotId);
        if (const QString problem = PackingProblem(lot, grams, UnsoldBags(conn, lotId)); !problem.isEmpty())
            throw WriteRefused(problem);
        const qint64 fen = AmountFen(lot.price, grams);
        // Weight goes in as kg and the amount as yuan, so 250 g and 3750 fen are written as
        // grams/1000 and fen/100.
        conn.Execute(QStringLiteral("insert into 分装标签(库存ID,编号,品种,重量,金额,单价,时间,用户) values(") +
                     QStringList{key(lotId), QuotedStr(lot.number), QuotedStr(lot.variety),
                                 FormatGeneral(double(grams) / 1000), FormatGeneral(double(fen) / 100),
                                 FormatGeneral(lot.price), QStringLiteral("datetime('now','localtime')"), QuotedStr(user)}
                         .join(u',') +
                     u')');
        // The code is built from the row's own ID, so the row is inserted first and its code is
        // filled in afterwards.
        const qint64 serial = conn.LastInsertId();
        CodeFields fields;
        fields.item = lot.labelCode;
        fields.grams = grams;
        fields.fen = fen;
        // the serial's last six digits: the code is found whole, so a wrapped serial still names its label
        fields.serial = serial % 1000000;
        QString problem;
        const QString code = ComposeWithRule(own, fields, &problem);
        if (code.isEmpty())
            throw WriteRefused(QStringLiteral("标签条码无法生成：") + problem);
        conn.Execute(QStringLiteral("update 分装标签 set 条码 = ") + QuotedStr(code) + QStringLiteral(" where ID = ") +
                     key(serial));
        // out is set only after both writes succeed.
        out = {serial, code, fen};
    });
}

std::vector<LabelRow> LabelsWithCode(Connection &conn, const QString &code)
{
    Query q(&conn, QStringLiteral("labels with a code"));
    // Several rows can share one code, for example after the serial wraps. Ordering by ID lets a
    // scan take the oldest free one first.
    q.Reopen(QStringLiteral("Select ID,库存ID,重量,金额,销售ID,条码 From 分装标签 where 条码 = ") + QuotedStr(code) +
             QStringLiteral(" Order By ID"));
    std::vector<LabelRow> rows;
    for (int r = 0; r < q.RecordCount(); ++r)
        rows.push_back({qint64(q.Number(r, 0)), qint64(q.Number(r, 1)), GramsOf(q.Number(r, 2)), FenOf(q.Number(r, 3)),
                        qint64(q.Number(r, 4)), q.Text(r, 5)});
    return rows;
}

void MarkLabelSold(Connection &conn, qint64 serial, qint64 saleId)
{
    // The "is null" condition makes this a claim. RowsAffected is 1 only when this call took the
    // label, and 0 when it was already sold or no such row exists.
    conn.Execute(QStringLiteral("update 分装标签 set 销售ID = ") + key(saleId) + QStringLiteral(" where ID = ") + key(serial) +
                 QStringLiteral(" and 销售ID is null"));
    if (conn.RowsAffected() != 1)
        throw WriteRefused(kLabelSold);
}

void ReleaseLabelsOfSale(Connection &conn, qint64 saleId)
{
    // Frees every label the sale held in one statement.
    conn.Execute(QStringLiteral("update 分装标签 set 销售ID = NULL where 销售ID = ") + key(saleId));
}

int ShelfLifeOf(Connection &conn, const QString &variety)
{
    Query q(&conn, QStringLiteral("shelf life"));
    // max() yields one value even when a variety name appears more than once.
    q.Reopen(QStringLiteral("Select max(") + columns::ShelfLife + QStringLiteral(") From 品种管理 where 品种 = ") +
             QuotedStr(variety));
    return int(q.Number(0, 0));
}

void SetShelfLife(Connection &conn, const QString &variety, int months)
{
    // Zero or a negative count clears the shelf life to NULL.
    const QString value = months > 0 ? QString::number(months) : QStringLiteral("NULL");
    // The insert that follows runs only for a real value, so clearing the shelf life of an
    // unlisted variety adds no row.
    conn.Execute(QStringLiteral("update 品种管理 set ") + columns::ShelfLife + QStringLiteral(" = ") + value +
                 QStringLiteral(" where 品种 = ") + QuotedStr(variety));
    // a lot's variety typed in at intake may be missing from the list of varieties
    if (conn.RowsAffected() == 0 && months > 0)
        conn.Execute(QStringLiteral("insert into 品种管理(品种,") + columns::ShelfLife + QStringLiteral(") values(") +
                     QuotedStr(variety) + u',' + value + u')');
}

QString WritePriceList(Connection &conn, QIODevice &out)
{
    Query q(&conn, QStringLiteral("price list"));
    // Only lots with weight left and a sale price above zero are listed, in key order.
    q.Reopen(QStringLiteral("Select ID,编号,品种,销售单价 From 库存管理 where 剩余重量 > 0 and 销售单价 > 0 Order By ID"));
    QString text = QStringLiteral("货号,编号,品种,单价(元/千克)\r\n");
    // EnsureLabelCode may write a new code for a lot, so exporting can change 库存管理.
    for (int r = 0; r < q.RecordCount(); ++r)
        text += QStringList{QString::number(EnsureLabelCode(conn, qint64(q.Number(r, 0)))), csvCell(q.Text(r, 1)),
                            csvCell(q.Text(r, 2)), FormatFloat(QStringLiteral("0.00"), q.Number(r, 3))}
                    .join(u',') +
                QStringLiteral("\r\n");
    const QByteArray bytes = ToGbk(text);
    // A short write returns the device's error text; an empty string means success.
    if (out.write(bytes) != bytes.size())
        return out.errorString();
    return {};
}
