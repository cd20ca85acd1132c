/*
 * Tests FeedbackWindow, the suggestion form. It collects a name, contact details and a suggestion,
 * asks for confirmation, then mails seven labelled lines through a worker to an SmtpTestServer.
 * Dialogs::Script records each confirm and notice instead of showing it, and it can answer with
 * cancel. The fixture owns a bare main window whose caption becomes the mail subject. Each test
 * points the form at a fresh server whose mode makes it accept, stay silent or refuse, then waits
 * for the notice the form shows when sending ends.
 */
#include "app/screenregistry.h"
#include "app/screens.h"
#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"
#include "feedback/feedbackwindow.h"
#include "tests/mail/server/smtptestserver.h"
#include "tests/support/qtprint.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Dialogs::Kind;
using Mode = SmtpTestServer::Mode;

// The notice texts for a sent message and a failed one. A failure adds its reason on a second
// line, after a newline.
const QString kSent = QStringLiteral("信息发送成功！");
const QString kFailed = QStringLiteral("信息发送失败！");

class FeedbackTest : public ::testing::Test {
protected:
    // The form deletes itself on close, which turns the QPointer null, so tests can tell when the
    // form is gone. The main window is registered so the form can read its caption.
    FeedbackTest()
    {
        main.setWindowTitle(QStringLiteral("Tessaly 2.10 beta"));
        Client().mainWindow = &main;
        form = new FeedbackWindow();
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    }
    ~FeedbackTest() override
    {
        // If the form already deleted itself, the pointer is null and this delete does nothing.
        delete form;
        Client().mainWindow = nullptr;
    }

    // Points the form at a fresh server of the kind given.
    void Serve(Mode mode, quint32 timeOut = 10000)
    {
        // Replacing the unique_ptr destroys any earlier server. The form copies the new server's
        // settings, then its time-out is overridden in milliseconds: later tests show 2500 as "at
        // most 3 seconds".
        server = std::make_unique<SmtpTestServer>(mode);
        ASSERT_TRUE(server->Problem().isEmpty()) << server->Problem().toStdString();
        form->Settings = server->Settings();
        form->Settings.timeOut = timeOut;
    }

    bool WaitForNotice()
    {
        // Thirty seconds covers the longest time-out used in these tests.
        return QTest::qWaitFor([this] { return dialogs.Count(Kind::Notice) > 0; }, 30000);
    }

    QString Body() const
    {
        // Gives the body of the first message received. When no message arrived, value(0) yields a
        // default message and the body is an empty string.
        return Parsed(server->Messages().value(0)).value(QStringLiteral("body")).toString();
    }

    QWidget main;
    QPointer<FeedbackWindow> form;
    Dialogs::Script dialogs;
    std::unique_ptr<SmtpTestServer> server;
};

TEST_F(FeedbackTest, SendsTheSevenLinesUnderTheMainWindowsCaption)
{
    Serve(Mode::Auth);
    form->userNameEdit->setText(QStringLiteral("张三"));
    form->phoneEdit->setText(QStringLiteral("0591-8888"));
    form->mobileEdit->setText(QStringLiteral("13800000000"));
    form->emailEdit->setText(QStringLiteral("zs@example.com"));
    form->qqEdit->setText(QStringLiteral("12345"));
    form->addressEdit->setText(QStringLiteral("福州"));
    form->suggestionText->setPlainText(QStringLiteral("建意内容：\n请多进些岩茶"));
    bool disabledDuringNotice = false;
    // Records whether the submit button was still disabled when the notice came, which shows the
    // form is re-enabled only after the result is shown.
    dialogs.onRequest = [&](const Dialogs::Request &r) {
        if (r.kind == Kind::Notice)
            disabledDuringNotice = !form->submitButton->isEnabled();
    };
    // The confirm comes first, then the send runs on a worker, so right after click() the form is
    // disabled and the sending label is visible.
    form->submitButton->click();
    ASSERT_EQ(dialogs.Count(Kind::Confirm), 1);
    EXPECT_EQ(dialogs.Requests()[0].text, QStringLiteral("是否确定发送此建意!"));
    EXPECT_EQ(dialogs.Requests()[0].caption, QStringLiteral("提示!"));
    EXPECT_FALSE(form->submitButton->isEnabled()); // while the worker sends
    EXPECT_FALSE(form->userNameEdit->isEnabled());
    EXPECT_TRUE(form->sendingLabel->isVisible());
    ASSERT_TRUE(WaitForNotice());
    EXPECT_EQ(dialogs.Texts().last(), kSent);
    EXPECT_TRUE(disabledDuringNotice);
    EXPECT_TRUE(form->submitButton->isEnabled());
    EXPECT_TRUE(form->userNameEdit->isEnabled());
    EXPECT_FALSE(form->sendingLabel->isVisible());

    ASSERT_EQ(server->Messages().size(), 1);
    const QJsonObject p = Parsed(server->Messages()[0]);
    EXPECT_EQ(p.value("subject").toString(), QStringLiteral("Tessaly 2.10 beta建意"));
    EXPECT_EQ(p.value("from_name").toString(), QStringLiteral("张三"));
    // Lines end in CRLF, QQ comes before E_mail, and the newline inside the suggestion is also
    // turned into CRLF.
    EXPECT_EQ(Body(), QStringLiteral("用户名 ：张三\r\n电话 ：0591-8888\r\n手机 ：13800000000\r\nQQ号 ：12345\r\n"
                                     "E_mail ：zs@example.com\r\n地址 ：福州\r\n内容 ：建意内容：\r\n请多进些岩茶\r\n"));
}

