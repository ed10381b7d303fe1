/*
 * Builds the audit journal's panel around one AuditModel and keeps its widgets in step with it.
 * Search text, the chosen action type and the refresh button call into the model, and the model's
 * changed signal brings the new state back through refresh(). The actions and the footer are built
 * before the connections and the first refresh(), because those use the widgets made there.
 */
#include "admin/audit/auditlogsview.h"

#include "admin/audit/auditcelldelegate.h"
#include "app/audit/auditactiontypes.h"
#include "app/audit/auditmodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AuditLogsView::AuditLogsView(RestClient &rest, QWidget *parent)
    : QWidget(parent)
    , m_model(new AuditModel(rest, this))
{
    setObjectName(QStringLiteral("auditLogsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("auditPanel"));
    m_panel->setTitle(AuditModel::title());
    m_panel->setSubtitle(AuditModel::subtitle());
    m_panel->setMaximizable(true);
    m_panel->setShowSearch(true);
    m_panel->setSearchPlaceholder(AuditModel::searchHint());
    layout->addWidget(m_panel);
    buildActions();

    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("auditTable"));
    m_table->setItemDelegate(new AuditCellDelegate(m_table, AuditModel::ActionColumn));
    m_table->setModel(m_model->table());
    m_table->setLoadingMessage(AuditModel::loadingText());
    m_panel->setContent(m_table);
    m_panel->setFooter(buildFooter());

    connect(m_panel, &PanelFrame::searchChanged, m_model, &AuditModel::setSearch);
    // QComboBox sends activated for a user's choice only, so setting the index from code leaves
    // the model's filter alone. The item's stored value goes to the model, not its label.
    connect(m_type, &QComboBox::activated, this,
            [this](int index) { m_model->setActionType(m_type->itemData(index).toString()); });
    connect(m_refresh, &QToolButton::clicked, m_model, &AuditModel::load);
    connect(m_model, &AuditModel::changed, this, &AuditLogsView::refresh);
    // Shows the model's state once by hand; the footer and the empty text would otherwise wait for
    // the first changed signal.
    refresh();
}

void AuditLogsView::buildActions()
{
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("auditTypeFilter"));
    for (const AuditActionTypes::Type &type : AuditActionTypes::types())
        m_type->addItem(type.label, type.value);
    // With this policy the box's width comes from 15 characters plus the icon, not from the
    // longest label, so a long action name cannot widen it.
    m_type->setMinimumContentsLength(15);
    m_type->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_panel->addAction(m_type);
    m_refresh = new RefreshButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("auditRefresh"));
    m_panel->addAction(m_refresh);
}

QWidget *AuditLogsView::buildFooter()
{
    auto *footer = new QWidget;
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(10, 4, 10, 4);
    m_footer = new QLabel(footer);
    m_footer->setObjectName(QStringLiteral("auditFooter"));
    m_footer->setProperty("kitRole", QStringLiteral("muted"));
    fl->addWidget(m_footer);
    fl->addStretch(1);
    return footer;
}

void AuditLogsView::refresh()
{
    // Rows on screen stay while a refresh loads; only an empty journal shows the loading line.
    m_table->setLoading(m_model->loading() && m_model->entries().isEmpty());
    m_table->setEmptyMessage(m_model->emptyText());
    m_refresh->setSpinning(m_model->loading());
    m_footer->setText(m_model->footerText());
}
