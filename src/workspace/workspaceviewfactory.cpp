#include "workspace/workspaceviewfactory.h"

#include "ui/kit/panelframe.h"
#include "ui/kit/theme.h"
#include "workspace/workspacenavigation.h"
#include "workspace/workspaceservices.h"

#include <QHBoxLayout>
#include <QLabel>

WorkspaceViewFactory::WorkspaceViewFactory(const WorkspaceServices &services)
    : m_services(services)
{
}

WorkspaceViewFactory::~WorkspaceViewFactory() = default;

QWidget *WorkspaceViewFactory::placeholder(const QString &title, QWidget *parent)
{
    auto *frame = new PanelFrame(parent);
    frame->setTitle(title);
    auto *note = new QLabel(QStringLiteral("Coming soon"));
    note->setObjectName(QStringLiteral("placeholderNote"));
    note->setProperty("kitRole", QStringLiteral("muted"));
    note->setAlignment(Qt::AlignCenter);
    frame->setContent(note);
    return frame;
}

QWidget *WorkspaceViewFactory::createMainArea(QWidget *parent)
{
    return placeholder(QStringLiteral("Market Watch"), parent);
}

QWidget *WorkspaceViewFactory::createNavigator(QWidget *parent)
{
    return placeholder(QStringLiteral("Navigator"), parent);
}

QWidget *WorkspaceViewFactory::createBottomView(const QString &tabId, QWidget *parent)
{
    const auto tab = WorkspaceNavigation::tab(tabId);
    return placeholder(tab ? tab->label : tabId, parent);
}

QWidget *WorkspaceViewFactory::createMetricsBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("metricsPlaceholder"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setFixedHeight(26);
    bar->setStyleSheet(QStringLiteral("#metricsPlaceholder { background: %1; border-top: 3px solid %2; }")
                           .arg(Theme::surfaceAlt().name(), Theme::border().name()));
    auto *label = new QLabel(QStringLiteral("ACCOUNT METRICS"), bar);
    label->setProperty("kitRole", QStringLiteral("hint"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(label);
    layout->addStretch(1);
    return bar;
}

QWidget *WorkspaceViewFactory::createNewsTicker(QWidget *)
{
    return nullptr;
}

void WorkspaceViewFactory::createOverlays(QWidget *)
{
}
