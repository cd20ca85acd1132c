#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct ReceiptSettings;

// One printed line of a receipt, as both the raw printer and a page printer lay it out.
struct ReceiptLine {
    enum class Align { Left, Centre, Right };
    QString text;
    Align align = Align::Left;
    bool bold = false;
    bool big = false; // double width and double height
};

// A receipt laid out for a paper width: lines that each fit across it, then a feed and a cut.
struct ReceiptDoc {
    int columns = 32;
    std::vector<ReceiptLine> lines;
    bool drawerKick = false;
    bool cut = true; // feed and cut after the lines

    // Text wrapped to the paper (a big line takes two columns per column).
    void Add(const QString &text, ReceiptLine::Align align = ReceiptLine::Align::Left, bool bold = false,
             bool big = false);
    // A dashed line across the paper.
    void Rule();
    // A label on the left and its value on the right of one line, or the value on a line of its
    // own (right-aligned) when both do not fit.
    void Pair(const QString &label, const QString &value, bool bold = false);
};

// Columns a text takes on the printer: a character that GBK writes in two bytes (every Chinese
// character and full-width sign) takes two, an ASCII one takes one.
int DisplayWidth(const QString &text);
// Lines of at most `columns` columns, broken between characters, never inside one.
QStringList WrapToWidth(const QString &text, int columns);

// A member's part of a sale receipt: who, the stored value before and after the sale, and the points.
struct ReceiptMember {
    QString name, card, level;
    double fromBalance = 0; // paid from the stored value
    double balanceBefore = 0, balanceAfter = 0;
    qint64 pointsEarned = 0, pointsRedeemed = 0, pointsAfter = 0;
    double redeemedMoney = 0; // what the points redeemed took off
    // false on a reprint: the balance and points now are no longer those of the sale
    bool balancesKnown = true;
};
// The member's lines (plain, for a test): the part from stored value and the money part by its
// method, the member, the balance before and after, the points earned, redeemed and left.
void AddMemberLines(ReceiptDoc &doc, const ReceiptMember &member, double received, const QString &moneyMethod);

// What a sale receipt shows. tendered and change are printed only when given.
struct SaleReceipt {
    QDate date;        // the sale's date
    QDateTime printed; // when this receipt is printed
    QString handler, customer;
    QString lotNumber, variety, origin, kind;
    double weight = 0, unitPrice = 0, amount = 0, received = 0;
    std::optional<double> tendered, change;
    QString paymentMethod; // 现金, 微信 …; empty: not printed
    double owed = 0;       // left owed by the customer (credit, part paid); printed when above 0
    bool reprint = false; // printed again from the sales records: marked "重印"
    std::optional<ReceiptMember> member; // a sale to a member
};

// A line of the debts ledger on a slip: a debt ("欠款") or a repayment ("还款").
struct DebtSlip {
    QString customer, item, handler;
    double amount = 0;
    QDate date;
    double balance = 0; // what the customer owes after this row
    QDateTime printed;
};

ReceiptDoc SaleReceiptDoc(const SaleReceipt &sale, const ReceiptSettings &settings);
ReceiptDoc DebtSlipDoc(const DebtSlip &slip, const ReceiptSettings &settings);
// Only the drawer kick, for a sale whose receipt is not printed.
ReceiptDoc DrawerKickDoc();
// The page that shows whether the printer, its Chinese text, its width and its cutter work.
ReceiptDoc TestPageDoc(const ReceiptSettings &settings, const QDateTime &now);

// Money as receipts print it: "￥1,234.50".
QString ReceiptMoney(double value);
