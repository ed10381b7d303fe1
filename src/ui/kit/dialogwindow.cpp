/*
 * Builds a dialog card inside an overlay layer and runs its opening, closing, sizing, focus and
 * keys. setOpen() shows the layer, measures the card, hands a snapshot to the layer's animation
 * and shows the real widget when that ends; closing hides the widget and animates a snapshot out.
 * OK and Enter lead to submit(), while the close mark, Cancel and Escape lead to requestClose().
 * Layout changes pass through event() into fitHeight() and then place() or keepTop(). Once the
 * layer is gone, m_layer is null and the dialog no longer opens.
 */
#include "ui/kit/dialogwindow.h"

#include "app/workspace/keymap.h"
#include "ui/kit/dialogedits.h"
#include "ui/kit/dialogtitlebar.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/overlaylayer.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

DialogWindow::DialogWindow(QWidget *host, int animationMs)
    : QWidget(nullptr)
    , m_animationMs(animationMs)
{
    m_layer = new OverlayLayer(host, Theme::dim()); // dies with the host, and this dialog with it
    setParent(m_layer);
    setObjectName(QStringLiteral("dialogWindow"));
    setAttribute(Qt::WA_StyledBackground, false);
    // An explicit hide keeps Qt from showing the card along with the layer; setOpen() shows it
    // when it is ready.
    hide();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    m_titleBar = new DialogTitleBar(this);
    outer->addWidget(m_titleBar);
    connect(m_titleBar, &DialogTitleBar::closeClicked, this, &DialogWindow::requestClose);
    connect(m_titleBar, &DialogTitleBar::dragStarted, this, [this] { m_dragOrigin = pos(); });
    connect(m_titleBar, &DialogTitleBar::dragged, this, [this](const QPoint &delta) {
        m_moved = true;
        place();
        QPoint p = m_dragOrigin + delta;
        const QRect area = m_layer->rect();
        // At least 80 pixels stay reachable sideways: a 450 wide dialog in a 1200 wide layer may
        // have x from -370 to 1120. Vertically the title bar stays inside, so the dialog can be
        // dragged back.
        p.setX(qBound(80 - width(), p.x(), area.width() - 80));
        p.setY(qBound(0, p.y(), qMax(0, area.height() - Theme::titleBarHeight)));
        move(p);
    });

    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("dialogSubtitle"));
    m_subtitle->setFixedHeight(24);
    m_subtitle->setContentsMargins(14, 0, 14, 0);
    m_subtitle->hide();
    outer->addWidget(m_subtitle);

    m_tabRow = new QWidget(this);
    m_tabRow->setObjectName(QStringLiteral("dialogTabRow"));
    m_tabRow->setAttribute(Qt::WA_StyledBackground, true);
    auto *tabLay = new QHBoxLayout(m_tabRow);
    tabLay->setContentsMargins(8, 3, 8, 0);
    m_tabs = new TabStrip(m_tabRow);
    m_tabs->setObjectName(QStringLiteral("dialogTabs"));
    tabLay->addWidget(m_tabs);
    m_tabRow->hide();
    outer->addWidget(m_tabRow);
    connect(m_tabs, &TabStrip::tabClicked, this, &DialogWindow::tabChanged);

    m_contentHolder = new QWidget(this);
    m_contentHolder->setObjectName(QStringLiteral("dialogContent"));
    m_contentLayout = new QVBoxLayout(m_contentHolder);
    m_contentLayout->setContentsMargins(16, 14, 16, 16);
    m_contentLayout->setSpacing(0);
    outer->addWidget(m_contentHolder, 1);

    m_footerHolder = new QWidget(this);
    m_footerHolder->setObjectName(QStringLiteral("dialogFooter"));
    m_footerHolder->setAttribute(Qt::WA_StyledBackground, true);
    m_footerLayout = new QVBoxLayout(m_footerHolder);
    m_footerLayout->setContentsMargins(12, 8, 12, 8);
    outer->addWidget(m_footerHolder);

    m_buttonRow = new QWidget(m_footerHolder);
    auto *btnLay = new QHBoxLayout(m_buttonRow);
    btnLay->setContentsMargins(0, 0, 0, 0);
    btnLay->setSpacing(8);
    m_ok = new KitButton(QStringLiteral("OK"), KitButton::Variant::Primary, m_buttonRow);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setMinimumWidth(76);
    m_cancel = new KitButton(QStringLiteral("Cancel"), KitButton::Variant::Default, m_buttonRow);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setMinimumWidth(76);
    m_help = new KitButton(QStringLiteral("Help"), KitButton::Variant::Flat, m_buttonRow);
    m_help->setObjectName(QStringLiteral("helpButton"));
    m_help->setIconName(Icons::Name::Help);
    btnLay->addWidget(m_ok);
    btnLay->addWidget(m_cancel);
    btnLay->addStretch(1);
    btnLay->addWidget(m_help);
    m_footerLayout->addWidget(m_buttonRow);

    connect(m_ok, &QPushButton::clicked, this, &DialogWindow::submit);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        Q_EMIT cancelClicked();
        if (m_cancelCloses)
            requestClose();
    });
    connect(m_help, &QPushButton::clicked, this, &DialogWindow::helpClicked);
    connect(m_layer, &OverlayLayer::layerResized, this, &DialogWindow::place);

    setDialogWidth(450);
}

