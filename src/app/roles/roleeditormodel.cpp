/*
 * Holds the state of one role being created or edited and sends it to the backend. Setters change
 * the name, the ticked codes and the shown group, and signal only real changes, except
 * toggleGroup(), which signals on each call. save() builds its request from that state through
 * body(), with PUT for an existing role and POST for a new one. An accepted answer emits saved()
 * and starts the timer that ends in closeRequested(), while a refused one leaves the editor open
 * with an error message.
 */
#include "app/roles/roleeditormodel.h"

#include "app/roles/permissiongroups.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QTimer>

RoleEditorModel::RoleEditorModel(RestClient &rest, std::function<bool(const QString &)> userHolds,
                                 QStringList catalogue, std::optional<RoleRecord> role, int closeDelayMs,
                                 QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_catalogue(std::move(catalogue))
    , m_role(std::move(role))
    , m_closeTimer(new QTimer(this))
{
    m_closeTimer->setSingleShot(true);
    m_closeTimer->setInterval(closeDelayMs);
    connect(m_closeTimer, &QTimer::timeout, this, [this] {
        // The message is cleared first, so it is already gone when listeners handle the close
        // request.
        setMessage({}, false);
        Q_EMIT closeRequested();
    });
    if (m_role) {
        m_name = m_role->name;
        m_description = m_role->description;
        for (const QString &code : m_role->permissions) {
            // Without a userHolds function nothing starts ticked. Codes left unticked here are
            // also missing from body() unless they are ticked again.
            if (userHolds && userHolds(code))
                m_ticked.insert(code);
        }
    }
}

QString RoleEditorModel::title() const
{
    return m_role ? QStringLiteral("Edit: ") + m_role->name : QStringLiteral("New Role");
}

bool RoleEditorModel::nameReadOnly() const
{
    return m_role && m_role->name == QLatin1String("SUPER_ADMIN");
}

QString RoleEditorModel::normalizeName(const QString &typed)
{
    QString n = typed.toUpper();
    for (QChar &c : n) {
        // Blanks are replaced one for one, not merged: "risk  desk" with two blanks becomes
        // "RISK__DESK".
        if (c.isSpace())
            c = u'_';
    }
    return n;
}

void RoleEditorModel::setName(const QString &typed)
{
    if (nameReadOnly())
        return;
    // The comparison uses the normalised text, so typing "admin" over "ADMIN" counts as no change
    // and emits nothing.
    const QString n = normalizeName(typed);
    if (n == m_name)
        return;
    m_name = n;
    Q_EMIT nameChanged(n);
}

void RoleEditorModel::setTicked(const QString &code, bool ticked)
{
    if (ticked == m_ticked.contains(code))
        return;
    if (ticked)
        m_ticked.insert(code);
    else
        m_ticked.remove(code);
    Q_EMIT tickedChanged();
}

QStringList RoleEditorModel::tickedCodes() const
{
    QStringList codes;
    for (const QString &code : m_catalogue) {
        if (m_ticked.contains(code))
            codes.append(code);
    }
    // Ticked codes the catalogue does not list are kept, so saving does not silently take them
    // from the role. They come from a set without a fixed order, and sorting makes the result
    // repeatable.
    QStringList rest;
    for (const QString &code : m_ticked) {
        if (!m_catalogue.contains(code))
            rest.append(code);
    }
    rest.sort();
    return codes + rest;
}

void RoleEditorModel::setGroupIndex(int index)
{
    if (index == m_group || index < 0 || index >= PermissionGroups::all().size())
        return;
    m_group = index;
    Q_EMIT groupChanged(index);
}

QStringList RoleEditorModel::groupCodes(int index) const
{
    return PermissionGroups::codesOf(index, m_catalogue);
}

bool RoleEditorModel::groupAllTicked(int index) const
{
    const QStringList codes = groupCodes(index);
    // A group without codes counts as not fully ticked, so its button reads "Select Group".
    if (codes.isEmpty())
        return false;
    for (const QString &code : codes) {
        if (!m_ticked.contains(code))
            return false;
    }
    return true;
}

void RoleEditorModel::toggleGroup(int index)
{
    // Decided once before the loop, because each tick changed below could change the answer. A
    // partly ticked group is therefore filled first, and only a second call empties it.
    const bool untick = groupAllTicked(index);
    for (const QString &code : groupCodes(index)) {
        if (untick)
            m_ticked.remove(code);
        else
            m_ticked.insert(code);
    }
    Q_EMIT tickedChanged();
}

QString RoleEditorModel::groupButtonText(int index) const
{
    return groupAllTicked(index) ? QStringLiteral("Deselect Group") : QStringLiteral("Select Group");
}

QJsonObject RoleEditorModel::body() const
{
    QJsonObject o{
        {QStringLiteral("name"), m_name.trimmed()},
        {QStringLiteral("description"), m_description},
        {QStringLiteral("permissions"), QJsonArray::fromStringList(tickedCodes())},
    };
    // The id is sent only for an existing role. JSON numbers are doubles here, which hold whole
    // numbers exactly up to 2^53.
    if (m_role)
        o.insert(QStringLiteral("id"), double(m_role->id));
    return o;
}

bool RoleEditorModel::save()
{
    if (m_saving)
        return false;
    if (m_name.trimmed().isEmpty()) {
        setMessage(QStringLiteral("Role name is required"), true);
        return false;
    }
    // An error left by an earlier attempt is removed before the new request starts.
    setMessage({}, false);
    setSaving(true);
    // Shared by PUT and POST. The saving flag is cleared before the answer is judged, so the user
    // can try again after a failure.
    auto done = [this](const RestResult &r) {
        setSaving(false);
        if (!r.accepted()) {
            setMessage(errorText(r, QStringLiteral("Save failed")), true);
            return;
        }
        setMessage(m_role ? QStringLiteral("Role updated!") : QStringLiteral("Role created!"), false);
        Q_EMIT saved();
        // The success message stays visible for the close delay, 1200 ms by default, before the
        // timeout clears it and asks for the close.
        m_closeTimer->start();
    };
    if (m_role)
        m_rest.put(RestClient::path(u"/roles/%1", m_role->id), body(), this, done);
    else
        m_rest.post("/roles", body(), this, done);
    return true;
}

void RoleEditorModel::setMessage(const QString &text, bool isError)
{
    if (m_message == text && m_messageIsError == isError)
        return;
    m_message = text;
    m_messageIsError = isError;
    Q_EMIT messageChanged();
}

void RoleEditorModel::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged(saving);
}
