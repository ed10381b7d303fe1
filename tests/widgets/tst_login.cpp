/*
 * Drives the login screen with real clicks and key presses against a loopback HTTP server that
 * serves the broker directory and answers the sign-in requests. init() builds the chain anew for
 * each test, from server and settings through broker store and REST client to the auth store, and
 * cleanup() takes it down from the screen backwards. A test first sets m_companies, m_loginAnswer
 * or remembered logins, then opens the screen with showScreen() or showHosted(). Directory,
 * sign-in and credentials answer asynchronously, so the checks that depend on them use the QTRY
 * macros.
 */
#include "app/login/loginmodel.h"
#include "app/workspace/soundcues.h"
#include "core/brokerstore.h"
#include "core/directoryfetch.h"
#include "net/auth/authstore.h"
#include "net/rest/restclient.h"
#include "screens/login/brokerpickerfield.h"
#include "screens/login/brokerpickerpopup.h"
#include "screens/login/cardbutton.h"
#include "screens/login/errorbox.h"
#include "screens/login/logincard.h"
#include "screens/login/loginhero.h"
#include "screens/login/loginscreen.h"
#include "screens/login/ordivider.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "loopbackserver.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// The id is a QJsonValue because the directory mixes kinds: the tests use the numbers 1 and 3 next
// to the string "demo2".
QJsonObject broker(const QJsonValue &id, const QString &name, const QString &tagline, const QString &apiUrl)
{
    return {{"id", id}, {"name", name}, {"tagline", tagline}, {"apiUrl", apiUrl}};
}

} // namespace

