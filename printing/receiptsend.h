#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class QPrinterInfo;
class QWidget;
struct ReceiptDoc;
struct ReceiptSettings;
struct SaleReceipt;

// How long one send may take, connecting, writing and hearing the printer's status together.
inline constexpr int kReceiptSendMs = 4000;

// Each sends on the calling thread and blocks at most about timeoutMs; empty when the printer
// took the receipt, otherwise why not (in the words the notice shows).
// Raw TCP (port 9100): the bytes, then the status query; the printer must answer, and online.
QString SendToNetwork(const QString &host, int port, const QByteArray &bytes, int timeoutMs = kReceiptSendMs);
// The same for a printer of another command language: its own status query, and what its status
// byte says is wrong (empty when nothing is).
QString SendToRawPrinter(const QString &host, int port, const QByteArray &bytes, const QByteArray &statusQuery,
                         const std::function<QString(char status)> &statusProblem, int timeoutMs = kReceiptSendMs);
// A device file: a USB printer's character device or a serial port already set up.
QString SendToDevice(const QString &path, const QByteArray &bytes, int timeoutMs = kReceiptSendMs);
// The system printer named by 设备, or the system's default printer, through its print service.
QString SendToSystemPrinter(const ReceiptDoc &doc, const ReceiptSettings &settings);
// The system's printer of that name (empty: the default); a null one, with why in problem, when
// the system has none such.
QPrinterInfo SystemPrinterNamed(const QString &name, QString &problem);
// The way the settings choose.
QString SendReceiptNow(const ReceiptDoc &doc, const ReceiptSettings &settings, int timeoutMs = kReceiptSendMs);

// What a failed send tells the user.
enum class ReceiptKind { Sale, Slip, TestPage, Drawer };
QString ReceiptFailureNotice(ReceiptKind kind, const QString &reason);

// Sends off the GUI thread and returns at once; a failure shows its notice on owner (or on no
// window when owner has gone). A test page that went out is reported too.
void SendReceipt(QWidget *owner, const ReceiptDoc &doc, const ReceiptSettings &settings, ReceiptKind kind,
                 int timeoutMs = kReceiptSendMs);
// Runs send (bounded in time, giving empty or why it failed) off the GUI thread and returns at
// once; a failure shows failureNotice(reason) on owner, a success doneNotice when there is one.
void SendInBackground(QWidget *owner, const std::function<QString()> &send,
                      const std::function<QString(const QString &reason)> &failureNotice,
                      const QString &doneNotice = QString());
// Waits for the sends under way (each ends within its bound); before the program ends.
void WaitForReceiptSends();

// What on-demand printing says while 方式 is 关闭.
inline const QString kReceiptPrintingOff =
    QStringLiteral("小票打印未开启，请在“系统选项”的“小票打印”页选择打印方式!");
// Prints on demand ("打印小票", "重印", a debt slip) as config.ini says now.
void PrintOnDemand(QWidget *owner, const std::function<ReceiptDoc(const ReceiptSettings &)> &build,
                   ReceiptKind kind);
// After a sale is stored: its receipt when 出售后打印 is on (with the drawer kick when 钱箱 is
// on and the sale was paid in cash), or else the drawer kick alone on a raw printer; nothing
// while printing is off.
void PrintAfterSale(QWidget *owner, const SaleReceipt &sale);
