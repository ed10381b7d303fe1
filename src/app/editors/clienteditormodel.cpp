#include "app/editors/clienteditormodel.h"
#include "model/validators.h"

#include "model/client.h"
#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcClientEditor, "ClientEditor")

using namespace Qt::Literals::StringLiterals;

namespace {

/// The assigned policy of a record: `tradingPolicy.id`, else `tradingPolicyId`; nullopt when the record names none
/// (`present` tells whether it has either member at all).
std::optional<qint64> recordPolicy(const QJsonObject &record, bool *present)
{
    const QJsonValue policy = record.value("tradingPolicy"_L1);
    if (policy.isObject()) {
        *present = true;
        return JsonReader::optId(policy.toObject().value("id"_L1));
    }
    if (record.contains("tradingPolicyId"_L1)) {
        *present = true;
        return JsonReader::optId(record.value("tradingPolicyId"_L1));
    }
    *present = false;
    return std::nullopt;
}

} // namespace

ClientEditorModel::ClientEditorModel(RestClient &rest, std::optional<NodeRef> client, const QString &parentNodeId,
                                     QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_client(std::move(client))
    , m_parentNodeId(parentNodeId)
    , m_form(initialForm(m_client))
{
}

ClientEditorModel::Form ClientEditorModel::initialForm(const std::optional<NodeRef> &client)
{
    Form f;
    if (!client)
        return f;
    const Client c = Client::fromJson(client->record);
    f.username = c.username;
    if (f.username.isEmpty()) {
        const qsizetype sep = client->label.indexOf(": "_L1);
        f.username = sep >= 0 ? client->label.mid(sep + 2) : client->label;
    }
    f.email = c.email;
    f.mobile = c.mobile;
    f.policyId = c.tradingPolicyId;
    f.withdrawalAllowed = c.withdrawalAllowed;
    f.depositAllowed = c.depositAllowed;
    f.tradingFrozen = c.tradingFrozen;
    f.ignoreLiquidation = c.ignoreLiquidation;
    f.multiSession = c.multiSession;
    return f;
}

QString ClientEditorModel::title() const
{
    return isNew() ? u"Provisioning New Client"_s : u"Client Account Update"_s;
}

QString ClientEditorModel::subtitle() const
{
    return isNew() ? u"Manual Provisioning"_s : u"UID: "_s + m_client->id;
}

QString ClientEditorModel::okLabel() const
{
    return isNew() ? u"OK"_s : u"Apply"_s;
}

QString ClientEditorModel::clientId() const
{
    return m_client ? NodeRef::clientId(m_client->id) : QString();
}

QString ClientEditorModel::validate(const QString &tabId) const
{
    if (tabId == "common"_L1) {
        if (m_form.username.trimmed().isEmpty())
            return u"Username is required"_s;
        const QString email = m_form.email.trimmed();
        if (!email.isEmpty() && !Validators::looksLikeEmail(email))
            return u"Enter a valid email address"_s;
        if (!m_form.policyId)
            return u"Select a trading policy"_s;
    } else if (tabId == "security"_L1) {
        if (isNew() && m_form.password.isEmpty())
            return u"Password is required"_s;
    }
    return {};
}

QJsonObject ClientEditorModel::createBody() const
{
    const QJsonValue policyId = m_form.policyId ? QJsonValue(double(*m_form.policyId)) : QJsonValue();
    const std::optional<qint64> parent = NodeRef::dealerNumber(m_parentNodeId);
    return QJsonObject{
        {u"username"_s, m_form.username},
        {u"email"_s, Validators::trimmedOrNull(m_form.email)},
        {u"mobile"_s, Validators::trimmedOrNull(m_form.mobile)},
        {u"password"_s, m_form.password},
        {u"policyId"_s, m_form.policyId ? QJsonValue(QString::number(*m_form.policyId)) : QJsonValue()},
        {u"tradingPolicyId"_s, policyId},
        {u"withdrawalAllowed"_s, m_form.withdrawalAllowed},
        {u"depositAllowed"_s, m_form.depositAllowed},
        {u"tradingFrozen"_s, m_form.tradingFrozen},
        {u"ignoreLiquidation"_s, m_form.ignoreLiquidation},
        {u"multiSession"_s, m_form.multiSession},
        {u"parentId"_s, parent ? QJsonValue(double(*parent)) : QJsonValue()},
    };
}

QJsonObject ClientEditorModel::updateBody() const
{
    const QJsonObject record = m_client ? m_client->record : QJsonObject();
    QJsonObject body;

    // A member absent from the record counts as changed; present ones compare by value (text as sent, so a
    // stored "" or "  " differs from the null the field now stands for).
    for (const auto &[key, typed] : {std::pair{"email"_L1, &m_form.email}, std::pair{"mobile"_L1, &m_form.mobile}}) {
        const QJsonValue now = Validators::trimmedOrNull(*typed);
        const QJsonValue stored = record.value(key);
        const QJsonValue before = stored.isString() ? stored : QJsonValue(QJsonValue::Null);
        if (!record.contains(key) || before != now)
            body.insert(key, now);
    }
    if (!m_form.password.trimmed().isEmpty())
        body.insert(u"password"_s, m_form.password);

    bool policyPresent = false;
    const std::optional<qint64> storedPolicy = recordPolicy(record, &policyPresent);
    if (!policyPresent || storedPolicy != m_form.policyId)
        body.insert(u"tradingPolicyId"_s, m_form.policyId ? QJsonValue(double(*m_form.policyId)) : QJsonValue());

    const std::initializer_list<std::tuple<QLatin1StringView, bool, bool>> flags = {
        {"withdrawalAllowed"_L1, m_form.withdrawalAllowed, true},
        {"depositAllowed"_L1, m_form.depositAllowed, true},
        {"tradingFrozen"_L1, m_form.tradingFrozen, false},
        {"ignoreLiquidation"_L1, m_form.ignoreLiquidation, false},
        {"multiSession"_L1, m_form.multiSession, false},
    };
    for (const auto &[key, value, fallback] : flags) {
        if (!record.contains(key) || JsonReader::toBool(record.value(key), fallback) != value)
            body.insert(key, value);
    }
    return body;
}

void ClientEditorModel::loadPolicies()
{
    m_rest.get("/policies/active", this, [this](const RestResult &r) {
        if (!r.accepted()) {
            qCWarning(lcClientEditor) << "Loading active policies failed:" << errorText(r, r.errorString);
            return;
        }
        QList<PolicyOption> list;
        for (const QJsonValue &v : JsonReader::listOrValues(r.data())) {
            const QJsonObject o = v.toObject();
            const std::optional<qint64> id = JsonReader::optId(o.value("id"_L1));
            if (id)
                list.append({*id, JsonReader::toString(o.value("name"_L1))});
        }
        m_policies = list;
        Q_EMIT policiesChanged();
    });
}

bool ClientEditorModel::save(const QString &tabId)
{
    if (m_busy)
        return false;
    const QString problem = validate(tabId);
    setError(problem);
    if (!problem.isEmpty())
        return false;
    setBusy(true);
    auto done = [this](const RestResult &r) {
        setBusy(false);
        if (r.accepted()) {
            setError({});
            Q_EMIT saved();
            return;
        }
        setError(errorText(r, failureText()));
    };
    if (isNew())
        m_rest.post("/clients", createBody(), this, done);
    else
        m_rest.put(RestClient::path(u"/clients/%1", clientId()), updateBody(), this, done);
    return true;
}

void ClientEditorModel::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged(error);
}

void ClientEditorModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}
