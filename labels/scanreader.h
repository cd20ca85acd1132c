#pragma once
#include "labels/labelcodes.h"

#include <QString>
#include <vector>

class Connection;

// What a scan at the counter comes to.
struct ScanResult {
    enum class Kind {
        NotACode, // no rule reads it: the text is a lot number
        Bag,      // a bag of a lot, with its weight and amount
        Refused,  // a code that must not be sold by, with the reason
    };
    Kind kind = Kind::NotACode;
    QString reason;
    QString rule;        // the rule that read it
    qint64 lotId = -1;
    qint64 grams = 0, fen = 0;
    qint64 serial = -1;  // the program's own label, -1 for a label scale's code
    bool sharedCode = false; // an EAN-13 the same on every bag of one weight (no serial in it)
};

// Reads a scanned text by ordered rules, the first that fits wins: the program's own labels (a
// code printed here: the label not yet sold and not among taken, the bags already in the sale),
// then the rules in order (the code's item names a lot by its label code), else a lot number.
// A product code (69…) is never read as a weight. An amount that differs from weight × the lot's
// price by more than a fen is refused, so is a label sold already. The amount of a code carrying
// a weight alone is weight × price; the weight of one carrying an amount alone is amount ÷ price.
ScanResult ReadScan(Connection &conn, const QString &text, const std::vector<ScanRule> &rules,
                    const std::vector<qint64> &taken = {});
