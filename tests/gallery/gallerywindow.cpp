/*
 * Shows one page of kit samples at a time, each putting widgets into a fixed state. showPage()
 * does the work: it clears the old page, then either fills the area with a single widget or builds
 * a sample workspace and lays a dialog, a confirmation or menus over it. What sits in the area's
 * layout and what floats above it are tracked separately, and clearPage() must empty both. The
 * optional chooser leads to the same showPage(). Constructing the window shows no page yet, so
 * showPage() has to be called for the first one.
 */
#include "gallerywindow.h"

#include "samplecontent.h"

#include "app/table/kittablemodel.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/dialogwindow.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

GalleryWindow::GalleryWindow(int animationMs, bool chooser)
    : m_animationMs(animationMs)
{
    setObjectName(QStringLiteral("galleryWindow"));
    setWindowTitle(QStringLiteral("Quorvex kit gallery"));
    setAutoFillBackground(true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_area = new QWidget(this);
    m_areaLayout = new QVBoxLayout(m_area);
    m_areaLayout->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_area, 1);
    if (chooser) {
        auto *bar = new QWidget(this);
        auto *h = new QHBoxLayout(bar);
        h->setContentsMargins(8, 4, 8, 4);
        h->addWidget(new QLabel(QStringLiteral("Page")));
        m_chooser = new QComboBox(bar);
        // Filled before the signal is connected: adding the first items changes the current text,
        // which would otherwise already request a page from within the constructor.
        m_chooser->addItems(pages());
        h->addWidget(m_chooser);
        h->addStretch(1);
        v->addWidget(bar);
        // The zero timer puts the change off until the combo box has finished its signal, so a
        // page is not torn down and rebuilt in the middle of it. With the window as context, a
        // pending call is dropped if the window goes first.
        connect(m_chooser, &QComboBox::currentTextChanged, this,
                [this](const QString &p) { QTimer::singleShot(0, this, [this, p] { showPage(p); }); });
    }
}

// The only names showPage() accepts. A new page needs an entry here as well as a branch there;
// without a branch it shows the bare workspace, or falls into the dialog or confirm group if its
// name starts that way.
QStringList GalleryWindow::pages()
{
    return {QStringLiteral("overview"),     QStringLiteral("dialog"),         QStringLiteral("dialog-wide"),
            QStringLiteral("dialog-busy"),  QStringLiteral("confirm-danger"), QStringLiteral("confirm-warning"),
            QStringLiteral("confirm-info"), QStringLiteral("confirm-alert"),  QStringLiteral("confirm-busy"),
            QStringLiteral("menu"),         QStringLiteral("panel-max"),      QStringLiteral("tables"),
            QStringLiteral("controls")};
}

