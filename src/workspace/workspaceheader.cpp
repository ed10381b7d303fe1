/*
 * Lays out the top bar as a left block of group buttons and a right block with the user line and
 * icon and window buttons, while the active-client badge floats between them outside the layout.
 * Group, update and settings clicks go straight to the navigation, and the window buttons only
 * emit signals for the owner to act on. The highlights are not changed by the clicks themselves:
 * refresh() reads them back from the navigation, so the owner must call it when that state
 * changes. The badge is placed by hand whenever the bar is resized or the client's name is set.
 */
#include "workspace/workspaceheader.h"

#include "app/workspace/workspacenavigation.h"
#include "screens/login/loginlogo.h"
#include "ui/kit/icons.h"
#include "ui/kit/windowcontrol.h"
#include "workspace/headericonbutton.h"
#include "workspace/workspacestyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Left margin of the group buttons. The painted logo starts at 12 and is 20 wide, so it ends at 32
// and 8 pixels stay free before the first button.
constexpr int kLogoSpace = 40;

QPushButton *windowButton(const QString &text, const char *name, Icons::Name icon, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("chrome", QStringLiteral("window"));
    b->setIcon(Icons::icon(icon, WorkspaceStyle::textSoft()));
    b->setIconSize(QSize(12, 12));
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

WorkspaceHeader::WorkspaceHeader(WorkspaceNavigation &navigation, QWidget *parent)
    : QWidget(parent)
    , m_nav(navigation)
{
    setObjectName(QStringLiteral("workspaceHeader"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(WorkspaceStyle::headerHeight);
    WindowControl::makeDragArea(this);

    // 1. the group buttons
    m_left = new QWidget(this);
    WindowControl::makeDragArea(m_left);
    auto *left = new QHBoxLayout(m_left);
    left->setContentsMargins(kLogoSpace, 0, 0, 0);
    left->setSpacing(2);
    // A button is made for each menu group, even one that isn't visible now; refresh() only shows
    // or hides them, so m_groups stays the same for the header's life.
    for (const QString &group : WorkspaceNavigation::menuGroups()) {
        auto *b = new QPushButton(WorkspaceNavigation::groupTitle(group), m_left);
        b->setObjectName(QStringLiteral("group_") + group);
        b->setProperty("chrome", QStringLiteral("group"));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::TabFocus);
        // The group id is captured by value, because the loop's reference is gone by the time of a
        // click.
        connect(b, &QPushButton::clicked, this, [this, group] { m_nav.chooseGroup(group); });
        left->addWidget(b);
        m_groups.insert(group, b);
    }

    // 2. the active client, centred over the whole bar
    m_badge = new QWidget(this);
    // The badge is added to no layout, since a layout could centre it only in the gap between the
    // blocks and not over the whole bar; placeBadge() sets its geometry.
    m_badge->setObjectName(QStringLiteral("activeClientBadge"));
    m_badge->setAttribute(Qt::WA_StyledBackground, true);
    m_badge->setFixedHeight(22);
    auto *badge = new QHBoxLayout(m_badge);
    badge->setContentsMargins(10, 0, 11, 0);
    badge->setSpacing(5);
    auto *dot = new QLabel(m_badge);
    dot->setFixedSize(7, 7);
    dot->setObjectName(QStringLiteral("activeClientDot"));
    auto *caption = new QLabel(QStringLiteral("Active:"), m_badge);
    caption->setObjectName(QStringLiteral("activeClientLabel"));
    m_badgeName = new QLabel(m_badge);
    m_badgeName->setObjectName(QStringLiteral("activeClientName"));
    badge->addWidget(dot);
    badge->addWidget(caption);
    badge->addWidget(m_badgeName);
    m_badge->hide();

    // 3.–8. user line, update and settings buttons, window buttons
    m_right = new QWidget(this);
    WindowControl::makeDragArea(m_right);
    auto *right = new QHBoxLayout(m_right);
    right->setContentsMargins(0, 0, 8, 0);
    right->setSpacing(4);
    auto *userIcon = new QLabel(m_right);
    userIcon->setPixmap(Icons::icon(Icons::Name::User, WorkspaceStyle::muted()).pixmap(QSize(13, 13)));
    m_userLine = new QLabel(m_right);
    m_userLine->setObjectName(QStringLiteral("userLine"));
    right->addWidget(userIcon);
    right->addWidget(m_userLine);
    right->addSpacing(10);

    m_updates = new HeaderIconButton(Icons::Name::Bell, m_right);
    m_updates->setObjectName(QStringLiteral("updatesButton"));
    m_updates->setToolTip(QStringLiteral("Notifications"));
    // The same id is compared in refresh() to highlight this button, so the two must change
    // together; the settings button works alike.
    connect(m_updates, &QAbstractButton::clicked, this, [this] { m_nav.activate(QStringLiteral("app-update")); });
    m_settings = new HeaderIconButton(Icons::Name::Settings, m_right);
    m_settings->setObjectName(QStringLiteral("settingsButton"));
    m_settings->setToolTip(QStringLiteral("Settings"));
    connect(m_settings, &QAbstractButton::clicked, this, [this] { m_nav.activate(QStringLiteral("settings")); });
    right->addWidget(m_updates);
    right->addWidget(m_settings);

    auto *sep = new QWidget(m_right);
    sep->setFixedSize(1, 18);
    sep->setProperty("chrome", QStringLiteral("separator"));
    right->addSpacing(6);
    right->addWidget(sep);
    right->addSpacing(6);

    auto *minimize = windowButton(QStringLiteral(" MIN"), "minimizeButton", Icons::Name::Minus, m_right);
    minimize->setToolTip(QStringLiteral("Minimize"));
    auto *logout = windowButton(QStringLiteral(" LOGOUT"), "logoutButton", Icons::Name::Logout, m_right);
    auto *exit = windowButton(QStringLiteral(" EXIT"), "exitButton", Icons::Name::Close, m_right);
    connect(minimize, &QPushButton::clicked, this, &WorkspaceHeader::minimizeClicked);
    connect(logout, &QPushButton::clicked, this, &WorkspaceHeader::logoutClicked);
    connect(exit, &QPushButton::clicked, this, &WorkspaceHeader::exitClicked);
    right->addWidget(minimize);
    right->addWidget(logout);
    right->addWidget(exit);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_left);
    // The stretch pushes the two blocks to the ends and leaves the gap in which the badge floats.
    layout->addStretch(1);
    layout->addWidget(m_right);
    // Sets the first visibility and highlights; it needs the group, update and settings buttons to
    // exist.
    refresh();
}

void WorkspaceHeader::setUserLine(const QString &line)
{
    m_userLine->setText(line);
}

void WorkspaceHeader::setActiveClient(const QString &name)
{
    // Kept as given, because placeBadge() tests it for emptiness; only the label shows capitals. A
    // new name changes the badge's width, so it is placed again.
    m_clientName = name;
    m_badgeName->setText(name.toUpper());
    placeBadge();
}

void WorkspaceHeader::setUpdateAvailable(bool available)
{
    m_updates->setDotVisible(available);
    m_updates->setToolTip(available ? QStringLiteral("Update Available!") : QStringLiteral("Notifications"));
}

void WorkspaceHeader::refresh()
{
    const QStringList visible = m_nav.visibleGroups();
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        // Groups missing from the navigation's visible list are hidden, and the left block closes
        // up around them.
        it.value()->setVisible(visible.contains(it.key()));
        WorkspaceStyle::setHighlighted(it.value(), m_nav.isGroupHighlighted(it.key()));
    }
    m_updates->setHighlighted(m_nav.activeTab() == QLatin1String("app-update"));
    m_settings->setHighlighted(m_nav.activeTab() == QLatin1String("settings"));
}

void WorkspaceHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBadge();
}

// Example: in a bar 1200 wide a badge 160 wide starts at 520 and ends at 679. If the groups reach
// to 540, minX is 552 and the badge moves to 552-711. If maxRight is 700, it is then pulled back
// to start at 541, which is left of minX, so it is hidden rather than drawn over the groups.
void WorkspaceHeader::placeBadge()
{
    if (m_clientName.isEmpty()) {
        m_badge->hide();
        return;
    }
    m_badge->adjustSize();
    const QSize size = m_badge->sizeHint();
    QRect r(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    // Centred over the bar, but never over the groups or the user line.
    const int minX = m_left->geometry().right() + 12;
    // The user line's x is relative to the right block, so the block's left edge is added. The 28
    // pixels hold the user icon (13) and its spacing (4), with a small gap before them.
    const int maxRight = m_right->geometry().left() + m_userLine->x() - 28;
    if (r.left() < minX)
        r.moveLeft(minX);
    // Applied after the left limit, so the right limit wins when both can't be met; the visibility
    // test below relies on this order.
    if (r.right() > maxRight)
        r.moveRight(maxRight);
    m_badge->setGeometry(r);
    // Also shows the badge again once a wider bar or a shorter name gives it room.
    m_badge->setVisible(r.left() >= minX);
}

void WorkspaceHeader::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred vertically: in a bar 40 high the logo's top is at (40 - 20) / 2 = 10.
    LoginLogo::paint(p, QRectF(12, (height() - 20) / 2.0, 20, 20), LoginLogo::Variant::Small);
}
