#pragma once

#include "ui/kit/contextmenuentry.h"

#include <QList>

class KitTableModel;
class PanelFrame;
class QWidget;

/// Sample views built from the kit, with made-up figures, for the gallery.
namespace SampleContent {

PanelFrame *marketWatch(QWidget *parent);
PanelFrame *positions(QWidget *parent);
PanelFrame *orders(QWidget *parent, bool loading, bool empty);
/// The content of an order ticket dialog.
QWidget *orderForm();
/// A wide form with a table (a client editor), for the wide dialog widths.
QWidget *clientForm();
QList<ContextMenuEntry> marketWatchMenu();
QList<ContextMenuEntry> positionMenu();
/// Buttons, fields, tabs, badges and every icon.
QWidget *controls();
/// A thin mock of the workspace's header bar, so dialogs are seen over something familiar.
QWidget *headerBar();

} // namespace SampleContent
