// The navigator against a loopback REST server: the tree for each kind of user, search, online marks, the context
// menu by permission, the delete flows and the rows' clicks. The live channel never connects; session messages are
// fed to the panel's listener directly.

#include "app/navigator/navigatorfilterproxy.h"
#include "app/navigator/navigatorstore.h"
#include "app/navigator/navigatortreemodel.h"
#include "app/navigator/onlinesessions.h"
#include "app/trading/tradingstore.h"
#include "clients/navigator/navigatorpanel.h"
#include "core/clock.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "envelope.h"
#include "loopbackserver.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Upper limit for the waits on the loopback server. The waits end as soon as their condition
// holds, so a generous value costs time only when a test is failing anyway.
constexpr int kWaitMs = 15000;

// Text that is not valid JSON gives an empty array, not an error. A typing mistake in the lists
// below would therefore show up as missing nodes in the tree.
QJsonArray parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

// Dealer 4 owns nobody; client 104 names an owner nobody can see; client 105 has no owner.
const char *kUsers = R"([{"id":3,"username":"dealer1","roles":["DEALER"]},
                         {"id":4,"username":"dealer2","roles":[{"name":"DEALER"}]},
                         {"id":5,"username":"subdealer","roles":["DEALER"],"parentId":3}])";
// Clients 101 and 102 belong to dealer 3 and 103 to dealer 5; 104 and 105 end up standalone.
// Dealer 5 has dealer 3 as its own parent, yet the expected trees put the two side by side, not
// one inside the other. Many expected strings below spell out these ids, so a change here has to
// be carried through them.
const char *kClients = R"([{"id":101,"username":"client1","parentId":3},
                           {"id":102,"username":"client2","parentId":3},
                           {"id":103,"username":"client3","parentId":5},
                           {"id":104,"username":"orphan","parentId":99},
                           {"id":105,"username":"walkin","parentId":null}])";

/// The tree as text: ids in order, children in brackets, "+" after an expanded node.
QString outline(const QList<NavigatorNode> &nodes)
{
    // Order counts, because the result is compared as one string. An open CLIENTS root holding a
    // closed dealer with two clients reads "root-clients+[dealer-hier-3[client-101 client-102]]".
    QStringList parts;
    for (const NavigatorNode &n : nodes) {
        QString part = n.id + (n.expanded ? QStringLiteral("+") : QString());
        if (n.hasChildren())
            part += u'[' + outline(n.children) + u']';
        parts.append(part);
    }
    return parts.join(u' ');
}

/// The rows a model shows, as outline() writes them (without the expansion marks).
QString outline(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    // Walks the rows through the model's own interface, so a filter proxy yields only the rows it
    // lets through. A branch left without rows gets no brackets: a dealer whose clients are all
    // filtered out appears as a bare id.
    QStringList parts;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex idx = model.index(r, 0, parent);
        QString part = idx.data(NavigatorTreeModel::NodeIdRole).toString();
        if (model.rowCount(idx) > 0)
            part += u'[' + outline(model, idx) + u']';
        parts.append(part);
    }
    return parts.join(u' ');
}

/// A real double-click: press, release, double-click, release (QTest's mouseDClick sends only the third).
void doubleClick(QWidget *w, const QPoint &pos)
{
    // The first press and release count as an ordinary click, so a row's single-click handling
    // runs as well as its double-click handling, as it would for an operator.
    QTest::mousePress(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

// Depth-first search by node id; the result is an invalid index if no row has it. The index
// belongs to the model passed in, so one meant for the tree view must be looked up in the panel's
// proxy, not in the source model.
QModelIndex findRow(const QAbstractItemModel &model, const QString &id, const QModelIndex &parent = {})
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex idx = model.index(r, 0, parent);
        if (idx.data(NavigatorTreeModel::NodeIdRole).toString() == id)
            return idx;
        const QModelIndex inner = findRow(model, id, idx);
        if (inner.isValid())
            return inner;
    }
    return {};
}

// One session in the form used both in the active sessions list and inside a LOGIN message. The id
// is written as a double, the number type of JSON, which is exact for whole numbers up to 2^53.
QJsonObject sessionJson(const QString &sid, qint64 userId, const QString &username)
{
    return QJsonObject{{"sessionId", sid}, {"userId", double(userId)}, {"username", username}, {"role", "ROLE_CLIENT"}};
}

// A LOGIN nests the whole session under "session". The LOGOUT messages in the tests carry just a
// "sessionId" at the top level.
QJsonObject loginMessage(const QString &sid, qint64 userId, const QString &username)
{
    return QJsonObject{{"type", "LOGIN"}, {"session", sessionJson(sid, userId, username)}};
}

} // namespace

// Each test gets a fresh set of stores from init(). The usual course is to set answers, call
// signIn(), wait with waitLoaded(), and call openPanel() if widgets are needed. Signing in already
// triggers a load, so answers that should shape the first tree have to be set before it.
class TestNavigator : public QObject
{
    Q_OBJECT

    QHash<QByteArray, LoopbackResponse> m_answers; // by "METHOD /path" below /api
    // Goes into the token of the next login answer. The server handler reads it when the request
    // arrives, so signIn() fills it before calling login.
    QJsonObject m_claims;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<QuoteBook> m_quotes;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<AccountList> m_accounts;
    std::unique_ptr<TradingStore> m_trading;
    std::unique_ptr<NavigatorStore> m_store;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through Qt's parent relation, so it must not be deleted separately;
    // cleanup() sets it to null when the window goes.
    NavigatorPanel *m_panel = nullptr;
    // Raised by the callback given to the rest client. It is not set back between tests, and
    // cleanup() expects it to be 0 after each of them.
    int m_forcedLogouts = 0;

    // A later call for the same key replaces the earlier answer, which is how tests change the
    // server's data between two loads. A delay keeps a request open long enough to look at the
    // loading state or to let another message in first.
    void answer(const QByteArray &methodAndPath, const QJsonValue &data, int status = 200, int delayMs = 0)
    {
        m_answers.insert(methodAndPath, LoopbackResponse{status, envelope(data), delayMs});
    }
    // Sends the body exactly as given, without wrapping it in a success envelope. Failures use it,
    // either with an envelope marked unsuccessful or with no body at all.
    void answerRaw(const QByteArray &methodAndPath, const QByteArray &body, int status)
    {
        m_answers.insert(methodAndPath, LoopbackResponse{status, body, 0});
    }
    // Lists the requests in order of arrival, without the login that signIn() causes. Four
    // characters are cut to drop "/api", so a GET of /api/users reads "GET /users", the same form
    // as the keys of m_answers.
    QList<QByteArray> requested() const
    {
        QList<QByteArray> out;
        for (const LoopbackRequest &r : m_server->requests()) {
            if (!r.path().endsWith("/auth/login"))
                out.append(r.method + ' ' + r.path().mid(4));
        }
        return out;
    }

