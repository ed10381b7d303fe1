/*
 * Holds the form of one policy while it is edited and passes the changes to the server. The
 * setters write into m_form and emit formChanged; formReloaded follows where fields or cards must
 * be shown afresh. Saving a stored policy or toggling it sets m_refillPending and reloads the
 * policy list, whose loaded signal brings refillFromList() to copy the stored record back into the
 * form. Creating and deleting reload the list too, but then ask for the editor to close.
 */
#include "app/policies/policyeditormodel.h"

#include "app/policies/policiesmodel.h"
#include "app/policies/policyassignments.h"
#include "app/policies/policysegments.h"
#include "app/trading/symbolsearch.h"
#include "model/symboldisplayname.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPolicyEditor, "ClientPolicy")

namespace {

// Returns a reference into the form itself, so an insert or remove by the caller changes the form
// directly.
QJsonObject &marginMap(PolicyRecord &form, bool intraday)
{
    return intraday ? form.intradaySegmentMargins : form.segmentMargins;
}

// A stored 0 shows as "0" here and a missing key as "", so the two stay distinct, unlike in
// scriptMargin().
QString mapText(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    return v.isDouble() ? PolicyRecord::numberText(v.toDouble()) : QString();
}

} // namespace

PolicyEditorModel::PolicyEditorModel(RestClient &rest, PoliciesModel &policies, std::optional<PolicyRecord> policy,
                                     bool canManage, QObject *parent, int savedMs, int searchMs)
    : EditorModel(parent)
    , m_rest(rest)
    , m_policies(policies)
    , m_form(policy.value_or(PolicyRecord()))
    , m_canManage(canManage)
    , m_symbols(new SymbolSearch(rest, SymbolSearch::Style::Board, searchMs, lcPolicyEditor, this))
{
    m_successTimer.setSingleShot(true);
    m_successTimer.setInterval(savedMs);
    connect(&m_successTimer, &QTimer::timeout, this, [this] { setSuccess({}); });
    connect(m_symbols, &SymbolSearch::resultsChanged, this, &PolicyEditorModel::symbolResultsChanged);
    connect(&m_policies, &PoliciesModel::loaded, this, &PolicyEditorModel::refillFromList);
    // A new policy has no id to ask about, so m_assignments stays null; its editor is asked to
    // close after the first save and never needs one.
    if (m_form.id) {
        m_assignments = new PolicyAssignments(rest, *m_form.id, searchMs, this);
        m_assignments->loadAssigned();
    }
}

// Trimming decides only whether the name counts as blank; a name with spaces around it is returned
// as typed.
QString PolicyEditorModel::title() const
{
    return m_form.name.trimmed().isEmpty() ? QStringLiteral("New Policy") : m_form.name;
}

QString PolicyEditorModel::activeText() const
{
    return m_form.active ? QStringLiteral("● ACTIVE") : QStringLiteral("○ INACTIVE");
}

// The member pointer picks the field, so one setter serves the text fields of the record. Text
// equal to what is stored emits nothing, so a field that writes back the value it was just given
// causes no further round.
void PolicyEditorModel::setText(QString PolicyRecord::*field, const QString &text)
{
    if (m_form.*field == text)
        return;
    m_form.*field = text;
    Q_EMIT formChanged();
}

void PolicyEditorModel::setFlag(bool PolicyRecord::*field, bool on)
{
    if (m_form.*field == on)
        return;
    m_form.*field = on;
    Q_EMIT formChanged();
}

bool PolicyEditorModel::segmentOn(const QString &code) const
{
    return PolicySegments::contains(m_form.allowedSegments, code);
}

void PolicyEditorModel::setSegmentOn(const QString &code, bool on)
{
    // Needed to keep the order: switched() removes and re-appends the code, so switching NSE on
    // again in "NSE,BSE" would give "BSE,NSE".
    if (segmentOn(code) == on)
        return;
    m_form.allowedSegments = PolicySegments::switched(m_form.allowedSegments, code, on);
    Q_EMIT formChanged();
}

QString PolicyEditorModel::segmentType(const QString &code) const
{
    return m_form.segmentMarginTypes.value(code).toString() == QLatin1String("FIXED") ? QStringLiteral("FIXED")
                                                                                      : QStringLiteral("MULTIPLIER");
}

void PolicyEditorModel::setSegmentType(const QString &code, const QString &type)
{
    // Compares with the stored entry, not with segmentType(), so choosing MULTIPLIER for a segment
    // without an entry still writes it down.
    if (m_form.segmentMarginTypes.value(code).toString() == type)
        return;
    m_form.segmentMarginTypes.insert(code, type);
    Q_EMIT formChanged();
}

QString PolicyEditorModel::segmentMargin(const QString &code, bool intraday) const
{
    return mapText(intraday ? m_form.intradaySegmentMargins : m_form.segmentMargins, code);
}

// Text without a leading number removes the entry, while "0" stores 0. The map keeps a number, not
// the text: "12." is stored as 12. Hence formChanged alone is emitted, as formReloaded would have
// the field show "12" while the user is still typing.
void PolicyEditorModel::setSegmentMargin(const QString &code, bool intraday, const QString &text)
{
    QJsonObject &map = marginMap(m_form, intraday);
    const std::optional<double> v = PolicyRecord::readDecimal(text);
    if (text.trimmed().isEmpty() || !v)
        map.remove(code);
    else
        map.insert(code, *v);
    Q_EMIT formChanged();
}

QStringList PolicyEditorModel::scriptSymbols() const
{
    QStringList symbols = m_form.scriptMargins.keys();
    for (const QString &s : m_form.scriptIntradayMargins.keys()) {
        if (!symbols.contains(s))
            symbols.append(s);
    }
    // Symbols found only in the intraday map were appended after the others, so the joined list
    // needs sorting: keys B and then A, B give B, A before this step.
    std::sort(symbols.begin(), symbols.end());
    return symbols;
}

