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

using namespace Qt::Literals::StringLiterals;

namespace {
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

DealerEditorModel::DealerEditorModel(RestClient &rest, std::optional<NodeRef> dealer, const QString &parentNodeId,
                                     QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_dealer(std::move(dealer))
    , m_parentNodeId(parentNodeId)
    , m_form(initialForm(m_dealer))
{
}

QStringList DealerEditorModel::recordRoles(const QJsonObject &record)
{
    QStringList names;
    for (const QJsonValue &v : JsonReader::toArray(record.value("roles"_L1))) {
        const QString name =
            v.isObject() ? JsonReader::toString(v.toObject().value("name"_L1)) : JsonReader::toString(v);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

QString DealerEditorModel::roleLabel(const QString &name)
{
    return name.startsWith("ROLE_"_L1) ? name.mid(5) : name;
}

DealerEditorModel::Form DealerEditorModel::initialForm(const std::optional<NodeRef> &dealer)
{
    Form f;
    if (!dealer)
        return f;
    const QJsonObject &r = dealer->record;
    f.username = JsonReader::toString(r.value("username"_L1));
    if (f.username.isEmpty())
        f.username = dealer->label;
    f.email = JsonReader::toString(r.value("email"_L1));
    f.roles = recordRoles(r);
    f.multiSession = JsonReader::toBool(r.value("multiSession"_L1), false);
    return f;
}

QString DealerEditorModel::title() const
{
    return isNew() ? u"New Dealer Onboarding"_s : u"Dealer Profile: "_s + m_form.username;
}

QString DealerEditorModel::subtitle() const
{
    return isNew() ? u"Root Entity Initialization"_s : u"Internal Node"_s;
}

QString DealerEditorModel::submitLabel() const
{
    if (m_busy)
        return u"Busy..."_s;
    return isNew() ? u"OK"_s : u"Apply"_s;
}

void DealerEditorModel::setRoleTicked(const QString &name, bool ticked)
{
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
    if (tabId == "common"_L1) {
        if (m_form.username.trimmed().isEmpty())
            return u"Username is required"_s;
        if (m_form.email.trimmed().isEmpty())
            return u"Email is required"_s;
        if (!Validators::looksLikeEmail(m_form.email.trimmed()))
            return u"Enter a valid email address"_s;
    } else if (tabId == "security"_L1) {
        if (isNew() && m_form.password.isEmpty())
            return u"Password is required"_s;
    }
    return {};
}

QJsonObject DealerEditorModel::createBody() const
{
    const std::optional<qint64> parent = NodeRef::dealerNumber(m_parentNodeId);
    return QJsonObject{
        {u"username"_s, m_form.username},         {u"email"_s, Validators::trimmedOrNull(m_form.email)},
        {u"password"_s, m_form.password},         {u"roles"_s, QJsonArray::fromStringList(m_form.roles)},
        {u"multiSession"_s, m_form.multiSession}, {u"parentId"_s, parent ? QJsonValue(double(*parent)) : QJsonValue()},
    };
}

QJsonObject DealerEditorModel::updateBody() const
{
    const QJsonObject record = m_dealer ? m_dealer->record : QJsonObject();
    QJsonObject body;
    const QJsonValue email = Validators::trimmedOrNull(m_form.email);
    const QJsonValue storedEmail = record.value("email"_L1);
    if ((storedEmail.isString() ? storedEmail : QJsonValue(QJsonValue::Null)) != email)
        body.insert(u"email"_s, email);
    if (!m_form.password.trimmed().isEmpty())
        body.insert(u"password"_s, m_form.password);
    if (sorted(m_form.roles) != sorted(recordRoles(record)))
        body.insert(u"roles"_s, QJsonArray::fromStringList(m_form.roles));
    if (JsonReader::toBool(record.value("multiSession"_L1), false) != m_form.multiSession)
        body.insert(u"multiSession"_s, m_form.multiSession);
    return body;
}

void DealerEditorModel::loadRoles()
{
    m_rolesLoading = true;
    Q_EMIT rolesLoadingChanged(true);
    m_rest.get("/roles", this, [this](const RestResult &r) {
        m_rolesLoading = false;
        if (!r.accepted()) {
            qCWarning(lcDealerEditor) << "Loading roles failed:" << errorText(r, r.errorString);
        } else {
            QStringList names;
            for (const QJsonValue &v : JsonReader::listOrValues(r.data())) {
                const QString name = JsonReader::toString(v.toObject().value("name"_L1));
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
    if (m_busy)
        return false;
    const QString problem = validate(tabId);
    setError(problem);
    if (!problem.isEmpty())
        return false;
    setBusy(true);
    auto finished = [this](const RestResult &r) {
        setBusy(false);
        if (r.accepted()) {
            Q_EMIT done();
            return;
        }
        setError(errorText(r, saveFailureText()));
    };
    if (isNew())
        m_rest.post("/users", createBody(), this, finished);
    else
        m_rest.put(RestClient::path(u"/users/%1", userId()), updateBody(), this, finished);
    return true;
}

void DealerEditorModel::remove()
{
    if (m_busy || isNew())
        return;
    setError({});
    setBusy(true);
    m_rest.del(RestClient::path(u"/users/%1", userId()), this, [this](const RestResult &r) {
        setBusy(false);
        if (r.accepted()) {
            Q_EMIT done();
            return;
        }
        setError(errorText(r, deleteFailureText()));
    });
}

QString DealerEditorModel::deleteQuestion() const
{
    return u"Are you sure you want to permanently delete dealer \"%1\"? This action cannot be undone."_s.arg(
        m_form.username);
}

void DealerEditorModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

void DealerEditorModel::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged(error);
}
