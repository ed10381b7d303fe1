/*
 * Turns the model's visible policies into table rows, with an edit button in each row and a link
 * for an empty list. The constructor chooses the columns by variant; refresh() rebuilds rows and
 * buttons whenever the model's data or loading state changes. Row ids are policy ids as text,
 * which ties rows, buttons and double clicks together. The table changes no policy itself: it
 * emits editRequested() or createRequested() and leaves the rest to its owner.
 */
#include "admin/policies/policieslistwidget.h"

#include "admin/policies/policycelldelegate.h"
#include "app/policies/policiesmodel.h"
#include "app/policies/policytext.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>

namespace {
// Must stay the position of "status" in the column list; the delegate and the tooltip both use it.
constexpr int kStatusColumn = 0;
} // namespace

PoliciesListWidget::PoliciesListWidget(PoliciesModel &model, PolicyVariant variant, bool canCreate, QWidget *parent)
    : DataTable(parent)
    , m_model(model)
    , m_variant(variant)
    , m_canCreate(canCreate)
{
    const bool client = variant == PolicyVariant::Client;
    m_rows = new KitTableModel(this);
    // refresh() fills cells by position, so a column added or moved here needs the same change
    // there. Client order is status, name, segments, brokerage, trade, actions; the other variant
    // has crypto before brokerage and no trade.
    QList<KitColumn> columns{
        {QStringLiteral("status"), QStringLiteral("Status"), Qt::AlignHCenter, 64},
        {QStringLiteral("name"), QStringLiteral("Policy Name"), Qt::AlignLeft, 240, true, KitTone::Default, true},
        {QStringLiteral("segments"), QStringLiteral("Segments"), Qt::AlignLeft, 110},
    };
    if (!client)
        columns.append(
            {QStringLiteral("crypto"), QStringLiteral("Crypto"), Qt::AlignLeft, 100, false, KitTone::Warning, true});
    columns.append({QStringLiteral("brokerage"), QStringLiteral("Brokerage"), Qt::AlignLeft, 100});
    if (client)
        columns.append({QStringLiteral("trade"), QStringLiteral("Trade Types"), Qt::AlignLeft, 120});
    columns.append({QStringLiteral("actions"), QStringLiteral("Actions"), Qt::AlignHCenter, 84});
    m_rows->setColumns(columns);
    setObjectName(QStringLiteral("policiesTable"));
    setModel(m_rows);
    setItemDelegate(new PolicyCellDelegate(this, kStatusColumn, m_rows->columnOf(QStringLiteral("trade"))));
    setEmptyMessage(QStringLiteral("No policies found"));
    connect(this, &DataTable::rowDoubleClicked, this, [this](const QString &id) {
        // A row without an id gives no request; otherwise the text is turned back into the number
        // that refresh() wrote.
        if (!id.isEmpty())
            Q_EMIT editRequested(id.toLongLong());
    });

    // A child of the viewport and in no layout, so it floats over the rows' area and placeLink()
    // has to position it. It must exist before the refresh() below, which shows or hides it.
    m_createFirst = new KitButton(QStringLiteral(" Create first policy"), KitButton::Variant::Flat, viewport());
    m_createFirst->setObjectName(QStringLiteral("createFirstPolicy"));
    m_createFirst->setIconName(Icons::Name::Plus);
    m_createFirst->setProperty("kitAccent", true);
    m_createFirst->setCursor(Qt::PointingHandCursor);
    connect(m_createFirst, &QPushButton::clicked, this, &PoliciesListWidget::createRequested);

    connect(&m_model, &PoliciesModel::changed, this, &PoliciesListWidget::refresh);
    connect(&m_model, &PoliciesModel::loadingChanged, this, &PoliciesListWidget::refresh);
    refresh();
}

