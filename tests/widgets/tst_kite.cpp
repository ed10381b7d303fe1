// The Kite bridge view offscreen, built by the workspace's view factory and hosted in the bottom panel of a window,
// against a scripted server: the frame and the Diagnostics column for each bridge state, the credentials committed
// with the spinner and the alert, the secret refused until typed while no session is active, the Kite login handed
// to the workspace's browser hook or refused with an alert, a reader's disabled form, and closing the tab, which
// ends the pulse and leaves no dialog behind.

#include "admin/kite/bridgemarks.h"
#include "admin/kite/kitebridgeview.h"
#include "app/kite/kitebridgemodel.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/theme.h"
#include "workspace/bottompanel.h"

#include "bottomviewhost.h"
#include "scriptedrun.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

// The permissions open() signs in with by default; the reader test passes KITE_READ alone.
const QStringList kManage{QStringLiteral("KITE_READ"), QStringLiteral("KITE_MANAGE")};

const QByteArray kActive = R"({"apiStatus":"CONNECTED","websocketStatus":"CONNECTED","apiKey":"kq7demo",
                               "loginTime":"2026-12-18T08:47:12"})";
// The same session as kActive with only the stream down, the one combination that shows the
// warning.
const QByteArray kNoStream = R"({"apiStatus":"CONNECTED","websocketStatus":"DISCONNECTED","apiKey":"kq7demo",
                                 "loginTime":"2026-12-18T08:47:12"})";
// Carries neither key nor login time, so the view has to show its placeholder "---" for the last
// login.
const QByteArray kClosed = R"({"apiStatus":"DISCONNECTED","websocketStatus":"DISCONNECTED"})";

/// With QUORVEX_SCREENSHOTS set to a folder, the window is saved there as a PNG for a look.
void shoot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    // Without the variable nothing is written, and ordinary runs skip the wait below.
    if (dir.isEmpty())
        return;
    QTest::qWait(50); // the layout of what was shown last
    widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

QByteArray statusBody(const QByteArray &data)
{
    // The data is pasted in as it is, so it must be valid JSON already.
    return R"({"success":true,"message":"","data":)" + data + '}';
}

} // namespace

