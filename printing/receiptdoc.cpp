/*
 * Builds receipts as lists of lines that fit a paper width counted in character columns. Width
 * comes from GBK: a character taking two bytes counts as two columns. Add wraps text to the width,
 * Rule draws a dashed line, and Pair spreads a label and a value across one line. The document
 * builders fill the header from the shop settings, add their own pairs and end with the footer
 * text. columns must be set before any line is added, because wrapping reads it.
 */
#include "printing/receiptdoc.h"

#include "datalayer/gbk.h"
#include "datalayer/numbertext.h"
#include "printing/receiptsettings.h"

#include <cmath>

namespace {

using Align = ReceiptLine::Align;

int charWidth(QChar c)
{
    // Non-ASCII characters count as two columns only when GBK gives them more than one byte.
    return c.unicode() < 0x80 ? 1 : ToGbk(QString(c)).size() > 1 ? 2 : 1;
}

void addHeader(ReceiptDoc &doc, const ReceiptSettings &s, const QString &title)
{
    if (!s.shopName.isEmpty())
        doc.Add(s.shopName, Align::Centre, true, true);
    if (!s.shopAddress.isEmpty())
        doc.Add(s.shopAddress, Align::Centre);
    if (!s.phone.isEmpty())
        doc.Add(QStringLiteral("电话：") + s.phone, Align::Centre);
    doc.Add(title, Align::Centre, true);
    doc.Rule();
}

void addFooter(ReceiptDoc &doc, const ReceiptSettings &s)
{
    if (!s.footer.isEmpty())
        doc.Add(s.footer, Align::Centre);
}

QString timeText(const QDateTime &t)
{
    return DateTimeToStr(t);
}

} // namespace

int DisplayWidth(const QString &text)
{
    int width = 0;
    for (QChar c : text)
        width += charWidth(c);
    return width;
}

