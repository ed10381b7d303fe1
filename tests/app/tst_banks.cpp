// The Bank Manager's logic against a scripted server: the gateway record, the list with its tabs, counts and rows,
// the busy marks of toggling and deleting, and the gateway form (type switch, case as typed, required fields,
// saving and its refusals).

#include "app/banks/bankmanagermodel.h"
#include "app/banks/gatewayformmodel.h"
#include "app/banks/paymentgateway.h"
#include "app/table/kittablemodel.h"

#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// Five records: two BANK, two UPI and one CRYPTO, which is why the tabs count 5, 2 and 2. Gateways
// 4 and 6 are inactive, and gateway 6 sends its account number as a JSON number and leaves out
// upiId. The expected cells, counts and request bodies below depend on these details.
const char *kGateways = R"json([
    {"id":1,"type":"BANK","accountHolderName":"QUORVEX SECURITIES PVT LTD","bankName":"HDFC BANK",
     "accountNumber":"50200012345678","ifscCode":"HDFC0001234","upiId":null,"active":true},
    {"id":3,"type":"UPI","accountHolderName":"QUORVEX SECURITIES","bankName":"UPI","accountNumber":"0",
     "ifscCode":"UPI0000000","upiId":"quorvex.pay@hdfcbank","active":true},
    {"id":4,"type":"UPI","accountHolderName":"QUORVEX SECURITIES","bankName":"UPI","accountNumber":"0",
     "ifscCode":"UPI0000000","upiId":"quorvex.old@okaxis","active":false},
    {"id":5,"type":"CRYPTO","accountHolderName":"QUORVEX SECURITIES","bankName":"USDT (TRC20)",
     "accountNumber":"TQ7x9kVfW3mJr2bYpLc5NdE8hAs4GuZ6Rt","ifscCode":"","upiId":null,"active":true},
    {"id":6,"type":"BANK","accountHolderName":"SHREE SIDDHIVINAYAK CAPITAL MARKETS","bankName":"STATE BANK OF INDIA",
     "accountNumber":38456712094,"ifscCode":"SBIN0004321","active":false}
])json";

using Field = GatewayFormModel::Field;

} // namespace

// A test against the server calls open(), which signs in and waits for the first list, then acts
// on the list or on a form. It checks two sides: what the model shows or signals, and which
// requests the server received. An answer has to be scripted before its request is sent, since the
// handler looks it up when the request arrives.
class TestBanks : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    // Null until open() builds it, so cell() and form() need open() first.
    std::unique_ptr<BankManagerModel> m_list;
    /// Answers by method and path ("POST /api/admin/banks"), before the run's answers by path.
    QHash<QByteArray, LoopbackResponse> m_byMethod;

    // Returns false when the sign-in fails or the list is still loading after 10 s. Its load is
    // the first GET that loads() counts.
    bool open()
    {
        if (!f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), {QStringLiteral("BANK_MANAGE")}))
            return false;
        m_list = std::make_unique<BankManagerModel>(*f->rest);
        // The tester is a child of the list model and is deleted with it. Attached before load(),
        // it also watches the first rows go in, and this mode reports a broken model rule as a
        // failed test.
        new QAbstractItemModelTester(m_list->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_list.get());
        m_list->load();
        // The wait relies on load() setting loading() before it returns, which
        // aFailedLoadKeepsTheList checks.
        return QTest::qWaitFor([this] { return !m_list->loading(); }, 10000);
    }
    void answerMethod(const QByteArray &method, const QByteArray &path, int status, const QByteArray &body,
                      int delayMs = 0)
    {
        // The key has to equal the one the handler builds: "PATCH" and "/admin/banks/1/toggle"
        // give "PATCH /api/admin/banks/1/toggle". A second insert under the same key replaces the
        // first, so a test can change an answer halfway.
        m_byMethod.insert(method + " /api" + path, LoopbackResponse{status, body, delayMs});
    }
    QList<LoopbackRequest> sent(const QByteArray &method, const QByteArray &path) const
    {
        QList<LoopbackRequest> out;
        for (const LoopbackRequest &r : f->requestsTo(path)) {
            if (r.method == method)
                out.append(r);
        }
        return out;
    }
    // Includes the GET from open(): 1 means no reload since, 2 means one.
    int loads() const { return int(sent("GET", "/admin/banks").size()); }
    // Finds the row by id in the table as it is now, because a tab moves rows: gateway 4 is the
    // third record of the list but the second row under UPI.
    QString cell(qint64 id, int column) const
    {
        return m_list->table()->index(m_list->table()->rowOf(QString::number(id)), column).data().toString();
    }
    /// A form on a stored gateway of the list, or a new one.
    std::unique_ptr<GatewayFormModel> form(std::optional<qint64> id = std::nullopt)
    {
        // With an id the stored record is looked up in the list; without one the form gets nullopt
        // and starts as a new gateway.
        return std::make_unique<GatewayFormModel>(*f->rest, *m_list, id ? m_list->gateway(*id) : std::nullopt);
    }

