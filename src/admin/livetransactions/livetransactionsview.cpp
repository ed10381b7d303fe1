/*
 * Shows a live event stream in a panel: stream state, filter, pause and clear controls on top, a
 * table or a hint in the middle, a depth line below. Clicks only call the model m_vm, which holds
 * the state; its changed() signal runs refresh(), which reads the model again and sets the widgets
 * to match. Kept events take a second path, from activityKept() straight to the sound sink. The
 * widgets must be built before open() and the first refresh(), because refresh() uses them without
 * null checks. The destructor pairs open() with close().
 */
#include "admin/livetransactions/livetransactionsview.h"

#include "admin/livetransactions/activitycelldelegate.h"
#include "admin/livetransactions/streamindicator.h"
#include "app/livetransactions/livetransactionstablemodel.h"
#include "core/soundsink.h"
#include "ui/kit/choiceswitch.h"
#include "ui/kit/datatable.h"
#include "ui/kit/hintpage.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using Filter = LiveTransactionsModel::Filter;

// Gives the order of the choices in the switch. buildActions() also searches this list to turn a
// chosen label back into a filter, so a filter left out here can't be picked.
constexpr Filter kFilters[] = {Filter::All, Filter::Trade, Filter::Wallet};

} // namespace

LiveTransactionsView::LiveTransactionsView(LiveChannel &live, const Clock &clock, SoundSink &sounds, QWidget *parent,
                                           int rereadMs)
    : QWidget(parent)
    , m_vm(new LiveTransactionsModel(live, clock, rereadMs, this))
{
    setObjectName(QStringLiteral("liveTransactionsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("liveTransactionsPanel"));
    m_panel->setTitle(LiveTransactionsModel::title());
    m_panel->setSubtitle(LiveTransactionsModel::subtitle());
    m_panel->setMaximizable(true);
    layout->addWidget(m_panel);
    // The three build steps fill members that refresh() needs, and they use m_panel and m_vm, so
    // both must exist by now.
    buildActions();
    m_panel->setContent(buildContent());
    m_panel->setFooter(buildFooter());

    connect(m_vm, &LiveTransactionsModel::changed, this, &LiveTransactionsView::refresh);
    // The handler holds the sink by reference, so the sink must outlive this view.
    connect(m_vm, &LiveTransactionsModel::activityKept, this,
            [&sounds](const QString &type) { sounds.playActivity(type); });
    // Opened only after both connections are made, so that a signal sent during open() is not
    // lost. The refresh() after it sets the first state even if open() sends none.
    m_vm->open();
    refresh();
}

LiveTransactionsView::~LiveTransactionsView()
{
    // Runs while the view's widgets still exist, so a changed() sent while closing can still be
    // handled by refresh(). The model itself is a child and is deleted later, by the QObject base.
    m_vm->close();
}

void LiveTransactionsView::buildActions()
{
    m_indicator = new StreamIndicator;
    m_indicator->setObjectName(QStringLiteral("liveTransactionsIndicator"));
    m_panel->addAction(m_indicator);

    QList<ChoiceSwitch::Option> options;
    for (Filter filter : kFilters) {
        // The label serves as both the value and the shown text of the option, so the filter
        // labels must differ from each other.
        const QString label = LiveTransactionsModel::filterLabel(filter);
        options.append({label, label, KitTone::Accent});
    }
    m_filter = new ChoiceSwitch(options);
    m_filter->setObjectName(QStringLiteral("liveTransactionsFilter"));
    // Set before chosen() is connected, so choosing the first value here does not call the model.
    m_filter->setValue(LiveTransactionsModel::filterLabel(Filter::All));
    connect(m_filter, &ChoiceSwitch::chosen, m_vm, [this](const QString &value) {
        // Maps the label back to its filter. A value that matches no label leaves the model's
        // filter as it was.
        for (Filter filter : kFilters) {
            if (LiveTransactionsModel::filterLabel(filter) == value)
                m_vm->setFilter(filter);
        }
    });
    m_panel->addAction(m_filter);

    m_pause = new KitButton(LiveTransactionsModel::pauseText());
    m_pause->setObjectName(QStringLiteral("liveTransactionsPause"));
    // Reads the paused state at the click and asks for the opposite; the button's look changes
    // later, in refresh().
    connect(m_pause, &QPushButton::clicked, m_vm, [this] { m_vm->setPaused(!m_vm->isPaused()); });
    m_panel->addAction(m_pause);

    m_clear = new KitButton(QString(), KitButton::Variant::Flat);
    m_clear->setObjectName(QStringLiteral("liveTransactionsClear"));
    m_clear->setIconName(Icons::Name::Trash);
    m_clear->setToolTip(LiveTransactionsModel::clearTip());
    connect(m_clear, &QPushButton::clicked, m_vm, &LiveTransactionsModel::clear);
    m_panel->addAction(m_clear);
}

QWidget *LiveTransactionsView::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("liveTransactionsContent"));
    auto *cl = new QVBoxLayout(content);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);

    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("liveTransactionsStack"));
    m_table = new DataTable;
    m_table->setObjectName(QStringLiteral("liveTransactionsTable"));
    m_table->setItemDelegate(new ActivityCellDelegate(m_table));
    m_table->setUniformRowHeight(34); // the account and symbol cells have a second line
    m_table->setModel(m_vm->table());
    m_stack->addWidget(m_table);
    m_hint = new HintPage(QString(), QStringLiteral("liveTransactionsHint"));
    m_hint->setIcon(Icons::Name::Chart);
    m_hint->setDetail(LiveTransactionsModel::emptyHint());
    m_stack->addWidget(m_hint);
    cl->addWidget(m_stack, 1);

    m_pausedBar = new QLabel(LiveTransactionsModel::pausedNote());
    m_pausedBar->setObjectName(QStringLiteral("liveTransactionsPausedBar"));
    m_pausedBar->setAlignment(Qt::AlignCenter);
    m_pausedBar->setFont(Theme::font(Theme::fontPx, true));
    // The border colour is written as HexArgb because the plain name() would drop its alpha.
    m_pausedBar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-top: 1px solid %3; "
                                              "padding: 5px; }")
                                   .arg(Theme::warningSoft().name(), Theme::warning().name(),
                                        Theme::alpha(Theme::warning(), 90).name(QColor::HexArgb)));
    // An explicit hide() keeps the bar hidden when its parent is shown; refresh() decides from
    // then on.
    m_pausedBar->hide();
    cl->addWidget(m_pausedBar);
    return content;
}

