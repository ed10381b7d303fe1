#pragma once

#include "app/editors/editormodel.h"
#include "app/policies/policyrecord.h"
#include "model/symbol.h"

#include <QList>
#include <QTimer>

#include <optional>

class PoliciesModel;
class PolicyAssignments;
class SymbolSearch;

/// The rules of both policy editors: the form and its conversions, the segment switches and margins, the script
/// overrides with their symbol search, saving ("Saved!" for three seconds and a refill from the reloaded record),
/// and, for a stored policy, activating, deleting and its assignments.
class PolicyEditorModel : public EditorModel
{
    Q_OBJECT
public:
    static constexpr int savedShownMs = 3000;
    static constexpr int searchDelayMs = 300;

    /// `canManage`: the signed-in user may change policies; without it nothing is ever sent.
    PolicyEditorModel(RestClient &rest, PoliciesModel &policies, std::optional<PolicyRecord> policy, bool canManage,
                      QObject *parent = nullptr, int savedMs = savedShownMs, int searchMs = searchDelayMs);

    bool isNew() const { return !m_form.id.has_value(); }
    std::optional<qint64> policyId() const { return m_form.id; }
    bool canManage() const { return m_canManage; }
    const PolicyRecord &form() const { return m_form; }
    /// "New Policy", or the name in the form.
    QString title() const;
    /// "● ACTIVE" or "○ INACTIVE" after the form's `active`.
    QString activeText() const;

    void setText(QString PolicyRecord::*field, const QString &text);
    void setFlag(bool PolicyRecord::*field, bool on);

    // Segments
    bool segmentOn(const QString &code) const;
    void setSegmentOn(const QString &code, bool on);
    /// "MULTIPLIER" (also when the policy names none) or "FIXED".
    QString segmentType(const QString &code) const;
    void setSegmentType(const QString &code, const QString &type);
    /// The field text of a segment margin; empty when the map has none.
    QString segmentMargin(const QString &code, bool intraday) const;
    /// An empty text removes the segment from its map.
    void setSegmentMargin(const QString &code, bool intraday, const QString &text);

    // Script overrides
    /// Every symbol of either map, in name order.
    QStringList scriptSymbols() const;
    /// The field text of a script margin; 0 shows as empty.
    QString scriptMargin(const QString &symbol, bool intraday) const;
    /// An empty text stores 0.
    void setScriptMargin(const QString &symbol, bool intraday, const QString &text);
    /// Adds the symbol to both maps; margins it already has stay, else 0.
    void addScript(const QString &symbol);
    void removeScript(const QString &symbol);
    SymbolSearch *symbolSearch() const { return m_symbols; }
    /// The search's answer reduced to the first script of each trading symbol.
    QList<Symbol> symbolResults() const;
    /// Adds the chosen result and clears the search.
    void chooseSymbol(int row);
    /// The display name the editor shows for an override (the name of the script found, when known).
    QString scriptDisplayName(const QString &symbol) const;

    /// Null for a new policy.
    PolicyAssignments *assignments() const { return m_assignments; }

    /// Saves the form; false when nothing was sent (no right to, or a save already running).
    bool save();
    /// "Saved!" for a while after a stored policy was saved.
    QString success() const { return m_success; }
    /// POST /policies/{id}/toggle-active, then the list reloads and the form refills. Failures are silent.
    void toggleActive();
    /// DELETE /policies/{id}; on success the list reloads and the editor closes. Failures are silent.
    void deletePolicy();

Q_SIGNALS:
    /// Any change of the form (title, tags, counts follow).
    void formChanged();
    /// The whole form was refilled from a reloaded record: every field shows it again.
    void formReloaded();
    void successChanged(const QString &text);
    void symbolResultsChanged();
    void closeRequested();

private:
    void setForm(const PolicyRecord &form);
    void setSuccess(const QString &text);
    void refillFromList();

    RestClient &m_rest;
    PoliciesModel &m_policies;
    PolicyRecord m_form;
    bool m_canManage;
    bool m_refillPending = false;
    bool m_acting = false;
    QString m_success;
    QTimer m_successTimer;
    SymbolSearch *m_symbols;
    QHash<QString, QString> m_scriptNames; // trading symbol -> name of the script found
    PolicyAssignments *m_assignments = nullptr;
};
