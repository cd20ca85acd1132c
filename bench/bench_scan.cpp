#include "bench/bench_scan.h"

#include "bench/report.h"
#include "bench/timing.h"
#include "datalayer/clientstate.h"
#include "datalayer/datamodule.h"
#include "datalayer/programfolder.h"
#include "labels/labelstore.h"
#include "sales/frontdeskscreen.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <cstdio>

namespace {
constexpr int kBags = 101; // each scan a bag of its own lot, so that none asks
}

void BenchScan(const QString &shopPath, Report &report)
{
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
    const ScanRule scaleRule = PresetRules().front();
    for (qint64 lot = 1; lot <= kBags; ++lot) {
        const qint64 labelCode = EnsureLabelCode(conn, lot);
        for (const ScanRule &own : {OwnEanRule(QStringLiteral("2"), EanContent::Weight), OwnCode128Rule(QStringLiteral("2"))}) {
            PackedLabel packed;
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
    const auto enterMs = [&](const QStringList &codes) {
        int n = 0;
        return MedianMs([&] { box->setText(codes[n++ % codes.size()]); },
                        [&] {
                            QTest::keyClick(box, Qt::Key_Return);
                            QCoreApplication::processEvents(); // and drawn
                            if (screen.weightEdit->text().isEmpty())
                                ++unfilled;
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
    if (unfilled > 0)
        std::printf("scan: %d scans left the panel without a weight\n", unfilled);
    g_frontDeskScreen = nullptr;
    g_dataModule = nullptr;
    Client().currentUser.clear();
}
