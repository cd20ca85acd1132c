/*
 * Copies the shop to the data folder's datas.mdb, opens it through a DataModule and times scans
 * typed into a shown FrontDeskScreen. Enter is timed on packed labels, on label-scale codes and on
 * a lot number, then on member cards among 50,000 members added to the copied book. Bags are
 * packed for lots 1 to 101 under two own rules each. Each label scan checks whether the panel
 * received a weight. g_dataModule and g_frontDeskScreen point at the stack objects while they run
 * and are cleared at the end, together with the current user.
 */
#include "bench/bench_scan.h"

#include "bench/report.h"
#include "bench/timing.h"
#include "datalayer/clientstate.h"
#include "datalayer/datamodule.h"
#include "datalayer/programfolder.h"
#include "datalayer/transaction.h"
#include "labels/labelstore.h"
#include "sales/frontdeskscreen.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cstdio>

namespace {
constexpr int kBags = 101; // each scan a bag of its own lot, so that none asks
}

void BenchScan(const QString &shopPath, Report &report)
{
    // Any earlier datas.mdb is removed first, so each run scans a fresh copy and the cached shop
    // file is left unchanged.
    const QString books = DataPath(QStringLiteral("data/datas.mdb"));
    QDir().mkpath(DataPath(QStringLiteral("data")));
    QFile::remove(books);
    if (!QFile::copy(shopPath, books)) {
        std::printf("scan: cannot copy the shop to %s\n", qPrintable(books));
        return;
    }
    Dialogs::Script boxes; // no box waits for a person
    DataModule module;
    g_dataModule = &module;
    module.FormCreate();
    Client().currentUser = QStringLiteral("admin");
    Connection &conn = module.connection;

    // Bags of the first lots, one own EAN-13 and one Code 128 each; a label scale prints
    // 店内码(重量) codes for the same lots by their label codes.
    QStringList ean, code128, scale, numbers;
    // The first preset rule composes the scale's codes, each carrying the lot's label code and 500
    // grams.
    const ScanRule scaleRule = PresetRules().front();
    for (qint64 lot = 1; lot <= kBags; ++lot) {
        const qint64 labelCode = EnsureLabelCode(conn, lot);
        for (const ScanRule &own : {OwnEanRule(QStringLiteral("2"), EanContent::Weight), OwnCode128Rule(QStringLiteral("2"))}) {
            PackedLabel packed;
            // Packs 250 g of the lot under each own rule; any answer but Done stops the measure
            // before the screen is built.
            if (PackLabel(conn, lot, 250, own, QStringLiteral("admin"), packed) != Together::Done) {
                std::printf("scan: packing refused: %s\n", qPrintable(conn.LastError()));
                return;
            }
            (own.layout.endsWith(u'C') ? ean : code128) << packed.code;
        }
        CodeFields fields;
        fields.item = labelCode;
        fields.grams = 500;
        scale << ComposeWithRule(scaleRule, fields);
        numbers << ReadLabelLot(conn, lot).number;
    }

    FrontDeskScreen screen;
    g_frontDeskScreen = &screen;
    screen.resize(1063, 754);
    screen.show();
    QCoreApplication::processEvents();
    QLineEdit *box = screen.lotNumberEdit->Edit();
    int unfilled = 0;
    // Each run's setup puts the next code in the box (n cycles through the list), and only Enter
    // and its processing are timed. The run count equals the list's size, 101, so each code is
    // entered once.
    const auto enterMs = [&](const QStringList &codes) {
        int n = 0;
        return MedianMs([&] { box->setText(codes[n++ % codes.size()]); },
                        [&] {
                            QTest::keyClick(box, Qt::Key_Return);
                            QCoreApplication::processEvents(); // and drawn
                            if (screen.weightEdit->text().isEmpty())
                                ++unfilled;
                            // Clearing the weight lets the next run's empty check see only that
                            // run's fill.
                            screen.weightEdit->setText(QString());
                        },
                        int(codes.size()));
    };
    report.Bound("scan: own label (EAN-13), Enter to the sale panel filled", enterMs(ean), 50, "ms");
    report.Bound("scan: own label (Code 128), Enter to the sale panel filled", enterMs(code128), 50, "ms");
    report.Bound("scan: a label scale's 店内码(重量), Enter to the sale panel filled", enterMs(scale), 50, "ms");
    // a lot number fills lot and price, the weight is the clerk's to give
    report.Line("  a lot number + Enter, the lookup as before", MedianMs([&] { box->setText(numbers[0]); },
                                                                         [&] {
                                                                             QTest::keyClick(box, Qt::Key_Return);
                                                                             QCoreApplication::processEvents();
                                                                         },
                                                                         kBags));
    // Reported apart from the timings, since a scan that left no weight would still give a time.
    if (unfilled > 0)
        std::printf("scan: %d scans left the panel without a weight\n", unfilled);

    // A member's card scanned into 客户 among 50,000 members: Enter to the member, the level's price
    // and the label shown and drawn.
    constexpr int kMembers = 50000;
    // All 50,000 members and their 通讯管理 rows go in as one RunTogether unit. Each 会员 row takes the
    // 客户ID just inserted through LastInsertId, and its card is 88 plus i padded to ten digits: i=7
    // gives 880000000007.
    const Together made = RunTogether(conn, [&] {
        conn.Execute(QStringLiteral("insert into 会员等级(名称,折扣,积分比例) values('金卡',90,1)"));
        const QString level = QString::number(conn.LastInsertId());
        for (int i = 0; i < kMembers; ++i) {
            conn.Execute(QStringLiteral("insert into 通讯管理(名称,手机,类型) values('会员%1','139%2','客户')")
                             .arg(i)
                             .arg(i, 8, 10, QLatin1Char('0')));
            conn.Execute(
                QStringLiteral("insert into 会员(客户ID,卡号,等级ID,实名,停用) values(%1,'88%2',%3,true,false)")
                    .arg(conn.LastInsertId())
                    .arg(i, 10, 10, QLatin1Char('0'))
                    .arg(level));
        }
    });
    // Without the members, only the card measure is skipped; the cleanup below still runs.
    if (made != Together::Done) {
        std::printf("scan: members not made: %s\n", qPrintable(conn.LastError()));
    } else {
        box->setText(numbers[0]);
        QTest::keyClick(box, Qt::Key_Return); // a lot in the panel: the member's price is worked out too
        QLineEdit *customer = screen.customerCombo->lineEdit();
        int n = 0, missed = 0;
        // Card number n·997 mod 50,000: n=0 gives 880000000000 and n=1 gives 880000000997. Because
        // 997 and 50,000 share no factor, 101 runs hit 101 distinct members; a run that leaves no
        // Member() counts as missed.
        const double cardMs = MedianMs(
            [&] { customer->setText(QStringLiteral("88%1").arg(n++ * 997 % kMembers, 10, 10, QLatin1Char('0'))); },
            [&] {
                QTest::keyClick(customer, Qt::Key_Return);
                QCoreApplication::processEvents();
                if (!screen.Member())
                    ++missed;
            },
            kBags);
        report.Bound("scan: a member's card in 客户 among 50,000, Enter to the member and price shown", cardMs, 100,
                     "ms");
        if (missed > 0)
            std::printf("scan: %d cards found no member\n", missed);
    }
    // Cleared here because these globals point at screen and module, which end with this function.
    g_frontDeskScreen = nullptr;
    g_dataModule = nullptr;
    Client().currentUser.clear();
}