TEST_F(FeedbackTest, EmptyContactsStillGiveSevenLinesAndTheUntouchedSuggestionIsSent)
{
    Serve(Mode::Auth);
    form->userNameEdit->setText(QStringLiteral("李四"));
    form->submitButton->click();
    ASSERT_TRUE(WaitForNotice());
    EXPECT_EQ(dialogs.Texts().last(), kSent);
    // The untouched suggestion is sent with its starting text as the content, and the empty
    // contact fields still give their labelled lines.
    EXPECT_EQ(Body(), QStringLiteral("用户名 ：李四\r\n电话 ：\r\n手机 ：\r\nQQ号 ：\r\nE_mail ：\r\n地址 ：\r\n内容 ：建意内容：\r\n"));
}

TEST_F(FeedbackTest, EmptyNameIsMarkedAndTheMarkIsNoName)
{
    form->submitButton->click();
    // An empty name is replaced by the mark text, and nothing is sent.
    EXPECT_EQ(form->userNameEdit->text(), QStringLiteral("不能为空"));
    // Marked in red, dark enough to read on the white box.
    const QColor marked = form->userNameEdit->Edit()->palette().color(QPalette::Text);
    EXPECT_GT(marked.red(), 150);
    EXPECT_EQ(marked.green(), 0);
    EXPECT_EQ(marked.blue(), 0);
    // A second press does not send the mark as the name.
    form->submitButton->click();
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_TRUE(form->isEnabled());
    // Typing replaces the marked text and the colour comes back.
    QTest::keyClicks(form->userNameEdit->Edit(), QStringLiteral("Wang"));
    EXPECT_EQ(form->userNameEdit->text(), QStringLiteral("Wang"));
    EXPECT_NE(form->userNameEdit->Edit()->palette().color(QPalette::Text), marked);
}

TEST_F(FeedbackTest, EmptySuggestionAsksForOne)
{
    form->userNameEdit->setText(QStringLiteral("张三"));
    form->suggestionText->clear();
    form->submitButton->click();
    // A cleared suggestion becomes a prompt, and on the next press the prompt itself is not
    // accepted as a suggestion.
    EXPECT_EQ(form->suggestionText->toPlainText(), QStringLiteral("请输入你的建意"));
    form->submitButton->click();
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(FeedbackTest, CancelSendsNothing)
{
    Serve(Mode::Auth);
    form->userNameEdit->setText(QStringLiteral("张三"));
    // Makes the confirm dialog answer with cancel.
    dialogs.Cancel();
    form->submitButton->click();
    EXPECT_EQ(dialogs.Count(Kind::Confirm), 1);
    EXPECT_EQ(dialogs.Count(Kind::Notice), 0);
    EXPECT_TRUE(form->isEnabled());
    // The wait gives a connection time to appear, had one been made.
    QTest::qWait(300);
    EXPECT_TRUE(server->Events().isEmpty()); // not even a connection
}

TEST_F(FeedbackTest, SilentServerFailsAfterTimeOutWhileTheProgramRuns)
{
    Serve(Mode::Silent, 1500);
    form->userNameEdit->setText(QStringLiteral("张三"));
    // A timer ticking every 50 ms counts how often the event loop ran during the send. At least 10
    // ticks within the 1500 ms time-out shows that the wait did not block the window.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    form->submitButton->click();
    EXPECT_FALSE(form->submitButton->isEnabled());
    ASSERT_TRUE(WaitForNotice());
    EXPECT_TRUE(dialogs.Texts().last().startsWith(kFailed + "\n")) << dialogs.Texts().last().toStdString();
    EXPECT_TRUE(form->submitButton->isEnabled());
    EXPECT_GE(ticks, 10);
}

TEST_F(FeedbackTest, NoServerSetFailsAtOnce)
{
    // Default MailSettings name no server, so the send fails without any connection.
    form->Settings = MailSettings();
    form->userNameEdit->setText(QStringLiteral("张三"));
    form->submitButton->click();
    ASSERT_TRUE(WaitForNotice());
    EXPECT_EQ(dialogs.Texts().last(), kFailed + "\n网络错误：没有设置邮件服务器。");
    EXPECT_TRUE(form->submitButton->isEnabled());
}

// A silent server: the window says it is sending and for how long, the send ends with the
// time-out, and the failure box says why on its second line.
TEST_F(FeedbackTest, ASilentServerIsShownAsSendingAndTheFailureGivesItsReason)
{
    // A 2500 ms time-out appears in the label as at most 3 seconds. The count starts at 0 and
    // rises while the form waits.
    Serve(Mode::Silent, 2500);
    form->userNameEdit->setText(QStringLiteral("张三"));
    QElapsedTimer clock;
    clock.start();
    form->submitButton->click();
    ASSERT_TRUE(form->sendingLabel->isVisible());
    EXPECT_TRUE(form->sendingLabel->isEnabled());
    EXPECT_EQ(form->sendingLabel->text(), QStringLiteral("正在发送，请稍候……已等 0 秒，最多 3 秒"));
    // the count goes on while it waits (a busy machine may tick past 1 straight to 2)
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return form->sendingLabel->text().contains(QRegularExpression(QStringLiteral("已等 [12] 秒"))); }, 5000));
    ASSERT_TRUE(WaitForNotice());
    // At least 2 seconds shows that the send waited for the time-out rather than failing early.
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_LT(clock.elapsed(), 20000); // ends with the time-out, not a minute later
    EXPECT_EQ(dialogs.Texts().last(), kFailed + QStringLiteral("\n网络错误：等待服务器答复超时。"));
    EXPECT_FALSE(form->sendingLabel->isVisible());
}

