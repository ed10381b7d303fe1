/*
 * Turns a dealer node, or nothing, into editable form values and sends them as a create, a partial
 * update or a delete. The form is filled once at construction, from the record the navigator
 * loaded; that same record is later the baseline that decides which fields an update carries.
 * Saving checks only the tab on display, then goes through the base class's send(), which holds
 * the busy flag and the error line. Role loading runs beside this with its own flag, so it neither
 * blocks a save nor touches the error line.
 */
#include "app/editors/dealereditormodel.h"
#include "model/validators.h"

#include "app/editors/clienteditormodel.h"
#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDealerEditor, "DealerEditor")

namespace {
// Takes the list by value, so sorting for a comparison leaves the caller's role order as it was.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

// The form is built from m_dealer, not from the parameter, which has been moved from by then. This
// relies on m_dealer being declared before m_form in the class.
DealerEditorModel::DealerEditorModel(RestClient &rest, std::optional<NodeRef> dealer, const QString &parentNodeId,
                                     QObject *parent)
    : EditorModel(parent)
    , m_rest(rest)
    , m_dealer(std::move(dealer))
    , m_parentNodeId(parentNodeId)
    , m_form(initialForm(m_dealer))
{
}

QStringList DealerEditorModel::recordRoles(const QJsonObject &record)
{
    QStringList names;
    // Entries may be plain names or objects with a `name`; both end as one list in order of first
    // appearance, without blanks or repeats. For example, "ROLE_A" followed by {"name": "ROLE_A"}
    // gives a single "ROLE_A".
    for (const QJsonValue &v : JsonReader::toArray(record.value(QLatin1String("roles")))) {
        const QString name =
            v.isObject() ? JsonReader::toString(v.toObject().value(QLatin1String("name"))) : JsonReader::toString(v);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

QString DealerEditorModel::roleLabel(const QString &name)
{
    return name.startsWith(QLatin1String("ROLE_")) ? name.mid(5) : name;
}

DealerEditorModel::Form DealerEditorModel::initialForm(const std::optional<NodeRef> &dealer)
{
    Form f;
    if (!dealer)
        return f;
    const QJsonObject &r = dealer->record;
    f.username = JsonReader::toString(r.value(QLatin1String("username")));
    // A record without a username falls back to the node's tree label, so the title and the delete
    // question still have a name to show.
    if (f.username.isEmpty())
        f.username = dealer->label;
    f.email = JsonReader::toString(r.value(QLatin1String("email")));
    f.roles = recordRoles(r);
    f.multiSession = JsonReader::toBool(r.value(QLatin1String("multiSession")), false);
    return f;
}

QString DealerEditorModel::title() const
{
    return isNew() ? QStringLiteral("New Dealer Onboarding") : QStringLiteral("Dealer Profile: ") + m_form.username;
}

QString DealerEditorModel::subtitle() const
{
    return isNew() ? QStringLiteral("Root Entity Initialization") : QStringLiteral("Internal Node");
}

QString DealerEditorModel::submitLabel() const
{
    if (busy())
        return QStringLiteral("Busy...");
    return isNew() ? QStringLiteral("OK") : QStringLiteral("Apply");
}

void DealerEditorModel::setRoleTicked(const QString &name, bool ticked)
{
    // Returns when the role is already in the wanted state, which keeps the list free of
    // duplicates and formChanged() limited to real changes.
    if (ticked == m_form.roles.contains(name))
        return;
    if (ticked)
        m_form.roles.append(name);
    else
        m_form.roles.removeAll(name);
    Q_EMIT formChanged();
}

QString DealerEditorModel::validate(const QString &tabId) const
{
    if (tabId == QLatin1String("common")) {
        if (m_form.username.trimmed().isEmpty())
            return QStringLiteral("Username is required");
        if (m_form.email.trimmed().isEmpty())
            return QStringLiteral("Email is required");
        if (!Validators::looksLikeEmail(m_form.email.trimmed()))
            return QStringLiteral("Enter a valid email address");
    } else if (tabId == QLatin1String("security")) {
        // An edit may leave the password empty, since updateBody() then omits it and the stored
        // one is not replaced.
        if (isNew() && m_form.password.isEmpty())
            return QStringLiteral("Password is required");
    }
    return {};
}

QJsonObject DealerEditorModel::createBody() const
{
    // "dealer-hier-3" gives parentId 3. Without a numeric id the key is still sent, with the value
    // null.
    const std::optional<qint64> parent = NodeRef::dealerNumber(m_parentNodeId);
    return QJsonObject{
        {QStringLiteral("username"), m_form.username},
        {QStringLiteral("email"), Validators::trimmedOrNull(m_form.email)},
        {QStringLiteral("password"), m_form.password},
        {QStringLiteral("roles"), QJsonArray::fromStringList(m_form.roles)},
        {QStringLiteral("multiSession"), m_form.multiSession},
        {QStringLiteral("parentId"), parent ? QJsonValue(double(*parent)) : QJsonValue()},
    };
}

// Holds just the fields that differ from the loaded record, so an untouched form gives an empty
// object. The username is not among the compared fields.
QJsonObject DealerEditorModel::updateBody() const
{
    const QJsonObject record = m_dealer ? m_dealer->record : QJsonObject();
    QJsonObject body;
    const QJsonValue email = Validators::trimmedOrNull(m_form.email);
    const QJsonValue storedEmail = record.value(QLatin1String("email"));
    // A missing email reads as undefined, which is not equal to null in QJsonValue. Mapping every
    // non-string to null first keeps an absent email and an empty field from counting as a change.
    if ((storedEmail.isString() ? storedEmail : QJsonValue(QJsonValue::Null)) != email)
        body.insert(QStringLiteral("email"), email);
    if (!m_form.password.trimmed().isEmpty())
        body.insert(QStringLiteral("password"), m_form.password);
    // Both sides are sorted because ticking a role off and on again moves it to the end of the
    // form's list, which is no change to the set.
    if (sorted(m_form.roles) != sorted(recordRoles(record)))
        body.insert(QStringLiteral("roles"), QJsonArray::fromStringList(m_form.roles));
    if (JsonReader::toBool(record.value(QLatin1String("multiSession")), false) != m_form.multiSession)
        body.insert(QStringLiteral("multiSession"), m_form.multiSession);
    return body;
}

void DealerEditorModel::loadRoles()
{
    m_rolesLoading = true;
    Q_EMIT rolesLoadingChanged(true);
    m_rest.get("/roles", this, [this](const RestResult &r) {
        m_rolesLoading = false;
        if (!r.accepted()) {
            // A failure keeps the earlier list of roles; the two signals below are still emitted,
            // so listeners leave the loading state either way.
            qCWarning(lcDealerEditor) << "Loading roles failed:" << errorText(r, r.errorString);
        } else {
            QStringList names;
            for (const QJsonValue &v : JsonReader::listOrValues(r.data())) {
                const QString name = JsonReader::toString(v.toObject().value(QLatin1String("name")));
                if (!name.isEmpty())
                    names.append(name);
            }
            m_available = names;
        }
        Q_EMIT rolesLoadingChanged(false);
        Q_EMIT rolesChanged();
    });
}

bool DealerEditorModel::save(const QString &tabId)
{
    // Checked before validating, so a click during a running request does not alter the error
    // line.
    if (busy())
        return false;
    const QString problem = validate(tabId);
    setError(problem);
    if (!problem.isEmpty())
        return false;
    // True means the request was started, not that it was accepted; done() reports the latter.
    return send(
        [this](RestClient::Callback finished) {
            if (isNew())
                m_rest.post("/users", createBody(), this, std::move(finished));
            else
                m_rest.put(RestClient::path(u"/users/%1", userId()), updateBody(), this, std::move(finished));
        },
        saveFailureText(), [this] { Q_EMIT done(); });
}

void DealerEditorModel::remove()
{
    if (busy() || isNew())
        return;
    send(
        [this](RestClient::Callback finished) {
            m_rest.del(RestClient::path(u"/users/%1", userId()), this, std::move(finished));
        },
        deleteFailureText(), [this] { Q_EMIT done(); });
}

QString DealerEditorModel::deleteQuestion() const
{
    return QStringLiteral("Are you sure you want to permanently delete dealer \"%1\"? This action cannot be undone.")
        .arg(m_form.username);
}
