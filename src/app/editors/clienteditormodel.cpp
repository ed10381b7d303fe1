/*
 * Backs the editor of a single client, new or existing, depending on whether a node was passed in.
 * The form starts blank or is filled from the node's record. Saving validates the given tab and
 * then sends either a complete creation body or an update that holds only what differs from that
 * record. The selectable policies are loaded separately and announced when they arrive.
 */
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

namespace {

/// The assigned policy of a record: `tradingPolicy.id`, else `tradingPolicyId`; nullopt when the record names none
/// (`present` tells whether it has either member at all).
std::optional<qint64> recordPolicy(const QJsonObject &record, bool *present)
{
    // An object in `tradingPolicy` wins even when its id cannot be read; `tradingPolicyId` is then
    // not consulted. A null `tradingPolicy` is no object and is passed over as if absent.
    const QJsonValue policy = record.value(QLatin1String("tradingPolicy"));
    if (policy.isObject()) {
        *present = true;
        return JsonReader::optId(policy.toObject().value(QLatin1String("id")));
    }
    if (record.contains(QLatin1String("tradingPolicyId"))) {
        *present = true;
        return JsonReader::optId(record.value(QLatin1String("tradingPolicyId")));
    }
    *present = false;
    return std::nullopt;
}

} // namespace

// The form is read from m_client because the `client` argument has already been moved from.
// Members initialize in declaration order, so m_client must stay declared ahead of m_form.
ClientEditorModel::ClientEditorModel(RestClient &rest, std::optional<NodeRef> client, const QString &parentNodeId,
                                     QObject *parent)
    : EditorModel(parent)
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
    // Without a username in the record, the name is taken from the node's label: "C7: ravi" gives
    // "ravi". Only the first ": " splits, so later ones stay in the name, and a label without one
    // is used whole.
    if (f.username.isEmpty()) {
        const qsizetype sep = client->label.indexOf(QLatin1String(": "));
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
    return isNew() ? QStringLiteral("Provisioning New Client") : QStringLiteral("Client Account Update");
}

QString ClientEditorModel::subtitle() const
{
    return isNew() ? QStringLiteral("Manual Provisioning") : QStringLiteral("UID: ") + m_client->id;
}

QString ClientEditorModel::okLabel() const
{
    return isNew() ? QStringLiteral("OK") : QStringLiteral("Apply");
}

QString ClientEditorModel::clientId() const
{
    // Empty for a new client, which has no id to put into a path yet.
    return m_client ? NodeRef::clientId(m_client->id) : QString();
}

QString ClientEditorModel::validate(const QString &tabId) const
{
    // Each tab answers for its own fields only, and an id other than these two reports no problem.
    // The checks run in order and the first failure is the message shown.
    if (tabId == QLatin1String("common")) {
        if (m_form.username.trimmed().isEmpty())
            return QStringLiteral("Username is required");
        const QString email = m_form.email.trimmed();
        // The email is optional: a blank one passes here and is sent as null, so only a filled one
        // must look like an address.
        if (!email.isEmpty() && !Validators::looksLikeEmail(email))
            return QStringLiteral("Enter a valid email address");
        if (!m_form.policyId)
            return QStringLiteral("Select a trading policy");
    } else if (tabId == QLatin1String("security")) {
        // An existing client may leave the password empty, since updateBody() takes that as "keep
        // the present one".
        if (isNew() && m_form.password.isEmpty())
            return QStringLiteral("Password is required");
    }
    return {};
}

QJsonObject ClientEditorModel::createBody() const
{
    // The chosen policy is sent twice in different forms: policy 7 goes as the text "7" in
    // `policyId` and as the number 7 in `tradingPolicyId`. Without a choice both are null.
    const QJsonValue policyId = m_form.policyId ? QJsonValue(double(*m_form.policyId)) : QJsonValue();
    // The parent's number is derived from its node id; if none can be derived, `parentId` is sent
    // as null.
    const std::optional<qint64> parent = NodeRef::dealerNumber(m_parentNodeId);
    return QJsonObject{
        {QStringLiteral("username"), m_form.username},
        {QStringLiteral("email"), Validators::trimmedOrNull(m_form.email)},
        {QStringLiteral("mobile"), Validators::trimmedOrNull(m_form.mobile)},
        {QStringLiteral("password"), m_form.password},
        {QStringLiteral("policyId"), m_form.policyId ? QJsonValue(QString::number(*m_form.policyId)) : QJsonValue()},
        {QStringLiteral("tradingPolicyId"), policyId},
        {QStringLiteral("withdrawalAllowed"), m_form.withdrawalAllowed},
        {QStringLiteral("depositAllowed"), m_form.depositAllowed},
        {QStringLiteral("tradingFrozen"), m_form.tradingFrozen},
        {QStringLiteral("ignoreLiquidation"), m_form.ignoreLiquidation},
        {QStringLiteral("multiSession"), m_form.multiSession},
        {QStringLiteral("parentId"), parent ? QJsonValue(double(*parent)) : QJsonValue()},
    };
}