// The server's refusal is the reason a wrong setting is found by.
TEST_F(FeedbackTest, ARefusedLoginGivesTheServersReply)
{
    Serve(Mode::Auth);
    // The server refuses the login, and the second line of the failure carries the server's reply,
    // which starts with code 535.
    form->Settings.password = QStringLiteral("wrong");
    form->userNameEdit->setText(QStringLiteral("张三"));
    form->submitButton->click();
    ASSERT_TRUE(WaitForNotice());
    const QStringList lines = dialogs.Texts().last().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << dialogs.Texts().last().toStdString();
    EXPECT_EQ(lines[0], kFailed);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("服务器答复：535 "))) << lines[1].toStdString();
}

// Closed through its close box while sending: the result still comes, over the main window.
TEST_F(FeedbackTest, TheResultIsShownAfterTheWindowWasClosed)
{
    // Runs once with a silent server and once with an accepting one. The first pass's form was
    // deleted on close, so the second pass creates it again.
    for (const Mode mode : {Mode::Silent, Mode::Auth}) {
        dialogs.Clear();
        if (!form) {
            form = new FeedbackWindow();
            form->setAttribute(Qt::WA_DeleteOnClose);
            form->show();
        }
        // 800 ms keeps the silent pass short.
        Serve(mode, mode == Mode::Silent ? 800 : 10000);
        form->userNameEdit->setText(QStringLiteral("张三"));
        form->submitButton->click();
        form->close();
        // WA_DeleteOnClose deletes the form, yet the notice still arrives and the server sees its
        // connection closed. In accepting mode, the message is delivered.
        ASSERT_TRUE(QTest::qWaitFor([this] { return form.isNull(); }, 5000));
        ASSERT_TRUE(WaitForNotice());
        EXPECT_TRUE(server->WaitClosed());
        if (mode == Mode::Auth) {
            EXPECT_EQ(dialogs.Texts().last(), kSent);
            EXPECT_EQ(server->Messages().size(), 1);
        } else {
            EXPECT_TRUE(dialogs.Texts().last().startsWith(kFailed + "\n"));
        }
    }
}

TEST_F(FeedbackTest, SubjectFollowsTheMainWindowsCaption)
{
    // MailSubject reads the main window's caption on each call and appends the word for
    // suggestion, so changing the caption changes the subject.
    EXPECT_EQ(form->MailSubject(), QStringLiteral("Tessaly 2.10 beta建意"));
    main.setWindowTitle(QStringLiteral("茶行"));
    EXPECT_EQ(form->MailSubject(), QStringLiteral("茶行建意"));
}

TEST_F(FeedbackTest, EveryControlIsNamedForAssistiveTools)
{
    // The accessible names match the label texts, colons included.
    EXPECT_EQ(form->userNameEdit->Edit()->accessibleName(), QStringLiteral("用户名："));
    EXPECT_EQ(form->qqEdit->Edit()->accessibleName(), QStringLiteral("QQ号码："));
    EXPECT_EQ(form->suggestionText->accessibleName(), QStringLiteral("建意内容"));
    EXPECT_EQ(form->submitButton->text(), QStringLiteral("提交建意"));
}

TEST(FeedbackMenu, HelpSuggestionOpensTheFormBesideTheMainWindow)
{
    RegisterScreens();
    // The screen registered as N26 opens as a tool window. create() returns the same window that
    // g_feedbackWindow points to, and the unique_ptr deletes it when the test ends.
    const ScreenEntry *entry = FindScreen(QStringLiteral("N26"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->way, OpenWay::Tool);
    std::unique_ptr<QWidget> screen(entry->create());
    EXPECT_EQ(screen.get(), g_feedbackWindow);
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("建意"));
    EXPECT_EQ(screen->size(), QSize(611, 235));
    EXPECT_TRUE(screen->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(screen->windowFlags() & Qt::WindowMinimizeButtonHint);
}

} // namespace
