#pragma once

#include "ui/kit/dialogwindow.h"

class KitButton;
class QLabel;
class SeverityBadge;

/// A small dialog that asks before an action: danger, warning or information, or an alert with one button.
/// The confirm button emits confirmed() and then at once requests closing.
class ConfirmDialog : public DialogWindow
{
    Q_OBJECT
public:
    enum class Severity { Danger, Warning, Info };
    /// "danger" and "warning" name their severities; any other text means information.
    static Severity severityFromText(const QString &text);
    static QString subtitleFor(Severity severity);

    explicit ConfirmDialog(QWidget *host, int animationMs = defaultAnimationMs);

    void setMessage(const QString &message);
    QString message() const;
    void setConfirmLabel(const QString &label);
    void setCancelLabel(const QString &label);
    void setSeverity(Severity severity);
    Severity severity() const { return m_severity; }
    /// Only the confirm button is shown.
    void setAlertOnly(bool alertOnly);
    bool isAlertOnly() const { return m_alertOnly; }
    /// Disables the confirm button, which then reads "Processing..." with a spinning mark.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    KitButton *confirmButton() const { return m_confirm; }
    KitButton *dialogCancelButton() const { return m_cancelBtn; }

    /// Convenience: fills every setting at once and opens.
    void ask(const QString &title, const QString &message, Severity severity = Severity::Danger,
             const QString &confirmLabel = QStringLiteral("Confirm"));

Q_SIGNALS:
    void confirmed();

private:
    void confirm();
    void refresh();

    Severity m_severity = Severity::Danger;
    bool m_alertOnly = false;
    bool m_busy = false;
    QString m_confirmLabel = QStringLiteral("Confirm");
    SeverityBadge *m_badge = nullptr;
    QLabel *m_message = nullptr;
    KitButton *m_confirm = nullptr;
    KitButton *m_cancelBtn = nullptr;
};
