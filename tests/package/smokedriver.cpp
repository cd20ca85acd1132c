// Loaded into the installed program (LD_PRELOAD) to use it once as a person would: log in as
// admin, sell from the lot named in TESSALY_SMOKE_LOT (when set), and leave through the exit
// window; a recovery window at the start restores the newest copy it offers. Every message box is answered with its accepting button and its text is printed,
// so that a failing run says what the program said. With TESSALY_SMOKE_XPROP set (under an X
// server) it prints the login window's WM_CLASS as xprop reads it from the server.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

QWidget *shown(const char *name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

// The class a desktop matches against a menu entry's StartupWMClass, read back from the X server.
void tellWindowClass(QWidget *window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("WM_CLASS")});
    if (!xprop.waitForFinished(10000))
        std::fprintf(stderr, "smoke: xprop did not answer\n");
    std::fprintf(stderr, "smoke: %s%s\n", xprop.readAllStandardOutput().trimmed().constData(),
                 xprop.readAllStandardError().trimmed().constData());
}

template <typename T> T *part(QWidget *owner, const char *name)
{
    QWidget *w = owner->findChild<QWidget *>(QLatin1String(name));
    T *found = qobject_cast<T *>(w);
    if (!found && w)
        found = w->findChild<T *>(); // a labelled field: its edit inside
    if (!found) {
        std::fprintf(stderr, "smoke: no %s in %s\n", name, qPrintable(owner->objectName()));
        std::_Exit(3);
    }
    return found;
}

class Driver : public QObject {
public:
    Driver() : m_lot(qEnvironmentVariable("TESSALY_SMOKE_LOT"))
    {
        connect(&m_timer, &QTimer::timeout, this, &Driver::tick);
        m_timer.start(100);
    }

private:
    void tick()
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            for (QAbstractButton *b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::AcceptRole || box->buttonRole(b) == QMessageBox::YesRole) {
                    std::fprintf(stderr, "smoke: box \"%s\" [%s]\n", qPrintable(box->text()), qPrintable(b->text()));
                    b->click();
                    return;
                }
            std::fprintf(stderr, "smoke: box \"%s\" closed\n", qPrintable(box->text()));
            box->close();
            return;
        }
        if (m_busy)
            return; // a step's own boxes are answered above; the next step waits for it
        m_busy = true;
        // Outside the timer's own call, which Qt does not repeat while it runs: a box the step
        // opens waits in a loop of its own, where the timer goes on to answer it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                step();
                m_busy = false;
            },
            Qt::QueuedConnection);
    }

    void step()
    {
        if (m_step != m_told) {
            m_told = m_step;
            std::fprintf(stderr, "smoke: step %d\n", m_step);
        }
        switch (m_step) {
        case 0:
            // Books lost from a data folder used before: the newest checked copy goes back in.
            if (QWidget *recover = shown("Form_recover")) {
                std::fprintf(stderr, "smoke: recovery offers %d\n",
                             int(part<QListWidget>(recover, "ListBox1")->count()));
                part<QAbstractButton>(recover, "Button1")->click();
                return;
            }
            if (QWidget *login = shown("Form_login")) {
                if (qEnvironmentVariableIsSet("TESSALY_SMOKE_XPROP"))
                    tellWindowClass(login);
                part<QComboBox>(login, "ComboBox1")->setEditText(QStringLiteral("admin"));
                part<QLineEdit>(login, "Edit1")->setText(QStringLiteral("admin"));
                ++m_step;
                part<QAbstractButton>(login, "Button1")->click();
            }
            return;
        case 1:
            if (QWidget *main = shown("Form_Client")) {
                ++m_step;
                if (m_lot.isEmpty())
                    ++m_step;
                else
                    part<QAbstractButton>(main, "ToolButton7")->click();
            }
            return;
        case 2:
            if (QWidget *desk = shown("Form_qtxs")) {
                ++m_step;
                part<QLineEdit>(desk, "LabeledEdit1")->setText(m_lot);
                part<QAbstractButton>(desk, "SpeedButton2")->click();
                part<QLineEdit>(desk, "LabeledEdit7")->setText(QStringLiteral("1.5"));
                part<QAbstractButton>(desk, "SpeedButton1")->click();
                part<QAbstractButton>(desk, "Button2")->click();
                std::fprintf(stderr, "smoke: sold 1.5 from %s\n", qPrintable(m_lot));
            }
            return;
        case 3:
            if (QWidget *main = shown("Form_Client")) {
                ++m_step;
                main->close();
            }
            return;
        case 4:
            if (QWidget *exit = shown("Form_data_bak")) {
                ++m_step;
                part<QAbstractButton>(exit, "Button2")->click();
            }
            return;
        default:
            return;
        }
    }

    QString m_lot;
    QTimer m_timer;
    int m_step = 0;
    int m_told = -1;
    bool m_busy = false;
};

void startDriver()
{
    // Made once the event loop runs, when the application is complete.
    QMetaObject::invokeMethod(qApp, [] { new Driver(); }, Qt::QueuedConnection); // lives as long as the program
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