DialogWindow::~DialogWindow()
{
    // Dialog and layer go together. When the dialog is deleted on its own, it first leaves the
    // layer, whose destructor would otherwise delete this child a second time. A layer that is
    // already dying must not be deleted again from here.
    if (m_layer && !m_layer->isDying()) {
        OverlayLayer *layer = m_layer;
        setParent(nullptr);
        delete layer;
    }
}

void DialogWindow::setTitle(const QString &title)
{
    m_titleBar->setTitle(title);
}

QString DialogWindow::title() const
{
    return m_titleBar->title();
}

void DialogWindow::setSubtitle(const QString &subtitle)
{
    m_subtitleText = subtitle;
    m_subtitle->setText(subtitle.toUpper());
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void DialogWindow::setTabs(const QList<KitTab> &tabs)
{
    m_tabs->setTabs(tabs);
    m_tabRow->setVisible(!tabs.isEmpty());
}

void DialogWindow::setActiveTab(const QString &id)
{
    m_tabs->setActiveTab(id);
}

QString DialogWindow::activeTab() const
{
    return m_tabs->activeTab();
}

void DialogWindow::setOkLabel(const QString &label)
{
    m_ok->setText(label);
}

void DialogWindow::setCancelLabel(const QString &label)
{
    m_cancel->setText(label);
}

void DialogWindow::setOkDisabled(bool disabled)
{
    m_okDisabled = disabled;
    updateOk();
}

void DialogWindow::setOkBusy(bool busy)
{
    m_okBusy = busy;
    updateOk();
}

// Disabled and busy are kept apart: ending the busy state does not enable an OK that was also
// disabled.
void DialogWindow::updateOk()
{
    m_ok->setEnabled(!m_okDisabled && !m_okBusy);
    m_ok->setBusy(m_okBusy);
}

void DialogWindow::setShowOk(bool show)
{
    m_showOk = show;
    updateFooter();
}

void DialogWindow::setShowCancel(bool show)
{
    m_showCancel = show;
    updateFooter();
}

void DialogWindow::setShowHelp(bool show)
{
    m_showHelp = show;
    updateFooter();
}

void DialogWindow::updateFooter()
{
    m_ok->setVisible(m_showOk);
    m_cancel->setVisible(m_showCancel);
    m_help->setVisible(m_showHelp);
    m_buttonRow->setVisible(!m_customFooter);
    // A custom footer shows the holder whatever the three flags say; without one, hiding all three
    // buttons removes the whole strip with its margins.
    m_footerHolder->setVisible(m_customFooter || m_showOk || m_showCancel || m_showHelp);
}

void DialogWindow::setDialogWidth(int px)
{
    m_width = px;
    setFixedWidth(px);
    fitHeight();
    place();
}

void DialogWindow::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    // Deleted at once, so pointers the caller keeps into the old content become invalid.
    // DialogEdits picks up the new fields on the layout request that follows.
    delete m_content;
    m_content = content;
    if (content) {
        m_contentLayout->addWidget(content);
        content->show();
    }
}

