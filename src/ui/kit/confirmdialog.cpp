/*
 * Shows a message with a severity badge and a confirm and a cancel button. The setters store their
 * value and call refresh(), which derives badge, colours, labels and focus from severity,
 * alert-only and busy state together. The confirm button and the dialog's submitted signal both
 * end in confirm(), which reports the answer and then requests closing.
 */
#include "ui/kit/confirmdialog.h"

#include "ui/kit/kitbutton.h"
#include "ui/kit/severitybadge.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The match is exact and case-sensitive; any other text, including an empty one, counts as Info.
ConfirmDialog::Severity ConfirmDialog::severityFromText(const QString &text)
{
    if (text == QLatin1String("danger"))
        return Severity::Danger;
    if (text == QLatin1String("warning"))
        return Severity::Warning;
    return Severity::Info;
}

QString ConfirmDialog::subtitleFor(Severity severity)
{
    switch (severity) {
    case Severity::Danger:
        return QStringLiteral("Critical Action Required");
    case Severity::Warning:
        return QStringLiteral("Potential Risk Detected");
    case Severity::Info:
        break;
    }
    return QStringLiteral("System Confirmation");
}

ConfirmDialog::ConfirmDialog(QWidget *host, int animationMs)
    : DialogWindow(host, animationMs)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setDialogWidth(360);

    auto *body = new QWidget;
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(4, 6, 4, 2);
    lay->setSpacing(12);
    // This look is only a start; the refresh() at the end of the constructor sets the one for the
    // current severity.
    m_badge = new SeverityBadge(Icons::Name::Alert, Theme::danger(), Theme::dangerSoft(), body);
    m_badge->setObjectName(QStringLiteral("confirmBadge"));
    lay->addWidget(m_badge, 0, Qt::AlignHCenter);
    m_message = new QLabel(body);
    m_message->setObjectName(QStringLiteral("confirmMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Markup in a message is shown as typed instead of being rendered.
    m_message->setTextFormat(Qt::PlainText);
    lay->addWidget(m_message);
    setContent(body);

    auto *footer = new QWidget;
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(8);
    fl->addStretch(1);
    m_cancelBtn = new KitButton(QStringLiteral("Cancel"), KitButton::Variant::Default, footer);
    m_cancelBtn->setObjectName(QStringLiteral("confirmCancelButton"));
    m_cancelBtn->setMinimumWidth(80);
    m_confirm = new KitButton(m_confirmLabel, KitButton::Variant::Danger, footer);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setMinimumWidth(96);
    fl->addWidget(m_cancelBtn);
    fl->addWidget(m_confirm);
    setFooter(footer);

    connect(m_cancelBtn, &QPushButton::clicked, this, &DialogWindow::requestClose);
    connect(m_confirm, &QPushButton::clicked, this, &ConfirmDialog::confirm);
    connect(this, &DialogWindow::submitted, this, &ConfirmDialog::confirm);
    refresh();
}

// Sets the texts and the severity before opening, so the dialog does not appear with those of an
// earlier question. The cancel label, alert-only and busy state are not touched and carry over
// from earlier calls.
void ConfirmDialog::ask(const QString &title, const QString &message, Severity severity, const QString &confirmLabel)
{
    setTitle(title);
    setMessage(message);
    setSeverity(severity);
    setConfirmLabel(confirmLabel);
    setOpen(true);
}

void ConfirmDialog::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString ConfirmDialog::message() const
{
    return m_message->text();
}

void ConfirmDialog::setConfirmLabel(const QString &label)
{
    // Stored apart from the button's text, because that text is replaced while busy and has to
    // come back afterwards.
    m_confirmLabel = label;
    refresh();
}

void ConfirmDialog::setCancelLabel(const QString &label)
{
    m_cancelBtn->setText(label);
}

void ConfirmDialog::setSeverity(Severity severity)
{
    m_severity = severity;
    refresh();
}

void ConfirmDialog::setAlertOnly(bool alertOnly)
{
    m_alertOnly = alertOnly;
    refresh();
}

void ConfirmDialog::setBusy(bool busy)
{
    m_busy = busy;
    setOkBusy(busy);
    refresh();
}

void ConfirmDialog::confirm()
{
    // Two signals lead here, so the check stands in this one place: nothing is confirmed while
    // busy or once the dialog is closed.
    if (m_busy || !isOpen())
        return;
    // Directly connected receivers run before closing is requested, so they still find the dialog
    // open.
    Q_EMIT confirmed();
    requestClose();
}

// Works everything out anew from the stored state, so the setters may be called in any order.
void ConfirmDialog::refresh()
{
    setSubtitle(subtitleFor(m_severity));
    switch (m_severity) {
    case Severity::Danger:
        m_badge->set(Icons::Name::Alert, Theme::danger(), Theme::dangerSoft());
        m_confirm->setVariant(KitButton::Variant::Danger);
        break;
    case Severity::Warning:
        m_badge->set(Icons::Name::Warning, Theme::warning(), Theme::warningSoft());
        m_confirm->setVariant(KitButton::Variant::Primary);
        break;
    case Severity::Info:
        m_badge->set(Icons::Name::Question, Theme::info(), Theme::infoSoft());
        m_confirm->setVariant(KitButton::Variant::Primary);
        break;
    }
    m_cancelBtn->setVisible(!m_alertOnly);
    m_confirm->setEnabled(!m_busy);
    m_confirm->setBusy(m_busy);
    m_confirm->setText(m_busy ? QStringLiteral("Processing...") : m_confirmLabel);
    // For a dangerous action the focus starts on Cancel, so that a hasty press of the space bar
    // does not confirm it. In alert-only mode Cancel is hidden and cannot take the focus, so the
    // confirm button gets it.
    setInitialFocus(m_severity == Severity::Danger && !m_alertOnly ? m_cancelBtn : m_confirm);
}
