#include "reporting/gbkbytes.h"

#include <QStringEncoder>
#include <gtest/gtest.h>
#include <random>

namespace {

// Texts of every kind a list may hold, cut into pieces anywhere (between the halves of a pair
// too), give the bytes Qt's encoder gives for the whole: ASCII, Chinese, full-width signs, a
// character GBK lacks, pairs beyond the basic plane, halves of pairs alone, the last character.
TEST(GbkBytes, PiecesGiveTheBytesOfTheWhole)
{
    const std::u16string pool[] = {u"a",  u"7",  u";",  u"\"", u"\r\n", u"铁", u"观音", u"￥", u"，", u"€",
                                   u"·",  u"é",  u"\u0080", u"\uE000", u"\uFFFF", u"😀", u"𠀀",
                                   u"\xD83D", u"\xDE00", u"ｋｇ"};
    std::mt19937 rng(25);
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
    for (int round = 0; round < 300; ++round) {
        QString whole;
        GbkBytes bytes;
        QString piece;
        for (int i = 0; i < 40; ++i) {
            const std::u16string &part = pool[pick(rng)];
            for (char16_t c : part) {
                piece += QChar(c);
                if (rng() % 3 == 0) {
                    bytes.Append(piece);
                    whole += piece;
                    piece.clear();
                }
            }
        }
        bytes.Append(piece);
        whole += piece;
        whole += u'.'; // a half pair at the end is settled by what follows
        bytes.Append(u".");
        QStringEncoder reference("GBK");
        ASSERT_EQ(bytes.Bytes().toByteArray(), QByteArray(reference.encode(whole))) << whole.toStdString();
    }
}

TEST(GbkBytes, QuotesAreDoubled)
{
    const struct {
        const char16_t *text;
        const char16_t *doubled;
    } cases[] = {
        {u"", u""},
        {u"王\"老板\"", u"王\"\"老板\"\""},
        {u"\"", u"\"\""},
        {u"a\"\"b", u"a\"\"\"\"b"},
        {u"无引号", u"无引号"},
    };
    for (const auto &k : cases) {
        GbkBytes bytes;
        bytes.AppendDoublingQuotes(QStringView(k.text));
        QStringEncoder reference("GBK");
        EXPECT_EQ(bytes.Bytes().toByteArray(), QByteArray(reference.encode(QStringView(k.doubled))));
    }
}

} // namespace
