/*
 * Shows a table of sessions inside a panel and lets the user force sessions out after a
 * confirmation. SessionsModel holds the state: clicks and menu choices go to it or to
 * confirmForceLogout(), and its changed signal brings showState(), which sets the widgets from the
 * model again. Both ways of forcing a logout, the title row's button and a row's menu, meet in
 * confirmForceLogout(), which opens the dialog. A timer turns the spinners of busy rows and runs
 * only while the model has some.
 */
#include "admin/sessions/sessionsview.h"

#include "admin/sessions/forcelogoutdialog.h"
#include "admin/sessions/sessioncelldelegate.h"
#include "app/sessions/sessionsmodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/tableexportentry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

SessionsView::SessionsView(RestClient &rest, LiveChannel &live, AuthStore &auth, QWidget *parent, int refreshMs,
                           int animationMs)
    : QWidget(parent)
    , m_model(new SessionsModel(rest, live, auth, refreshMs, this))
    , m_animationMs(animationMs)
{
    setObjectName(QStringLiteral("sessionsView"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("sessionsPanel"));
    m_panel->setTitle(SessionsModel::title());
    m_panel->setSubtitle(SessionsModel::subtitle());
    buildActions();
    m_panel->setContent(buildContent());
    m_panel->setFooter(buildFooter());
    lay->addWidget(m_panel);
    m_menu = new ContextMenu(this);
    m_menu->setObjectName(QStringLiteral("sessionsMenu"));

    m_spinTimer = new QTimer(this);
    // advanceSpinner() moves 30 degrees a tick, so a full turn takes 12 ticks, or 960 ms.
    m_spinTimer->setInterval(80);
    connect(m_spinTimer, &QTimer::timeout, this, [this] {
        m_delegate->advanceSpinner();
        // The delegate only stores the new angle; without this repaint the spinner would stand
        // still.
        m_table->viewport()->update();
    });
    // showState() touches the buttons, labels, table and timer, so the signal is connected once
    // they all exist, and before start() so that no change is missed.
    connect(m_model, &SessionsModel::changed, this, &SessionsView::showState);
    m_model->start();
    showState();
}

SessionsView::~SessionsView()
{
    // The dialog lives on its own layer over the window, not under this view.
    delete m_dialog;
}

ForceLogoutDialog *SessionsView::dialog() const
{
    return m_dialog;
}

void SessionsView::buildActions()
{
    // The count of 0 is a placeholder; showState() sets the real label and hides the button while
    // nothing is selected.
    m_forceButton = m_panel->addActionButton(SessionsModel::forceLogoutLabel(0), Icons::Name::Logout);
    m_forceButton->setObjectName(QStringLiteral("forceLogoutButton"));
    m_forceButton->setVariant(KitButton::Variant::Danger);
    // The selection is read at the click, so the dialog gets the sessions selected at that moment.
    connect(m_forceButton, &QPushButton::clicked, this, [this] { confirmForceLogout(m_model->selectedIds(), true); });
    m_refresh = new RefreshButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("sessionsRefresh"));
    connect(m_refresh, &QToolButton::clicked, m_model, &SessionsModel::refresh);
    m_panel->addAction(m_refresh);
}

QWidget *SessionsView::buildContent()
{
    auto *box = new QWidget;
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("sessionsError"));
    m_error->setProperty("kitRole", QStringLiteral("errorLine"));
    m_error->setWordWrap(true);
    auto *errorRow = new QWidget;
    auto *el = new QVBoxLayout(errorRow);
    el->setContentsMargins(6, 6, 6, 6);
    el->addWidget(m_error);
    errorRow->setObjectName(QStringLiteral("sessionsErrorRow"));
    l->addWidget(errorRow);

    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("sessionsTable"));
    m_table->setModel(m_model->table());
    m_delegate = new SessionCellDelegate(m_table, SessionsModel::SelectColumn, SessionsModel::TypeColumn,
                                         SessionsModel::DeviceColumn);
    m_table->setItemDelegate(m_delegate);
    m_table->setEmptyMessage(SessionsModel::emptyText());
    // A click toggles the selection only in the select column. The row number is turned into a
    // session id at once, and the model is told the id.
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == SessionsModel::SelectColumn)
            m_model->toggleSelected(m_model->table()->rowId(index.row()));
    });
    connect(m_table, &DataTable::rowDoubleClicked, m_model, &SessionsModel::activate);
    connect(m_table, &DataTable::rowRightClicked, this, &SessionsView::openContextMenu);
    l->addWidget(m_table, 1);
    return box;
}

QWidget *SessionsView::buildFooter()
{
    auto *footer = new QWidget;
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(10, 4, 10, 4);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("sessionsCount"));
    m_count->setProperty("kitRole", QStringLiteral("muted"));
    fl->addWidget(m_count);
    fl->addStretch(1);
    m_selected = new QLabel;
    m_selected->setObjectName(QStringLiteral("sessionsSelected"));
    m_selected->setStyleSheet(QStringLiteral("font-weight: bold;"));
    fl->addWidget(m_selected);
    return footer;
}

void SessionsView::showState()
{
    const int selected = m_model->selectedCount();
    m_forceButton->setText(SessionsModel::forceLogoutLabel(selected));
    m_forceButton->setVisible(selected > 0 && m_model->canForceLogout());
    m_refresh->setSpinning(m_model->loading());
    m_error->setText(m_model->error());
    // The label's parent is the row around it; hiding that row takes its 6-pixel margins away too,
    // so no gap is left above the table.
    m_error->parentWidget()->setVisible(!m_model->error().isEmpty());
    m_table->setLoading(m_model->loading());
    m_count->setText(m_model->activeUsersText());
    m_selected->setText(m_model->selectedText());
    m_selected->setVisible(selected > 0);
    // Starting a running QTimer restarts its interval, so changes arriving faster than 80 ms would
    // hold the spinner still; hence the isActive() test.
    if (m_model->anyBusy() && !m_spinTimer->isActive())
        m_spinTimer->start();
    else if (!m_model->anyBusy())
        m_spinTimer->stop();
}

void SessionsView::openContextMenu(const QString &sessionId, const QPoint &windowPos)
{
    // The session may have gone from the model by now; then no menu opens.
    const std::optional<Session> s = m_model->session(sessionId);
    if (!s)
        return;
    // The action takes its own copy of the id, since the reference parameter does not outlive this
    // call.
    ContextMenuEntry force = ContextMenuEntry::item(
        QStringLiteral("Force Logout: %1").arg(s->username), Icons::Name::Logout,
        [this, sessionId] { confirmForceLogout({sessionId}, false); }, true);
    force.visible = m_model->canForceLogout();
    QList<ContextMenuEntry> entries{force,
                                    ContextMenuEntry::item(QStringLiteral("Session Security"), Icons::Name::Lock, {})};
    TableExportEntry::appendTo(entries, m_table);
    m_menu->popup(windowPos, entries);
}

void SessionsView::confirmForceLogout(const QStringList &sessionIds, bool fromSelection)
{
    // Nothing opens without the permission, for an empty list, or while a logout is still under
    // way. The check stands here because the button and the menu both come through this method.
    if (!m_model->canForceLogout() || sessionIds.isEmpty() || m_model->anyBusy())
        return;
    // m_dialog tracks one dialog, so an earlier one is cut off from this view and closed before
    // the pointer moves on to the new one.
    if (m_dialog) {
        m_dialog->disconnect(this);
        m_dialog->setOpen(false);
    }
    m_dialog = new ForceLogoutDialog(this, *m_model, sessionIds, fromSelection, m_animationMs);
    m_dialog->setOpen(true);
}
