/*
 * Builds one approval queue on screen: a framed panel with a refresh button, the request table and
 * a footer with count and total. The view keeps no request data of its own. Clicks are turned into
 * calls on the WalletQueueModel, whose changed signal comes back through showState and whose
 * decisionChanged signal brings up the dialog. The panel parts must exist before the model is
 * opened, because showState writes to them without checking.
 */
#include "admin/wallet/walletqueueview.h"

#include "admin/wallet/walletdecisiondialog.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

WalletQueueView::WalletQueueView(RestClient &rest, LiveChannel &live, AuthStore &auth, WalletQueueModel::Kind kind,
                                 QWidget *parent, int animationMs)
    : QWidget(parent)
    , m_model(new WalletQueueModel(rest, live, auth, kind, this))
    , m_animationMs(animationMs)
{
    // This one flag picks the object name, so the two queues can be told apart by name although
    // they share all of this code.
    const bool w = m_model->isWithdrawals();
    setObjectName(w ? QStringLiteral("pendingWithdrawalView") : QStringLiteral("pendingDepositView"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("walletQueuePanel"));
    m_panel->setTitle(m_model->title());
    m_panel->setSubtitle(m_model->subtitle());
    m_panel->setMaximizable(true);
    lay->addWidget(m_panel);
    buildActions();
    m_panel->setContent(buildTable());
    m_panel->setFooter(buildFooter());

    // Connected only after the three build steps, since showState uses m_refresh, m_table, m_count
    // and m_total, which are null until then.
    connect(m_model, &WalletQueueModel::changed, this, &WalletQueueView::showState);
    connect(m_model, &WalletQueueModel::decisionChanged, this, [this] {
        // A decision opened from the model (or a test) gets its dialog.
        if (m_model->decision() && (!m_dialog || !m_dialog->isOpen())) {
            // m_dialog can point to a dialog that is closed but not yet deleted. Cutting the
            // model's signals to it keeps the old dialog from reacting to the new decision while
            // it disappears. Once a dialog has deleted itself, the QPointer is null and this step
            // is skipped.
            if (m_dialog)
                m_model->disconnect(m_dialog); // still fading out
            m_dialog = new WalletDecisionDialog(this, *m_model, m_animationMs);
            m_dialog->setOpen(true);
        }
    });
    // The explicit showState below fills the button and the footer even if opening the model emits
    // no changed signal.
    m_model->open();
    showState();
}

WalletQueueView::~WalletQueueView()
{
    // The model is a child of this view, so it is destroyed after this body has run. The dialog
    // holds a reference to the model and therefore has to go first; deleting a null QPointer does
    // nothing.
    m_model->close();
    // The dialog lives on its own layer over the window, not under this view.
    delete m_dialog;
}

WalletDecisionDialog *WalletQueueView::dialog() const
{
    return m_dialog;
}

void WalletQueueView::buildActions()
{
    m_refresh = new RefreshButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("walletQueueRefresh"));
    connect(m_refresh, &QToolButton::clicked, m_model, &WalletQueueModel::load);
    m_panel->addAction(m_refresh);
}