QStringList WrapToWidth(const QString &text, int columns)
{
    QStringList lines;
    QString line;
    int width = 0;
    for (QChar c : text) {
        const int w = charWidth(c);
        // A break happens only once the line holds something, so a character wider than columns
        // still gets a line of its own. With columns 5, "ab中文c" becomes "ab中" (4 columns) and "文c"
        // (3).
        if (width + w > columns && !line.isEmpty()) {
            lines << line;
            line.clear();
            width = 0;
        }
        line += c;
        width += w;
    }
    // Empty text still yields one empty line, so Add(QString()) prints a blank line.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

void ReceiptDoc::Add(const QString &text, ReceiptLine::Align align, bool bold, bool big)
{
    // Line breaks typed into a setting are taken as places to break.
    for (const QString &part : QString(text).replace(QLatin1Char('\r'), QString()).split(QLatin1Char('\n')))
        for (const QString &line : WrapToWidth(part, big ? columns / 2 : columns))
            lines.push_back({line, align, bold, big});
}

void ReceiptDoc::Rule()
{
    // A rule line is plain, left-aligned and normal size.
    lines.push_back({QString(columns, QLatin1Char('-'))});
}

void ReceiptDoc::Pair(const QString &label, const QString &value, bool bold)
{
    // With 32 columns, "经办人：" (8) and "abc" (3) leave a gap of 21 spaces. When the gap is under 1,
    // the label and value are wrapped onto separate lines.
    const int gap = columns - DisplayWidth(label) - DisplayWidth(value);
    if (gap >= 1) {
        lines.push_back({label + QString(gap, QLatin1Char(' ')) + value, Align::Left, bold});
        return;
    }
    Add(label, Align::Left, bold);
    Add(value, Align::Right, bold);
}

QString ReceiptMoney(double value)
{
    return QStringLiteral("￥") + FormatFloat(QStringLiteral(",0.00"), value);
}

void AddMemberLines(ReceiptDoc &doc, const ReceiptMember &m, double received, const QString &moneyMethod)
{
    // The money part is rounded to cents so a floating remainder does not print a money line.
    // Received 100 with 60 from stored value gives 40.
    const double money = std::round((received - m.fromBalance) * 100) / 100;
    if (m.fromBalance > 0) {
        doc.Pair(QStringLiteral("储值支付："), ReceiptMoney(m.fromBalance), true);
        if (money > 0)
            doc.Pair((moneyMethod.isEmpty() ? QStringLiteral("现金") : moneyMethod) + QStringLiteral("支付："),
                     ReceiptMoney(money), true);
    }
    if (m.pointsRedeemed > 0)
        doc.Pair(QStringLiteral("积分抵扣："),
                 QString::number(m.pointsRedeemed) + QStringLiteral("分 ") + ReceiptMoney(m.redeemedMoney));
    doc.Rule();
    doc.Pair(QStringLiteral("会员："), m.name);
    if (!m.card.isEmpty())
        doc.Pair(QStringLiteral("卡号："), m.card);
    if (!m.level.isEmpty())
        doc.Pair(QStringLiteral("等级："), m.level);
    if (m.balancesKnown) {
        doc.Pair(QStringLiteral("原储值余额："), ReceiptMoney(m.balanceBefore));
        doc.Pair(QStringLiteral("储值余额："), ReceiptMoney(m.balanceAfter), true);
    }
    doc.Pair(QStringLiteral("本次积分："), QStringLiteral("+") + QString::number(m.pointsEarned));
    // Points left, like the balances, print only when they belong to this sale.
    if (m.balancesKnown)
        doc.Pair(QStringLiteral("积分余额："), QString::number(m.pointsAfter));
}

ReceiptDoc SaleReceiptDoc(const SaleReceipt &sale, const ReceiptSettings &settings)
{
    ReceiptDoc doc;
    // Set before the header, since every Add and Pair wraps to it.
    doc.columns = settings.Columns();
    addHeader(doc, settings, sale.reprint ? QStringLiteral("销售小票（重印）") : QStringLiteral("销售小票"));
    doc.Pair(QStringLiteral("日期："), DateToStr(sale.date));
    doc.Pair(QStringLiteral("时间："), timeText(sale.printed));
    doc.Pair(QStringLiteral("经办人："), sale.handler);
    // A blank or all-space customer is left off.
    if (!sale.customer.trimmed().isEmpty())
        doc.Pair(QStringLiteral("客户："), sale.customer.trimmed());
    doc.Rule();
    doc.Pair(QStringLiteral("编号："), sale.lotNumber);
    doc.Pair(QStringLiteral("品种："), sale.variety);
    doc.Pair(QStringLiteral("产地："), sale.origin);
    doc.Pair(QStringLiteral("毛/净茶："), sale.kind);
    doc.Pair(QStringLiteral("重量："), FormatFloat(QStringLiteral("0.000"), sale.weight) + QStringLiteral(" Kg"));
    doc.Pair(QStringLiteral("单价："), ReceiptMoney(sale.unitPrice) + QStringLiteral("/Kg"));
    doc.Rule();
    doc.Pair(QStringLiteral("金额："), ReceiptMoney(sale.amount), true);
    doc.Pair(QStringLiteral("实收："), ReceiptMoney(sale.received), true);
    if (!sale.paymentMethod.isEmpty())
        doc.Pair(QStringLiteral("付款方式："), sale.paymentMethod);
    if (sale.member)
        AddMemberLines(doc, *sale.member, sale.received, sale.paymentMethod);
    if (sale.owed > 0)
        doc.Pair(QStringLiteral("欠款："), ReceiptMoney(sale.owed), true);
    if (sale.tendered)
        doc.Pair(QStringLiteral("付款："), ReceiptMoney(*sale.tendered));
    if (sale.change)
        doc.Pair(QStringLiteral("找零："), ReceiptMoney(*sale.change));
    doc.Rule();
    addFooter(doc, settings);
    return doc;
}

ReceiptDoc DebtSlipDoc(const DebtSlip &slip, const ReceiptSettings &settings)
{
    ReceiptDoc doc;
    doc.columns = settings.Columns();
    // Only the exact item "欠款" gives a debt slip with a signature space; any other item prints as
    // a repayment.
    const bool debt = slip.item == QStringLiteral("欠款");
    addHeader(doc, settings, debt ? QStringLiteral("欠款单") : QStringLiteral("还款单"));
    doc.Pair(QStringLiteral("客户："), slip.customer);
    doc.Pair(QStringLiteral("项目："), slip.item);
    doc.Pair(QStringLiteral("金额："), ReceiptMoney(slip.amount), true);
    doc.Pair(QStringLiteral("日期："), DateToStr(slip.date));
    doc.Pair(QStringLiteral("尚欠款："), ReceiptMoney(slip.balance), true);
    doc.Pair(QStringLiteral("经办人："), slip.handler);
    doc.Pair(QStringLiteral("打印时间："), timeText(slip.printed));
    doc.Rule();
    if (debt) {
        // Room for the customer to sign what they owe.
        doc.Add(QString());
        doc.Add(QStringLiteral("客户签字："));
        doc.Add(QString());
        doc.Rule();
    }
    addFooter(doc, settings);
    return doc;
}

ReceiptDoc DrawerKickDoc()
{
    // No lines and no cut, so only the printer setup and the drawer kick are sent.
    ReceiptDoc doc;
    doc.drawerKick = true;
    doc.cut = false;
    return doc;
}

ReceiptDoc TestPageDoc(const ReceiptSettings &settings, const QDateTime &now)
{
    ReceiptDoc doc;
    doc.columns = settings.Columns();
    doc.drawerKick = settings.drawer;
    addHeader(doc, settings, QStringLiteral("打印测试页"));
    doc.Pair(QStringLiteral("方式："), ReceiptModeName(settings.mode));
    doc.Pair(QStringLiteral("纸宽："), QString::number(settings.paperWidth) + QStringLiteral(" mm，每行") +
                                          QString::number(doc.columns) + QStringLiteral("字符"));
    doc.Pair(QStringLiteral("时间："), timeText(now));
    doc.Rule();
    QString ruler;
    // One digit per column, counting 1 to 9 then 0 again; 32 columns end in "2". Where the printed
    // ruler wraps or stops shows the real width.
    for (int i = 0; i < doc.columns; ++i)
        ruler += QChar(QLatin1Char('0' + (i + 1) % 10));
    doc.Add(ruler);
    doc.Add(QStringLiteral("中文：一二三四五六七八九十壹贰叁肆伍陆柒捌玖拾"));
    doc.Add(QStringLiteral("左对齐"));
    doc.Add(QStringLiteral("居中"), Align::Centre);
    doc.Add(QStringLiteral("右对齐"), Align::Right);
    doc.Add(QStringLiteral("粗体 ￥88.00"), Align::Left, true);
    doc.Add(QStringLiteral("倍高倍宽"), Align::Centre, false, true);
    doc.Rule();
    addFooter(doc, settings);
    return doc;
}