// The network manager and the recorded sounds live as long as the class; the objects behind unique
// pointers are made again in init() or by the helper that opens the screen.
class LoginTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<LoopbackServer> m_server;
    // The directory as the server will send it. The handler reads it at each request, so a test
    // may change it up to the moment the screen opens.
    QJsonArray m_companies;
    // What the server replies to a sign-in, for whichever broker it is addressed to. init() sets a
    // refusal, and tests that need something else replace it before clicking.
    LoopbackResponse m_loginAnswer;
    // Dereferencing the pointer gives TestSettings, and dereferencing that gives the
    // SettingsStorage the stores work on; hence the double stars further down.
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<DirectoryFetch> m_fetch;
    std::unique_ptr<BrokerStore> m_brokers;
    std::unique_ptr<RestClient> m_rest;
    RecordingSounds m_sounds;
    std::unique_ptr<SoundCues> m_cues;
    std::unique_ptr<AuthStore> m_auth;
    // Addresses the screen wanted to open. They are collected here in place of starting a browser.
    QList<QUrl> m_opened;
    // With showHosted() this screen is also a Qt child of m_host. It must be reset before the
    // host, which would otherwise delete it first and leave this pointer to delete it a second
    // time.
    std::unique_ptr<LoginScreen> m_screen;
    std::unique_ptr<QWidget> m_host;

    // Looks below m_screen by object name, so the screen has to be open first. The result is null
    // if the name or the type does not fit.
    template <typename T>
    T *find(const char *name) const
    {
        return m_screen->findChild<T *>(QString::fromLatin1(name));
    }
    QLineEdit *loginEdit() const { return find<QLineEdit>("loginIdEdit"); }
    QLineEdit *passwordEdit() const { return find<QLineEdit>("passwordEdit"); }
    QLineEdit *searchEdit() const { return find<QLineEdit>("brokerSearch"); }
    BrokerPickerField *picker() const { return find<BrokerPickerField>("brokerPicker"); }
    QListWidget *brokerList() const { return find<QListWidget>("brokerList"); }
    CardButton *loginButton() const { return find<CardButton>("loginButton"); }

    // Matches the end of the path, so it finds sign-ins under /demo1/api as well as /demo2/api and
    // leaves out the directory requests.
    QList<LoopbackRequest> loginRequests() const
    {
        QList<LoopbackRequest> out;
        for (const LoopbackRequest &r : m_server->requests()) {
            if (r.path().endsWith("/auth/login"))
                out.append(r);
        }
        return out;
    }

    // Saving reports back through a callback, so this waits until the login is stored; a screen
    // opened earlier could miss it. The order of calls matters, as the login remembered first is
    // the one filled in.
    void remember(const QJsonValue &brokerId, const QString &user, const QString &password)
    {
        bool done = false;
        (*m_settings)->saveCredentials(brokerId, user, password, [&](bool, const QString &) { done = true; });
        QTRY_VERIFY(done);
    }

    /// The screen inside a window, as the root view holds it.
    void showHosted(const QSize &size)
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(size);
        m_screen = std::make_unique<LoginScreen>(
            *m_brokers, *m_auth, **m_settings, [this](const QUrl &url) { m_opened.append(url); }, m_host.get());
        m_screen->setGeometry(m_host->rect());
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        // Waits for the directory, because before that there may be no broker selected and no
        // address to sign in to.
        QTRY_VERIFY(!m_brokers->loading());
    }

    // The body of an accepted sign-in, with a token made on the spot for the user dealer1 in the
    // dealer role.
    QString signedInAnswer() const
    {
        return QString::fromUtf8(
            QJsonDocument(
                QJsonObject{
                    {"success", true},
                    {"data", QJsonObject{{"token", makeToken({{"sub", "dealer1"}, {"roles", "ROLE_DEALER"}})}}}})
                .toJson());
    }

    // Opens the screen as a window of its own, without m_host. It returns once the directory has
    // been read, but remembered credentials may still be on their way, so tests wait for the
    // fields separately.
    void showScreen(const QSize &size = QSize(1280, 820))
    {
        m_screen = std::make_unique<LoginScreen>(*m_brokers, *m_auth, **m_settings,
                                                 [this](const QUrl &url) { m_opened.append(url); });
        m_screen->resize(size);
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        QTRY_VERIFY(!m_brokers->loading());
    }

    // The match must be exact: "Quorvex Demo" is also the beginning of "Quorvex Demo 2". Item
    // rectangles are in viewport coordinates, so the click goes to the viewport and not to the
    // list. The popup has to be open already.
    void clickRow(const QString &name)
    {
        QListWidget *list = brokerList();
        const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        const QRect r = list->visualItemRect(items.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    // The names in the order shown, after the search has filtered them.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < brokerList()->count(); ++i)
            out << brokerList()->item(i)->text();
        return out;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*static_cast<QApplication *>(QCoreApplication::instance())); }

    // The order follows the dependencies, as each object takes references to those before it. The
    // directory is not read here but when a screen opens, so tests can still change the members
    // the server answers from.
    void init()
    {
        m_server = std::make_unique<LoopbackServer>();
        const QString api1 = m_server->url("/demo1/api").toString();
        const QString api2 = m_server->url("/demo2/api").toString();
        // Just this broker gets addresses for registration and for a forgotten password; the other
        // two show how the screen behaves without them.
        QJsonObject first = broker(1, "Quorvex Demo", "Equity & derivatives", api1);
        first.insert("forgot_password_url", "https://demo.example/forgot");
        first.insert("register_url", "https://demo.example/register");
        m_companies = {first, broker("demo2", "Quorvex Demo 2", "COMMODITIES desk", api2),
                       broker(3, "Northwind Securities", "Discount broking", api2)};
        // The refusal comes with status 200 and success false in the body, so the screen has to
        // judge by the body. The 401 form is set by the tests that want it.
        m_loginAnswer = {200, R"({"success":false,"message":"Invalid username or password"})"};
        // Captures this and not the values, so an answer changed after init() takes effect. Any
        // other path gets a 404.
        m_server->setHandler([this](const LoopbackRequest &r) {
            if (r.path() == "/companies/companies.json")
                return LoopbackResponse{200, QJsonDocument(QJsonObject{{"companies", m_companies}}).toJson()};
            if (r.path().endsWith("/auth/login"))
                return m_loginAnswer;
            return LoopbackResponse{404, "{}"};
        });
        m_settings = std::make_unique<TestSettings>();
        m_fetch = std::make_unique<DirectoryFetch>(m_network, m_server->url("/companies/companies.json"));
        m_brokers = std::make_unique<BrokerStore>(*m_fetch, **m_settings);
        SettingsStorage &settings = **m_settings;
        // The API address and the token are passed as functions because neither is known yet: no
        // broker is selected until the directory has arrived. The functions refer to m_brokers and
        // the settings, which therefore have to outlive the client.
        m_rest = std::make_unique<RestClient>(
            m_network, [this] { return m_brokers->selectedApiUrl(); }, [&settings] { return settings.readToken(); },
            [] {});
        m_auth = std::make_unique<AuthStore>(*m_rest, settings);
        m_cues = std::make_unique<SoundCues>(m_sounds);
        // Ties the sound cues to the auth store; what they play ends up in m_sounds.
        m_cues->follow(*m_auth);
        m_opened.clear();
    }

    // Runs against the order of init(): the screen goes before the stores it refers to, and the
    // server last, when nothing can send to it any more.
    void cleanup()
    {
        m_screen.reset();
        m_host.reset();
        m_auth.reset();
        m_rest.reset();
        m_brokers.reset();
        m_fetch.reset();
        m_settings.reset();
        m_server.reset();
    }

    void opensWithDirectoryAndRememberedLogin()
    {
        remember(1, "dealer1", "Dealer@123");
        remember(1, "client1", "Client@123");
        showScreen();
        // The directory is the first request, sent by opening the screen and not by a sign-in.
        QCOMPARE(m_server->requests().first().path(), QByteArray("/companies/companies.json"));
        QCOMPARE(picker()->text(), QStringLiteral("Quorvex Demo"));
        QVERIFY(!picker()->isPlaceholder());
        QTRY_COMPARE(loginEdit()->text(), QStringLiteral("dealer1")); // the one remembered first
        QCOMPARE(passwordEdit()->text(), QStringLiteral("Dealer@123"));
        QCOMPARE(passwordEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(m_screen->model().remember());
    }

    void switchingBrokerReplacesTheFields()
    {
        remember(1, "dealer1", "Dealer@123");
        remember("demo2", "client1", "Client@123");
        showScreen();
        QTRY_COMPARE(loginEdit()->text(), QStringLiteral("dealer1"));
        // Makes the field differ from the stored login, to show that a switch replaces typed text
        // too.
        QTest::keyClicks(loginEdit(), "-typed");

        QTest::mouseClick(picker(), Qt::LeftButton);
        clickRow("Quorvex Demo 2");
        QVERIFY(!m_screen->model().pickerOpen());
        QCOMPARE(picker()->text(), QStringLiteral("Quorvex Demo 2"));
        // The choice is stored at once, without a sign-in, under the id in its original string
        // form.
        QCOMPARE((*m_settings)->readLastBrokerId(), QJsonValue("demo2"));
        QTRY_COMPARE(loginEdit()->text(), QStringLiteral("client1"));
        QCOMPARE(passwordEdit()->text(), QStringLiteral("Client@123"));

        // Nothing is remembered for this broker, so both fields must become empty rather than keep
        // the previous broker's login.
        QTest::mouseClick(picker(), Qt::LeftButton);
        clickRow("Northwind Securities");
        QTRY_VERIFY(loginEdit()->text().isEmpty());
        QVERIFY(passwordEdit()->text().isEmpty());
    }

    void pickerFilter()
    {
        showScreen();
        QTest::mouseClick(picker(), Qt::LeftButton);
        auto *popup = find<BrokerPickerPopup>("brokerPickerPopup");
        QVERIFY(popup->isVisible());
        QVERIFY(picker()->isOpen());
        // Focus reaches the search field some time after the popup is shown, so this has to wait
        // before typing.
        QTRY_VERIFY(searchEdit()->hasFocus());
        QCOMPARE(searchEdit()->placeholderText(), QStringLiteral("Search servers..."));
        QCOMPARE(rows(), (QStringList{"Quorvex Demo", "Quorvex Demo 2", "Northwind Securities"}));

        QTest::keyClicks(searchEdit(), "commod"); // only the tagline has it, in capitals
        QCOMPARE(rows(), QStringList{"Quorvex Demo 2"});
        // The search now reads "commodx", which no name or tagline contains.
        QTest::keyClicks(searchEdit(), "x");
        QCOMPARE(m_screen->model().visibleBrokers().size(), 0);

        // Closing and opening again starts with an empty search.
        QTest::mouseClick(picker(), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QTest::mouseClick(picker(), Qt::LeftButton);
        QVERIFY(searchEdit()->text().isEmpty());
        QCOMPARE(rows().size(), 3);

        // Escape folds the list.
        QTest::keyClick(searchEdit(), Qt::Key_Escape);
        QVERIFY(!m_screen->model().pickerOpen());
    }

    void longListScrolls()
    {
        // Nine more on top of the three from init() make the 12 rows expected below. The list
        // stops growing at its maximum height, and the scroll bar gets a range.
        for (int i = 0; i < 9; ++i)
            m_companies.append(broker(100 + i, QStringLiteral("Broker %1").arg(i), "", "http://127.0.0.1:1/api"));
        showScreen();
        QTest::mouseClick(picker(), Qt::LeftButton);
        QCOMPARE(brokerList()->count(), 12);
        QCOMPARE(brokerList()->height(), BrokerPickerPopup::kListMaxHeight);
        QVERIFY(brokerList()->verticalScrollBar()->maximum() > 0);
    }

    // The rows are object names of line edits; enterSignsIn() runs once for each and presses
    // Return there.
    void enterSignsIn_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("password") << "passwordEdit";
        QTest::newRow("login id") << "loginIdEdit";
        QTest::newRow("broker search") << "brokerSearch";
    }

    void enterSignsIn()
    {
        QFETCH(QString, field);
        showScreen();
        QTest::keyClicks(loginEdit(), "dealer1");
        QTest::keyClicks(passwordEdit(), "Dealer@123");
        // The search field is visible only while the picker is open. Return in it signs in as
        // well, with the broker already selected.
        if (field == "brokerSearch")
            QTest::mouseClick(picker(), Qt::LeftButton);
        QLineEdit *edit = m_screen->findChild<QLineEdit *>(field);
        QVERIFY(edit->isVisible());
        QTest::keyClick(edit, Qt::Key_Return);

        QTRY_COMPARE(loginRequests().size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(loginRequests().first().body).object();
        QCOMPARE(body.value("username").toString(), QStringLiteral("dealer1"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("Dealer@123"));
        // The path shows which broker was asked: without any choice by the user it is the first of
        // the directory, whose address ends in /demo1/api.
        QCOMPARE(loginRequests().first().path(), QByteArray("/demo1/api/auth/login"));
    }

    // The screen does not check the fields itself. Empty ones are sent as empty strings, and the
    // decision is left to the server.
    void emptyFieldsGoToTheServer()
    {
        showScreen();
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        QTRY_COMPARE(loginRequests().size(), 1);
        QCOMPARE(QJsonDocument::fromJson(loginRequests().first().body).object(),
                 (QJsonObject{{"username", ""}, {"password", ""}}));
    }

    void failedLoginShowsTheErrorAndSpins()
    {
        m_loginAnswer = {401, R"({"success":false,"message":"Invalid username or password"})", 300};
        showScreen();
        auto *error = find<ErrorBox>("loginError");
        QVERIFY(!error->isVisible());
        QTest::keyClicks(loginEdit(), "dealer1");
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        // Checked right after the click, before the answer can have been handled: the button is
        // busy and disabled, so a second click cannot send a second request.
        QVERIFY(loginButton()->isBusy());
        QVERIFY(!loginButton()->isEnabled());
        QTRY_VERIFY(!loginButton()->isBusy());
        QVERIFY(loginButton()->isEnabled());
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Invalid username or password"));
        // A refused sign-in plays no cue.
        QVERIFY(m_sounds.played.isEmpty());
    }

    void successfulLogin()
    {
        m_loginAnswer = {
            200,
            QJsonDocument(
                QJsonObject{
                    {"success", true},
                    {"data", QJsonObject{{"token", makeToken({{"sub", "dealer1"}, {"roles", "ROLE_DEALER"}})}}}})
                .toJson()};
        showScreen();
        // Has to be attached before the key press, or the outcome could be missed. The signal's
        // first argument tells whether the sign-in succeeded.
        QSignalSpy submitted(&m_screen->model(), &LoginModel::submitted);
        QTest::keyClicks(loginEdit(), "dealer1");
        QTest::keyClicks(passwordEdit(), "Dealer@123");
        // This is the Enter key of the number pad, which Qt keeps apart from Key_Return; both have
        // to submit.
        QTest::keyClick(passwordEdit(), Qt::Key_Enter);
        QTRY_COMPARE(submitted.count(), 1);
        QCOMPARE(submitted.first().first().toBool(), true);
        QVERIFY(m_auth->isAuthenticated());
        // The remember box is ticked by default, so a success stores the login. The storing runs
        // on its own, hence the repeated reading.
        QTRY_COMPARE(remembered(1), QStringList{"dealer1"});
    }

    void registrationOnlyWithItsAddress()
    {
        showScreen();
        auto *reg = find<CardButton>("registerButton");
        auto *divider = find<OrDivider>("registerDivider");
        QVERIFY(reg->isVisible());
        QVERIFY(divider->isVisible());
        QCOMPARE(divider->text(), QStringLiteral("or"));
        QTest::mouseClick(reg, Qt::LeftButton);
        QTest::mouseClick(find<QAbstractButton>("forgotPassword"), Qt::LeftButton);
        QCOMPARE(m_opened, (QList<QUrl>{QUrl("https://demo.example/register"), QUrl("https://demo.example/forgot")}));

        // Switches in the store and not through the picker; the screen has to follow the store
        // whoever changes it.
        m_brokers->selectBroker("demo2");
        QVERIFY(!reg->isVisible());
        QVERIFY(!divider->isVisible());
        QTest::mouseClick(find<QAbstractButton>("forgotPassword"), Qt::LeftButton); // no address: nothing
        QCOMPARE(m_opened.size(), 2);
    }

    // With an empty directory there is no address to sign in to, so neither the button nor Return
    // may send anything. The one request counted at the end is the directory itself.
    void noBrokerNoLogin()
    {
        m_companies = {};
        showScreen();
        QCOMPARE(picker()->text(), QStringLiteral("Select Server"));
        QVERIFY(picker()->isPlaceholder());
        QTest::keyClicks(loginEdit(), "dealer1");
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        QTest::keyClick(loginEdit(), Qt::Key_Return);
        QTest::mouseClick(picker(), Qt::LeftButton);
        QCOMPARE(m_screen->model().visibleBrokers().size(), 0);
        // The directory is asked again only at the next opening; nothing else went out.
        QCOMPARE(m_server->requestCount(), 1);
    }

    void eyeTogglesClearText()
    {
        showScreen();
        QTest::keyClicks(passwordEdit(), "secret");
        QTest::mouseClick(find<QAbstractButton>("passwordEye"), Qt::LeftButton);
        QCOMPARE(passwordEdit()->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(find<QAbstractButton>("passwordEye"), Qt::LeftButton);
        QCOMPARE(passwordEdit()->echoMode(), QLineEdit::Password);
        // Showing and hiding changes the display mode alone; the typed text survives both clicks.
        QCOMPARE(passwordEdit()->text(), QStringLiteral("secret"));
    }

    void reopeningResetsTheForm()
    {
        showScreen();
        QTest::keyClicks(loginEdit(), "someone");
        QTest::mouseClick(find<QAbstractButton>("rememberMe"), Qt::LeftButton);
        QVERIFY(!m_screen->model().remember());
        // Hiding and showing the same widget counts as a new opening: the typed login is dropped,
        // the remember box is ticked again and the directory is fetched a second time.
        m_screen->hide();
        m_screen->show();
        QTRY_VERIFY(!m_brokers->loading());
        QVERIFY(loginEdit()->text().isEmpty());
        QVERIFY(m_screen->model().remember());
        QCOMPARE(m_server->requestCount(), 2); // the directory again
    }

    void headlineOnlyOnWideWindows()
    {
        showScreen(QSize(1280, 800));
        auto *hero = find<LoginHero>("loginHero");
        QVERIFY(hero->isVisible());
        // At a width of 1280 the headline part should take 1280 * 0.55 = 704 pixels; a difference
        // below 3 is allowed for rounding in the layout.
        QVERIFY(qAbs(hero->width() - 1280 * 0.55) < 3);
        m_screen->resize(900, 800);
        // The change of layout may come after resize() returns, so this waits for it.
        QTRY_VERIFY(!hero->isVisible());
        QVERIFY(find<QWidget>("loginCard")->width() <= 430);
        const QStringList headline{"TRADE.", "ANALYZE.", "SUCCEED.", QString::fromUtf8("POWERFUL • FAST • RELIABLE")};
        QCOMPARE(LoginHero::texts().mid(0, 4), headline);
    }

    void cardFitsASmallWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024 x 700") << QSize(1024, 700);
        QTest::newRow("1280 x 800") << QSize(1280, 800);
    }

    // The register button is the lowest thing that has to fit. The scroll range must be zero, and
    // the button's rectangle, mapped into the viewport, must lie wholly inside it; the message
    // gives the numbers if it does not.
    void cardFitsASmallWindow()
    {
        QFETCH(QSize, size);
        showHosted(size);
        auto *reg = find<CardButton>("registerButton");
        QVERIFY(reg->isVisible());
        auto *scroll = find<QScrollArea>("loginScroll");
        // Everything down to REGISTER ACCOUNT is in view without scrolling.
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
        const QRect inView = QRect(reg->mapTo(scroll->viewport(), QPoint(0, 0)), reg->size());
        QVERIFY2(scroll->viewport()->rect().contains(inView),
                 qPrintable(QStringLiteral("register button at %1,%2 %3x%4 in a viewport of %5")
                                .arg(inView.x())
                                .arg(inView.y())
                                .arg(inView.width())
                                .arg(inView.height())
                                .arg(scroll->viewport()->height())));
    }

    void messageLeavesTheButtonsInPlace_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024 x 700") << QSize(1024, 700);
        QTest::newRow("1440 x 900") << QSize(1440, 900);
    }

    // Showing an error must not shift the form under the user's pointer. The positions of the
    // button and the card are taken in window coordinates before the sign-in and must be the same
    // with the message visible.
    void messageLeavesTheButtonsInPlace()
    {
        QFETCH(QSize, size);
        m_loginAnswer = {
            200,
            R"({"success":false,"message":"Invalid username or password, or the account is locked: ask your dealer to unlock it before trying again"})"};
        showHosted(size);
        // Gives the layout time to settle, so that the positions noted next are the final ones.
        QTest::qWait(20);
        auto *card = find<QWidget>("loginCard");
        const QPoint loginAt = loginButton()->mapTo(m_host.get(), QPoint(0, 0));
        const QRect cardAt(card->mapTo(m_host.get(), QPoint(0, 0)), card->size());
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        auto *error = find<ErrorBox>("loginError");
        QTRY_VERIFY(error->isVisible());
        QTest::qWait(20);
        QCOMPARE(loginButton()->mapTo(m_host.get(), QPoint(0, 0)), loginAt);
        QCOMPARE(QRect(card->mapTo(m_host.get(), QPoint(0, 0)), card->size()), cardAt);
        // A long text keeps to two lines; the whole of it is in the tool tip.
        QCOMPARE(error->text().left(20), QStringLiteral("Invalid username or "));
        // One line break at most means two lines at most, and the box keeps its fixed height
        // however long the message is.
        QVERIFY(error->shownText().count(QLatin1Char('\n')) <= 1);
        QCOMPARE(error->height(), ErrorBox::kHeight);
    }

    void signOutReasonIsShownUntilTheNextAttempt()
    {
        // Set before the screen exists, so the screen has to pick it up from the auth store when
        // it opens.
        m_auth->setSignOutReason(QStringLiteral("Your session ended: signed in from another place"));
        showHosted(QSize(1024, 700));
        auto *box = find<ErrorBox>("loginError");
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Your session ended: signed in from another place"));
        QCOMPARE(box->tone(), ErrorBox::Tone::Notice);
        QCOMPARE(box->shownText(), box->text()); // one line's worth: shown whole

        // Reopening the screen keeps it; the next attempt replaces it with its own outcome.
        m_screen->hide();
        m_screen->show();
        QVERIFY(box->isVisible());
        QTRY_VERIFY(!m_brokers->loading());
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        QTRY_COMPARE(box->text(), QStringLiteral("Invalid username or password"));
        QCOMPARE(box->tone(), ErrorBox::Tone::Error);
        // The attempt used the reason up, so it cannot reappear at a later opening.
        QVERIFY(m_auth->signOutReason().isEmpty());
    }

    // A successful sign-in with the box unticked removes the stored entry of that user alone:
    // dealer1 goes, while client1 of the same broker stays.
    void untickedRememberForgetsTheSavedPassword()
    {
        remember(1, "dealer1", "Dealer@123");
        remember(1, "client1", "Client@123");
        m_loginAnswer = {200, signedInAnswer().toUtf8()};
        showHosted(QSize(1280, 800));
        QTRY_COMPARE(loginEdit()->text(), QStringLiteral("dealer1"));
        QTest::mouseClick(find<QAbstractButton>("rememberMe"), Qt::LeftButton);
        QVERIFY(!m_screen->model().remember());
        QSignalSpy submitted(&m_screen->model(), &LoginModel::submitted);
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        QTRY_COMPARE(submitted.count(), 1);
        QVERIFY(submitted.first().first().toBool());
        QTRY_COMPARE(remembered(1), QStringList{"client1"});
        // Looks into the credential store directly, so a password left behind would be noticed
        // even if the list of names no longer mentions it.
        QVERIFY(!m_settings->credentials->entries().contains(QStringLiteral("creds_1/dealer1")));

        // The next opening fills in the login that is still remembered.
        m_auth->logout();
        m_screen->hide();
        m_screen->show();
        QTRY_COMPARE(loginEdit()->text(), QStringLiteral("client1"));
    }

    void screenshots()
    {
        // QUORVEX_LOGIN_SHOTS=<folder> writes the login screen's looks as PNG files (run once more with
        // QT_SCALE_FACTOR=2 for the high-density look).
        const QString folder = qEnvironmentVariable("QUORVEX_LOGIN_SHOTS");
        if (folder.isEmpty())
            QSKIP("set QUORVEX_LOGIN_SHOTS to write screenshots");
        QDir().mkpath(folder);
        // The pixel ratio becomes part of the file name, so a second run at another scale does not
        // overwrite the first.
        const QString scale = QString::number(qApp->devicePixelRatio());
        // Stored once and found by the screen of each size; the loop waits until it is filled in,
        // so that the pictures show a complete form.
        remember(1, "dealer1", "Dealer@123");
        m_loginAnswer = {401, R"({"success":false,"message":"Invalid username or password"})"};

        const QList<std::pair<QString, QSize>> sizes{
            {"wide", QSize(1440, 900)}, {"narrow", QSize(860, 820)}, {"small", QSize(1024, 700)}};
        for (const auto &[name, size] : sizes) {
            showScreen(size);
            QTRY_COMPARE(loginEdit()->text(), QStringLiteral("dealer1"));
            // Without focus there is no blinking cursor, which would make the pictures differ from
            // run to run.
            loginEdit()->clearFocus();
            QTest::qWait(50);
            QVERIFY(m_screen->grab().save(QStringLiteral("%1/login-%2@%3x.png").arg(folder, name, scale)));

            QTest::mouseClick(loginButton(), Qt::LeftButton);
            QTRY_VERIFY(find<ErrorBox>("loginError")->isVisible());
            QVERIFY(m_screen->grab().save(QStringLiteral("%1/login-%2-error@%3x.png").arg(folder, name, scale)));

            QTest::mouseClick(picker(), Qt::LeftButton);
            QTest::qWait(250); // the chevron's turn
            QVERIFY(m_screen->grab().save(QStringLiteral("%1/login-%2-picker@%3x.png").arg(folder, name, scale)));
            // Closes this size's window before the next turn builds a new screen, which then
            // starts without the error and with the picker folded.
            m_screen.reset();
        }
    }

private:
    // The counterpart of remember(): reads the stored user names for a broker, in the order the
    // settings return them.
    QStringList remembered(const QJsonValue &brokerId)
    {
        QStringList names;
        bool done = false;
        (*m_settings)->readCredentials(brokerId, [&](QList<RememberedLogin> logins) {
            for (const RememberedLogin &l : logins)
                names << l.username;
            done = true;
        });
        // The QTRY macros leave with a plain return, which a function with a result does not
        // allow, so the wait is done by hand. If no answer comes within 2000 ms, the list stays
        // empty and the caller's comparison decides.
        [[maybe_unused]] const bool arrived = QTest::qWaitFor([&] { return done; }, 2000);
        return names;
    }
};

// Creates the QApplication that initTestCase() casts to. The moc output is included after it
// because the test class is defined in this source file.
QTEST_MAIN(LoginTest)
#include "tst_login.moc"
