/*
 * Shows a RiskMonitorModel in a panel and puts a confirmation before each force close the user
 * asks for. The permission is read once, at construction, and decides whether rows get a button. A
 * click on it leads to askForceClose(), which stores the position in m_pending and opens the
 * dialog; the dialog's confirmed signal then hands that position to the model. The model's changed
 * signal leads to refresh(), and a failed close comes back through showFailure() in the same
 * dialog.
 */
#include "admin/risk/riskmonitorview.h"

#include "admin/risk/livedot.h"
#include "admin/risk/riskcelldelegate.h"
#include "app/table/kittablemodel.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/datatable.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

RiskMonitorView::RiskMonitorView(RestClient &rest, LiveChannel &live, AuthStore &auth, const Clock &clock,
                                 QWidget *parent, int refreshMs, int afterMessageMs, int animationMs)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("riskMonitorView"));
    // The model must exist before the build calls below, which connect to it and take its table
    // and its force-close permission.
    m_vm = new RiskMonitorModel(rest, live, clock, auth.hasPermission(Permission::RiskManage), refreshMs,
                                afterMessageMs, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("riskPanel"));
    m_panel->setTitle(RiskMonitorModel::title());
    m_panel->setSubtitle(RiskMonitorModel::subtitle());
    m_panel->setMaximizable(true);
    layout->addWidget(m_panel);
    buildActions();
    m_panel->setContent(buildTable());
    m_panel->setFooter(buildFooter());

    m_confirm = new ConfirmDialog(this, animationMs);
    m_confirm->setObjectName(QStringLiteral("riskConfirm"));
    connect(m_confirm, &ConfirmDialog::confirmed, this, [this] {
        // Taking the id out empties m_pending before the close is sent, so one confirmation closes
        // at most one position. Confirming a failure notice, which has nothing pending, closes
        // nothing.
        const std::optional<qint64> id = std::exchange(m_pending, std::nullopt);
        if (id)
            m_vm->forceClose(*id);
    });
    // A dismissed question must forget its position, or a later confirmation could still act on
    // it.
    connect(m_confirm, &DialogWindow::closeRequested, this, [this] { m_pending.reset(); });
    connect(m_vm, &RiskMonitorModel::forceCloseFailed, this, &RiskMonitorView::showFailure);
    connect(m_vm, &RiskMonitorModel::changed, this, &RiskMonitorView::refresh);
    refresh();
    // Opened last, when the signals are connected and the widgets exist, so changes reported from
    // here on reach the view.
    m_vm->open();
}

RiskMonitorView::~RiskMonitorView()
{
    // The model is a child object and would be destroyed only after this body, in the base
    // destructor. Closing it here stops it while the view is still whole.
    m_vm->close();
    // The dialog lives on the window, not inside this view.
    delete m_confirm;
}

void RiskMonitorView::buildActions()
{
    m_lastUpdate = new QLabel;
    m_lastUpdate->setObjectName(QStringLiteral("riskLastUpdate"));
    m_lastUpdate->setProperty("kitRole", QStringLiteral("muted"));
    m_panel->addAction(m_lastUpdate);
    m_refresh = new RefreshButton(RiskMonitorModel::refreshTitle());
    m_refresh->setObjectName(QStringLiteral("riskRefreshButton"));
    connect(m_refresh, &QToolButton::clicked, m_vm, &RiskMonitorModel::load);
    m_panel->addAction(m_refresh);
    m_liveDot = new LiveDot;
    m_liveDot->setObjectName(QStringLiteral("riskLiveDot"));
    m_panel->addAction(m_liveDot);
}

QWidget *RiskMonitorView::buildTable()
{
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("riskTable"));
    m_delegate = new RiskCellDelegate(m_table, m_vm->canForceClose() ? int(RiskMonitorModel::ActionColumn) : -1);
    m_table->setItemDelegate(m_delegate);
    m_table->setUniformRowHeight(34); // the symbol cell has a second line
    m_table->setEmptyMessage(RiskMonitorModel::emptyText());
    m_table->setModel(m_vm->table());
    connect(m_delegate, &RiskCellDelegate::forceCloseClicked, this, &RiskMonitorView::askForceClose);
    return m_table;
}

QWidget *RiskMonitorView::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("riskFooter"));
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(18);
    auto label = [footer](const char *name) {
        auto *l = new QLabel(footer);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_safeMargin = label("riskSafeMargin");
    m_violations = label("riskViolations");
    m_exposure = label("riskTotalExposure");
    QLabel *autoRefresh = label("riskAutoRefresh");
    autoRefresh->setProperty("kitRole", QStringLiteral("muted"));
    autoRefresh->setText(RiskMonitorModel::autoRefreshText());
    fl->addWidget(m_safeMargin);
    fl->addWidget(m_violations);
    fl->addWidget(m_exposure);
    fl->addStretch(1);
    fl->addWidget(autoRefresh);
    return footer;
}

// Covers only the texts and the busy state. The rows are not handled here, because the table got
// the model's own table in buildTable().
void RiskMonitorView::refresh()
{
    const QString updated = m_vm->lastUpdateText();
    m_lastUpdate->setText(updated);
    // Hidden while there is no time to show, so the empty label takes no room in the title row.
    m_lastUpdate->setVisible(!updated.isEmpty());
    m_refresh->setSpinning(m_vm->loading());
    m_table->setLoading(m_vm->loading());
    m_safeMargin->setText(m_vm->safeMarginFooter());
    m_violations->setText(m_vm->violationsFooter());
    m_exposure->setText(m_vm->exposureFooter());
}

QRect RiskMonitorView::forceCloseButtonRect(const QString &rowId) const
{
    const int row = m_vm->table()->rowOf(rowId);
    if (row < 0 || !m_vm->canForceClose())
        return QRect();
    // Goes through the same buttonRect() as the delegate, so the result follows any change to the
    // button's geometry.
    return RiskCellDelegate::buttonRect(m_table->visualRect(m_vm->table()->index(row, RiskMonitorModel::ActionColumn)));
}

void RiskMonitorView::askForceClose(const QString &rowId)
{
    // The row is looked up again by id, since the list may have been reloaded since it was drawn.
    // A row that has gone, or one without a position id, is ignored. The permission is checked
    // here as well because the method is public.
    const std::optional<HighRiskRow> row = m_vm->rowById(rowId);
    if (!m_vm->canForceClose() || !row || !row->id)
        return;
    m_pending = *row->id;
    // An earlier failure leaves the dialog in alert mode, so a question has to switch it back.
    m_confirm->setAlertOnly(false);
    m_confirm->ask(RiskMonitorModel::forceCloseTitle(), RiskMonitorModel::forceCloseMessage(*row),
                   ConfirmDialog::Severity::Danger);
}

void RiskMonitorView::showFailure(const QString &message)
{
    // A failure can arrive while a question about another position is open, and its notice then
    // takes over the dialog. Without this reset, confirming the notice would close that other
    // position.
    m_pending.reset();
    m_confirm->setAlertOnly(true);
    m_confirm->ask(RiskMonitorModel::forceCloseFailedTitle(), message, ConfirmDialog::Severity::Danger);
}
