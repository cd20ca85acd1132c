/*
 * Turns a ReceiptDoc into the byte stream a receipt printer reads. It starts with the fixed EscPos
 * blocks, then for each line emits only the style commands that changed, followed by the GBK text
 * and a newline. The loop tracks the printer's current alignment, weight and size, and resets all
 * three at the end so the next job starts from the ESC @ state.
 */
#include "printing/escpos.h"

#include "datalayer/gbk.h"
#include "printing/receiptdoc.h"

QByteArray EscPos::Align(int n)
{
    return QByteArray("\x1b\x61", 2) + char(n);
}

QByteArray EscPos::Bold(bool on)
{
    return QByteArray("\x1b\x45", 2) + char(on ? 1 : 0);
}

QByteArray EscPos::Size(bool big)
{
    return QByteArray("\x1d\x21", 2) + char(big ? 0x11 : 0);
}

bool EscPos::Offline(char status)
{
    return (static_cast<unsigned char>(status) & 0x08) != 0;
}

QByteArray EscPosBytes(const ReceiptDoc &doc)
{
    QByteArray out = EscPos::Initialise + EscPos::ChineseMode;
    if (doc.drawerKick)
        out += EscPos::DrawerKick;
    // The state ESC @ leaves: left, normal weight, normal size.
    int align = 0;
    bool bold = false, big = false;
    for (const ReceiptLine &line : doc.lines) {
        // Left, Centre and Right convert to 0, 1 and 2, the same n that ESC a takes.
        const int a = static_cast<int>(line.align);
        if (a != align)
            out += EscPos::Align(align = a);
        if (line.bold != bold)
            out += EscPos::Bold(bold = line.bold);
        if (line.big != big)
            out += EscPos::Size(big = line.big);
        out += ToGbk(line.text);
        out += '\n';
    }
    if (align != 0)
        out += EscPos::Align(0);
    if (bold)
        out += EscPos::Bold(false);
    if (big)
        out += EscPos::Size(false);
    // A document with cut off, such as a drawer kick alone, ends without feeding paper.
    return doc.cut ? out + EscPos::FeedAndCut : out;
}
