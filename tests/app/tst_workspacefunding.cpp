// A client's deposit and withdrawal entry points: the flags from /trader/me and where each button leads.

#include "app/workspace/workspacefunding.h"
#include "app/workspace/workspacewindows.h"
#include "net/rest/restclient.h"

#include "fixedclock.h"
#include "loopbackserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// One call of the window opener handed to WorkspaceFunding, kept so that a test can compare what
// was asked for. No real window is opened.
struct OpenedWindow
{
    QString label;
    QUrl url;
    QString title;
    QSize size;
};

} // namespace

// WorkspaceFunding gets its surroundings as callbacks, and init() points them at members of this
// class: the broker and the window result are inputs a test sets, while m_opened and m_browsed
// record what came out. The flags tests go through the loopback server, the steps tests through
// those members, and externalUrl() is static and needs neither.
class TestWorkspaceFunding : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<RestClient> m_rest;
    // A plain member that lives through all tests, unlike the server and the REST client, so
    // init() has to close the funds window by hand.
    WorkspaceWindows m_windows;
    // The fixed time makes window labels predictable: its milliseconds are the number at the end
    // of deposit-1767225600123.
    FixedClock m_clock{QDateTime::fromMSecsSinceEpoch(1767225600123, Qt::UTC)};
    // Empty stands for no broker. The callback reads it at the time of the call, so a test can
    // change it after init() has built m_funding.
    std::optional<Broker> m_broker;
    // What the window opener reports back; false plays a window that could not be opened.
    bool m_windowWorks = true;
    QList<OpenedWindow> m_opened;
    QList<QUrl> m_browsed;
    // Declared last and so destroyed first, ahead of the REST client, windows and clock it was
    // given by reference.
    std::unique_ptr<WorkspaceFunding> m_funding;

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackServer>();
        // The base has a path of its own, so the flags test can see that it is kept: trader/me
        // must be asked for at /demo1/api/trader/me.
        const QString base = m_server->url(QStringLiteral("/demo1/api")).toString();
        m_rest = std::make_unique<RestClient>(
            m_network, [base] { return base; }, [] { return QStringLiteral("token"); }, [] {});
        m_broker = Broker{};
        m_windowWorks = true;
        m_opened.clear();
        m_browsed.clear();
        m_windows.closeTraderFunds();
        // The lambdas capture this, not values, so each call sees the current m_broker and
        // m_windowWorks. The opener records the request before it returns its result, so a failed
        // window is recorded too.
        m_funding = std::make_unique<WorkspaceFunding>(
            *m_rest, m_windows, m_clock, [this] { return m_broker; },
            [this](const QString &label, const QUrl &url, const QString &title, const QSize &size) {
                m_opened.append({label, url, title, size});
                return m_windowWorks;
            },
            [this](const QUrl &url) { m_browsed.append(url); });
    }

    void flags_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("deposit");
        QTest::addColumn<bool>("withdrawal");

        QTest::newRow("both") << 200
                              << QByteArray(
                                     R"({"success":true,"data":{"depositAllowed":true,"withdrawalAllowed":true}})")
                              << true << true;
        QTest::newRow("withdrawal only")
            << 200 << QByteArray(R"({"success":true,"data":{"depositAllowed":false,"withdrawalAllowed":true}})")
            << false << true;
        // Just a JSON true grants a flag. The text "true" and the number 1 both count as false.
        QTest::newRow("texts are not booleans")
            << 200 << QByteArray(R"({"success":true,"data":{"depositAllowed":"true","withdrawalAllowed":1}})") << false
            << false;
        // Both flags are true in the data, but success false makes the whole answer a failure, so
        // neither is taken.
        QTest::newRow("success false")
            << 200 << QByteArray(R"({"success":false,"data":{"depositAllowed":true,"withdrawalAllowed":true}})")
            << false << false;
        // The body alone would allow deposits; the HTTP status must win over it.
        QTest::newRow("server error") << 500 << QByteArray(R"({"success":true,"data":{"depositAllowed":true}})")
                                      << false << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false << false;
    }

    void flags()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, deposit);
        QFETCH(bool, withdrawal);
        m_server->answer(body, status);
        // Both spies exist before loadFlags() so that no signal is missed.
        QSignalSpy loaded(m_funding.get(), &WorkspaceFunding::flagsLoaded);
        QSignalSpy changed(m_funding.get(), &WorkspaceFunding::flagsChanged);
        m_funding->loadFlags();
        // flagsLoaded comes after failures as well, so a caller waiting on it isn't left hanging
        // by a server error or a body that isn't JSON.
        QVERIFY(loaded.wait(5000));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().target, QByteArray("/demo1/api/trader/me"));
        // Both flags start as false, so flagsChanged is due when at least one turns true. Two
        // flags turning true in one answer still give a single signal.
        QCOMPARE(changed.size(), deposit || withdrawal ? 1 : 0);
        QCOMPARE(m_funding->depositAllowed(), deposit);
        QCOMPARE(m_funding->withdrawalAllowed(), withdrawal);
    }

    void externalUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("expected"); // empty: invalid

        QTest::newRow("plain") << QStringLiteral("https://pay.example.com/deposit") << QStringLiteral("client1")
                               << QStringLiteral("https://pay.example.com/deposit?username=client1");
        QTest::newRow("other parameters stay")
            << QStringLiteral("https://pay.example.com/d?ref=app&lang=en") << QStringLiteral("client1")
            << QStringLiteral("https://pay.example.com/d?ref=app&lang=en&username=client1");
        // The first username keeps its place and gets the new value, the second is dropped, and
        // x=1 stays: username=other&x=1&username=again becomes username=client1&x=1.
        QTest::newRow("an existing username is replaced in place")
            << QStringLiteral("http://127.0.0.1:8080/demo1/pages/deposit?username=other&x=1&username=again")
            << QStringLiteral("client1")
            << QStringLiteral("http://127.0.0.1:8080/demo1/pages/deposit?username=client1&x=1");
        // Left as they are, & would end the value after "a", and many servers read + as a space.
        // So & becomes %26, = becomes %3D, + becomes %2B and the space %20.
        QTest::newRow("separators in the name are encoded")
            << QStringLiteral("https://pay.example.com/d") << QStringLiteral("a&b=c+d e")
            << QStringLiteral("https://pay.example.com/d?username=a%26b%3Dc%2Bd%20e");
        // The query must come before the fragment; added after #top, the name would become part of
        // the fragment and not be sent to the server.
        QTest::newRow("fragment kept") << QStringLiteral("https://pay.example.com/d#top") << QStringLiteral("c")
                                       << QStringLiteral("https://pay.example.com/d?username=c#top");
        QTest::newRow("not an address") << QStringLiteral("not a url") << QStringLiteral("c") << QString();
        QTest::newRow("relative") << QStringLiteral("/deposit") << QStringLiteral("c") << QString();
        // A well-formed address is still refused when its scheme isn't a web one, as here and in
        // the next row.
        QTest::newRow("another scheme") << QStringLiteral("file:///etc/passwd") << QStringLiteral("c") << QString();
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << QStringLiteral("c") << QString();
        // The scheme is fine, but without a host there is nothing to open.
        QTest::newRow("no host") << QStringLiteral("https://") << QStringLiteral("c") << QString();
    }

    void externalUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, username);
        QFETCH(QString, expected);
        const QUrl url = WorkspaceFunding::externalUrl(address, username);
        // An empty expectation means that the address must be refused, which externalUrl() reports
        // as an invalid QUrl.
        if (expected.isEmpty()) {
            QVERIFY(!url.isValid());
            return;
        }
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        // Decoding must give back the exact name, so the encoding loses nothing.
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded), username);
    }

    void steps_data()
    {
        QTest::addColumn<bool>("deposit");
        QTest::addColumn<QString>("external");
        QTest::addColumn<bool>("windowWorks");
        QTest::addColumn<QString>("label"); // empty: no window asked for
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("browsed");
        QTest::addColumn<QString>("fundsType"); // the trader funds window, empty: stays closed

        const QString page = QStringLiteral("https://pay.example.com/in");
        QTest::newRow("deposit page in a window") << true << page << true << QStringLiteral("deposit-1767225600123")
                                                  << QStringLiteral("Funding Deposit") << false << QString();
        QTest::newRow("withdrawal page in a window")
            << false << page << true << QStringLiteral("withdraw-1767225600123") << QStringLiteral("Funding Withdrawal")
            << false << QString();
        // The window is still asked for first, hence the label and title; the browser gets the
        // address once the opener returns false.
        QTest::newRow("window fails: system browser")
            << true << page << false << QStringLiteral("deposit-1767225600123") << QStringLiteral("Funding Deposit")
            << true << QString();
        QTest::newRow("no page: deposit window")
            << true << QString() << true << QString() << QString() << false << QStringLiteral("DEPOSIT");
        // A page of blanks counts as no page, so the funds window opens. Its type is WITHDRAW, not
        // WITHDRAWAL.
        QTest::newRow("no page: withdrawal window")
            << false << QStringLiteral("  ") << true << QString() << QString() << false << QStringLiteral("WITHDRAW");
        // A page that is set but invalid does not fall back to the funds window: nothing opens at
        // all.
        QTest::newRow("invalid page opens nothing") << true << QStringLiteral("ftp://files.example.com/x") << true
                                                    << QString() << QString() << false << QString();
    }

    void steps()
    {
        QFETCH(bool, deposit);
        QFETCH(QString, external);
        QFETCH(bool, windowWorks);
        QFETCH(QString, label);
        QFETCH(QString, title);
        QFETCH(bool, browsed);
        QFETCH(QString, fundsType);

        // Just the field for the requested kind is filled, so a start() that read the other one
        // would miss the page.
        if (deposit)
            m_broker->depositExternal = external;
        else
            m_broker->withdrawalExternal = external;
        m_windowWorks = windowWorks;
        m_funding->start(deposit ? WorkspaceFunding::Kind::Deposit : WorkspaceFunding::Kind::Withdrawal,
                         QStringLiteral("client1"));

        const QUrl expectedUrl(QStringLiteral("https://pay.example.com/in?username=client1"));
        // A mismatch ends the test here, so m_opened[0] below is read only when there is an entry.
        QCOMPARE(m_opened.size(), label.isEmpty() ? 0 : 1);
        if (!label.isEmpty()) {
            QCOMPARE(m_opened[0].label, label);
            QCOMPARE(m_opened[0].title, title);
            QCOMPARE(m_opened[0].size, QSize(1024, 768));
            QCOMPARE(m_opened[0].url, expectedUrl);
        }
        // The browser must get the same address as the window did, username included.
        QCOMPARE(m_browsed, browsed ? QList<QUrl>{expectedUrl} : QList<QUrl>{});
        QCOMPARE(m_windows.isTraderFundsOpen(), !fundsType.isEmpty());
        // The type is empty while the funds window is closed, so this also covers the rows that
        // expect it to stay shut.
        QCOMPARE(m_windows.traderFundsType(), fundsType);
    }

    void noBrokerOpensTheFundsWindow()
    {
        // Having no broker at all is handled like a broker without a page: the trader funds window
        // opens and no external one is asked for.
        m_broker.reset();
        m_funding->start(WorkspaceFunding::Kind::Deposit, QStringLiteral("client1"));
        QCOMPARE(m_windows.traderFundsType(), QStringLiteral("DEPOSIT"));
        QVERIFY(m_opened.isEmpty());
    }
};

// No display is needed, since windows and browser are replaced by recording callbacks. The event
// loop is needed for the loopback requests.
QTEST_GUILESS_MAIN(TestWorkspaceFunding)
#include "tst_workspacefunding.moc"