private Q_SLOTS:
    // QtTest calls this before each test function and again for each data row, so answers and
    // request counts do not carry over.
    void init()
    {
        m_byMethod.clear();
        f = std::make_unique<ScriptedRun<>>();
        f->answer("/admin/banks", kGateways);
        // The lookup goes by method and path, then by path alone, then to a 404 envelope. The
        // path-only answer ignores the method, so a test that posts to /admin/banks scripts its
        // own POST answer.
        f->server.setHandler([this](const LoopbackRequest &r) {
            const QByteArray key = r.method + ' ' + r.path();
            if (m_byMethod.contains(key))
                return m_byMethod.value(key);
            return f->answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, "Not found")});
        });
    }
    void cleanup()
    {
        // The list model was given a reference to f's client, so it has to go before f.
        m_list.reset();
        f.reset();
    }

    // Values arrive in unusual JSON types: the id and the active flag as strings, the account
    // number as a number. A null upiId and an absent bankName both read as an empty string.
    void readsTheRecordTolerantly()
    {
        const PaymentGateway g = PaymentGateway::fromJson(
            ScriptedRun<>::json(R"({"id":"9","type":"upi","accountHolderName":"A","accountNumber":12,
                                    "upiId":null,"active":"true"})")
                .toObject());
        QCOMPARE(g.id, std::optional<qint64>(9));
        QVERIFY(g.isUpi());
        QCOMPARE(g.accountNumber, QStringLiteral("12"));
        QVERIFY(g.upiId.isEmpty());
        QVERIFY(g.bankName.isEmpty());
        QVERIFY(g.active);
        QVERIFY(!PaymentGateway::fromJson({}).active); // a gateway that does not say so is not offered
    }

    // The CRYPTO gateway shows up only in the total: 2 banks and 2 UPI ids make 4 of the 5.
    void tabsCountAndFilter()
    {
        QVERIFY(open());
        QCOMPARE(m_list->tabLabel(BankManagerModel::Filter::All), QStringLiteral("All Gateways [5]"));
        QCOMPARE(m_list->tabLabel(BankManagerModel::Filter::Bank), QStringLiteral("Bank Transfer [2]"));
        QCOMPARE(m_list->tabLabel(BankManagerModel::Filter::Upi), QStringLiteral("UPI [2]"));
        QCOMPARE(m_list->gatewaysText(), QStringLiteral("5 gateways"));
        QCOMPARE(m_list->banksText(), QStringLiteral("2 bank accounts"));
        QCOMPARE(m_list->upiText(), QStringLiteral("2 UPI IDs"));

        m_list->setFilter(BankManagerModel::Filter::Upi);
        QCOMPARE(m_list->table()->dataRowCount(), 2);
        QCOMPARE(m_list->table()->rowId(0), QStringLiteral("3"));
        QCOMPARE(cell(4, BankManagerModel::NumberColumn), QStringLiteral("2")); // numbered within the tab
        // The counts are over the whole list whatever the tab.
        QCOMPARE(m_list->tabLabel(BankManagerModel::Filter::Bank), QStringLiteral("Bank Transfer [2]"));
        QCOMPARE(m_list->banksText(), QStringLiteral("2 bank accounts"));
        m_list->setFilter(BankManagerModel::Filter::Bank);
        QCOMPARE(m_list->table()->dataRowCount(), 2);
        m_list->setFilter(BankManagerModel::Filter::All);
        QCOMPARE(m_list->table()->dataRowCount(), 5);
    }

    // UPI records carry fillers in their bank fields ("UPI", "0", "UPI0000000"). The table shows
    // dashes for the name and the account and puts the UPI id in the code column, so no filler may
    // turn up here.
    void rowCells_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QStringList>("cells"); // type, bank / UPI name, A/C number, IFSC / UPI id, status
        QTest::newRow("bank") << qint64(1)
                              << QStringList{"BANK", "HDFC BANK", "50200012345678", "HDFC0001234", "ACTIVE"};
        QTest::newRow("upi: dashes, the UPI id")
            << qint64(3) << QStringList{"UPI", "—", "—", "quorvex.pay@hdfcbank", "ACTIVE"};
        QTest::newRow("upi off") << qint64(4) << QStringList{"UPI", "—", "—", "quorvex.old@okaxis", "OFF"};
        // 38456712094 comes as a JSON number too large for 32 bits and has to be shown with all
        // its digits, not in exponent form.
        QTest::newRow("numeric account, off")
            << qint64(6) << QStringList{"BANK", "STATE BANK OF INDIA", "38456712094", "SBIN0004321", "OFF"};
    }
    void rowCells()
    {
        QFETCH(qint64, id);
        QFETCH(QStringList, cells);
        QVERIFY(open());
        const QStringList shown{cell(id, BankManagerModel::TypeColumn), cell(id, BankManagerModel::BankNameColumn),
                                cell(id, BankManagerModel::AccountColumn), cell(id, BankManagerModel::CodeColumn),
                                cell(id, BankManagerModel::StatusColumn)};
        QCOMPARE(shown, cells);
    }

    // The first load succeeds before the GET answer is swapped for a 500, so there is something to
    // keep. A failed reload ends the loading state and leaves records and rows as they were.
    void aFailedLoadKeepsTheList()
    {
        QVERIFY(open());
        answerMethod("GET", "/admin/banks", 500, envelope(QJsonValue(), false, "Database unavailable"));
        // Has to come before load(). It keeps the expected warning out of the log and also fails
        // the test if the warning is never printed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Fetch error: Database unavailable")));
        m_list->load();
        QVERIFY(m_list->loading());
        QTRY_VERIFY(!m_list->loading());
        QCOMPARE(m_list->gateways().size(), 5);
        QCOMPARE(m_list->table()->dataRowCount(), 5);
    }

    // The toggle answers after 150 ms and the delete after 600 ms, which leaves a stretch where
    // row 1 is free again while row 4 still waits. That gap shows that busy marks belong to single
    // gateways and not to the whole list.
    void twoRowsBusyAtOnce()
    {
        answerMethod("PATCH", "/admin/banks/1/toggle", 200, envelope(QJsonObject{}), 150);
        answerMethod("DELETE", "/admin/banks/4", 200, envelope(QJsonValue()), 600);
        QVERIFY(open());
        QSignalSpy toggleFailed(m_list.get(), &BankManagerModel::toggleFailed);
        QVERIFY(m_list->toggle(1));
        QVERIFY(m_list->remove(4));
        QVERIFY(m_list->isBusy(1) && m_list->isBusy(4) && !m_list->isBusy(3));
        QVERIFY(!m_list->toggle(1)); // one action per row at a time
        // Looks the row up anew on each call, since a reload may refill the table between two
        // checks.
        const auto rowStyle = [this](qint64 id) {
            return KitRowStyle(m_list->table()
                                   ->index(m_list->table()->rowOf(QString::number(id)), 0)
                                   .data(KitTableModel::RowStyleRole)
                                   .toInt());
        };
        QCOMPARE(rowStyle(1), KitRowStyle::Muted);
        QCOMPARE(rowStyle(3), KitRowStyle::Normal);

        QTRY_VERIFY(!m_list->isBusy(1));
        QVERIFY(m_list->isBusy(4)); // its own mark, still waiting
        QCOMPARE(rowStyle(4), KitRowStyle::Muted);
        QTRY_VERIFY(!m_list->anyBusy());
        // One load from open(), one after the toggle and one after the delete make 3.
        QCOMPARE(loads(), 3); // each accepted action reloads
        QCOMPARE(toggleFailed.count(), 0);
        QVERIFY(!m_list->toggle(77)); // not listed: nothing sent
        QCOMPARE(sent("PATCH", "/admin/banks/77/toggle").size(), 0);
    }

    // A refused toggle shows a fixed text even when the server sent its own. A refused delete
    // takes the server's message, or else the request's error text, or else a fixed sentence.
    // Status 200 alone is not success: an envelope with false is a refusal too.
    void refusedActionsReport_data()
    {
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("toggle refused: fixed text") << true << 200 << envelope(QJsonValue(), false, "Gateway locked")
                                                    << "Failed to update gateway status. Please try again.";
        QTest::newRow("delete refused: the server's message")
            << false << 409 << envelope(QJsonValue(), false, "Gateway has pending deposits")
            << "Gateway has pending deposits";
        QTest::newRow("delete failed without a message: the error text")
            << false << 500 << QByteArray("oops") << "Request failed with status code 500";
        QTest::newRow("delete refused in a 2xx without a message")
            << false << 200 << envelope(QJsonValue(), false) << "Failed to delete payment gateway";
    }
    void refusedActionsReport()
    {
        QFETCH(bool, toggle);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        answerMethod(toggle ? "PATCH" : "DELETE", toggle ? "/admin/banks/3/toggle" : "/admin/banks/3", status, body);
        QVERIFY(open());
        // One spy serves both actions because the two signals have the same signature; the
        // conditional would not compile otherwise.
        QSignalSpy failed(m_list.get(), toggle ? &BankManagerModel::toggleFailed : &BankManagerModel::deleteFailed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("error:")));
        QVERIFY(toggle ? m_list->toggle(3) : m_list->remove(3));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), message);
        QVERIFY(!m_list->isBusy(3));
        QCOMPARE(loads(), 1); // nothing changed: no reload
        QCOMPARE(m_list->gateways().size(), 5);
    }

    // Names and the IFSC go to upper case, the UPI id to lower case, and the account number stays
    // as typed. Devanagari letters have no case and pass through, while the Latin "ltd" beside
    // them becomes "LTD".
    void caseAsTyped_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("beneficiary") << int(Field::Beneficiary) << "Asha rao & Co."
                                     << "ASHA RAO & CO.";
        QTest::newRow("bank name") << int(Field::BankName) << "hdfc bank"
                                   << "HDFC BANK";
        QTest::newRow("ifsc") << int(Field::IfscCode) << "icic0000234"
                              << "ICIC0000234";
        QTest::newRow("upi id") << int(Field::UpiId) << "Quorvex.Pay@HDFCBank"
                                << "quorvex.pay@hdfcbank";
        QTest::newRow("account number as typed") << int(Field::AccountNumber) << "00ab12"
                                                 << "00ab12";
        QTest::newRow("devanagari stays") << int(Field::Beneficiary) << "क्वॉर्वेक्स ltd"
                                          << "क्वॉर्वेक्स LTD";
    }
    void caseAsTyped()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QVERIFY(open());
        auto model = form();
        QCOMPARE(model->setText(Field(field), typed), kept);
        QCOMPARE(model->text(Field(field)), kept);
    }

    // A new form starts as an active BANK, and its fields follow the type: four for a bank, two
    // for UPI, which does not ask for the bank fields.
    void formTexts()
    {
        QVERIFY(open());
        auto fresh = form();
        QCOMPARE(fresh->title(), QStringLiteral("New Payment Gateway"));
        QCOMPARE(fresh->okLabel(), QStringLiteral("Add Gateway"));
        QCOMPARE(fresh->subtitle(), QStringLiteral("Bank Transfer Protocol"));
        QCOMPARE(fresh->type(), QStringLiteral("BANK"));
        QVERIFY(fresh->form().active);
        QCOMPARE(fresh->fields(),
                 (QList<Field>{Field::Beneficiary, Field::BankName, Field::AccountNumber, Field::IfscCode}));
        fresh->setType(QStringLiteral("UPI"));
        QCOMPARE(fresh->subtitle(), QStringLiteral("UPI Payment Protocol"));
        QCOMPARE(fresh->fields(), (QList<Field>{Field::Beneficiary, Field::UpiId}));

        auto edit = form(4);
        QCOMPARE(edit->title(), QStringLiteral("Edit Payment Gateway"));
        QCOMPARE(edit->okLabel(), QStringLiteral("Save Gateway"));
        QCOMPARE(edit->text(Field::UpiId), QStringLiteral("quorvex.old@okaxis"));
        // Gateway 4 is off, so the stored flag has to win over the new form's default of active.
        QVERIFY(!edit->form().active);
    }

    // A UPI body fills the bank fields with "UPI", "0" and "UPI0000000", and a bank body sends
    // upiId as null. An edit goes out as PUT to the gateway's own path, a new gateway as POST to
    // the list's path.
    void savedBodies_data()
    {
        QTest::addColumn<qint64>("editing"); // 0: a new gateway
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QJsonObject>("body");
        // The form starts with HDFC BANK and its account number, yet the fillers are sent in their
        // place. The holder's name is not typed in the test and comes from the stored record.
        QTest::newRow("bank switched to UPI") << qint64(1) << "UPI" << QByteArray("PUT") << QByteArray("/admin/banks/1")
                                              << QJsonObject{{"type", "UPI"},
                                                             {"accountHolderName", "QUORVEX SECURITIES PVT LTD"},
                                                             {"bankName", "UPI"},
                                                             {"accountNumber", "0"},
                                                             {"ifscCode", "UPI0000000"},
                                                             {"upiId", "desk@ybl"},
                                                             {"active", true}};
        QTest::newRow("UPI switched to bank")
            << qint64(4) << "BANK" << QByteArray("PUT") << QByteArray("/admin/banks/4")
            << QJsonObject{{"type", "BANK"},
                           {"accountHolderName", "QUORVEX SECURITIES"},
                           {"bankName", "AXIS BANK"},
                           {"accountNumber", "917020045678"},
                           {"ifscCode", "UTIB0000553"},
                           {"upiId", QJsonValue::Null},
                           {"active", false}};
        QTest::newRow("new bank") << qint64(0) << "BANK" << QByteArray("POST") << QByteArray("/admin/banks")
                                  << QJsonObject{{"type", "BANK"},
                                                 {"accountHolderName", "NEW DESK"},
                                                 {"bankName", "AXIS BANK"},
                                                 {"accountNumber", "917020045678"},
                                                 {"ifscCode", "UTIB0000553"},
                                                 {"upiId", QJsonValue::Null},
                                                 {"active", true}};
    }
    void savedBodies()
    {
        QFETCH(qint64, editing);
        QFETCH(QString, type);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QJsonObject, body);
        answerMethod(method, path, 200, envelope(QJsonObject{{"id", 9}}));
        QVERIFY(open());
        auto model = form(editing ? std::optional<qint64>(editing) : std::nullopt);
        // An edited gateway brings its holder's name along; a new one has none and could not be
        // saved without it.
        if (!editing)
            model->setText(Field::Beneficiary, QStringLiteral("new desk"));
        model->setType(type);
        // What the other type showed stays in the form but is not what is sent.
        model->setText(Field::UpiId, QStringLiteral("Desk@YBL"));
        if (type == QLatin1String("BANK")) {
            model->setText(Field::BankName, QStringLiteral("axis bank"));
            model->setText(Field::AccountNumber, QStringLiteral("917020045678"));
            model->setText(Field::IfscCode, QStringLiteral("utib0000553"));
        }
        QSignalSpy saved(model.get(), &GatewayFormModel::saved);
        QVERIFY(model->save());
        // The answer cannot have been handled yet, as no event loop has run since save().
        QVERIFY(model->busy());
        QVERIFY(!model->save()); // a second click sends nothing
        QTRY_COMPARE(saved.count(), 1);
        const QList<LoopbackRequest> requests = sent(method, path);
        QCOMPARE(requests.size(), 1);
        // Comparing objects ignores the order of the keys but fails on a missing or an extra one.
        QCOMPARE(QJsonDocument::fromJson(requests.first().body).object(), body);
        QTRY_COMPARE(loads(), 2); // the list reloads
        QVERIFY(!model->isEditing());
        QVERIFY(model->text(Field::Beneficiary).isEmpty()); // and the form is empty again
    }

    // Only the fields of the chosen type are required: the first case fills the UPI id, which does
    // not help a bank, and the last fills the bank fields, which does not help UPI. Three blanks
    // count as empty.
    void requiredFieldsSendNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("filled"); // beneficiary, bank name, account number, ifsc, upi id
        QTest::addColumn<int>("missing");
        QTest::newRow("bank without IFSC") << "BANK" << QStringList{"A", "B", "1", "", "x@y"} << int(Field::IfscCode);
        QTest::newRow("only blanks in the name")
            << "BANK" << QStringList{"   ", "B", "1", "I", ""} << int(Field::Beneficiary);
        QTest::newRow("upi without its id") << "UPI" << QStringList{"A", "B", "1", "I", ""} << int(Field::UpiId);
    }
    void requiredFieldsSendNothing()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, filled);
        QFETCH(int, missing);
        QVERIFY(open());
        auto model = form();
        model->setType(type);
        // Has to match the order of the filled column, because texts and fields are paired by
        // position.
        const QList<Field> order{Field::Beneficiary, Field::BankName, Field::AccountNumber, Field::IfscCode,
                                 Field::UpiId};
        for (int i = 0; i < order.size(); ++i)
            model->setText(order.at(i), filled.at(i));
        QSignalSpy missingSpy(model.get(), &GatewayFormModel::missingField);
        QVERIFY(!model->save());
        QCOMPARE(missingSpy.count(), 1);
        QCOMPARE(int(missingSpy.first().first().value<Field>()), missing);
        QCOMPARE(sent("POST", "/admin/banks").size(), 0);
    }

    // Three shapes of failure: an error status with a message, a 200 whose envelope says no, and a
    // 502 with an empty body, where the text falls back to the status code.
    void aRefusalKeepsTheForm_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused with a message")
            << 400 << envelope(QJsonValue(), false, "Field 'ifscCode' must be an IFSC code like HDFC0001234")
            << "Field 'ifscCode' must be an IFSC code like HDFC0001234";
        QTest::newRow("2xx saying no") << 200 << envelope(QJsonValue(), false, "UPI id already listed")
                                       << "UPI id already listed";
        QTest::newRow("server fault without a message") << 502 << QByteArray() << "Request failed with status code 502";
    }
    void aRefusalKeepsTheForm()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        answerMethod("POST", "/admin/banks", status, body);
        QVERIFY(open());
        auto model = form();
        model->setType(QStringLiteral("UPI"));
        model->setText(Field::Beneficiary, QStringLiteral("desk"));
        model->setText(Field::UpiId, QStringLiteral("desk@ybl"));
        QSignalSpy failed(model.get(), &GatewayFormModel::saveFailed);
        QSignalSpy saved(model.get(), &GatewayFormModel::saved);
        // True means only that the request went out; the refusal arrives later through saveFailed.
        QVERIFY(model->save());
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), message);
        QCOMPARE(model->error(), message);
        QCOMPARE(saved.count(), 0);
        QVERIFY(!model->busy());
        QCOMPARE(model->text(Field::Beneficiary), QStringLiteral("DESK"));
        QCOMPARE(model->type(), QStringLiteral("UPI"));
        QCOMPARE(loads(), 1);
        // Another try goes out again.
        QVERIFY(model->save());
        // A second failure can arrive only if the first one released the form, since a busy form
        // turns save() down.
        QTRY_COMPARE(failed.count(), 2);
    }

    // The 300 ms delay lets the form be destroyed while its request is still open. The scripted
    // answer is a success, so a reload of the list would be the sign that the form's handler had
    // still run.
    void anAnswerAfterTheFormIsGoneDoesNothing()
    {
        answerMethod("POST", "/admin/banks", 200, envelope(QJsonObject{{"id", 9}}), 300);
        QVERIFY(open());
        auto model = form();
        model->setType(QStringLiteral("UPI"));
        model->setText(Field::Beneficiary, QStringLiteral("desk"));
        model->setText(Field::UpiId, QStringLiteral("desk@ybl"));
        QVERIFY(model->save());
        model.reset();
        // Once both counts agree no request is left unanswered, and processEvents() gives a late
        // reaction the chance to run before the loads are counted.
        QTRY_COMPARE(f->server.answeredCount(), f->server.requestCount());
        QCoreApplication::processEvents();
        QCOMPARE(loads(), 1);
    }
};

// The class has Q_OBJECT and is declared in a .cpp, so the .moc file has to be included after it.
QTEST_MAIN(TestBanks)
#include "tst_banks.moc"