QWidget *LiveTransactionsView::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("liveTransactionsFooter"));
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    m_depth = new QLabel(footer);
    m_depth->setObjectName(QStringLiteral("liveTransactionsDepth"));
    m_depth->setProperty("kitRole", QStringLiteral("muted"));
    fl->addWidget(m_depth);
    fl->addStretch(1);
    return footer;
}

void LiveTransactionsView::refresh()
{
    m_indicator->setLive(m_vm->isConnected());
    const bool paused = m_vm->isPaused();
    // The button names what a click will do, not the current state: while paused it offers to
    // resume, in the primary look.
    m_pause->setText(paused ? LiveTransactionsModel::resumeText() : LiveTransactionsModel::pauseText());
    m_pause->setVariant(paused ? KitButton::Variant::Primary : KitButton::Variant::Default);
    m_pausedBar->setVisible(paused);
    m_clear->setVisible(!m_vm->events().isEmpty());
    m_hint->label()->setText(m_vm->emptyTitle());
    // With 0 data rows the hint page is in front, from 1 row on the table. The cast gives both
    // branches a common pointer type, which the conditional operator needs.
    m_stack->setCurrentWidget(m_vm->table()->dataRowCount() > 0 ? static_cast<QWidget *>(m_table) : m_hint);
    m_depth->setText(m_vm->streamDepthText());
}