QWidget *WalletQueueView::buildTable()
{
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("walletQueueTable"));
    // The delegate gets these labels and flags once, when the table is built. A later change of
    // the decision right in the model would not reach it through this code.
    WalletCellDelegate::Setup setup;
    setup.withdrawals = m_model->isWithdrawals();
    setup.canDecide = m_model->canDecide();
    // With no actions in the model the column is -1, which matches no real column index.
    setup.actionsColumn = m_model->hasActions() ? int(WalletQueueModel::ActionsColumn) : -1;
    setup.approveLabel = m_model->approveLabel();
    setup.rejectLabel = m_model->rejectLabel();
    setup.approveHoverTitle = m_model->approveHoverTitle();
    setup.rejectHoverTitle = m_model->rejectHoverTitle();
    m_delegate = new WalletCellDelegate(m_table, setup);
    m_table->setItemDelegate(m_delegate);
    if (m_model->isWithdrawals())
        m_table->setUniformRowHeight(38); // the details wrap onto a second line
    m_table->setEmptyMessage(m_model->emptyText());
    m_table->setModel(m_model->table());
    connect(m_delegate, &WalletCellDelegate::actionClicked, this, &WalletQueueView::onAction);
    // A press on a button in the actions cell can also arrive here as a row click. Without the
    // check, pressing Approve would open the decision and toggle the row's details as well. Row
    // ids are text, and one that is not a number is ignored.
    connect(m_table, &DataTable::rowClicked, this, [this](const QString &rowId) {
        if (m_delegate->pressedInActions())
            return; // a button's click, not the row's
        bool ok = false;
        const qint64 id = rowId.toLongLong(&ok);
        if (ok)
            m_model->toggleExpanded(id);
    });
    connect(m_table, &DataTable::rowDoubleClicked, this, [this](const QString &rowId) {
        if (m_delegate->pressedInActions())
            return;
        bool ok = false;
        const qint64 id = rowId.toLongLong(&ok);
        if (ok)
            m_model->activate(id);
    });
    return m_table;
}

QWidget *WalletQueueView::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("walletQueueFooter"));
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(18);
    m_count = new QLabel(footer);
    m_count->setObjectName(QStringLiteral("walletQueueCount"));
    m_count->setProperty("kitRole", QStringLiteral("muted"));
    m_total = new QLabel(footer);
    m_total->setObjectName(QStringLiteral("walletQueueTotal"));
    m_total->setStyleSheet(QStringLiteral("font-weight: bold;"));
    fl->addWidget(m_count);
    fl->addStretch(1);
    fl->addWidget(m_total);
    return footer;
}

void WalletQueueView::showState()
{
    const bool loading = m_model->loading();
    m_refresh->setSpinning(loading);
    m_refresh->setEnabled(!loading);
    m_table->setLoading(loading);
    m_count->setText(m_model->countText());
    m_total->setText(m_model->totalText());
}

// Takes the cell's rectangle from the table and asks the delegate for the buttons inside it, so
// the geometry has a single source. The delegate also needs to know whether this request is the
// one marked as copied.
QRect WalletQueueView::actionRect(qint64 id, WalletCellDelegate::Action action) const
{
    const int row = m_model->table()->rowOf(WalletQueueModel::rowId(id));
    if (row < 0 || !m_model->hasActions())
        return QRect();
    const QRect cell = m_table->visualRect(m_model->table()->index(row, WalletQueueModel::ActionsColumn));
    for (const auto &[a, rect] : m_delegate->buttons(cell, m_model->copiedId() == id)) {
        if (a == action)
            return rect;
    }
    return QRect();
}

// Doesn't create the dialog itself: the decisionChanged handler in the constructor does. A call
// made while a dialog is open is dropped, so the decision being worked on is not replaced by
// another one.
void WalletQueueView::askDecision(qint64 id, bool approve)
{
    if (m_dialog && m_dialog->isOpen())
        return;
    m_model->openDecision(id, approve);
}

void WalletQueueView::copyDetails(qint64 id)
{
    const QString text = m_model->copyText(id);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (text.isEmpty() || !clipboard)
        return; // nothing to copy, or no clipboard: ignored
    clipboard->setText(text);
    // Marked only after the text was handed to the clipboard, so an empty text leaves the mark as
    // it was.
    m_model->markCopied(id);
}

void WalletQueueView::onAction(const QString &rowId, WalletCellDelegate::Action action)
{
    bool ok = false;
    const qint64 id = rowId.toLongLong(&ok);
    if (!ok)
        return;
    switch (action) {
    case WalletCellDelegate::Action::Approve:
        askDecision(id, true);
        break;
    case WalletCellDelegate::Action::Reject:
        askDecision(id, false);
        break;
    case WalletCellDelegate::Action::Copy:
        copyDetails(id);
        break;
    // The chevron sits in the actions cell, where the row click handler returns early, so it has
    // to toggle the row here.
    case WalletCellDelegate::Action::Chevron:
        m_model->toggleExpanded(id);
        break;
    }
}