class TestKiteView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    BottomViewHost<> m_host;
    // Set by open(). The view is destroyed when its tab closes, so it must not be used after that.
    KiteBridgeView *m_view = nullptr;
    // Addresses the view asked to open, caught by the hook set in open() so that no browser
    // starts.
    QList<QUrl> m_opened;
    /// Answers by method and path ("POST /api/kite/settings"), before the run's answers by path.
    QHash<QByteArray, LoopbackResponse> m_byMethod;

    // Scripts the status answer, signs in and opens the view, in that order, because the view
    // loads its status as it opens. Returns false when the sign-in fails, another kind of view
    // comes back, or loading takes over 10 seconds; callers wrap it in QVERIFY to stop there.
    bool open(const QByteArray &status, const QStringList &codes = kManage)
    {
        f->answerRaw("/kite/status", statusBody(status));
        if (!f->signIn(QStringLiteral("ROLE_SUPER_ADMIN"), 1, QStringLiteral("admin"), codes))
            return false;
        m_host.openUrl = [this](const QUrl &url) { m_opened.append(url); };
        m_view = qobject_cast<KiteBridgeView *>(m_host.open(*f, QStringLiteral("kite")));
        // The null check comes first, as the lambda uses m_view. After this wait one status
        // request has been sent, the base for the counts in the tests.
        return m_view && QTest::qWaitFor([this] { return !m_view->viewModel()->loading(); }, 10000);
    }
    // Takes the path without "/api", which is added here to match the handler's key. A later call
    // for the same method and path replaces the answer. The delay holds the answer back for that
    // many milliseconds.
    void answerMethod(const QByteArray &method, const QByteArray &path, int status, const QByteArray &body,
                      int delayMs = 0)
    {
        m_byMethod.insert(method + " /api" + path, LoopbackResponse{status, body, delayMs});
    }
    // Counts by method too, so that a GET and a POST to one path are told apart.
    int sent(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const LoopbackRequest &r : f->requestsTo(path))
            n += r.method == method ? 1 : 0;
        return n;
    }
    // Searches the whole window, so it reaches the panel's frame as well as the view. Returns null
    // when nothing of that type has the name.
    template <typename T>
    T *find(const QString &name) const
    {
        return m_host.window->findChild<T *>(name);
    }
    QString text(const QString &name) const
    {
        auto *label = find<QLabel>(name);
        // A label not found gives a marker such as "<no kiteSession>", so the comparison fails
        // with the name in its message instead of crashing.
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
    KitButton *button(const QString &name) const { return find<KitButton>(name); }
    // Selects the old text first, so that typing replaces it; the keys go through the field like a
    // user's input.
    void type(const QString &field, const QString &text)
    {
        auto *edit = find<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The view has this dialog even when nothing is reported, so the tests ask isOpen() rather
    // than test the pointer.
    ConfirmDialog *alert() const { return m_view->confirmDialog(); }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    void init()
    {
        // One test object serves all tests, so what the last one scripted or caught must not reach
        // the next.
        m_byMethod.clear();
        m_opened.clear();
        f = std::make_unique<ScriptedRun<>>();
        f->answers.insert("/directory.json", LoopbackResponse{200, R"({"companies":[],"latestVersion":"1.0.0"})"});
        // Runs for each request and reads both tables at that moment, so a test can add answers
        // after init(). An answer for method and path wins over one for the path alone; a path
        // with neither gets a 404 with a failure envelope.
        f->server.setHandler([this](const LoopbackRequest &r) {
            const QByteArray key = r.method + ' ' + r.path();
            if (m_byMethod.contains(key))
                return m_byMethod.value(key);
            return f->answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, "Not found")});
        });
    }
    void cleanup()
    {
        // The view was opened on the run, so it is closed before the run is destroyed.
        m_host.close();
        f.reset();
    }

    void frameAndTheActiveBridge()
    {
        QVERIFY(open(kActive));
        QCOMPARE(m_view->panel()->title(), QStringLiteral("Kite Connect Gateway"));
        QCOMPARE(m_view->panel()->subtitle(), QStringLiteral("ENTERPRISE BROKERAGE API BRIDGE")); // the frame's style
        QVERIFY(m_view->panel()->maximizeButton()->isVisible());
        QVERIFY(m_view->twoColumns());
        QCOMPARE(find<QWidget>("kiteDiagnostics")->width(), KiteBridgeView::diagnosticsWidth);
        QVERIFY(find<QWidget>("kiteAuthCard")->isVisible() && find<QWidget>("kiteTickerCard")->isVisible());

        QCOMPARE(find<QLineEdit>("kiteApiKey")->text(), QStringLiteral("kq7demo"));
        QCOMPARE(find<QLineEdit>("kiteApiKey")->placeholderText(), QStringLiteral("Enter Kite Connect API Key"));
        auto *secret = find<QLineEdit>("kiteApiSecret");
        QCOMPARE(secret->text(), QString());
        QCOMPARE(secret->echoMode(), QLineEdit::Password);
        // 24 bullet characters as placeholder only: the field itself is empty, so the dots cannot
        // be sent as a secret.
        QCOMPARE(secret->placeholderText(), QString(24, QChar(0x2022)));
        QVERIFY(text("kiteCallbackText").contains(QStringLiteral("/api/kite/callback")));
        QCOMPARE(text("kiteCallbackTitle"), QStringLiteral("Callback Integration"));
        // With a session the key alone may be committed.
        QVERIFY(button("kiteCommit")->isEnabled());
        shoot(m_host.window.get(), QStringLiteral("kite"));

        // The title row's refresh loads again.
        QTest::mouseClick(find<RefreshButton>("kiteRefresh"), Qt::LeftButton);
        // One request from opening the view and one from this click.
        QTRY_COMPARE(sent("GET", "/kite/status"), 2);
    }

    void diagnosticsShowTheBridgeState_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QStringList>("texts"); // state, auth badge, session, last login, login, ticker badge
        QTest::addColumn<QString>("feed");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("pulsing");
        QTest::newRow("streaming") << kActive << QStringList{"BRIDGE ACTIVE",       "Authenticated",
                                                             "Kite Session Active", "Last Login: 2026-12-18T08:47:12",
                                                             "Renew Session",       "WS STREAMING"}
                                   << "Active Market Feeds" << false << false;
        // The API is connected and the stream is not: the session texts stay, the ticker falls to
        // IDLE, and only this row has the warning.
        QTest::newRow("session without stream")
            << kNoStream
            << QStringList{"BRIDGE ACTIVE", "Authenticated", "Kite Session Active", "Last Login: 2026-12-18T08:47:12",
                           "Renew Session", "IDLE"}
            << "No Subscriptions" << true << false;
        // Without a session the button asks to authorize and pulses, and the missing login time
        // shows as "---".
        QTest::newRow("closed") << kClosed << QStringList{"GATEWAY CLOSED",  "Unauthorized",     "Session Expired",
                                                          "Last Login: ---", "Authorize Bridge", "IDLE"}
                                << "No Subscriptions" << false << true;
    }
    void diagnosticsShowTheBridgeState()
    {
        QFETCH(QByteArray, status);
        QFETCH(QStringList, texts);
        QFETCH(QString, feed);
        QFETCH(bool, warning);
        QFETCH(bool, pulsing);
        QVERIFY(open(status));
        // The first text already tells whether the bridge is active, so the marks and the button's
        // look are derived from it.
        const bool active = texts.first() == QLatin1String("BRIDGE ACTIVE");
        // The outer parentheses keep the commas inside the braces from being read as extra
        // arguments of the macro.
        QCOMPARE((QStringList{text("kiteBridgeState"), text("kiteAuthBadge"), text("kiteSession"),
                              text("kiteLastLogin"), button("kiteLogin")->text(), text("kiteTickerBadge")}),
                 texts);
        QCOMPARE(find<BridgeMark>("kiteBridgeDot")->isActive(), active);
        QCOMPARE(find<BridgeMark>("kiteKeyMark")->isActive(), active);
        // The login button stands out only while there is no session; renewing one is an ordinary
        // button.
        QCOMPARE(button("kiteLogin")->variant(), active ? KitButton::Variant::Default : KitButton::Variant::Primary);
        QVERIFY(text("kiteFeedLine").contains(QStringLiteral("Binary payload processing for <b>%1</b>.").arg(feed)));
        QCOMPARE(find<QLabel>("kiteStreamWarning")->isVisible(), warning);
        // The text is compared in every row, so the label must hold it even while hidden.
        QCOMPARE(text("kiteStreamWarning"), QStringLiteral("Session exists but WebSocket not connected. Check logs."));
        QCOMPARE(m_view->loginPulsing(), pulsing);
        shoot(m_host.window.get(), QStringLiteral("kite-") + QTest::currentDataTag());
    }

    void commitNeedsASecretWithoutASessionAndSpinsWhileSaving()
    {
        // The 300 ms delay keeps the answer away long enough to see the button busy after the
        // click.
        answerMethod("POST", "/kite/settings", 200, envelope(QJsonObject{}, true, "Saved"), 300);
        QVERIFY(open(kClosed));
        KitButton *commit = button("kiteCommit");
        type("kiteApiKey", QStringLiteral("kq7new"));
        QVERIFY(!commit->isEnabled()); // no secret yet
        // Return is tried while the commit is refused; the count of 0 below shows that it sent
        // nothing.
        QTest::keyClick(find<QLineEdit>("kiteApiKey"), Qt::Key_Return);
        type("kiteApiSecret", QStringLiteral("s3cr3t"));
        QVERIFY(commit->isEnabled());
        QCOMPARE(sent("POST", "/kite/settings"), 0);

        QTest::mouseClick(commit, Qt::LeftButton);
        // Read right after the click, before the delayed answer can arrive; a busy button is
        // disabled too, so a second click cannot send again.
        QVERIFY(commit->isBusy());
        QVERIFY(!commit->isEnabled());
        QTRY_VERIFY(alert()->isOpen());
        // Both fields go out exactly as typed, under these two names and with nothing else in the
        // body.
        QCOMPARE(f->lastBody("/kite/settings"), (QJsonObject{{"apiKey", "kq7new"}, {"apiSecret", "s3cr3t"}}));
        QVERIFY(!commit->isBusy());
        QCOMPARE(alert()->title(), QStringLiteral("Configuration Saved"));
        QCOMPARE(alert()->severity(), ConfirmDialog::Severity::Info);
        QVERIFY(alert()->isAlertOnly());
        QTRY_COMPARE(sent("GET", "/kite/status"), 2); // loaded again
        shoot(m_host.window.get(), QStringLiteral("kite-saved"));
    }

    void aRefusedCommitIsAnAlert()
    {
        answerMethod("POST", "/kite/settings", 400,
                     envelope(QJsonValue(), false, "Field 'apiKey' must not contain blanks"));
        // Opened with a session, so the key can be committed without typing a secret and the
        // refusal comes from the server.
        QVERIFY(open(kActive));
        type("kiteApiKey", QStringLiteral("kq7 new"));
        QTest::mouseClick(button("kiteCommit"), Qt::LeftButton);
        QTRY_VERIFY(alert()->isOpen());
        QCOMPARE(alert()->title(), QStringLiteral("Update Failed"));
        // The server's own message is shown unchanged; only the title is the view's.
        QCOMPARE(alert()->message(), QStringLiteral("Field 'apiKey' must not contain blanks"));
        QCOMPARE(alert()->severity(), ConfirmDialog::Severity::Danger);
        QCOMPARE(f->lastBody("/kite/settings").value("apiSecret").toString(), QString()); // sent empty as typed
    }

    void loginGoesToTheWorkspaceBrowserHook_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("opened"); // empty: the alert instead
        QTest::newRow("address") << envelope(QStringLiteral("https://kite.zerodha.com/connect/login?v=3&api_key=kq7"))
                                 << "https://kite.zerodha.com/connect/login?v=3&api_key=kq7";
        // The request succeeds but brings no address, which the view must treat as a refusal.
        QTest::newRow("empty data") << envelope(QString()) << "";
    }
    void loginGoesToTheWorkspaceBrowserHook()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, opened);
        f->answerRaw("/kite/auth/login", answer);
        QVERIFY(open(kClosed));
        QTest::mouseClick(button("kiteLogin"), Qt::LeftButton);
        // The request is asserted first, so both outcomes below follow from a real answer to the
        // click.
        QTRY_COMPARE(sent("GET", "/kite/auth/login"), 1);
        if (opened.isEmpty()) {
            QTRY_VERIFY(alert()->isOpen());
            QCOMPARE(alert()->title(), QStringLiteral("Authentication Error"));
            QCOMPARE(
                alert()->message(),
                QStringLiteral("Failed to generate Kite Connect login session: Backend failed to generate login URL"));
            QVERIFY(m_opened.isEmpty());
            shoot(m_host.window.get(), QStringLiteral("kite-login-refused"));
        } else {
            // Compares the whole list: the hook was called once, with the server's address
            // unchanged.
            QTRY_COMPARE(m_opened, QList<QUrl>{QUrl(opened)});
            QVERIFY(!alert()->isOpen());
        }
    }

    void aReaderSeesTheFormDisabled()
    {
        QVERIFY(open(kClosed, {QStringLiteral("KITE_READ")}));
        // The name is passed as the failure message, since the line alone would not tell which
        // field of the loop failed.
        for (const char *name : {"kiteApiKey", "kiteApiSecret"})
            QVERIFY2(!find<QLineEdit>(name)->isEnabled(), name);
        QVERIFY(!button("kiteCommit")->isEnabled());
        QVERIFY(!button("kiteLogin")->isEnabled());
        // The same closed bridge pulses for a user who may manage it; a login the reader cannot
        // start must not draw attention.
        QVERIFY(!m_view->loginPulsing());
        QTest::mouseClick(button("kiteLogin"), Qt::LeftButton);
        QTest::keyClick(find<QLineEdit>("kiteApiSecret"), Qt::Key_Return);
        // A request sent by mistake would reach the server a little later, so it gets time to
        // arrive before the counts are read.
        QTest::qWait(50);
        QCOMPARE(sent("GET", "/kite/auth/login"), 0);
        QCOMPARE(sent("POST", "/kite/settings"), 0);
        // Opening the view with the read permission alone must not end in a forced logout either.
        QVERIFY(!f->rest->forcedLogoutTriggered());
    }

    void closingTheTabEndsThePulseAndTheAlert()
    {
        // The empty address makes the login fail, which brings up the alert while the button still
        // pulses, so both are alive when the tab closes.
        f->answerRaw("/kite/auth/login", envelope(QString()));
        QVERIFY(open(kClosed));
        QPointer<QVariantAnimation> pulse = button("kiteLogin")->findChild<QVariantAnimation *>();
        // Requires a running animation first; a null pointer here would let the check at the end
        // pass without proving anything.
        QVERIFY(pulse && pulse->state() == QAbstractAnimation::Running);
        QTest::mouseClick(button("kiteLogin"), Qt::LeftButton);
        QTRY_VERIFY(alert()->isOpen());
        // QPointers, because these objects are expected to be destroyed and raw pointers could not
        // be asked afterwards.
        QPointer<ConfirmDialog> dialog = alert();
        QPointer<KiteBridgeView> view = m_view;

        m_host.panel->setView(nullptr);
        // The view may be deleted only on a later pass of the event loop, so this waits. Once it
        // is gone, the pulse and the dialog must be gone too, without further waiting.
        QTRY_VERIFY(!view);
        QVERIFY(!pulse);
        QVERIFY(!dialog);
    }
};

QTEST_MAIN(TestKiteView)
#include "tst_kite.moc"