void PoliciesListWidget::refresh()
{
    const bool client = m_variant == PolicyVariant::Client;
    const QList<PolicyRecord> shown = m_model.visiblePolicies();
    QList<KitRow> rows;
    for (const PolicyRecord &p : shown) {
        KitRow row;
        row.id = QString::number(p.id.value_or(0));
        const int n = p.segmentCount();
        // The status cell stays empty here, as do trade and actions further down: they hold their
        // column's place, while the payload carries the flags and the actions cell gets a button.
        row.cells = {
            KitCell(), KitCell(p.name.toUpper()),
            KitCell(client ? QStringLiteral("%1 Segments").arg(n) : QStringLiteral("%1 Segs").arg(n), KitTone::Muted)};
        if (!client) {
            const std::optional<double> crypto = p.cryptoMargin();
            // A policy without a crypto margin is muted instead of getting the warning tone.
            row.cells.append(KitCell(PolicyText::crypto(crypto), crypto ? KitTone::Warning : KitTone::Muted));
        }
        row.cells.append(KitCell(PolicyText::brokerage(p.brokerageType, p.brokerageValue)));
        if (client)
            row.cells.append(KitCell());
        row.cells.append(KitCell());
        row.payload = QVariantMap{{QStringLiteral("active"), p.active},
                                  {QStringLiteral("mis"), p.intradayAllowed},
                                  {QStringLiteral("cnc"), p.positionalAllowed}};
        rows.append(row);
    }
    // The rows must be set before the buttons, because rowOf() and index() below look them up.
    m_rows->setRows(rows);
    setLoading(m_model.loading());

    const int actions = m_rows->columnOf(QStringLiteral("actions"));
    for (const PolicyRecord &p : shown) {
        const qint64 id = p.id.value_or(0);
        auto *edit = new KitButton(QStringLiteral(" EDIT"), KitButton::Variant::Flat);
        edit->setObjectName(QStringLiteral("edit_%1").arg(id));
        edit->setIconName(Icons::Name::Edit);
        edit->setProperty("kitAccent", true);
        edit->setCursor(Qt::PointingHandCursor);
        edit->setFixedHeight(20);
        // Captures the id by value, since the loop's record is gone by the time of a click.
        connect(edit, &QPushButton::clicked, this, [this, id] { Q_EMIT editRequested(id); });
        // An index widget is stretched to the whole cell; the wrapper takes that size and keeps
        // the button centred at its own.
        auto *cell = new QWidget;
        auto *cl = new QHBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->addWidget(edit, 0, Qt::AlignCenter);
        // The row is found by id, not by loop position, so the button stays with its policy
        // whatever order the table model uses. The view takes ownership of the wrapper.
        setIndexWidget(m_rows->index(m_rows->rowOf(QString::number(id)), actions), cell);
    }
    // Waits for loading to end, so the link doesn't flash up while the list is still empty for
    // that reason.
    m_createFirst->setVisible(m_canCreate && shown.isEmpty() && !m_model.loading());
    placeLink();
}

bool PoliciesListWidget::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The event's position is in viewport coordinates, which indexAt() expects.
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && index.column() == kStatusColumn) {
            const bool active = index.data(KitTableModel::PayloadRole).toMap().value(QStringLiteral("active")).toBool();
            QToolTip::showText(help->globalPos(), active ? QStringLiteral("Active") : QStringLiteral("Inactive"),
                               viewport());
            // Returning true ends the handling here; other columns and events go on to the base
            // class.
            return true;
        }
    }
    return DataTable::viewportEvent(event);
}

void PoliciesListWidget::resizeEvent(QResizeEvent *event)
{
    DataTable::resizeEvent(event);
    // No layout moves the link, so each resize has to centre it again.
    placeLink();
}

void PoliciesListWidget::placeLink()
{
    const QSize hint = m_createFirst->sizeHint();
    const QRect vp = viewport()->rect();
    // Centred across, at a fixed 44 px from the top. In a viewport 600 px wide the centre is x =
    // 299, so a 140 px link starts at 229.
    m_createFirst->setGeometry(vp.center().x() - hint.width() / 2, 44, hint.width(), hint.height());
}
