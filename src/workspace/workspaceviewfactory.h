#pragma once

#include "workspace/workspaceservices.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Toast;

/// Builds every view the workspace hosts. This is the one place that knows the feature views: the workspace asks
/// it for each slot's content and owns nothing else of theirs.
class WorkspaceViewFactory
{
public:
    explicit WorkspaceViewFactory(const WorkspaceServices &services);
    virtual ~WorkspaceViewFactory();

    const WorkspaceServices &services() const { return m_services; }

    /// The main area: the market watch.
    virtual QWidget *createMainArea(QWidget *parent);
    /// The navigator's content. `parent` is the workspace's NavigatorArea (its width and edge handle).
    virtual QWidget *createNavigator(QWidget *parent);
    /// The view of a bottom-panel tab; built when the tab opens, deleted when the panel closes or shows another.
    /// Its data tables offer "Export to CSV…".
    virtual QWidget *createBottomView(const QString &tabId, QWidget *parent);
    /// The account metrics bar at the foot.
    virtual QWidget *createMetricsBar(QWidget *parent);
    /// The news ticker strip; it may hide itself (a hidden strip takes no space). nullptr: no ticker.
    virtual QWidget *createNewsTicker(QWidget *parent);
    /// The windows over the layout (alert stack, New Position ticket, manual position, trader funds); each shows
    /// and hides itself from WorkspaceWindows. `host` is the workspace: they float in its window and are deleted
    /// with it.
    virtual void createOverlays(QWidget *host);

    /// A framed stand-in for a view that is not built yet.
    static QWidget *placeholder(const QString &title, QWidget *parent);

private:
    QWidget *buildBottomView(const QString &tabId, QWidget *parent);
    /// The widget editors and dialogs open over: the workspace once known, else the window of `fallback`.
    QWidget *hostFor(QWidget *fallback) const;

    WorkspaceServices m_services;
    QPointer<QWidget> m_host;
    /// The workspace's notices; it belongs to the workspace.
    QPointer<Toast> m_notices;
};
