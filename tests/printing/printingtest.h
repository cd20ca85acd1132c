#pragma once
#include "datalayer/inifile.h"
#include "printing/receiptsend.h"
#include "printing/receiptsettings.h"
#include "tests/printing/printerpeer.h"
#include "tests/support/screentest.h"

#include <QCoreApplication>
#include <QTest>

// A screen test whose config.ini sends receipts to a loopback printer.
class PrintingTest : public ScreenTest {
protected:
    ~PrintingTest() override
    {
        // Every send ends within its bound; its notice must not fall into the next test.
        WaitForReceiptSends();
        QCoreApplication::processEvents();
    }

    static void Set(const QString &key, const QString &value)
    {
        IniFile ini(ReceiptSettingsFile());
        ASSERT_TRUE(WriteReceiptSetting(ini, key, value));
    }
    // 网络 to the peer's port on loopback, 58 mm, a shop header.
    static void SendTo(quint16 port)
    {
        Set(ReceiptKey::Mode, QStringLiteral("网络"));
        Set(ReceiptKey::Host, QStringLiteral("127.0.0.1"));
        Set(ReceiptKey::Port, QString::number(port));
        Set(ReceiptKey::ShopName, QStringLiteral("清风茶庄"));
    }
    // Waits (the event loop running) until the condition holds; false after the bound.
    template <typename F>
    static bool WaitFor(F condition, int ms = 8000)
    {
        return QTest::qWaitFor(condition, ms);
    }
    int Notices() const { return dialogs.Count(Dialogs::Kind::Notice); }
};
