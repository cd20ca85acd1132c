#pragma once
#include "labels/labelcodes.h"

#include <QDate>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <utility>
#include <vector>

class QPainter;

// What one bag's label says.
struct LabelContent {
    QString shopName, variety, lotNumber;
    qint64 grams = 0;
    double pricePerKg = 0;
    qint64 fen = 0;
    QDate packed;
    int shelfLifeMonths = 0; // 0: not printed
    bool jinLiang = false;   // the weight in 斤 and 两 beside the kg
    QString code;            // the barcode's digits
    qint64 serial = 0;       // the label's row in 分装标签
    LabelSymbology symbology = LabelSymbology::Ean13;
};

// A weight in 斤 and 两 (500 g and 50 g): "5两", "1斤2.5两", "2斤".
QString JinLiangText(qint64 grams);
// The lines above the barcode, top to bottom.
QStringList LabelLines(const LabelContent &label);

// The bars of a code as zint encodes it: runs of dark modules (first module, width) counted from
// the symbol's first bar, and the quiet zones the symbology asks for on each side.
struct BarPattern {
    std::vector<std::pair<int, int>> bars;
    int modules = 0; // from the first bar's left edge to the last bar's right edge
    int quietLeft = 0, quietRight = 0;
    QString problem; // zint's refusal, when it refused
};
BarPattern BarsOf(const QString &code, LabelSymbology symbology);

// Thermal printers lay 8 dots a mm (203 dpi); bars are whole dots wide.
inline constexpr int kDotsPerMm = 8;

// Draws the label at the painter's origin, unitsPerMm painter units to a mm; the bars are as
// wide as whole printer dots. False, with zint's reason in problem, when the code does not encode.
bool DrawLabel(QPainter &painter, const LabelContent &label, const QSizeF &sizeMm, double unitsPerMm,
               QString *problem = nullptr);
// The label in printer dots, black on white, one bit a dot; a null image when it does not draw.
QImage LabelImage(const LabelContent &label, const QSizeF &sizeMm, QString *problem = nullptr);