// Builds the body from differences alone. The username is never included, so changing it in the
// form of an existing client does not reach the backend, and an untouched form can give an empty
// object.
QJsonObject ClientEditorModel::updateBody() const
{
    const QJsonObject record = m_client ? m_client->record : QJsonObject();
    QJsonObject body;

    // A member absent from the record counts as changed; present ones compare by value (text as sent, so a
    // stored "" or "  " differs from the null the field now stands for).
    for (const auto &[key, typed] :
         {std::pair{QLatin1String("email"), &m_form.email}, std::pair{QLatin1String("mobile"), &m_form.mobile}}) {
        const QJsonValue now = Validators::trimmedOrNull(*typed);
        const QJsonValue stored = record.value(key);
        const QJsonValue before = stored.isString() ? stored : QJsonValue(QJsonValue::Null);
        if (!record.contains(key) || before != now)
            body.insert(key, now);
    }
    // A password of spaces alone counts as not entered; any other is sent exactly as typed, outer
    // spaces included.
    if (!m_form.password.trimmed().isEmpty())
        body.insert(QStringLiteral("password"), m_form.password);

    bool policyPresent = false;
    const std::optional<qint64> storedPolicy = recordPolicy(record, &policyPresent);
    // Two empty optionals compare equal, so a record with a null policy and no selection adds
    // nothing, whereas clearing an assigned policy sends an explicit null.
    if (!policyPresent || storedPolicy != m_form.policyId)
        body.insert(QStringLiteral("tradingPolicyId"),
                    m_form.policyId ? QJsonValue(double(*m_form.policyId)) : QJsonValue());

    // The last value of each row is the fallback for reading the stored flag. It has no say when
    // the member is missing, because the flag is then sent whatever its value.
    const std::initializer_list<std::tuple<QLatin1StringView, bool, bool>> flags = {
        {QLatin1String("withdrawalAllowed"), m_form.withdrawalAllowed, true},
        {QLatin1String("depositAllowed"), m_form.depositAllowed, true},
        {QLatin1String("tradingFrozen"), m_form.tradingFrozen, false},
        {QLatin1String("ignoreLiquidation"), m_form.ignoreLiquidation, false},
        {QLatin1String("multiSession"), m_form.multiSession, false},
    };
    for (const auto &[key, value, fallback] : flags) {
        if (!record.contains(key) || JsonReader::toBool(record.value(key), fallback) != value)
            body.insert(key, value);
    }
    return body;
}

void ClientEditorModel::loadPolicies()
{
    // A failure is only logged and leaves the earlier policies in place, so the list does not
    // become empty because of one failed call.
    m_rest.get("/policies/active", this, [this](const RestResult &r) {
        if (!r.accepted()) {
            qCWarning(lcClientEditor) << "Loading active policies failed:" << errorText(r, r.errorString);
            return;
        }
        // The new list is built aside and replaces the old one in a single step before the signal.
        // Entries without a readable id are skipped, as the form refers to a policy by its id.
        QList<PolicyOption> list;
        for (const QJsonValue &v : JsonReader::listOrValues(r.data())) {
            const QJsonObject o = v.toObject();
            const std::optional<qint64> id = JsonReader::optId(o.value(QLatin1String("id")));
            if (id)
                list.append({*id, JsonReader::toString(o.value(QLatin1String("name")))});
        }
        m_policies = list;
        Q_EMIT policiesChanged();
    });
}

bool ClientEditorModel::save(const QString &tabId)
{
    if (busy())
        return false;
    const QString problem = validate(tabId);
    // Set even when there is no problem, so that the message of an earlier attempt disappears.
    setError(problem);
    if (!problem.isEmpty())
        return false;
    // The bodies are built inside the callable, from the form as it stands when send() runs it. An
    // update is issued even if its body turns out empty.
    return send(
        [this](RestClient::Callback done) {
            if (isNew())
                m_rest.post("/clients", createBody(), this, std::move(done));
            else
                m_rest.put(RestClient::path(u"/clients/%1", clientId()), updateBody(), this, std::move(done));
        },
        failureText(), [this] { Q_EMIT saved(); });
}
