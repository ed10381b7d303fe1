/*
 * Builds a framed panel and moves its body between two parents: the frame itself and, while
 * maximized, an OverlayLayer over the window. The constructor lays out title row, second row, a
 * stretch and the footer, and setContent relies on that order to swap the stretch for the content.
 * setMaximized performs the move, carries the keyboard focus along and announces the change, while
 * placeMaximized sizes the body whenever the layer is resized. Clicks on tabs and search input are
 * passed on as the frame's own signals.
 */
#include "ui/kit/panelframe.h"

#include "app/workspace/keymap.h"
#include "ui/kit/elidedlabel.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/overlaylayer.h"
#include "ui/kit/panelheading.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

/// Escape out of a maximised panel: keys no control of the panel used arrive at its body on their way up.
class MaximisedKeys : public QObject
{
public:
    explicit MaximisedKeys(PanelFrame *frame)
        : QObject(frame)
        , m_frame(frame)
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Outside the maximized state the key is left alone and travels on to the widgets above.
        if (event->type() != QEvent::KeyPress || !m_frame->isMaximized())
            return false;
        const auto b = KeyMap::find(KeyContext::Panel, static_cast<QKeyEvent *>(event)->keyCombination());
        if (!b || b->action != KeyAction::RestorePanel)
            return false;
        m_frame->setMaximized(false);
        return true;
    }

private:
    PanelFrame *m_frame;
};

} // namespace

PanelFrame::PanelFrame(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("panelFrame"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("panelBody"));
    m_body->setAttribute(Qt::WA_StyledBackground, true);
    // The filter is a child of the frame, not of the body it watches, so it stays in place while
    // the body changes parents.
    m_body->installEventFilter(new MaximisedKeys(this));
    m_outer->addWidget(m_body);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(1, 1, 1, 1);
    m_bodyLayout->setSpacing(0);

    auto *titleRow = new QWidget(m_body);
    titleRow->setObjectName(QStringLiteral("panelTitleRow"));
    titleRow->setAttribute(Qt::WA_StyledBackground, true);
    titleRow->setFixedHeight(36);
    auto *tl = new QHBoxLayout(titleRow);
    tl->setContentsMargins(12, 0, 6, 0);
    tl->setSpacing(10);
    m_title = new PanelHeading(titleRow);
    tl->addWidget(m_title);
    m_subtitle = new ElidedLabel(QString(), titleRow);
    m_subtitle->setObjectName(QStringLiteral("panelSubtitle"));
    QFont sf = Theme::font(Theme::smallFontPx);
    sf.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    m_subtitle->setFont(sf);
    tl->addWidget(m_subtitle, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(6);
    tl->addLayout(m_actions);
    m_maxButton = new QToolButton(titleRow);
    m_maxButton->setObjectName(QStringLiteral("panelMaximize"));
    m_maxButton->setIconSize(QSize(14, 14));
    m_maxButton->setFixedSize(26, 26);
    m_maxButton->setCursor(Qt::PointingHandCursor);
    // Hidden until setMaximizable(true).
    m_maxButton->hide();
    tl->addWidget(m_maxButton);
    connect(m_maxButton, &QToolButton::clicked, this, [this] { setMaximized(!m_maximized); });
    m_bodyLayout->addWidget(titleRow);

    m_secondRow = new QWidget(m_body);
    m_secondRow->setObjectName(QStringLiteral("panelSecondRow"));
    m_secondRow->setAttribute(Qt::WA_StyledBackground, true);
    m_secondRow->setFixedHeight(32);
    auto *sl = new QHBoxLayout(m_secondRow);
    sl->setContentsMargins(6, 0, 8, 0);
    sl->setSpacing(8);
    m_tabs = new TabStrip(m_secondRow);
    m_tabs->setObjectName(QStringLiteral("panelTabs"));
    sl->addWidget(m_tabs, 1, Qt::AlignBottom);
    m_search = new SearchField(m_secondRow);
    sl->addWidget(m_search, 0, Qt::AlignVCenter);
    m_secondRow->hide();
    m_bodyLayout->addWidget(m_secondRow);
    connect(m_tabs, &TabStrip::tabClicked, this, &PanelFrame::tabChanged);
    connect(m_search, &SearchField::searchChanged, this, &PanelFrame::searchChanged);

    m_bodyLayout->addStretch(1); // replaced by the content

    m_footerHolder = new QWidget(m_body);
    m_footerHolder->setObjectName(QStringLiteral("panelFooter"));
    m_footerHolder->setAttribute(Qt::WA_StyledBackground, true);
    m_footerHolder->setMinimumHeight(26);
    auto *fl = new QHBoxLayout(m_footerHolder);
    fl->setContentsMargins(12, 3, 12, 3);
    m_footerHolder->hide();
    m_bodyLayout->addWidget(m_footerHolder);
    // The state is already false, so this only sets the button's icon and tooltip and returns
    // before moving anything or emitting a signal.
    setMaximized(false);
}

// m_layer clears itself when the layer is destroyed, and isDying covers the time in which the
// layer's destructor is still running.
PanelFrame::~PanelFrame()
{
    // while maximized the body lives on the layer and goes with it
    if (m_layer && !m_layer->isDying())
        delete m_layer;
}

void PanelFrame::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString PanelFrame::title() const
{
    return m_title->text();
}

void PanelFrame::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle.toUpper());
}

