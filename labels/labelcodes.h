#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// The digit layouts of weight labels: the program's own and those of label scales, read by one
// parser and written by one composer. A layout spells each digit's role:
//   P  a digit of the prefix            I  the item: a lot's numeric label code
//   W  the weight in kg, Weight decimals A  the amount in yuan, Amount decimals
//   S  the label's serial               C  the GS1 check digit of all digits before it
struct ScanRule {
    QString name;
    QString prefixes;        // "21", "20-29" or "21,22": what the P digits may hold
    QString layout;          // "PPIIIIIWWWWWC"
    int weightDecimals = 3;  // 3: W counts grams
    int amountDecimals = 2;  // 2: A counts fen
    bool enabled = true;
};

// What a code carries; a value absent from the layout stays empty.
struct CodeFields {
    qint64 item = 0;
    std::optional<qint64> grams;
    std::optional<qint64> fen;
    std::optional<qint64> serial;
};

// The GS1 (EAN) check digit of the digits given, which come before it.
int GS1CheckDigit(const QString &digits);
// A whole number of grams and fen, as the books store kg and yuan.
qint64 GramsOf(double kilograms);
qint64 FenOf(double yuan);
// The amount of a weight at a price per kg, rounded to the fen as the counter rounds it.
qint64 AmountFen(double pricePerKg, qint64 grams);

// A bag's weight and amount from what its code carries and the lot's price a kg: the value the
// code lacks is worked out (amount = weight × price to the fen; weight = amount ÷ price to the
// gram), and an amount carried beside a weight must agree with weight × price within one fen.
// Empty, with the reason in problem, when they cannot stand.
struct BagValues {
    qint64 grams = 0, fen = 0;
};
std::optional<BagValues> BagValuesOf(std::optional<qint64> grams, std::optional<qint64> fen, double pricePerKg,
                                     QString *problem = nullptr);

// Why a rule cannot be used, in the options' words, or empty. A prefix must begin with 2: codes
// 20–29 are the shop's own (GS1 restricted circulation), every other start is a product's.
QString RuleProblem(const ScanRule &rule);
// The fields of a code the rule fits: its length, a prefix it allows, the check digit. A rule
// that RuleProblem refuses fits nothing.
std::optional<CodeFields> ParseWithRule(const QString &code, const ScanRule &rule);
// The code of the fields in the rule's layout with its first prefix; empty, with the reason in
// problem, when a value is missing or has more digits than its place.
QString ComposeWithRule(const ScanRule &rule, const CodeFields &fields, QString *problem = nullptr);

// A 13-digit product code with a valid check digit outside the shop's range (69… in China):
// it names an article, never a weight.
bool IsProductCode(const QString &code);

// The label scales' layouts the counter reads, in the order they are tried.
std::vector<ScanRule> PresetRules();

// The program's own labels: an EAN-13 (prefix, label code, weight or amount, check) or a Code 128
// of 18 digits (prefix, label code, weight, the serial's last six digits). The label code takes
// the digits the prefix leaves of seven.
enum class LabelSymbology { Ean13, Code128 };
enum class EanContent { Weight, Amount };
ScanRule OwnEanRule(const QString &prefix, EanContent content);
ScanRule OwnCode128Rule(const QString &prefix);
// How many digits a label code has under this prefix.
int LabelCodeDigits(const QString &prefix);
