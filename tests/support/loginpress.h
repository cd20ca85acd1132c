#pragma once
#include "app/logindialog.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Presses "登陆" (or Enter in target) and waits for the outcome to reach the window; true when
// the login was accepted.
inline bool PressLogin(LoginDialog *window, QWidget *target = nullptr)
{
    QSignalSpy done(window, &LoginDialog::checkFinished);
    if (target)
        QTest::keyClick(target, Qt::Key_Return);
    else
        window->loginButton->click();
    // A press that goes no further than the window answers at once.
    if (done.isEmpty())
        EXPECT_TRUE(done.wait(10000));
    return !done.isEmpty() && done.first().first().toBool();
}
