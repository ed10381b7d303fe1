#include "ui/root/workspaceplaceholder.h"

#include "ui/windowcontrol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WorkspacePlaceholder::WorkspacePlaceholder(const QString &userLine, std::function<void()> signOut, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("workspacePlaceholder"));
    // A QWidget subclass doesn't paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The rules select by object name, so each name set below must match its selector here or that
    // widget loses its styling.
    setStyleSheet(QStringLiteral(
        "#workspacePlaceholder { background: #f3f4f6; }"
        "#workspaceHeader { background: #ffffff; border-bottom: 1px solid #d1d5db; }"
        "#workspaceBrand { color: #111827; font-weight: 700; font-size: 13px; letter-spacing: 1px; }"
        "#workspaceUser { color: #374151; font-size: 12px; }"
        "#signOutButton { background: #ffffff; color: #b91c1c; border: 1px solid #fca5a5; border-radius: 4px;"
        "  padding: 4px 12px; font-size: 11px; font-weight: 600; }"
        "#signOutButton:hover { background: #fef2f2; }"
        "QPushButton#windowMinimize, QPushButton#windowClose { border: none; background: transparent;"
        "  color: #4b5563; font-size: 14px; min-width: 32px; min-height: 28px; }"
        "QPushButton#windowMinimize:hover { background: #e5e7eb; }"
        "QPushButton#windowClose:hover { background: #dc2626; color: white; }"
        "#workspaceNote { color: #6b7280; font-size: 12px; }"));

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("workspaceHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(40);
    // Presses that a child leaves unaccepted, as a plain label does, travel up to the header, so
    // dragging works over the brand and user texts too.
    WindowControl::makeDragArea(header);
    auto *brand = new QLabel(QStringLiteral("QUORVEX"), header);
    brand->setObjectName(QStringLiteral("workspaceBrand"));
    auto *user = new QLabel(userLine, header);
    user->setObjectName(QStringLiteral("workspaceUser"));
    auto *out = new QPushButton(QStringLiteral("Sign out"), header);
    out->setObjectName(QStringLiteral("signOutButton"));
    out->setCursor(Qt::PointingHandCursor);
    // The lambda keeps its own copy of the callback, so it outlives the constructor's argument. An
    // empty std::function would throw when called, hence the check; the button then does nothing.
    connect(out, &QPushButton::clicked, this, [signOut] {
        if (signOut)
            signOut();
    });
    auto *minimize = new QPushButton(QStringLiteral("\u2013"), header);
    minimize->setObjectName(QStringLiteral("windowMinimize"));
    connect(minimize, &QPushButton::clicked, this, [this] { WindowControl::minimize(this); });
    auto *close = new QPushButton(QStringLiteral("\u2715"), header);
    close->setObjectName(QStringLiteral("windowClose"));
    // This sends the window a close event, which the window may still refuse.
    connect(close, &QPushButton::clicked, this, [this] { WindowControl::close(this); });

    auto *hl = new QHBoxLayout(header);
    // The zero right margin lets the close button reach the window's edge.
    hl->setContentsMargins(14, 0, 0, 0);
    hl->setSpacing(12);
    hl->addWidget(brand);
    // The stretch takes the spare width, keeping the brand at the left and the rest at the right.
    hl->addStretch(1);
    hl->addWidget(user);
    hl->addWidget(out);
    hl->addSpacing(8);
    hl->addWidget(minimize);
    hl->addWidget(close);

    auto *note = new QLabel(QStringLiteral("The workspace opens here."), this);
    note->setObjectName(QStringLiteral("workspaceNote"));
    note->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(note, 1);
}
