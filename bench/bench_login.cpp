/*
 * Times the login window against a server whose link proxy is stopped, so its connection attempt
 * gets no answer. It measures three things: the window's show and paint, the longest gap between
 * ticks of a 10 ms GUI timer while the dialog's attempt runs, and the blocking ProbeServer call on
 * the same settings. The proxy is stopped before each attempt and resumed after it. A missing
 * server or proxy ends the measure with one printed line.
 */
#include "bench/bench_login.h"

#include "app/logindialog.h"
#include "bench/report.h"
#include "postgres/pgconnection.h"
#include "tests/support/linkproxy.h"
#include "tests/support/postgresserver.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <cstdio>

namespace {
constexpr int kSeconds = 3; // the attempt's wait here; the program's is 10 s
}

void BenchSilentLogin(Report &report)
{
    PostgresServer server;
    if (!server.Error().isEmpty()) {
        std::printf("no server: %s\n", qPrintable(server.Error()));
        return;
    }
    LinkProxy link(server.Port());
    if (!link.Start()) {
        std::printf("no link proxy: the silent link is not measured\n");
        return;
    }
    // Stopped before the dialog exists, so the dialog's attempt meets a link that passes nothing
    // and has to wait out connectSeconds.
    link.Stop();
    ServerSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = QString::number(link.Port());
    s.database = QStringLiteral("postgres");
    s.user = QStringLiteral("postgres");

    Dialogs::Script boxes; // the failure's box answered at once, as a clerk would
    LoginDialog login;
    login.connectSeconds = kSeconds;
    login.UseServer(s);
    QSignalSpy answered(&login, &LoginDialog::serverAnswered);
    QElapsedTimer t;
    t.start();
    login.show();
    QApplication::processEvents();
    report.Line(QStringLiteral("login, silent server: the window shown and painted"), t.nsecsElapsed() / 1e6);
    // A timer every 10 ms on the GUI thread: the longest gap between its ticks is the longest a key waits.
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    ticks.start(10);
    // Waits at most 8 s, the 3 s attempt plus a 5 s margin; the spy's wait runs the event loop,
    // which is what lets the timer tick.
    answered.wait(kSeconds * 1000 + 5000);
    ticks.stop();
    report.Line(QStringLiteral("login, silent server: longest wait of the GUI thread while it counts down %1 s")
                    .arg(kSeconds),
                double(longest));
    link.Resume();

    link.Stop();
    t.start();
    // The timeout text is swapped only where the conninfo holds exactly connect_timeout=10, so the
    // probe waits kSeconds as the dialog did.
    ProbeServer(s.Conninfo().replace(QStringLiteral("connect_timeout=10"),
                                     QStringLiteral("connect_timeout=%1").arg(kSeconds)));
    report.Line(QStringLiteral("login, silent server: the blocking probe it replaced (the window held)"),
                t.nsecsElapsed() / 1e6);
    link.Resume();
}