void DialogWindow::setFooter(QWidget *footer)
{
    if (m_customFooter == footer)
        return;
    delete m_customFooter;
    m_customFooter = footer;
    if (footer) {
        m_footerLayout->addWidget(footer);
        footer->show();
    }
    updateFooter();
}

void DialogWindow::setOpen(bool open)
{
    // A repeated call does nothing, so a closeRequested() handler may close the dialog itself
    // before requestClose() does.
    if (!m_layer || open == m_open)
        return;
    m_open = open;
    if (open) {
        m_moved = false;
        if (DialogEdits *edits = DialogEdits::find(*this))
            edits->setDirty(false);
        QWidget *focus = QApplication::focusWidget();
        m_focusBefore = (focus && !isAncestorOf(focus)) ? focus : nullptr;
        // A layer that is still visible is in the middle of closing; its progress is left alone
        // instead of jumping back to zero.
        const bool fresh = !m_layer->isVisible();
        if (fresh)
            m_layer->setProgress(m_animationMs > 0 ? 0.0 : 1.0);
        m_layer->showLayer();
        show(); // children count in the layout only once shown
        fitHeight();
        place();
        QPixmap snap;
        if (m_animationMs > 0) {
            snap = grab();
            // The real widget stays hidden while the animation runs on the snapshot, which also
            // keeps isSettled() false until the end.
            hide();
        }
        m_layer->animateTo(1.0, m_animationMs, snap, geometry(), [this] {
            if (!m_open)
                return;
            show();
            focusFirst();
            Q_EMIT opened();
        });
    } else {
        QPixmap snap;
        const QRect r = geometry();
        if (m_animationMs > 0) {
            // Closing during the opening animation finds the card hidden; it is shown just long
            // enough to be grabbed.
            if (!isVisible())
                show();
            snap = grab();
        }
        hide();
        m_layer->animateTo(0.0, m_animationMs, snap, r, [this] {
            if (m_open)
                return;
            m_layer->hideLayer();
            // Runs before closed(), so a handler of that signal can still send the focus
            // elsewhere.
            if (m_focusBefore)
                m_focusBefore->setFocus(Qt::OtherFocusReason);
            Q_EMIT closed();
        });
    }
}

bool DialogWindow::submit()
{
    // Does not look at m_showOk: Enter submits even when the OK button is hidden.
    if (!m_open || m_okDisabled || m_okBusy)
        return false;
    Q_EMIT submitted();
    return true;
}

void DialogWindow::requestClose()
{
    Q_EMIT closeRequested();
    // Read after the signal, so a directly connected handler can still call
    // setCloseOnRequest(false) and keep the dialog open.
    if (m_closeOnRequest)
        setOpen(false);
}

void DialogWindow::fitHeight()
{
    QLayout *lay = layout();
    if (!lay)
        return;
    ensurePolished(); // style sheet sizes count before the first show
    lay->activate();
    // Wrapped text gets taller as the dialog gets narrower, so such a layout is asked for its
    // height at this width.
    int h = lay->hasHeightForWidth() ? lay->totalHeightForWidth(m_width) : lay->totalSizeHint().height();
    h = qMax(h, lay->totalMinimumSize().height());
    // Leaves 8 pixels above and below: a 600 high layer allows 584, which place() then centres at
    // y 8.
    if (m_layer && m_layer->height() > 0)
        h = qMin(h, m_layer->height() - 16);
    resize(m_width, h);
}

void DialogWindow::place()
{
    if (!m_layer)
        return;
    const QRect area = m_layer->rect();
    if (!m_moved) {
        move(area.x() + (area.width() - width()) / 2, qMax(8, area.y() + (area.height() - height()) / 2));
    } else {
        QPoint p = pos();
        // After a drag the position is the user's; it is just pulled back within the drag limits,
        // for example when the layer shrinks.
        p.setX(qBound(80 - width(), p.x(), area.width() - 80));
        p.setY(qBound(0, p.y(), qMax(0, area.height() - Theme::titleBarHeight)));
        move(p);
    }
}

void DialogWindow::keepTop()
{
    // An open dialog whose height changes (a message line, a section that loads) grows and shrinks at its bottom
    // edge: re-centring would move the title bar and the buttons from under the pointer. It moves up only as far as
    // it must to stay inside the window.
    if (!m_layer)
        return;
    const int lowest = m_layer->rect().height() - height() - 8;
    // In a 700 high layer, a dialog at y 200 that grows from 300 to 520 gets a lowest of 172 and
    // moves there; when it shrinks again it stays at 172.
    move(pos().x(), qMax(8, qMin(pos().y(), lowest)));
}