QString PanelFrame::subtitle() const
{
    return m_subtitle->text();
}

void PanelFrame::addAction(QWidget *action)
{
    m_actions->addWidget(action);
}

KitButton *PanelFrame::addActionButton(const QString &text, std::optional<Icons::Name> icon)
{
    auto *b = new KitButton(text, KitButton::Variant::Default);
    if (icon)
        b->setIconName(*icon);
    addAction(b);
    return b;
}

void PanelFrame::setMaximizable(bool maximizable)
{
    m_maxButton->setVisible(maximizable);
}

bool PanelFrame::isMaximizable() const
{
    // isHidden reads the explicit hide flag, so the answer is right even when the frame itself is
    // not on screen, where isVisible would be false.
    return !m_maxButton->isHidden();
}

// Moves the body to the layer or back. Setting the current state again refreshes only the icon and
// tooltip and emits nothing.
void PanelFrame::setMaximized(bool maximized)
{
    const bool changed = maximized != m_maximized;
    m_maximized = maximized;
    m_maxButton->setIcon(Icons::icon(maximized ? Icons::Name::Restore : Icons::Name::Maximize, Theme::textMuted()));
    m_maxButton->setToolTip(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
    if (!changed)
        return;
    // The body changes parents, which takes the focus from a control inside it: the keyboard stays where it was.
    QPointer<QWidget> focus = QApplication::focusWidget();
    // Focus outside the panel is not remembered: restoring then leaves it where it is, while
    // maximizing gives it to the content, or to the body if there is none.
    if (focus && !m_body->isAncestorOf(focus))
        focus = nullptr;
    if (maximized) {
        // The layer is created on first use and reused for later maximizing.
        if (!m_layer) {
            m_layer = new OverlayLayer(this, Theme::alpha(Qt::black, 56));
            m_layer->setBlurred(true);
            m_layer->setObjectName(QStringLiteral("panelLayer"));
            connect(m_layer, &OverlayLayer::layerResized, this, &PanelFrame::placeMaximized);
        }
        m_layer->setProgress(1.0);
        m_layer->showLayer(); // blurs the window as it is, panel included
        m_outer->removeWidget(m_body);
        m_body->setParent(m_layer);
        // Needs the size that showLayer gave the layer and m_maximized already set, or it would
        // return without placing the body.
        placeMaximized();
        // A widget is hidden when its parent changes, so it has to be shown again, here and on the
        // way back.
        m_body->show();
        // The window below the layer takes no keys: the keyboard goes along with the panel.
        if (!focus)
            focus = m_content ? m_content : m_body;
    } else {
        // The body returns to the frame's layout before the layer is hidden.
        m_body->setParent(this);
        m_outer->addWidget(m_body);
        m_body->show();
        if (m_layer)
            m_layer->hideLayer();
    }
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    // Emitted last, so listeners find the body in its new place and the focus settled.
    Q_EMIT maximizedChanged(maximized);
}

// Centres the body with a margin of 40, or 16 when the layer is narrower than 640. A layer 1000 by
// 700 gives a body of 920 by 620 at 40, 40; one 2000 wide is capped at 1600 and starts at x 200.
void PanelFrame::placeMaximized()
{
    if (!m_layer || !m_maximized)
        return;
    const QSize area = m_layer->size();
    const int margin = area.width() >= 640 ? 40 : 16;
    const int w = qMin(maximizedMaxWidth, area.width() - 2 * margin);
    const int h = area.height() - 2 * margin;
    // Clamping to 0 covers a layer smaller than its two margins, where the sizes would be
    // negative.
    m_body->setGeometry((area.width() - w) / 2, margin, qMax(0, w), qMax(0, h));
    m_layer->setCardRect(m_body->geometry());
}

void PanelFrame::setTabs(const QList<KitTab> &tabs)
{
    m_tabs->setTabs(tabs);
    updateSecondRow();
}

void PanelFrame::setActiveTab(const QString &id)
{
    m_tabs->setActiveTab(id);
}

QString PanelFrame::activeTab() const
{
    return m_tabs->activeTab();
}

void PanelFrame::setShowSearch(bool show)
{
    m_showSearch = show;
    updateSecondRow();
}

void PanelFrame::setSearchPlaceholder(const QString &placeholder)
{
    m_search->setPlaceholderText(placeholder);
}

void PanelFrame::setSearchText(const QString &text)
{
    // An equal text is not set again, so a view can write back what searchChanged reported without
    // disturbing the field.
    if (m_search->text() != text)
        m_search->setText(text);
}

QString PanelFrame::searchText() const
{
    return m_search->text();
}

// The row is shown when it has a search field or at least one tab; both setters that affect this
// call here.
void PanelFrame::updateSecondRow()
{
    m_search->setVisible(m_showSearch);
    m_secondRow->setVisible(m_showSearch || !m_tabs->tabs().isEmpty());
}

void PanelFrame::setContent(QWidget *content)
{
    // the layout ends with: [second row] content-or-stretch [footer]
    const int index = m_bodyLayout->indexOf(m_secondRow) + 1;
    // takeAt hands over the layout item but not its widget, so the two are freed separately. The
    // widget is deleted later, from the event loop, and a scroll area made here takes the content
    // inside it along.
    if (QLayoutItem *old = m_bodyLayout->takeAt(index)) {
        if (old->widget())
            old->widget()->deleteLater();
        delete old;
    }
    // m_content is the widget the caller gave, m_contentWrap the one that sits in the layout; they
    // differ when a scroll area is put around it.
    m_content = content;
    if (!content) {
        m_contentWrap = nullptr;
        // Without content the stretch comes back, which keeps the footer at the bottom and leaves
        // an item at this index for the next call to take.
        m_bodyLayout->insertStretch(index, 1);
        return;
    }
    if (qobject_cast<QAbstractScrollArea *>(content)) {
        m_contentWrap = content;
    } else {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("panelScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);
        m_contentWrap = scroll;
    }
    m_bodyLayout->insertWidget(index, m_contentWrap, 1);
    m_contentWrap->show();
}

void PanelFrame::setFooter(QWidget *footer)
{
    // This check must come before the delete, or passing the current footer again would destroy
    // the widget about to be shown.
    if (m_footer == footer)
        return;
    // The old footer is destroyed at once, so pointers to it are invalid after this call; deleting
    // null does nothing.
    delete m_footer;
    m_footer = footer;
    if (footer) {
        m_footerHolder->layout()->addWidget(footer);
        footer->show();
    }
    m_footerHolder->setVisible(footer != nullptr);
}
