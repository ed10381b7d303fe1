/*
 * Shows the model's visible roles as table rows and passes the user's wishes on as signals; it
 * edits and deletes nothing itself. Both changed and loadingChanged lead to refresh, which
 * rebuilds the rows, the action buttons and the link for an empty list from scratch. Each row
 * carries its role id as text, which double clicks turn back into a number, and a payload from
 * which RoleCellDelegate paints the shield and badges.
 */
#include "admin/roles/roleslistwidget.h"

#include "admin/roles/rolecelldelegate.h"
#include "app/roles/rolesmodel.h"
#include "app/table/kittablemodel.h"
#include "model/format.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
// These positions must match the order of the columns given to setColumns and of the cells built
// in refresh.
constexpr int kNameColumn = 0;
constexpr int kBadgeColumn = 1;
constexpr int kActionColumn = 3;

QToolButton *actionButton(Icons::Name icon, const QColor &color, const QString &tip, const QString &name)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(Icons::icon(icon, color));
    b->setIconSize(QSize(Theme::iconPx, Theme::iconPx));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFixedSize(22, 20);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace

RolesListWidget::RolesListWidget(RolesModel &model, QWidget *parent)
    : DataTable(parent)
    , m_model(model)
{
    m_rows = new KitTableModel(this);
    m_rows->setColumns({
        {QStringLiteral("name"), QStringLiteral("Role Name"), Qt::AlignLeft, 190, false, KitTone::Default, true},
        {QStringLiteral("permissions"), QStringLiteral("Permissions"), Qt::AlignLeft, 520},
        {QStringLiteral("description"), QStringLiteral("Description"), Qt::AlignLeft, 260, true},
        {QStringLiteral("actions"), QString(), Qt::AlignHCenter, 64},
    });
    setObjectName(QStringLiteral("rolesTable"));
    setModel(m_rows);
    setItemDelegate(new RoleCellDelegate(this, kNameColumn, kBadgeColumn));
    setEmptyMessage(QStringLiteral("No roles found"));
    connect(this, &DataTable::rowDoubleClicked, this, [this](const QString &id) {
        if (!id.isEmpty())
            Q_EMIT editRequested(id.toLongLong());
    });

    // A child of the viewport and not part of any layout, so it floats over the table area and has
    // to be positioned by placeLink.
    m_createFirst = new KitButton(QStringLiteral(" Create first role"), KitButton::Variant::Flat, viewport());
    m_createFirst->setObjectName(QStringLiteral("createFirstRole"));
    m_createFirst->setIconName(Icons::Name::Plus);
    m_createFirst->setProperty("kitAccent", true);
    m_createFirst->setCursor(Qt::PointingHandCursor);
    connect(m_createFirst, &QPushButton::clicked, this, &RolesListWidget::createRequested);

    connect(&m_model, &RolesModel::changed, this, &RolesListWidget::refresh);
    connect(&m_model, &RolesModel::loadingChanged, this, &RolesListWidget::refresh);
    // Must come after the link is created, because refresh shows, hides and places it.
    refresh();
}

void RolesListWidget::refresh()
{
    const QList<RoleRecord> roles = m_model.visibleRoles();
    QList<KitRow> rows;
    for (const RoleRecord &role : roles) {
        KitRow row;
        row.id = QString::number(role.id);
        const QStringList codes = RolesModel::badgeCodes(role);
        // The cell's plain text repeats the badges, for example "USER EDIT, ROLE EDIT", while the
        // delegate paints from the payload and needs the raw codes to find their groups.
        QStringList shown;
        for (const QString &c : codes)
            shown.append(QString(c).replace(u'_', u' '));
        const QString more = RolesModel::moreText(role);
        if (!more.isEmpty())
            shown.append(more);
        row.cells = {KitCell(role.name.toUpper()), KitCell(shown.join(QStringLiteral(", "))),
                     role.description.trimmed().isEmpty() ? KitCell(Format::missing(), KitTone::Muted)
                                                          : KitCell(role.description, KitTone::Muted),
                     KitCell()};
        row.payload = QVariantMap{{QStringLiteral("protected"), role.isProtected()},
                                  {QStringLiteral("codes"), codes},
                                  {QStringLiteral("more"), more}};
        rows.append(row);
    }
    // The rows must be in the model before the loop below, which looks each one up by id to attach
    // its buttons.
    m_rows->setRows(rows);
    setLoading(m_model.loading());

    for (const RoleRecord &role : roles) {
        const int r = m_rows->rowOf(QString::number(role.id));
        auto *cell = new QWidget;
        auto *cl = new QHBoxLayout(cell);
        cl->setContentsMargins(0, 0, 4, 0);
        cl->setSpacing(2);
        cl->addStretch(1);
        // Copied so that the button handlers can capture the id by value; the local list of roles
        // is gone by the time of a click.
        const qint64 id = role.id;
        QToolButton *edit = actionButton(Icons::Name::Edit, Theme::accent(), QStringLiteral("Edit role"),
                                         QStringLiteral("edit_") + role.name);
        connect(edit, &QToolButton::clicked, this, [this, id] { Q_EMIT editRequested(id); });
        cl->addWidget(edit);
        if (!role.isProtected()) {
            QToolButton *del = actionButton(Icons::Name::Trash, Theme::danger(), QStringLiteral("Delete role"),
                                            QStringLiteral("delete_") + role.name);
            connect(del, &QToolButton::clicked, this, [this, id] { Q_EMIT deleteRequested(id); });
            cl->addWidget(del);
        } else {
            // Takes the place of the missing delete button, which is 22 pixels wide, so the edit
            // buttons line up in all rows.
            cl->addSpacing(22);
        }
        // The view takes ownership of the cell widget, so nothing here has to delete it.
        setIndexWidget(m_rows->index(r, kActionColumn), cell);
    }
    // Hidden while loading, so a list that is still empty does not invite the user to create a
    // first role.
    m_createFirst->setVisible(roles.isEmpty() && !m_model.loading());
    placeLink();
}

void RolesListWidget::resizeEvent(QResizeEvent *event)
{
    DataTable::resizeEvent(event);
    // The link has no layout to follow the new width, so it is centred again after the base class
    // has handled the resize.
    placeLink();
}

void RolesListWidget::placeLink()
{
    const QSize hint = m_createFirst->sizeHint();
    const QRect vp = viewport()->rect();
    // Centres the link by its size hint, 44 pixels below the viewport's top: with a width of 800
    // and a hint of 140, x is 399 - 70 = 329.
    m_createFirst->setGeometry(vp.center().x() - hint.width() / 2, 44, hint.width(), hint.height());
}
