#pragma once
#include <QDate>
#include <QMap>
#include <QString>

class Connection;

// The members and their levels as 会员管理 writes them. Every function runs inside the caller's
// transaction (RunTogether) and throws WriteRefused with the notice; rows are change-logged.

struct MemberFields {
    qint64 customerId = -1; // a customer of the customer book (通讯管理, 类型 客户)
    QString cardCode;       // the card's printed code, or the phone number
    qint64 levelId = -1;
    QDate birthday;          // optional
    bool registered = false; // 实名: the holder's name is on record
    QString remark;
};
// Why the fields cannot be stored, or empty: a customer, a card code of at most 32 characters
// without blanks, a level.
QString MemberProblem(const MemberFields &fields);
// A new member; refused when the customer is one already or the card code is taken.
qint64 AddMember(Connection &conn, const MemberFields &fields);
void ChangeMember(Connection &conn, qint64 memberId, const MemberFields &fields);
// A disabled member keeps its history and balance but pays nothing from it and earns nothing.
void SetMemberDisabled(Connection &conn, qint64 memberId, bool disabled);
// Deletes a member without a ledger row; one with a history is refused (disable it instead).
void DeleteMember(Connection &conn, qint64 memberId);

struct LevelFields {
    QString name;
    double discountPercent = 100;
    double pointsPerYuan = 1;
    QString remark;
    QMap<QString, double> memberPrices; // variety -> price per kg
};
QString LevelProblem(const QString &name, const QString &discount, const QString &rate);
// Stores a new level (levelId -1) or changes one, its member prices replaced by these; its key.
qint64 SaveLevel(Connection &conn, qint64 levelId, const LevelFields &fields);

inline const QString kMemberHasHistory = QStringLiteral("此会员已有储值或积分记录，不能删除，只能停用!");