    /// Signs in with a token carrying that role, user id and permissions.
    void signIn(const QString &role, const QString &username, qint64 userId, const QStringList &permissions)
    {
        // Role and permissions travel in one comma-separated claim, the role first:
        // "ROLE_ADMIN,USER_READ,CLIENT_READ".
        QStringList roles{role};
        roles += permissions;
        // The iat and exp claims are seconds since the epoch. The expiry lies far in the future,
        // so the token does not run out during a test.
        m_claims = QJsonObject{{"userId", double(userId)}, {"sub", username}, {"roles", roles.join(u',')},
                               {"sid", "sess-own"},        {"iat", 1},        {"exp", 4102444800.0}};
        // The spy has to exist before the login starts. Created afterwards, it could miss a tree
        // that was built while the login answer was being handled.
        QSignalSpy built(m_store.get(), &NavigatorStore::treeDataChanged);
        // An empty optional means no answer yet, which a plain bool could not tell from a refused
        // login.
        std::optional<bool> ok;
        m_auth->login(username, QStringLiteral("pw"), QJsonValue(1), false, [&](bool done) { ok = done; });
        // A failed QVERIFY inside a helper marks the test as failed but returns only from the
        // helper; the calling test runs on. The same holds for openPanel() and chooseMenuEntry().
        QVERIFY(QTest::qWaitFor([&] { return ok.has_value(); }, kWaitMs));
        QVERIFY(*ok);
        // Every sign-in builds a tree (an empty one too).
        QVERIFY(QTest::qWaitFor([&] { return !built.isEmpty(); }, kWaitMs));
    }
    // Returns true at once when nothing is loading, so it has to be called after the load has been
    // started. It gives back a bool so that callers can wrap it in their own QVERIFY and stop
    // there on a timeout.
    bool waitLoaded()
    {
        return QTest::qWaitFor([this] { return !m_store->loading(); }, kWaitMs);
    }
    // Builds the panel on the current stores and waits until the window is exposed, because the
    // tests click at positions taken from the view's layout. The window is tall enough for the
    // test tree; reloadKeepsThePlace() shrinks it when it needs a scroll bar.
    void openPanel(NavigatorActions actions = {})
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(300, 700);
        auto *lay = new QVBoxLayout(m_window.get());
        lay->setContentsMargins(0, 0, 0, 0);
        m_panel =
            new NavigatorPanel(*m_store, *m_rest, *m_live, *m_auth, *m_trading, std::move(actions), m_window.get());
        lay->addWidget(m_panel);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    /// Where a row is drawn, in the tree's viewport.
    QPoint rowCenter(const QString &id)
    {
        // The view shows the proxy, so the index must come from there. The row has to be laid out:
        // inside a collapsed branch it has no rectangle, and a click at the result would not reach
        // it. Rows move when a branch opens or closes, so the position is asked for again before
        // each click.
        const QModelIndex idx = findRow(*m_panel->proxy(), id);
        return m_panel->treeView()->visualRect(idx).center();
    }
    // Separators become "-" so that their place among the entries can be compared along with the
    // labels.
    QStringList menuLabels() const
    {
        QStringList out;
        for (const ContextMenuEntry &e : m_panel->contextMenu()->shownEntries())
            out.append(e.separator ? QStringLiteral("-") : e.label);
        return out;
    }
    // Clicks the middle of the entry as a user would, so the menu must already be open. A label
    // that is not on show fails the test and names the label in the message.
    void chooseMenuEntry(const QString &label)
    {
        ContextMenu *menu = m_panel->contextMenu();
        const int i = menu->indexOfLabel(label);
        QVERIFY2(i >= 0, qPrintable(label));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(i).center());
    }
    // Does nothing unless the environment variable names a folder, so ordinary runs write no
    // files. The folder is created when it does not exist yet.
    void saveShot(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        w->grab().save(dir + u'/' + name);
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    // Runs before each test and each data row. The objects are built in order of dependence, since
    // each one takes references to those made before it. The default answers give the full user
    // and client lists and no sessions.
    void init()
    {
        m_answers.clear();
        answer("GET /users", parse(kUsers));
        answer("GET /clients", parse(kClients));
        answer("GET /sessions/active", QJsonArray{});
        m_server = std::make_unique<LoopbackServer>();
        m_server->setHandler([this](const LoopbackRequest &r) {
            if (r.path() == "/api/auth/login")
                return LoopbackResponse{200, envelope(QJsonObject{{"token", makeToken(m_claims)}})};
            // A path without a prepared answer gets a 404 with an unsuccessful envelope. A test
            // that needs a request to succeed, such as a delete, must add its answer first. Tests
            // that only check which requests were sent can leave it at that.
            return m_answers.value(r.method + ' ' + r.path().mid(4), LoopbackResponse{404, envelope({}, false)});
        });
        m_network = std::make_unique<QNetworkAccessManager>();
        m_settings = std::make_unique<TestSettings>();
        const QString api = m_server->url(QStringLiteral("/api")).toString();
        // The rest client is needed to build the auth store, yet asks that store for its token.
        // The callback therefore looks at m_auth on each call and returns an empty token while
        // there is none, as is the case until the auth store has been created and again in
        // cleanup() once it is gone.
        m_rest = std::make_unique<RestClient>(
            *m_network, [api] { return api; }, [this] { return m_auth ? m_auth->token() : QString(); },
            [this] { ++m_forcedLogouts; });
        m_live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        m_clock = std::make_unique<Clock>();
        m_auth = std::make_unique<AuthStore>(*m_rest, **m_settings);
        m_auth->initialize();
        m_quotes = std::make_unique<QuoteBook>(*m_rest, *m_live);
        m_accounts = std::make_unique<AccountList>(*m_rest);
        m_trading = std::make_unique<TradingStore>(
            *m_rest, *m_live, *m_quotes, *m_accounts, **m_settings, *m_clock, [this] { return m_auth->user(); }, 10);
        // Shares the account list with the trading store above, so both work from the same object.
        m_store = std::make_unique<NavigatorStore>(*m_rest, *m_auth, *m_accounts);
    }

    // The window goes first because its panel was built on references to the stores. The stores
    // follow before the live channel and the rest client they use, and the server stops after the
    // client. Changing the order could leave an object with a reference to something already
    // destroyed.
    void cleanup()
    {
        m_window.reset();
        m_panel = nullptr;
        m_store.reset();
        m_trading.reset();
        m_auth.reset();
        m_quotes.reset();
        m_live.reset();
        m_rest.reset();
        m_server.reset();
        // No test is meant to provoke a forced sign-out, so one that happens along the way is
        // reported here even if the test itself noticed nothing.
        QCOMPARE(m_forcedLogouts, 0);
    }

    // ---- the tree for each kind of user -------------------------------------------------------------------

    void tree_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("requests");

        // With no right to read clients, dealer 4 cannot be told apart from dealers who have some,
        // and no CLIENTS root appears. The "+" marks the root, which starts open.
        QTest::newRow("USER_READ only: dealers, even those without clients")
            << "ROLE_MANAGER"
            << "manager1" << QStringList{"USER_READ"} << "root-dealers-only+[dealer-flat-3 dealer-flat-4 dealer-flat-5]"
            << QStringList{"GET /users"};
        // The client records still name parents 3 and 5, but no dealer list was loaded to match
        // them with, so even owned clients become standalone.
        QTest::newRow("CLIENT_READ only: every client standalone")
            << "ROLE_DEALER"
            << "dealer1" << QStringList{"CLIENT_READ"}
            << "root-clients+[client-standalone-101 client-standalone-102 client-standalone-103 "
               "client-standalone-104 client-standalone-105]"
            << QStringList{"GET /clients"};
        // Dealer 4 has no clients and is missing under CLIENTS. Client 104 points to dealer 99,
        // who is not in the list, and lands beside the ownerless 105. The requests are written in
        // sorted order because the test sorts what it recorded.
        QTest::newRow("both: dealers without clients only under DEALERS")
            << "ROLE_SUPER_ADMIN"
            << "admin" << QStringList{"USER_READ", "CLIENT_READ"}
            << "root-dealers-only+[dealer-flat-3 dealer-flat-4 dealer-flat-5] "
               "root-clients+[dealer-hier-3[client-101 client-102] dealer-hier-5[client-103] "
               "client-standalone-104 client-standalone-105]"
            << QStringList{"GET /clients", "GET /users"};
        // The node id is made from the username, not the user id: "client-client1", although the
        // token carries id 101. No list is requested.
        QTest::newRow("a client: its own node, nothing asked")
            << "ROLE_CLIENT"
            << "client1" << QStringList{} << "client-client1" << QStringList{};
        QTest::newRow("a client holding CLIENT_READ is still only itself")
            << "ROLE_CLIENT"
            << "client1" << QStringList{"CLIENT_READ"} << "client-client1" << QStringList{};
        QTest::newRow("staff role without either permission")
            << "ROLE_DEALER"
            << "dealer9" << QStringList{"RISK_READ"} << "" << QStringList{};
        QTest::newRow("neither staff nor client") << "ROLE_USER"
                                                  << "someone" << QStringList{} << "" << QStringList{};
    }
    // Each row is checked twice, once in the store's data and once through a tree model built on
    // it. The model's text has no expansion marks, so "+" is removed from the expected string; no
    // node id contains one.
    void tree()
    {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(QStringList, permissions);
        QFETCH(QString, expected);
        QFETCH(QStringList, requests);

        signIn(role, username, 101, permissions);
        QVERIFY(waitLoaded());
        QCOMPARE(outline(m_store->treeData()), expected);
        QStringList asked;
        for (const QByteArray &r : requested())
            asked.append(QString::fromLatin1(r));
        // The two lists may reach the server in either order, so the order of arrival is not part
        // of the check.
        asked.sort();
        QCOMPARE(asked, requests);
        QVERIFY(m_store->error().isEmpty());

        NavigatorTreeModel model(*m_store, *m_trading, nullptr);
        // The tester checks the model's indexes, parents and row counts for consistency and turns
        // a violation into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(outline(model), QString(expected).remove(u'+'));
    }

    // Shows how labels are made from records. A dealer's label is the username in capitals,
    // "SUBDEALER"; a client's is the id and the capitalised name, "103: CLIENT3", and
    // displayName() is that name without the id. The raw record keeps the server's spelling,
    // "client3", and roots have none.
    void nodeFields()
    {
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ")});
        QVERIFY(waitLoaded());
        const NavigatorNode *dealers = m_store->node(NavigatorNode::rootDealersId);
        QVERIFY(dealers);
        QCOMPARE(dealers->label, QStringLiteral("DEALERS"));
        QCOMPARE(dealers->type, NavigatorNode::Type::Root);
        QVERIFY(!dealers->raw);
        QCOMPARE(m_store->node(NavigatorNode::rootClientsId)->label, QStringLiteral("CLIENTS"));
        const NavigatorNode *dealer = m_store->node(QStringLiteral("dealer-hier-5"));
        QCOMPARE(dealer->label, QStringLiteral("SUBDEALER"));
        QCOMPARE(dealer->type, NavigatorNode::Type::Dealer);
        QVERIFY(!dealer->expanded);
        // The fallback of -1 turns a missing id into a failed comparison instead of reading an
        // empty optional.
        QCOMPARE(dealer->rawId().value_or(-1), qint64(5));
        const NavigatorNode *client = m_store->node(QStringLiteral("client-103"));
        QCOMPARE(client->label, QStringLiteral("103: CLIENT3"));
        QCOMPARE(client->displayName(), QStringLiteral("CLIENT3"));
        QCOMPARE(client->raw->value("username").toString(), QStringLiteral("client3"));
    }

    void clientOwnNodeLabel_data()
    {
        QTest::addColumn<QJsonValue>("userId");
        QTest::addColumn<QString>("label");
        QTest::newRow("with id") << QJsonValue(101) << "101: CLIENT1";
        // Without a user id the number in the label is replaced by the word "ID".
        QTest::newRow("without id") << QJsonValue(QJsonValue::Null) << "ID: CLIENT1";
    }
    void clientOwnNodeLabel()
    {
        QFETCH(QJsonValue, userId);
        QFETCH(QString, label);
        signIn(QStringLiteral("ROLE_CLIENT"), QStringLiteral("client1"), 101, {});
        QVERIFY(waitLoaded());
        // The sign-in has already built a node with id 101. This second, direct load puts in the
        // row's own user id, so the null case can be tested without a token that lacks one.
        m_store->fetchNavigatorData(QStringLiteral("ROLE_CLIENT"), QStringLiteral("client1"), userId);
        QVERIFY(waitLoaded());
        QCOMPARE(m_store->treeData().size(), 1);
        QCOMPARE(m_store->treeData().first().label, label);
        QCOMPARE(m_store->treeData().first().type, NavigatorNode::Type::Client);
        QVERIFY(!m_store->treeData().first().raw);
    }

    // The expected outcome differs by how much failed. One failed list still gives a tree from the
    // other, while two failed lists give an error and leave the old tree in place.
    void failedLists()
    {
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ")});
        QVERIFY(waitLoaded());
        const QString full = outline(m_store->treeData());

        // The dealer list failing alone: no DEALERS, and every client standalone, without a message.
        answerRaw("GET /users", envelope({}, false, QStringLiteral("boom")), 500);
        m_store->refresh();
        QVERIFY(waitLoaded());
        // The text starting with the CLIENTS root proves that no DEALERS root comes before it.
        // Client 101 being standalone shows that the known owner, dealer 3, could not be matched.
        QVERIFY(outline(m_store->treeData()).startsWith(QStringLiteral("root-clients+[client-standalone-101")));
        QVERIFY(m_store->error().isEmpty());

        // Both failing (or answering without success): the error, and the tree on screen stays.
        answer("GET /users", parse(kUsers));
        // The full tree is loaded again first. Otherwise the check that the tree survives a double
        // failure would compare against the reduced one.
        m_store->refresh();
        QVERIFY(waitLoaded());
        QCOMPARE(outline(m_store->treeData()), full);
        // Status 200 with an unsuccessful envelope counts as a failure just like the 503 with an
        // empty body below.
        answerRaw("GET /users", envelope({}, false), 200);
        answerRaw("GET /clients", {}, 503);
        m_store->refresh();
        QVERIFY(waitLoaded());
        QCOMPARE(m_store->error(), QStringLiteral("Failed to load navigator data"));
        QCOMPARE(outline(m_store->treeData()), full);
    }

    void signOutClearsTree()
    {
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7, {QStringLiteral("USER_READ")});
        QVERIFY(waitLoaded());
        // Something is selected before signing out, so that the test also shows the selection
        // being dropped. A selection left over would name a node that is no longer in the tree.
        m_store->setSelectedNode(*m_store->node(QStringLiteral("dealer-flat-3")));
        QVERIFY(!m_store->treeData().isEmpty());
        m_auth->logout();
        QTRY_VERIFY(m_store->treeData().isEmpty());
        QVERIFY(!m_store->selectedNode());
    }

    // Roots start open and dealers closed, so the first toggle opens and the second one closes.
    // The third names an unknown id and must not emit anything, which is why two signals are
    // expected after three calls. The signal carries the id and the new state.
    void expansionAndWidth()
    {
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ")});
        QVERIFY(waitLoaded());
        QSignalSpy flipped(m_store.get(), &NavigatorStore::nodeExpandedChanged);
        m_store->toggleExpand(QStringLiteral("dealer-hier-3"));
        QVERIFY(m_store->node(QStringLiteral("dealer-hier-3"))->expanded);
        m_store->toggleExpand(QStringLiteral("root-clients"));
        QVERIFY(!m_store->node(QStringLiteral("root-clients"))->expanded);
        m_store->toggleExpand(QStringLiteral("no-such-node"));
        QCOMPARE(flipped.count(), 2);
        QCOMPARE(flipped.first(), (QVariantList{QStringLiteral("dealer-hier-3"), true}));
    }

    void width_data()
    {
        QTest::addColumn<bool>("drag");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("width");
        // Setting and dragging treat the limits differently. A set width is clamped to 200 to 500,
        // so 120 gives 200 and 900 gives 500. A drag is taken from 180 to 480 and raised to at
        // least 200; outside that span it is ignored, so 490 and 179 leave the starting width of
        // 280.
        QTest::newRow("set below the range") << false << 120 << 200;
        QTest::newRow("set above the range") << false << 900 << 500;
        QTest::newRow("set inside") << false << 333 << 333;
        QTest::newRow("drag to 190 gives 200") << true << 190 << 200;
        QTest::newRow("drag to 180 gives 200") << true << 180 << 200;
        QTest::newRow("drag to 480") << true << 480 << 480;
        QTest::newRow("drag to 490 changes nothing") << true << 490 << 280;
        QTest::newRow("drag to 179 changes nothing") << true << 179 << 280;
    }
    void width()
    {
        QFETCH(bool, drag);
        QFETCH(int, x);
        QFETCH(int, width);
        QCOMPARE(m_store->width(), 280);
        drag ? m_store->dragTo(x) : m_store->setWidth(x);
        QCOMPARE(m_store->width(), width);
    }

    // ---- search --------------------------------------------------------------------------------------------

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a client keeps its dealer and root") << "client3"
                                                            << "root-clients[dealer-hier-5[client-103]]";
        QTest::newRow("ignoring case") << "CLIENT2"
                                       << "root-clients[dealer-hier-3[client-102]]";
        // The dealer matches by its own label in both places. Its clients do not contain "dealer1"
        // and are dropped, so dealer 3 appears under CLIENTS without any rows below it.
        QTest::newRow("a matching dealer keeps only matching clients")
            << "dealer1"
            << "root-dealers-only[dealer-flat-3] root-clients[dealer-hier-3]";
        // Client labels begin with the id, so "10" finds all five. Dealer labels hold no number,
        // which is why the DEALERS root disappears.
        QTest::newRow("a number") << "10"
                                  << "root-clients[dealer-hier-3[client-101 client-102] dealer-hier-5[client-103] "
                                     "client-standalone-104 client-standalone-105]";
        QTest::newRow("nothing matches") << "zzz"
                                         << "";
        QTest::newRow("empty shows all")
            << ""
            << "root-dealers-only[dealer-flat-3 dealer-flat-4 dealer-flat-5] "
               "root-clients[dealer-hier-3[client-101 client-102] dealer-hier-5[client-103] "
               "client-standalone-104 client-standalone-105]";
    }
    // Compares the rows the proxy lets through, then checks that filtering changed only what is on
    // screen and not the expansion kept in the store.
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ")});
        QVERIFY(waitLoaded());
        openPanel();
        // Created before the text changes, so it watches the rows being removed and put back, not
        // just the final state.
        QAbstractItemModelTester tester(m_panel->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString before = outline(m_store->treeData());

        // Setting an empty field to the same empty text would send no change. The step through "x"
        // makes sure that the last row really tests going back to the full tree.
        m_panel->findChild<QLineEdit *>(QStringLiteral("navigatorSearch"))
            ->setText(QStringLiteral("x")); // something in between
        m_panel->findChild<QLineEdit *>(QStringLiteral("navigatorSearch"))->setText(text);
        QCOMPARE(outline(*m_panel->proxy()), expected);
        // Filtering leaves `expanded` alone in the store; on screen, a branch is open while it holds matches.
        QCOMPARE(outline(m_store->treeData()), before);
        // A dealer starts closed, so it may be open here only because of the search text. When the
        // filter hides the dealer the index is invalid and the check is skipped.
        const QModelIndex dealer = findRow(*m_panel->proxy(), QStringLiteral("dealer-hier-5"));
        if (dealer.isValid())
            QCOMPARE(m_panel->treeView()->isExpanded(dealer), !text.isEmpty());
        const QModelIndex root = findRow(*m_panel->proxy(), QStringLiteral("root-clients"));
        if (root.isValid())
            QVERIFY(m_panel->treeView()->isExpanded(root));
    }

    void searchOpensBranchesWithMatches()
    {
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ")});
        QVERIFY(waitLoaded());
        openPanel();
        QTreeView *view = m_panel->treeView();
        const auto shownOpen = [this, view](const QString &id) {
            return view->isExpanded(findRow(*m_panel->proxy(), id));
        };
        // Roots start open, so this toggle closes it. That gives the test a state which differs
        // from the default and must come back once the search is cleared.
        m_store->toggleExpand(QStringLiteral("root-dealers-only")); // the operator closed it
        const QString before = outline(m_store->treeData());
        auto *search = m_panel->findChild<QLineEdit *>(QStringLiteral("navigatorSearch"));

        // Typing opens every branch that holds a match, however it was left.
        QTest::keyClicks(search, QStringLiteral("client"));
        QVERIFY(shownOpen(QStringLiteral("root-clients")));
        QVERIFY(shownOpen(QStringLiteral("dealer-hier-3")));
        QVERIFY(shownOpen(QStringLiteral("dealer-hier-5")));
        // A row inside a collapsed branch has no rectangle, so a valid one shows that all its
        // ancestors are open on screen.
        QVERIFY(view->visualRect(findRow(*m_panel->proxy(), QStringLiteral("client-103"))).isValid());
        // The field now reads "client3", which leaves one branch. The backspace and "2" below turn
        // it into "client2", so dealer 3 comes back into view and must be open again.
        QTest::keyClicks(search, QStringLiteral("3"));
        QCOMPARE(outline(*m_panel->proxy()), QStringLiteral("root-clients[dealer-hier-5[client-103]]"));
        QVERIFY(shownOpen(QStringLiteral("dealer-hier-5")));
        QVERIFY(view->visualRect(findRow(*m_panel->proxy(), QStringLiteral("client-103"))).isValid());
        QTest::keyClick(search, Qt::Key_Backspace);
        QTest::keyClicks(search, QStringLiteral("2"));
        QVERIFY(shownOpen(QStringLiteral("dealer-hier-3")));

        // A click folds a branch on screen only; the store keeps the operator's own expansion.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("dealer-hier-3")));
        QVERIFY(!shownOpen(QStringLiteral("dealer-hier-3")));
        QCOMPARE(m_store->selectedNode()->id, QStringLiteral("dealer-hier-3"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("dealer-hier-3")));
        QVERIFY(shownOpen(QStringLiteral("dealer-hier-3")));
        // Both clicks folded and unfolded a branch while a search was active. The store's text
        // must equal the one taken before the search, otherwise clearing the field would restore
        // the wrong state.
        QCOMPARE(outline(m_store->treeData()), before);

        // Cleared, the tree is as the operator left it.
        search->clear();
        QVERIFY(!shownOpen(QStringLiteral("root-dealers-only")));
        QVERIFY(shownOpen(QStringLiteral("root-clients")));
        QVERIFY(!shownOpen(QStringLiteral("dealer-hier-3")));
        QVERIFY(!shownOpen(QStringLiteral("dealer-hier-5")));
    }

    // Sets up an expansion, a selection and a scroll position, reloads through the callback of a
    // finished transaction, and expects all three to come back. A second reload then removes the
    // selected client.
    void reloadKeepsThePlace()
    {
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ"), QStringLiteral("FINANCE_MANAGE")});
        QVERIFY(waitLoaded());
        // Holds the callback the panel hands to the transaction action. Calling it later stands
        // for a dialog that has posted, so no real dialog is needed.
        NavigatorActions::Saved saved;
        NavigatorActions actions;
        actions.clientTransaction = [&](const NavigatorNode &, NavigatorActions::Saved s) { saved = s; };
        openPanel(std::move(actions));
        m_window->resize(300, 260); // short enough to scroll
        QTreeView *view = m_panel->treeView();
        const auto shownOpen = [this, view](const QString &id) {
            return view->isExpanded(findRow(*m_panel->proxy(), id));
        };

        // The operator's place: two dealers opened, the dealers root closed, a client selected, scrolled down.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("root-dealers-only")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("dealer-hier-3")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("dealer-hier-5")));
        // The row must be brought into the small viewport before the click, since a click at a
        // position outside it would not reach the row.
        view->scrollTo(findRow(*m_panel->proxy(), QStringLiteral("client-103")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("client-103")));
        QCOMPARE(m_store->selectedNode()->id, QStringLiteral("client-103"));
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        const int scrolled = view->verticalScrollBar()->value();
        // If all rows fitted into the window, both scroll values would be 0 and the comparison
        // after the reload would prove nothing.
        QVERIFY(scrolled > 0);
        const QString place = outline(m_store->treeData());

        // A money posting reloads the tree, with the client's fresh record.
        answer("GET /clients", parse(R"([{"id":101,"username":"client1","parentId":3},
                                         {"id":102,"username":"client2","parentId":3},
                                         {"id":103,"username":"client3","parentId":5,"email":"c3@x.in"},
                                         {"id":104,"username":"orphan","parentId":99},
                                         {"id":105,"username":"walkin","parentId":null}])"));
        QVERIFY(m_panel->openMenu(QStringLiteral("client-103"), QPoint(30, 60)));
        chooseMenuEntry(QStringLiteral("Money Transaction"));
        QVERIFY(saved);
        // Created before the callback runs, so the rebuild cannot be missed. Each wait() below
        // waits for a further signal, which lets the same spy serve the second reload.
        QSignalSpy rebuilt(m_store.get(), &NavigatorStore::treeDataChanged);
        saved();
        QVERIFY(rebuilt.wait(kWaitMs));
        QVERIFY(waitLoaded());
        QCOMPARE(outline(m_store->treeData()), place);
        QVERIFY(!shownOpen(QStringLiteral("root-dealers-only")));
        QVERIFY(shownOpen(QStringLiteral("dealer-hier-3")));
        QVERIFY(shownOpen(QStringLiteral("dealer-hier-5")));
        QCOMPARE(m_store->selectedNode()->id, QStringLiteral("client-103"));
        // The email exists only in the new record. Finding it shows that the selection points to
        // the reloaded node and is not a kept copy of the old one.
        QCOMPARE(m_store->selectedNode()->raw->value("email").toString(), QStringLiteral("c3@x.in"));
        QVERIFY(
            m_panel->model()->indexOf(QStringLiteral("client-103")).data(NavigatorTreeModel::SelectedRole).toBool());
        QCOMPARE(view->verticalScrollBar()->value(), scrolled);

        // A selected node that is gone after a reload is no longer selected.
        answer("GET /clients", parse(R"([{"id":101,"username":"client1","parentId":3}])"));
        m_store->refresh();
        QVERIFY(rebuilt.wait(kWaitMs));
        QVERIFY(waitLoaded());
        QVERIFY(!m_store->selectedNode());
        // Client 101 still names dealer 3, so that dealer stays in the tree and must keep its open
        // state even though the selection was lost.
        QVERIFY(m_store->node(QStringLiteral("dealer-hier-3"))->expanded);
    }

    // ---- online marks --------------------------------------------------------------------------------------

    void onlineRules_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonValue>("rawId");
        QTest::addColumn<qint64>("sessionUserId");
        QTest::addColumn<QString>("sessionUsername");
        QTest::addColumn<bool>("online");

        // Undefined stands for a node without a raw record. The test adds a record only when the
        // row supplies an id.
        const QJsonValue none(QJsonValue::Undefined);
        // User id 900 fits nothing in the node, so only the name after "client-" can make the
        // match. The next row differs in one capital letter and must fail.
        QTest::newRow("client- id names the session's username")
            << "client-client1"
            << "client" << none << qint64(900) << "client1" << true;
        QTest::newRow("username must match exactly") << "client-Client1"
                                                     << "client" << none << qint64(900) << "client1" << false;
        // The node id contains no digits, so the match can come only from the record's id.
        QTest::newRow("raw id is the session's user id") << "client-standalone-abc"
                                                         << "client" << QJsonValue(42) << qint64(42) << "x" << true;
        QTest::newRow("digits of the id are a session user id") << "dealer-flat-7"
                                                                << "dealer" << none << qint64(7) << "x" << true;
        // The record's id 99 does not fit the session, but the 12 in the node id does. One
        // matching source is enough.
        QTest::newRow("digits of a hierarchy dealer id") << "dealer-hier-12"
                                                         << "dealer" << QJsonValue(99) << qint64(12) << "x" << true;
        // Zero must not count as a user id, otherwise a session with id 0 would mark this node as
        // online.
        QTest::newRow("digits reading zero never match") << "client-standalone-0"
                                                         << "client" << none << qint64(0) << "x" << false;
        QTest::newRow("another user") << "client-101"
                                      << "client" << QJsonValue(101) << qint64(102) << "client2" << false;
        QTest::newRow("roots are never online") << "root-clients"
                                                << "root" << none << qint64(0) << "x" << false;
    }
    void onlineRules()
    {
        QFETCH(QString, nodeId);
        QFETCH(QString, type);
        QFETCH(QJsonValue, rawId);
        QFETCH(qint64, sessionUserId);
        QFETCH(QString, sessionUsername);
        QFETCH(bool, online);

        NavigatorNode node;
        node.id = nodeId;
        node.type = *NavigatorNode::typeFromText(type);
        if (!rawId.isUndefined())
            node.raw = QJsonObject{{"id", rawId}};
        // The object is used without being started, so the only session it knows is the one fed in
        // below. The check before the message shows that a node is offline while there are no
        // sessions.
        OnlineSessions sessions(*m_rest, *m_live);
        QVERIFY(!sessions.isOnline(node));
        sessions.applyMessage(loginMessage(QStringLiteral("s1"), sessionUserId, sessionUsername));
        QCOMPARE(sessions.isOnline(node), online);
    }

    // Covers the merge of the loaded list with live messages. The list is held back for 300 ms, so
    // the LOGIN for "c" is applied while the request is still open.
    void sessionMessages()
    {
        // The list arrives late: a LOGIN that came meanwhile is kept on top of it.
        answer("GET /sessions/active",
               QJsonArray{sessionJson(QStringLiteral("a"), 101, QStringLiteral("client1")),
                          sessionJson(QStringLiteral("a"), 101, QStringLiteral("client1")),
                          sessionJson(QStringLiteral("b"), 3, QStringLiteral("dealer1"))},
               200, 300);
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7, {QStringLiteral("SESSION_READ")});
        OnlineSessions sessions(*m_rest, *m_live);
        QSignalSpy changed(&sessions, &OnlineSessions::changed);
        sessions.start(true);
        sessions.applyMessage(loginMessage(QStringLiteral("c"), 102, QStringLiteral("client2")));
        // Four entries are expected: "a" twice, "b", and "c" from the message. The duplicate in
        // the server's list is kept, and "c" stands first. The set of user ids below has three
        // members, because both "a" sessions belong to user 101.
        QTRY_COMPARE_WITH_TIMEOUT(sessions.sessions().size(), 4, kWaitMs);
        QCOMPARE(sessions.sessions().first().sessionId, QStringLiteral("c"));
        QCOMPARE(sessions.userIds(), (QSet<qint64>{101, 102, 3}));

        const qsizetype emitted = changed.count();
        sessions.applyMessage(loginMessage(QStringLiteral("c"), 102, QStringLiteral("client2"))); // listed already
        QCOMPARE(sessions.sessions().size(), 4);
        // A LOGIN for a session already listed must change nothing and stay silent; the listeners
        // would otherwise be told of a change that did not happen.
        QCOMPARE(changed.count(), emitted);
        // One LOGOUT removes both entries with that session id, taking the list from 4 to 2. User
        // 101 has no session left and drops out of the ids.
        sessions.applyMessage(QJsonObject{{"type", "LOGOUT"}, {"sessionId", "a"}});
        QCOMPARE(sessions.sessions().size(), 2);
        QVERIFY(!sessions.userIds().contains(101));
        // An unknown type and a value that is not an object are both ignored, even though the
        // first one names a session in the list.
        sessions.applyMessage(QJsonObject{{"type", "PING"}, {"sessionId", "b"}});
        sessions.applyMessage(QJsonValue(QStringLiteral("not an object")));
        QCOMPARE(sessions.sessions().size(), 2);
    }

    // This sign-in lacks SESSION_READ, so the list of sessions must not be requested. Finding "GET
    // /users" first shows that requests are being recorded, which gives the missing one its
    // meaning.
    void sessionsListOnlyWithPermission()
    {
        signIn(QStringLiteral("ROLE_DEALER"), QStringLiteral("dealer1"), 3,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ")});
        QVERIFY(waitLoaded());
        openPanel();
        m_store->refresh(); // answered after anything the panel asked when it opened
        QVERIFY(waitLoaded());
        QVERIFY(requested().contains("GET /users"));
        QVERIFY(!requested().contains("GET /sessions/active"));
        // The listener for session messages is set up in spite of the missing permission. With no
        // connection it may be registered or still queued, so the two counts are added.
        QVERIFY(m_live->listenerCount(QStringLiteral("/topic/sessions")) + m_live->queuedCount() > 0);
    }

    // ---- rows ------------------------------------------------------------------------------------------------

    void rowsFollowStoreAndSessions()
    {
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ"), QStringLiteral("SESSION_READ")});
        QVERIFY(waitLoaded());
        openPanel();
        // Both testers stay attached for the whole test, so marks, clicks and the final refresh
        // are all checked for model consistency, in the source model and in the proxy.
        QAbstractItemModelTester tester(m_panel->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(m_panel->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        NavigatorTreeModel *model = m_panel->model();

        // A LOGIN for client 102 marks its row, and only the rows it names.
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        m_panel->sessions()->applyMessage(loginMessage(QStringLiteral("s9"), 102, QStringLiteral("client2")));
        QVERIFY(model->indexOf(QStringLiteral("client-102")).data(NavigatorTreeModel::OnlineRole).toBool());
        QVERIFY(!model->indexOf(QStringLiteral("client-101")).data(NavigatorTreeModel::OnlineRole).toBool());
        // One signal for one changed row. Reporting the whole tree for each login would still look
        // right but would fail here.
        QCOMPARE(changed.count(), 1);
        m_panel->sessions()->applyMessage(QJsonObject{{"type", "LOGOUT"}, {"sessionId", "s9"}});
        QVERIFY(!model->indexOf(QStringLiteral("client-102")).data(NavigatorTreeModel::OnlineRole).toBool());

        // Click: expands a dealer and selects it; the view follows.
        QTreeView *view = m_panel->treeView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("dealer-hier-3")));
        QVERIFY(m_store->node(QStringLiteral("dealer-hier-3"))->expanded);
        QCOMPARE(m_store->selectedNode()->id, QStringLiteral("dealer-hier-3"));
        QCOMPARE(m_store->selectedNode()->children.size(), 2);
        QVERIFY(view->isExpanded(findRow(*m_panel->proxy(), QStringLiteral("dealer-hier-3"))));
        QVERIFY(model->indexOf(QStringLiteral("dealer-hier-3")).data(NavigatorTreeModel::SelectedRole).toBool());

        // Double-click on a client makes it the active client; it stays highlighted when another row is selected.
        doubleClick(view->viewport(), rowCenter(QStringLiteral("client-102")));
        // The trading store gets the bare number as its client id, while the name is the full
        // label of the row.
        QCOMPARE(m_trading->selectedClientId(), QStringLiteral("102"));
        QCOMPARE(m_trading->selectedClientName(), QStringLiteral("102: CLIENT2"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("client-101")));
        QCOMPARE(m_store->selectedNode()->id, QStringLiteral("client-101"));
        // The active client and the selected row are separate marks. Client 102 keeps the first
        // and has lost the second to client 101.
        QVERIFY(model->indexOf(QStringLiteral("client-102")).data(NavigatorTreeModel::ActiveClientRole).toBool());
        QVERIFY(!model->indexOf(QStringLiteral("client-102")).data(NavigatorTreeModel::SelectedRole).toBool());
        QVERIFY(!model->indexOf(QStringLiteral("dealer-hier-3")).data(NavigatorTreeModel::SelectedRole).toBool());

        // A double-click on a dealer changes no active client; a second click collapses it.
        doubleClick(view->viewport(), rowCenter(QStringLiteral("dealer-hier-5")));
        // The double-click also selected and toggled the dealer, but the active client must still
        // be 102, since a dealer has no account to trade for.
        QCOMPARE(m_trading->selectedClientId(), QStringLiteral("102"));
        m_store->toggleExpand(QStringLiteral("dealer-hier-3"));
        QVERIFY(!view->isExpanded(findRow(*m_panel->proxy(), QStringLiteral("dealer-hier-3"))));

        // A refresh rebuilds the tree; the expansion comes from the new tree.
        m_store->refresh();
        QVERIFY(waitLoaded());
        QVERIFY(view->isExpanded(findRow(*m_panel->proxy(), QStringLiteral("root-clients"))));
        // The nodes are new after the refresh, so the mark has to be worked out again from the
        // trading store's client and cannot live in the old nodes.
        QVERIFY(model->indexOf(QStringLiteral("client-102")).data(NavigatorTreeModel::ActiveClientRole).toBool());
    }

    void activeClientMatch_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("match");
        QTest::newRow("client-") << "client-7"
                                 << "7" << true;
        QTest::newRow("client-standalone-") << "client-standalone-7"
                                            << "7" << true;
        // Guards against comparing only the end of the text: "client-17" ends in 7 but is another
        // client.
        QTest::newRow("other id") << "client-17"
                                  << "7" << false;
        // The number alone is not enough. Dealers and clients are separate records, so a dealer
        // with the same number must not be highlighted.
        QTest::newRow("dealer") << "dealer-hier-7"
                                << "7" << false;
        // With no client selected, no row may match.
        QTest::newRow("nothing selected") << "client-7"
                                          << "" << false;
    }
    void activeClientMatch()
    {
        QFETCH(QString, nodeId);
        QFETCH(QString, selected);
        QFETCH(bool, match);
        QCOMPARE(NavigatorTreeModel::standsForClient(nodeId, selected), match);
    }

    // Follows the panel through its pages. An empty tree shows the empty page, or the spinner
    // while it loads; a tree with rows stays on screen during a reload and gives way only when the
    // answer turns out empty.
    void panelStates()
    {
        answer("GET /users", QJsonArray{});
        signIn(QStringLiteral("ROLE_SUPER_ADMIN"), QStringLiteral("admin"), 1, {QStringLiteral("USER_READ")});
        openPanel();
        auto *area = m_panel->findChild<QStackedWidget *>(QStringLiteral("navigatorArea"));
        // Identifies the visible page by its object name, read anew on each call.
        const auto page = [area] { return area->currentWidget()->objectName(); };
        QCOMPARE(page(), QStringLiteral("navigatorEmpty"));
        QCOMPARE(area->findChild<QLabel *>(QStringLiteral("navigatorEmpty"))->text(),
                 QStringLiteral("Empty Hierarchy"));
        QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("navigatorScope"))->text(),
                 QStringLiteral("Scope: ROLE_SUPER_ADMIN"));

        // Loading an empty tree shows the spinner; the refresh button turns meanwhile.
        answer("GET /users", parse(kUsers), 200, 300);
        auto *refresh = m_panel->findChild<QAbstractButton *>(QStringLiteral("navigatorRefresh"));
        refresh->click();
        // Loading must be true as soon as click() returns. The delayed answer leaves time to read
        // the page before the load ends.
        QVERIFY(m_store->loading());
        QCOMPARE(page(), QStringLiteral("navigatorSynchronizing"));
        QVERIFY(waitLoaded());
        QCOMPARE(page(), QStringLiteral("navigatorTree"));

        // Reloading keeps the rows on screen until the answer.
        answer("GET /users", QJsonArray{}, 200, 300);
        refresh->click();
        QVERIFY(m_store->loading());
        QCOMPARE(page(), QStringLiteral("navigatorTree"));
        QVERIFY(waitLoaded());
        QCOMPARE(page(), QStringLiteral("navigatorEmpty"));

        m_auth->logout();
        QTRY_COMPARE(m_panel->findChild<QLabel *>(QStringLiteral("navigatorScope"))->text(),
                     QStringLiteral("Scope: Guest"));
    }

    // ---- context menu ------------------------------------------------------------------------------------

    void menu_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QStringList>("labels");
        const QStringList all{"USER_CREATE",   "USER_UPDATE",   "USER_DELETE",        "CLIENT_CREATE",
                              "CLIENT_UPDATE", "CLIENT_DELETE", "CLIENT_HARD_DELETE", "FINANCE_MANAGE"};
        QTest::newRow("DEALERS root") << all << "root-dealers-only" << QStringList{"Add Dealer"};
        QTest::newRow("CLIENTS root") << all << "root-clients" << QStringList{"Add Client"};
        // The separator divides the entries that add from those that edit or delete. It is shown
        // only when entries stand on both sides, as the rows with fewer permissions check.
        QTest::newRow("dealer, everything")
            << all << "dealer-hier-3" << QStringList{"Add Dealer", "Add Client", "-", "Edit Dealer", "Delete Dealer"};
        QTest::newRow("client, everything")
            << all << "client-101"
            << QStringList{"Money Transaction", "-", "Edit Client", "Delete Client", "Hard Delete Client"};
        QTest::newRow("dealer, creating clients only: no dangling line")
            << QStringList{"CLIENT_CREATE"} << "dealer-flat-3" << QStringList{"Add Client"};
        QTest::newRow("client, editing only")
            << QStringList{"CLIENT_UPDATE"} << "client-standalone-104" << QStringList{"Edit Client"};
        // Two permissions from different groups keep the line, although the edit entry between
        // them is missing.
        QTest::newRow("client, money and delete") << QStringList{"FINANCE_MANAGE", "CLIENT_DELETE"} << "client-101"
                                                  << QStringList{"Money Transaction", "-", "Delete Client"};
        QTest::newRow("no permission: no menu") << QStringList{} << "dealer-hier-3" << QStringList{};
        // Creating clients does not apply to the DEALERS root, so this operator gets no menu
        // there, although the same permission gives one on a dealer.
        QTest::newRow("DEALERS root without USER_CREATE")
            << QStringList{"CLIENT_CREATE"} << "root-dealers-only" << QStringList{};
    }
    void menu()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QString, nodeId);
        QFETCH(QStringList, labels);
        // Both read permissions are added to each row. Without them the node would not be in the
        // tree, and a missing menu would say nothing about permissions.
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               QStringList{QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ")} + permissions);
        QVERIFY(waitLoaded());
        openPanel();
        // openMenu() returns false when no entry is allowed, so the expected list also decides
        // whether the menu may open at all.
        const bool shown = m_panel->openMenu(nodeId, QPoint(40, 80));
        QCOMPARE(shown, !labels.isEmpty());
        if (shown) {
            QCOMPARE(menuLabels(), labels);
            const QList<ContextMenuEntry> entries = m_panel->contextMenu()->shownEntries();
            // Entries that delete carry the danger style and no others do; "Hard Delete Client" is
            // covered by the same word.
            for (const ContextMenuEntry &e : entries)
                QCOMPARE(e.danger, e.label.contains(QStringLiteral("Delete")));
        }
    }

    // The actions are replaced by recorders that note the call and keep the callback, so the test
    // checks which action runs with which node without opening an editor. The second half then
    // runs the kept callback to see what reloads.
    void menuOpensEditors()
    {
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ"), QStringLiteral("USER_CREATE"),
                QStringLiteral("CLIENT_CREATE"), QStringLiteral("CLIENT_UPDATE"), QStringLiteral("FINANCE_MANAGE"),
                QStringLiteral("USER_UPDATE")});
        QVERIFY(waitLoaded());
        QStringList calls;
        NavigatorActions::Saved lastSaved;
        NavigatorActions actions;
        actions.newDealer = [&](std::optional<qint64> parent, NavigatorActions::Saved saved) {
            calls.append(QStringLiteral("newDealer:") + (parent ? QString::number(*parent) : QStringLiteral("none")));
            lastSaved = saved;
        };
        actions.newClient = [&](std::optional<qint64> parent, NavigatorActions::Saved saved) {
            calls.append(QStringLiteral("newClient:") + (parent ? QString::number(*parent) : QStringLiteral("none")));
            lastSaved = saved;
        };
        actions.editDealer = [&](const NavigatorNode &n, NavigatorActions::Saved) {
            calls.append(QStringLiteral("editDealer:") + n.id);
        };
        actions.editClient = [&](const NavigatorNode &n, NavigatorActions::Saved) {
            calls.append(QStringLiteral("editClient:") + n.id);
        };
        actions.clientTransaction = [&](const NavigatorNode &n, NavigatorActions::Saved saved) {
            calls.append(QStringLiteral("transaction:") + n.id + u':' + n.raw->value("username").toString());
            lastSaved = saved;
        };
        openPanel(std::move(actions));

        // Opens the menu on a node, picks an entry and checks that the menu has closed. The view
        // need not show the node, since openMenu() goes by its id.
        const auto choose = [&](const QString &nodeId, const QString &label) {
            QVERIFY(m_panel->openMenu(nodeId, QPoint(30, 60)));
            chooseMenuEntry(label);
            QVERIFY(!m_panel->contextMenu()->isOpen());
        };
        choose(QStringLiteral("root-dealers-only"), QStringLiteral("Add Dealer"));
        choose(QStringLiteral("root-clients"), QStringLiteral("Add Client"));
        choose(QStringLiteral("dealer-flat-4"), QStringLiteral("Add Dealer"));
        choose(QStringLiteral("dealer-hier-3"), QStringLiteral("Add Client"));
        choose(QStringLiteral("dealer-hier-5"), QStringLiteral("Edit Dealer"));
        choose(QStringLiteral("client-standalone-104"), QStringLiteral("Edit Client"));
        // A root passes no parent, shown as "none". A dealer passes its own number whichever of
        // its two nodes was used: 4 comes from "dealer-flat-4" and 3 from "dealer-hier-3". The
        // edit actions get the node itself.
        QCOMPARE(calls,
                 (QStringList{"newDealer:none", "newClient:none", "newDealer:4", "newClient:3",
                              "editDealer:dealer-hier-5", "editClient:client-standalone-104"}));

        // After a saved transaction on the active client: the tree and that client's figures reload.
        m_trading->setSelectedClient(QJsonValue(QStringLiteral("client-101")), QStringLiteral("101: CLIENT1"));
        // Choosing the client starts loads of its own. They have to finish before the requests are
        // counted, or they would be taken for part of the reload.
        QTRY_VERIFY(!m_trading->loading());
        choose(QStringLiteral("client-101"), QStringLiteral("Money Transaction"));
        QCOMPARE(calls.last(), QStringLiteral("transaction:client-101:client1"));
        // Requests are only appended, so this size marks where those caused by the callback begin.
        const qsizetype before = m_server->requests().size();
        lastSaved();
        QTRY_VERIFY(!m_store->loading() && !m_trading->loading());
        QStringList after;
        for (qsizetype i = before; i < m_server->requests().size(); ++i)
            after.append(QString::fromLatin1(m_server->requests().at(i).path().mid(4)));
        after.sort();
        // Two requests rebuild the tree and three fetch the client's orders, positions and risk.
        // The list is exact, so a request sent twice fails too. It is sorted because these run
        // side by side.
        QCOMPARE(
            after,
            (QStringList{"/clients", "/orders/client/101", "/positions/client/101", "/risk/client/101", "/users"}));

        // On another client only the tree reloads.
        choose(QStringLiteral("client-102"), QStringLiteral("Money Transaction"));
        const qsizetype mark = m_server->requests().size();
        lastSaved();
        QVERIFY(waitLoaded());
        // Gives events still pending a turn, so that a request for client figures sent late would
        // be in the list before it is searched.
        QTest::qWait(0);
        for (qsizetype i = mark; i < m_server->requests().size(); ++i)
            QVERIFY(!m_server->requests().at(i).path().contains("/client/"));
    }

    // ---- delete flows ------------------------------------------------------------------------------------

    void deleteIds_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<bool>("hard");
        QTest::addColumn<QByteArray>("request");
        // The prefix of the node id picks the path and its end supplies the number: both dealer
        // forms lead to /users, both client forms to /clients. A hard delete adds "/hard" and
        // applies to clients.
        QTest::newRow("dealer-flat-") << "dealer-flat-4" << false << QByteArray("DELETE /users/4");
        QTest::newRow("dealer-hier-") << "dealer-hier-5" << false << QByteArray("DELETE /users/5");
        QTest::newRow("client-") << "client-101" << false << QByteArray("DELETE /clients/101");
        QTest::newRow("client-standalone-") << "client-standalone-104" << false << QByteArray("DELETE /clients/104");
        QTest::newRow("hard client-") << "client-103" << true << QByteArray("DELETE /clients/103/hard");
        QTest::newRow("hard client-standalone-")
            << "client-standalone-105" << true << QByteArray("DELETE /clients/105/hard");
    }
    // Calls the store directly, without a panel or a confirmation, and checks the request sent,
    // the outcome reported and the reload that follows.
    void deleteIds()
    {
        QFETCH(QString, nodeId);
        QFETCH(bool, hard);
        QFETCH(QByteArray, request);
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ")});
        QVERIFY(waitLoaded());
        // Without this answer the server's default 404 would make the delete fail.
        answer(request, QJsonValue(QJsonValue::Null));
        // A copy is taken because the reload after the delete replaces the tree, and a pointer
        // into it would no longer be valid.
        const NavigatorNode node = *m_store->node(nodeId);
        std::optional<NavigatorStore::DeleteOutcome> outcome;
        const auto done = [&](const NavigatorStore::DeleteOutcome &o) { outcome = o; };
        hard ? m_store->hardDeleteClient(node, done) : m_store->deleteNode(node, done);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), kWaitMs);
        QVERIFY(outcome->ok);
        QVERIFY(waitLoaded()); // the reload started with the answer
        const QList<QByteArray> asked = requested();
        const qsizetype at = asked.indexOf(request);
        QVERIFY2(at >= 0, request.constData());
        QCOMPARE(asked.count(request), 1);
        // The client list was already read at sign-in, so only requests from the delete onwards
        // are searched. A GET found there belongs to the reload.
        QVERIFY(asked.mid(at).contains("GET /clients"));
    }

    void deleteFlow_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("failure");
        QTest::addColumn<QString>("failTitle");
        QTest::addColumn<QString>("failText");
        // The server's own message is shown when there is one. The other two rows answer with an
        // empty body and expect the fallback text, which differs between a normal and a hard
        // delete, as does the alert title for the hard one.
        QTest::newRow("dealer, server message")
            << "dealer-hier-3"
            << "Delete Dealer"
            << "Delete DEALER"
            << "Are you sure you want to permanently delete dealer \"DEALER1\"? This action cannot be undone."
            << QByteArray("DELETE /users/3") << envelope({}, false, QStringLiteral("Dealer still has clients"))
            << "Operation Restricted"
            << "Dealer still has clients";
        QTest::newRow("client, fallback")
            << "client-101"
            << "Delete Client"
            << "Delete CLIENT"
            << "Are you sure you want to permanently delete client \"CLIENT1\"? This action cannot be undone."
            << QByteArray("DELETE /clients/101") << QByteArray() << "Operation Restricted"
            << "Delete failed";
        QTest::newRow("hard delete, fallback")
            << "client-standalone-104"
            << "Hard Delete Client"
            << "Hard Delete CLIENT"
            << "CRITICAL ACTION: Are you sure you want to PERMANENTLY delete client \"ORPHAN\" and ALL associated "
               "history? THIS CANNOT BE UNDONE."
            << QByteArray("DELETE /clients/104/hard") << QByteArray() << "Operation Failed"
            << "Hard delete failed";
    }
    // Runs the same entry twice, first cancelled and then confirmed. The server answers the delete
    // with 409, so the confirmed run ends in the alert and the tree is left as it was.
    void deleteFlow()
    {
        QFETCH(QString, nodeId);
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, failure);
        QFETCH(QString, failTitle);
        QFETCH(QString, failText);
        signIn(QStringLiteral("ROLE_ADMIN"), QStringLiteral("ops"), 7,
               {QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ"), QStringLiteral("USER_DELETE"),
                QStringLiteral("CLIENT_DELETE"), QStringLiteral("CLIENT_HARD_DELETE")});
        QVERIFY(waitLoaded());
        openPanel();
        answerRaw(request, failure, 409);

        // Cancelling sends nothing.
        QVERIFY(m_panel->openMenu(nodeId, QPoint(40, 100)));
        chooseMenuEntry(entry);
        // The pointer is used again for the second round below, so the panel is expected to reopen
        // the same dialog object.
        ConfirmDialog *confirm = m_panel->confirmDialog();
        QVERIFY(confirm && confirm->isOpen());
        QCOMPARE(confirm->title(), title);
        QCOMPARE(confirm->message(), message);
        QCOMPARE(confirm->severity(), ConfirmDialog::Severity::Danger);
        QCOMPARE(confirm->confirmButton()->text(), QStringLiteral("Execute Delete"));
        confirm->dialogCancelButton()->click();
        QTRY_VERIFY(!confirm->isOpen());
        // Nothing may have been sent so far. This also gives the count of 1 after the confirmed
        // run its meaning: that request came from the confirmation alone.
        QVERIFY(!requested().contains(request));

        // Confirming sends the delete; its failure is told in an alert.
        QVERIFY(m_panel->openMenu(nodeId, QPoint(40, 100)));
        chooseMenuEntry(entry);
        QTRY_VERIFY(confirm->isOpen());
        confirm->confirmButton()->click();
        // The alert is reached through a separate accessor and may not exist before the first
        // failure, so the pointer is tested before it is asked whether it is open.
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->alertDialog() && m_panel->alertDialog()->isOpen(), kWaitMs);
        QVERIFY(!confirm->isOpen());
        QCOMPARE(requested().count(request), 1);
        ConfirmDialog *alert = m_panel->alertDialog();
        QCOMPARE(alert->title(), failTitle);
        QCOMPARE(alert->message(), failText);
        QCOMPARE(alert->severity(), ConfirmDialog::Severity::Warning);
        // An alert has nothing to decide, so it offers only the acknowledgement; the delete cannot
        // be sent again from here.
        QVERIFY(alert->isAlertOnly());
        QCOMPARE(alert->confirmButton()->text(), QStringLiteral("Acknowledge"));
        QVERIFY(!m_store->loading()); // no reload after a failure
        alert->confirmButton()->click();
        QTRY_VERIFY(!alert->isOpen());
    }

    // ---- a look ------------------------------------------------------------------------------------------

    void screenshots()
    {
        // This test checks nothing and exists only for its picture, so it is reported as skipped
        // when no folder is given.
        if (qEnvironmentVariableIsEmpty("QUORVEX_SCREENSHOTS"))
            QSKIP("QUORVEX_SCREENSHOTS names no folder");
        answer("GET /users", QJsonArray{});
        signIn(QStringLiteral("ROLE_SUPER_ADMIN"), QStringLiteral("admin"), 1, {QStringLiteral("USER_READ")});
        openPanel();
        // The answer is held back far longer than the test runs, so the spinner page is still
        // showing when the picture is taken. The first answer had to be empty, because a tree with
        // rows would stay on screen during the refresh.
        answer("GET /users", QJsonArray{}, 200, 60000);
        m_store->refresh();
        QTest::qWait(200); // lets the spinner turn a little
        saveShot(m_window.get(), QStringLiteral("navigator-synchronizing.png"));
    }
};

// The class is declared with Q_OBJECT in a source file, so the generated moc code must be included
// below; without it the test would not link.
QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