QString PolicyEditorModel::scriptMargin(const QString &symbol, bool intraday) const
{
    const QJsonObject &map = intraday ? m_form.scriptIntradayMargins : m_form.scriptMargins;
    const double v = map.value(symbol).toDouble();
    return v == 0 ? QString() : PolicyRecord::numberText(v);
}

void PolicyEditorModel::setScriptMargin(const QString &symbol, bool intraday, const QString &text)
{
    QJsonObject &map = intraday ? m_form.scriptIntradayMargins : m_form.scriptMargins;
    map.insert(symbol, PolicyRecord::readDecimal(text).value_or(0));
    Q_EMIT formChanged();
}

void PolicyEditorModel::addScript(const QString &symbol)
{
    if (symbol.isEmpty())
        return;
    if (!m_form.scriptMargins.contains(symbol))
        m_form.scriptMargins.insert(symbol, 0);
    if (!m_form.scriptIntradayMargins.contains(symbol))
        m_form.scriptIntradayMargins.insert(symbol, 0);
    Q_EMIT formChanged();
    Q_EMIT formReloaded(); // a card appears
}

void PolicyEditorModel::removeScript(const QString &symbol)
{
    m_form.scriptMargins.remove(symbol);
    m_form.scriptIntradayMargins.remove(symbol);
    Q_EMIT formChanged();
    Q_EMIT formReloaded();
}

// Rows are positions in this reduced list: results with trading symbols A, B, A give rows 0 and 1.
// A view must list these, not the raw search results, for chooseSymbol() to pick the right one.
QList<Symbol> PolicyEditorModel::symbolResults() const
{
    QList<Symbol> firsts;
    QStringList seen;
    for (const Symbol &s : m_symbols->results()) {
        if (seen.contains(s.tradingsymbol))
            continue;
        seen.append(s.tradingsymbol);
        firsts.append(s);
    }
    return firsts;
}

void PolicyEditorModel::chooseSymbol(int row)
{
    const QList<Symbol> results = symbolResults();
    if (row < 0 || row >= results.size())
        return;
    const Symbol chosen = results.at(row);
    // Stored before addScript(), whose formReloaded makes the cards appear, so that
    // scriptDisplayName() already finds the name.
    if (!chosen.name.isEmpty())
        m_scriptNames.insert(chosen.tradingsymbol, chosen.name);
    m_symbols->clear();
    addScript(chosen.tradingsymbol);
}

QString PolicyEditorModel::scriptDisplayName(const QString &symbol) const
{
    return symbolDisplayName(symbol, m_scriptNames.value(symbol));
}

bool PolicyEditorModel::save()
{
    if (!m_canManage) {
        setError(QStringLiteral("You may view policies but not change them"));
        return false;
    }
    // The body is built once, before sending; edits made while the request runs are not part of
    // it.
    const QJsonObject body = m_form.saveBody();
    if (isNew()) {
        return send([this, body](RestClient::Callback done) { m_rest.post("/policies", body, this, done); },
                    QStringLiteral("Save failed"), [this] {
                        // The reload is requested before closeRequested, so it does not depend on
                        // what the listener does with the editor.
                        m_policies.load();
                        Q_EMIT closeRequested();
                    });
    }
    const qint64 id = *m_form.id;
    return send(
        [this, id, body](RestClient::Callback done) {
            m_rest.put(RestClient::path(u"/policies/%1", id), body, this, done);
        },
        QStringLiteral("Save failed"),
        [this] {
            setSuccess(QStringLiteral("Saved!"));
            // Starting a running timer begins its interval again: with 3000 ms, saves confirmed at
            // 0 s and 2 s keep the text until 5 s.
            m_successTimer.start();
            // Set before load(), so the flag is in place whenever loaded arrives.
            m_refillPending = true;
            m_policies.load();
        });
}

void PolicyEditorModel::toggleActive()
{
    // m_acting is shared with deletePolicy(), so a toggle and a delete never run at the same time.
    if (!m_form.id || !m_canManage || m_acting)
        return;
    m_acting = true;
    m_rest.post(RestClient::path(u"/policies/%1/toggle-active", *m_form.id), QJsonValue(QJsonValue::Undefined), this,
                [this](const RestResult &r) {
                    // Cleared before the result is checked, so a refused request does not block
                    // the next attempt.
                    m_acting = false;
                    if (!r.accepted())
                        return;
                    m_refillPending = true;
                    m_policies.load();
                });
}

void PolicyEditorModel::deletePolicy()
{
    if (!m_form.id || !m_canManage || m_acting)
        return;
    m_acting = true;
    m_rest.del(RestClient::path(u"/policies/%1", *m_form.id), this, [this](const RestResult &r) {
        m_acting = false;
        if (!r.accepted())
            return;
        m_policies.load();
        Q_EMIT closeRequested();
    });
}

void PolicyEditorModel::refillFromList()
{
    // The list may also load for other reasons; without this flag such a load would overwrite what
    // the user is typing.
    if (!m_refillPending || !m_form.id)
        return;
    m_refillPending = false;
    // A policy no longer in the list leaves the form as it is; the pending refill is used up all
    // the same.
    if (const std::optional<PolicyRecord> stored = m_policies.policy(*m_form.id))
        setForm(*stored);
}

void PolicyEditorModel::setForm(const PolicyRecord &form)
{
    m_form = form;
    Q_EMIT formChanged();
    Q_EMIT formReloaded();
}

void PolicyEditorModel::setSuccess(const QString &text)
{
    if (m_success == text)
        return;
    m_success = text;
    Q_EMIT successChanged(text);
}