QList<QWidget *> DialogWindow::focusChain() const
{
    QList<QWidget *> chain;
    QWidget *w = const_cast<DialogWindow *>(this);
    // Qt's focus chain is a ring that also runs through widgets outside the dialog; the walk ends
    // on coming back to the dialog, and the count bounds it in any case.
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == this)
            break;
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(const_cast<DialogWindow *>(this)) &&
            w->isEnabled())
            chain.append(w);
    }
    return chain;
}

// Tries the initial widget, then the content's first field, then OK, then the dialog itself, so
// that keys reach keyPressEvent(). The card must be showing already, as isVisible() is false for
// children of a hidden one.
void DialogWindow::focusFirst()
{
    if (m_initialFocus && isAncestorOf(m_initialFocus) && m_initialFocus->isVisible()) {
        m_initialFocus->setFocus(Qt::TabFocusReason);
        return;
    }
    for (QWidget *w : focusChain()) {
        if (m_content && m_content->isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (m_ok->isVisible() && m_ok->isEnabled())
        m_ok->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

// Qt passes Tab up from a child to this override, which keeps the focus in the dialog by wrapping.
// With 4 widgets, Shift+Tab on index 0 gives (0 - 1 + 4) % 4 = 3, and Tab on 3 gives 8 % 4 = 0.
// From outside the chain it goes to the first widget. An empty chain still returns true, so Tab
// does not move on to the window behind.
bool DialogWindow::focusNextPrevChild(bool next)
{
    const QList<QWidget *> chain = focusChain();
    if (chain.isEmpty())
        return true;
    int i = chain.indexOf(QApplication::focusWidget());
    i = i < 0 ? 0 : (i + (next ? 1 : -1) + chain.size()) % chain.size();
    chain[i]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool DialogWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest: {
        if (DialogEdits *edits = DialogEdits::find(*this))
            edits->connectFields(); // fields a form adds later (a section that loads) count too
        const bool r = QWidget::event(event);
        fitHeight();
        // A visible, undragged dialog keeps its top edge; one still opening is centred anew, and a
        // dragged one is just kept within its limits.
        if (isSettled() && !m_moved)
            keepTop();
        else
            place();
        return r;
    }
    case QEvent::Show:
        if (m_layer)
            m_layer->setCardRect(geometry());
        break;
    case QEvent::Hide:
        // The rectangle follows the visible card and is emptied with it; the move and resize
        // handlers skip a hidden card so that it stays empty.
        if (m_layer)
            m_layer->setCardRect(QRect());
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void DialogWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_layer && isVisible())
        m_layer->setCardRect(geometry());
}

void DialogWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_layer && isVisible())
        m_layer->setCardRect(geometry());
}

void DialogWindow::keyPressEvent(QKeyEvent *event)
{
    const auto b = KeyMap::find(KeyContext::Dialog, event->keyCombination());
    if (!b) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (b->action == KeyAction::Submit) {
        // Enter on a focused button presses it (a tick box or an option is no button to press here).
        QWidget *focus = QApplication::focusWidget();
        // Enter on a focused Cancel thus cancels instead of submitting; a focused but disabled
        // button swallows the key.
        auto *button = qobject_cast<QAbstractButton *>(focus);
        if (button && isAncestorOf(button) && !qobject_cast<QCheckBox *>(button) &&
            !qobject_cast<QRadioButton *>(button)) {
            if (button->isEnabled())
                button->click();
        } else {
            submit();
        }
    } else if (b->action == KeyAction::Cancel) {
        // A long form asks before Escape throws away what was typed.
        DialogEdits *edits = DialogEdits::find(*this);
        if (!edits || !edits->askBeforeClosing())
            requestClose();
    }
    event->accept();
}

void DialogWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::surface());
    p.setPen(Theme::menuBorder());
    // drawRect() with a one pixel pen covers one pixel more than the rectangle's width and height,
    // hence the -1: at width 450 the right edge falls on column 449.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
