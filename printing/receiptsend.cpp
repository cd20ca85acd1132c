/*
 * Sends receipts to a printer in one of three ways and reports each outcome as a string: empty
 * when the printer took it, otherwise the reason the notice shows. SendReceiptNow picks the way
 * from the settings. Network mode sends the EscPosBytes over TCP and then waits for one status
 * byte. Device mode writes the same bytes to a device file. System-printer mode draws the document
 * with PrintReceiptPage. The two raw ways share one QDeadlineTimer across all their waits.
 * SendReceipt and SendInBackground run a send on its own QThread and post the notice back through
 * qApp. They keep the thread in a static list that WaitForReceiptSends joins. PrintOnDemand and
 * PrintAfterSale read config.ini afresh on every call.
 */
#include "printing/receiptsend.h"

#include "widgets/dialogs.h"
#include "datalayer/paymentmethods.h"
#include "printing/escpos.h"
#include "printing/receiptdoc.h"
#include "printing/receiptpage.h"
#include "printing/receiptsettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTcpSocket>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Shared by a socket timeout and by a device that never became writable, so both read alike to the
// user.
const QString kNoAnswer = QStringLiteral("打印机没有应答");

// Turns the socket's last error into the notice's wording; any error not listed here reads as a
// general network error.
QString socketProblem(const QTcpSocket &socket)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("打印机拒绝连接");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("打印机断开了连接");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("找不到打印机地址");
    case QAbstractSocket::SocketTimeoutError:
        return kNoAnswer;
    case QAbstractSocket::NetworkError:
        return QStringLiteral("网络不通");
    default:
        return QStringLiteral("网络错误");
    }
}

// Milliseconds still left, clamped at 0, so once the deadline has passed every later wait or poll
// returns at once instead of blocking.
int left(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

// Threads of sends still under way: appended in SendInBackground and removed by the finished
// handler, which runs in qApp's thread.
QList<QThread *> &running()
{
    static QList<QThread *> threads;
    return threads;
}

} // namespace

// The status byte counts as a problem only when EscPos::Offline says so; any other byte means the
// receipt went out.
QString SendToNetwork(const QString &host, int port, const QByteArray &bytes, int timeoutMs)
{
    return SendToRawPrinter(
        host, port, bytes, EscPos::StatusQuery,
        [](char status) { return EscPos::Offline(status) ? QStringLiteral("打印机脱机（缺纸或开盖）") : QString(); },
        timeoutMs);
}

// One deadline covers connecting, writing and the reply. With 4000 ms, a connect that takes 3000
// ms leaves 1000 ms for the rest. An empty host is refused before any connection is tried.
QString SendToRawPrinter(const QString &host, int port, const QByteArray &bytes, const QByteArray &statusQuery,
                         const std::function<QString(char status)> &statusProblem, int timeoutMs)
{
    if (host.isEmpty())
        return QStringLiteral("没有设置打印机地址");
    const QDeadlineTimer deadline(timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(left(deadline)))
        return socketProblem(socket);
    // The status query goes after the receipt in the same write, so the printer answers only once
    // it has read the receipt bytes ahead of it.
    socket.write(bytes + statusQuery);
    // Loops because one waitForBytesWritten may return after only part of the buffer has gone out.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(left(deadline)))
            return socketProblem(socket);
    // A printer that took the bytes answers the status query; one that never reads stays silent.
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(left(deadline)))
            return socketProblem(socket);
    // Only the first byte of the reply is judged; statusProblem decides what it means.
    char status = 0;
    socket.getChar(&status);
    socket.disconnectFromHost();
    return statusProblem(status);
}

QString SendToDevice(const QString &path, const QByteArray &bytes, int timeoutMs)
{
    if (path.isEmpty())
        return QStringLiteral("没有设置打印设备");
    const QDeadlineTimer deadline(timeoutMs);
    // Non-blocking, so a printer that is off cannot hold the sender beyond its time.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Only ENOENT and EACCES get their own wording; every other open failure gives the general
    // message with the path.
    if (fd < 0)
        return errno == ENOENT ? QStringLiteral("打印设备不存在: ") + path
               : errno == EACCES ? QStringLiteral("没有权限使用打印设备: ") + path
                                 : QStringLiteral("无法打开打印设备: ") + path;
    qsizetype done = 0;
    QString problem;
    // Each pass waits for the device to become writable within the time left. A device that stops
    // taking data therefore ends with kNoAnswer at the deadline, however many bytes it already
    // took.
    while (done < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, left(deadline));
        if (ready == 0) {
            problem = kNoAnswer;
            break;
        }
        // An interrupted poll is retried against the same deadline.
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll error, or an error or hang-up flagged on the descriptor, ends the send with the
        // path in the message.
        if (ready < 0 || (p.revents & (POLLERR | POLLHUP))) {
            problem = QStringLiteral("打印设备出错: ") + path;
            break;
        }
        // write may take fewer bytes than offered; done advances by n and the next pass sends the
        // rest.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // EAGAIN means the device cannot take more just now, so the loop polls again rather than
        // failing.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0) {
            problem = QStringLiteral("打印设备出错: ") + path;
            break;
        }
        done += n;
    }
    ::close(fd);
    // Empty only when every byte was written; a send cut short keeps its reason even if part of
    // the receipt went out.
    return problem;
}

// An empty name asks for the system's default printer; problem is set only when the lookup gives a
// null printer.
QPrinterInfo SystemPrinterNamed(const QString &name, QString &problem)
{
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull())
        problem = name.isEmpty() ? QStringLiteral("系统没有默认打印机") : QStringLiteral("系统中没有这台打印机: ") + name;
    return info;
}