void GalleryWindow::clearPage()
{
    // These objects are children of the window and not in the area's layout, so the loop below
    // would miss them. An object that is already gone reads as null through its QPointer, and
    // deleting null does nothing.
    for (const QPointer<QObject> &o : m_pageObjects)
        delete o.data();
    m_pageObjects.clear();
    // takeAt() hands over the item, and deleting a layout item does not delete its widget, so both
    // are deleted.
    while (QLayoutItem *item = m_areaLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Returns a widget without a parent; the caller has to put it into a layout, which then takes care
// of the parent.
QWidget *GalleryWindow::workspace()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(SampleContent::headerBar());
    auto *body = new QWidget;
    auto *bv = new QVBoxLayout(body);
    bv->setContentsMargins(6, 6, 6, 6);
    bv->setSpacing(6);
    auto *mw = SampleContent::marketWatch(body);
    auto *pos = SampleContent::positions(body);
    // The stretch factors split the spare height 3 to 2: of 500 pixels the market watch gets about
    // 300 and the positions 200, as far as their size limits allow.
    bv->addWidget(mw, 3);
    bv->addWidget(pos, 2);
    v->addWidget(body, 1);
    return w;
}

bool GalleryWindow::showPage(const QString &page)
{
    // An unknown name leaves the current page standing.
    if (!pages().contains(page))
        return false;
    clearPage();
    if (m_chooser && m_chooser->currentText() != page) {
        // When the page is set from code the chooser has to follow, but its signal would show the
        // same page a second time.
        const QSignalBlocker block(m_chooser);
        m_chooser->setCurrentText(page);
    }

    if (page == QLatin1String("tables")) {
        auto *w = new QWidget;
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(6, 6, 6, 6);
        h->setSpacing(6);
        h->addWidget(SampleContent::orders(w, true, true));
        h->addWidget(SampleContent::orders(w, false, true));
        h->addWidget(SampleContent::orders(w, true, false));
        m_areaLayout->addWidget(w);
        return true;
    }
    if (page == QLatin1String("controls")) {
        auto *w = new QWidget;
        auto *v = new QVBoxLayout(w);
        v->setContentsMargins(6, 6, 6, 6);
        auto *panel = new PanelFrame(w);
        panel->setTitle(QStringLiteral("Controls"));
        panel->setSubtitle(QStringLiteral("Buttons, fields, tabs, badges and icons of the kit"));
        panel->setContent(SampleContent::controls());
        v->addWidget(panel);
        m_areaLayout->addWidget(w);
        return true;
    }

    QWidget *ws = workspace();
    m_areaLayout->addWidget(ws);
    // Lays out the new widgets now instead of on a later event loop pass, because the menu page
    // below reads cell positions straight away.
    m_area->layout()->activate();
    layout()->activate();

    if (page.startsWith(QLatin1String("dialog"))) {
        auto *d = new DialogWindow(this, m_animationMs);
        m_pageObjects << d;
        const bool wide = page == QLatin1String("dialog-wide");
        if (wide) {
            d->setTitle(QStringLiteral("Edit Client"));
            d->setSubtitle(QStringLiteral("Client C10482 · Rahul Mehta"));
            d->setTabs({{QStringLiteral("profile"), QStringLiteral("Profile")},
                        {QStringLiteral("limits"), QStringLiteral("Limits")},
                        {QStringLiteral("funding"), QStringLiteral("Funding")},
                        {QStringLiteral("security"), QStringLiteral("Security")}});
            d->setActiveTab(QStringLiteral("profile"));
            d->setDialogWidth(680);
            d->setContent(SampleContent::clientForm());
            d->setOkLabel(QStringLiteral("Save Changes"));
        } else {
            d->setTitle(QStringLiteral("New Position"));
            d->setSubtitle(QStringLiteral("Market order · NFO"));
            d->setTabs({{QStringLiteral("market"), QStringLiteral("Market")},
                        {QStringLiteral("limit"), QStringLiteral("Limit")},
                        {QStringLiteral("stop"), QStringLiteral("Stop")}});
            d->setActiveTab(QStringLiteral("market"));
            d->setContent(SampleContent::orderForm());
            d->setOkLabel(QStringLiteral("Place Order"));
        }
        // The busy page is the New Position dialog with this one difference.
        d->setOkBusy(page == QLatin1String("dialog-busy"));
        d->setOpen(true);
        return true;
    }
    if (page.startsWith(QLatin1String("confirm"))) {
        auto *c = new ConfirmDialog(this, m_animationMs);
        m_pageObjects << c;
        if (page == QLatin1String("confirm-danger")) {
            c->ask(QStringLiteral("Force Close Positions"),
                   QStringLiteral("Close all 5 open positions of RAHUL MEHTA at market price? This cannot be undone."),
                   ConfirmDialog::Severity::Danger, QStringLiteral("Force Close"));
        } else if (page == QLatin1String("confirm-warning")) {
            c->ask(QStringLiteral("Margin Shortfall"),
                   QStringLiteral("The order needs ₹1,42,310.00 of margin and ₹1,18,920.00 is available. Place it "
                                  "anyway?"),
                   ConfirmDialog::Severity::Warning, QStringLiteral("Place Order"));
        } else if (page == QLatin1String("confirm-info")) {
            c->ask(QStringLiteral("Run Settlement"),
                   QStringLiteral("Settle all accounts for the week ending 12-Sep-2025?"),
                   ConfirmDialog::Severity::Info, QStringLiteral("Run"));
        } else if (page == QLatin1String("confirm-alert")) {
            c->setAlertOnly(true);
            c->ask(QStringLiteral("Order Rejected"),
                   QStringLiteral("Insufficient margin: required ₹1,42,310.00, available ₹1,18,920.00."),
                   ConfirmDialog::Severity::Danger, QStringLiteral("OK"));
        } else {
            // Only "confirm-busy" is left at this point, since the name was checked against
            // pages().
            c->setBusy(true);
            c->ask(QStringLiteral("Delete Records"), QStringLiteral("Delete the 3 selected history records?"),
                   ConfirmDialog::Severity::Danger, QStringLiteral("Delete"));
        }
        return true;
    }
    if (page == QLatin1String("menu")) {
        auto *table = ws->findChild<DataTable *>(QStringLiteral("positionsTable"));
        auto *menu = new ContextMenu(this);
        m_pageObjects << menu;
        // Counts from zero, so this is the third row and second column. The rectangle is in
        // viewport coordinates and is mapped to the window, the menu's parent, before the popup.
        const QRect r = table->visualRect(table->model()->index(2, 1));
        const QPoint pos = table->viewport()->mapTo(this, r.center());
        table->kitModel()->setRowStyle(QStringLiteral("p3"), KitRowStyle::Selected);
        table->kitModel()->setRowStyle(QStringLiteral("p1"), KitRowStyle::Normal);
        menu->popup(pos, SampleContent::positionMenu());
        auto *mwTable = ws->findChild<DataTable *>(QStringLiteral("marketWatchTable"));
        auto *menu2 = new ContextMenu(this);
        m_pageObjects << menu2;
        const QRect r2 = mwTable->visualRect(mwTable->model()->index(3, 6));
        menu2->popup(mwTable->viewport()->mapTo(this, r2.center()), SampleContent::marketWatchMenu());
        return true;
    }
    if (page == QLatin1String("panel-max")) {
        // once the workspace is laid out and painted, so the blurred layer shows it
        auto *panel = ws->findChild<PanelFrame *>(QStringLiteral("positionsPanel"));
        // The panel is the timer's context: if another page is chosen within the 150 ms,
        // clearPage() deletes the panel and the call is dropped.
        QTimer::singleShot(150, panel, [panel] { panel->setMaximized(true); });
        return true;
    }
    // Only "overview" gets here: the workspace with nothing on top.
    return true;
}
