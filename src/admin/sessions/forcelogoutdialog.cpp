/*
 * Asks for confirmation before the given sessions are ended, listing the user name and address of
 * each one the model knows. On confirm the ids go to SessionsModel; if it takes the request, the
 * dialog stays open with a busy OK button until forceLogoutFinished arrives, otherwise it closes
 * at once. Once closed it deletes itself, so whoever opened it must not keep using the pointer.
 */
#include "admin/sessions/forcelogoutdialog.h"

#include "app/sessions/sessionsmodel.h"
#include "app/sessions/sessiontext.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
/// Rows of the session list shown before it scrolls.
constexpr int kListedRows = 8;
} // namespace

ForceLogoutDialog::ForceLogoutDialog(QWidget *host, SessionsModel &model, QStringList sessionIds, bool fromSelection,
                                     int animationMs)
    : DialogWindow(host, animationMs)
    , m_model(model)
    , m_ids(std::move(sessionIds))
{
    setObjectName(QStringLiteral("forceLogoutDialog"));
    setTitle(QStringLiteral("Force Termination"));
    setSubtitle(QStringLiteral("Account Access Revocation Protocol"));
    setDialogWidth(400);
    setShowHelp(false);
    setOkLabel(QStringLiteral("CONFIRM TERMINATE"));
    setCancelLabel(QStringLiteral("CANCEL"));
    okButton()->setVariant(KitButton::Variant::Danger);
    okButton()->setObjectName(QStringLiteral("confirmTerminateButton"));
    cancelButton()->setObjectName(QStringLiteral("terminateCancelButton"));

    auto *content = new QWidget;
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);
    // Reads m_ids, not sessionIds, which has been moved from by now.
    m_message = new QLabel(m_model.confirmMessage(m_ids, fromSelection), content);
    m_message->setObjectName(QStringLiteral("forceLogoutMessage"));
    m_message->setWordWrap(true);
    m_message->setFont(Theme::font(12, true));
    lay->addWidget(m_message);
    lay->addWidget(buildList());
    auto *warning = new QLabel(SessionsModel::confirmWarning(), content);
    warning->setObjectName(QStringLiteral("forceLogoutWarning"));
    warning->setWordWrap(true);
    warning->setProperty("kitRole", QStringLiteral("errorLine"));
    lay->addWidget(warning);
    setContent(content);
    // Focus starts on Cancel, so ending the sessions takes a deliberate step to the other button.
    setInitialFocus(cancelButton());

    connect(this, &DialogWindow::submitted, this, &ForceLogoutDialog::confirm);
    connect(&m_model, &SessionsModel::forceLogoutFinished, this, [this] {
        setOkBusy(false);
        setOpen(false);
    });
    connect(this, &DialogWindow::closed, this, &QObject::deleteLater);
}

QWidget *ForceLogoutDialog::buildList()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("forceLogoutList"));
    box->setProperty("kitRole", QStringLiteral("card"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(3);
    int row = 0;
    for (const QString &id : std::as_const(m_ids)) {
        // Ids the model no longer knows get no row and aren't counted in row. They stay in m_ids,
        // though, and are still passed to forceLogout().
        const std::optional<Session> s = m_model.session(id);
        if (!s)
            continue;
        auto *name = new QLabel(SessionText::username(*s), box);
        name->setFont(Theme::font(Theme::fontPx, true));
        auto *ip = new QLabel(SessionText::ipAddress(*s), box);
        ip->setProperty("kitRole", QStringLiteral("muted"));
        ip->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(name, row, 0);
        grid->addWidget(ip, row, 1);
        ++row;
    }
    grid->setColumnStretch(0, 1);
    if (row <= kListedRows)
        return box;
    // A long selection scrolls inside the dialog instead of stretching it past the window.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("forceLogoutScroll"));
    scroll->setWidget(box);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scales the full height down to eight rows: 20 rows with a size hint of 400 px give 400 * 8 /
    // 20 = 160 px. Multiplying first avoids losing precision in the integer division, and row is
    // above 8 here, so never zero.
    scroll->setFixedHeight(box->sizeHint().height() * kListedRows / row);
    return scroll;
}

// The busy check stops a second submit from sending the request again while the first is running.
// A false result means no finish is awaited, so the dialog closes directly instead of turning
// busy.
void ForceLogoutDialog::confirm()
{
    if (isOkBusy())
        return;
    if (!m_model.forceLogout(m_ids)) {
        setOpen(false);
        return;
    }
    setOkBusy(true);
}
