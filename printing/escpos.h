#pragma once
#include <QByteArray>

struct ReceiptDoc;

// ESC/POS command bytes, as thermal receipt printers read them on port 9100 or a device file.
namespace EscPos {
inline const QByteArray Initialise("\x1b\x40", 2);       // ESC @
inline const QByteArray ChineseMode("\x1c\x26", 2);      // FS &: two-byte (GBK) characters
inline const QByteArray DrawerKick("\x1b\x70\x00\x19\xfa", 5); // ESC p 0: pin 2, 50 ms on, 500 ms off
inline const QByteArray FeedAndCut("\x1b\x64\x03\x1d\x56\x42\x00", 7); // ESC d 3, GS V 66 0: feed, partial cut
inline const QByteArray StatusQuery("\x10\x04\x01", 3);  // DLE EOT 1: the printer's status byte
QByteArray Align(int n);      // ESC a n: 0 left, 1 centre, 2 right
QByteArray Bold(bool on);     // ESC E n
QByteArray Size(bool big);    // GS ! n: 0x11 double width and height, 0 normal
// Whether a status byte (the answer to StatusQuery) says the printer is offline.
bool Offline(char status);
} // namespace EscPos

// The whole receipt: initialise, Chinese mode, the drawer kick when asked, each line in GBK
// with its alignment, weight and size (changes only), then feed and cut.
QByteArray EscPosBytes(const ReceiptDoc &doc);