// Takes no timeout; how long it blocks depends on PrintReceiptPage and the print service.
QString SendToSystemPrinter(const ReceiptDoc &doc, const ReceiptSettings &settings)
{
    QString problem;
    const QPrinterInfo info = SystemPrinterNamed(settings.device, problem);
    if (info.isNull())
        return problem;
    // HighResolution paints at the printer's own resolution, which PrintReceiptPage uses to size
    // the page's paint rect.
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("小票"));
    return PrintReceiptPage(printer, doc, settings.paperWidth);
}

// Network and Device send the same EscPosBytes of the document; SystemPrinter draws the document
// instead. The final empty return is reached only for a value outside the enum.
QString SendReceiptNow(const ReceiptDoc &doc, const ReceiptSettings &settings, int timeoutMs)
{
    switch (settings.mode) {
    case ReceiptMode::Off:
        return QStringLiteral("小票打印未开启");
    case ReceiptMode::Network:
        return SendToNetwork(settings.host, settings.port, EscPosBytes(doc), timeoutMs);
    case ReceiptMode::Device:
        return SendToDevice(settings.device, EscPosBytes(doc), timeoutMs);
    case ReceiptMode::SystemPrinter:
        return SendToSystemPrinter(doc, settings);
    }
    return QString();
}

// TestPage breaks out to the message after the switch, which also serves any value outside the
// enum.
QString ReceiptFailureNotice(ReceiptKind kind, const QString &reason)
{
    switch (kind) {
    case ReceiptKind::Sale:
        return QStringLiteral("小票没有打印（") + reason +
               QStringLiteral("）。销售已保存，可在“销售记录”中右键选择“重印”补打小票。");
    case ReceiptKind::Slip:
        return QStringLiteral("单据没有打印（") + reason + QStringLiteral("）。");
    case ReceiptKind::Drawer:
        return QStringLiteral("钱箱没有打开（") + reason + QStringLiteral("）。销售已保存。");
    case ReceiptKind::TestPage:
        break;
    }
    return QStringLiteral("测试页没有打印（") + reason + QStringLiteral("）。");
}

// The lambda captures doc and settings by value, so the worker thread has its own copies after the
// caller returns. Only a test page gets a success notice.
void SendReceipt(QWidget *owner, const ReceiptDoc &doc, const ReceiptSettings &settings, ReceiptKind kind,
                 int timeoutMs)
{
    SendInBackground(
        owner, [doc, settings, timeoutMs] { return SendReceiptNow(doc, settings, timeoutMs); },
        [kind](const QString &reason) { return ReceiptFailureNotice(kind, reason); },
        kind == ReceiptKind::TestPage ? QStringLiteral("测试页已送到打印机。") : QString());
}

void SendInBackground(QWidget *owner, const std::function<QString()> &send,
                      const std::function<QString(const QString &reason)> &failureNotice, const QString &doneNotice)
{
    // The pointer is only read on the GUI thread; the worker merely carries it.
    const auto window = std::make_shared<QPointer<QWidget>>(owner);
    // The send runs on the new thread; only its reason string crosses back.
    QThread *thread = QThread::create([send, failureNotice, doneNotice, window] {
        const QString reason = send();
        // Queued to qApp so the notice is built and shown on the GUI thread, not on the worker.
        QMetaObject::invokeMethod(
            qApp,
            [reason, failureNotice, doneNotice, window] {
                // window->data() is null once the owner has been destroyed, so the notice then
                // gets no parent.
                if (!reason.isEmpty())
                    Dialogs::Notice(window->data(), failureNotice(reason));
                else if (!doneNotice.isEmpty())
                    Dialogs::Notice(window->data(), doneNotice);
            },
            Qt::QueuedConnection);
    });
    // The thread is listed before it starts, so WaitForReceiptSends cannot miss it.
    running() << thread;
    // With qApp as context, this handler runs on the GUI thread; deleteLater frees the QThread
    // only after its finished signal has been handled.
    QObject::connect(thread, &QThread::finished, qApp, [thread] {
        running().removeOne(thread);
        thread->deleteLater();
    });
    thread->start();
}

// Blocks the calling thread until each listed thread ends; the finished handlers that remove them
// run later, from the event loop.
void WaitForReceiptSends()
{
    for (QThread *thread : running())
        thread->wait();
}

// Settings are read at the moment of the request. While printing is off, only the notice is shown
// and build is never called.
void PrintOnDemand(QWidget *owner, const std::function<ReceiptDoc(const ReceiptSettings &)> &build,
                   ReceiptKind kind)
{
    const ReceiptSettings settings = CurrentReceiptSettings();
    if (settings.mode == ReceiptMode::Off) {
        Dialogs::Notice(owner, kReceiptPrintingOff);
        return;
    }
    SendReceipt(owner, build(settings), settings, kind);
}

// Nothing happens while printing is off, and no notice is shown.
void PrintAfterSale(QWidget *owner, const SaleReceipt &sale)
{
    const ReceiptSettings settings = CurrentReceiptSettings();
    if (settings.mode == ReceiptMode::Off)
        return;
    // Only cash goes into the drawer: a phone or card payment leaves it shut.
    const bool drawer = settings.drawer && PaymentMethodOf(sale.paymentMethod) == kCash;
    // With printing after a sale on, the drawer kick rides on the sale's receipt. Without it, a
    // kick alone is sent only in the raw modes; the system-printer way draws a page and sends no
    // kick.
    if (settings.printAfterSale) {
        ReceiptDoc doc = SaleReceiptDoc(sale, settings);
        doc.drawerKick = drawer;
        SendReceipt(owner, doc, settings, ReceiptKind::Sale);
    }
    else if (drawer && settings.mode != ReceiptMode::SystemPrinter)
        SendReceipt(owner, DrawerKickDoc(), settings, ReceiptKind::Drawer);
}
