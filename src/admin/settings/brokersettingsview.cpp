/*
 * Builds a settings page of cards in one or two columns and keeps it in step with
 * BrokerSettingsModel. Edits and clicks go to the model; its changed signal runs refresh(), which
 * sets the fixed widgets again and rebuilds the lists of runs, snapshot buttons, overrides and
 * notifications from scratch. Acts that need a yes go through ask(), which parks the action in
 * m_pending until the shared dialog is confirmed. The same dialog shows the model's alerts. The
 * build methods run once, in the constructor, and have to finish before the first refresh().
 */
#include "admin/settings/brokersettingsview.h"

#include "admin/risk/livedot.h"
#include "admin/settings/notificationrow.h"

#include "app/settings/brokersettingsmodel.h"
#include "model/jsonreader.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/datefield.h"
#include "ui/kit/formrows.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggleswitch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Each pair is a caption and the suffix of its setting keys: "MCX" leads to market_open_MCX and
// market_close_MCX. One pair of times under the NSE suffix stands for the three exchanges of the
// first caption.
const QString kTimeGroups[][2] = {{QStringLiteral("NSE / NFO / BSE"), QStringLiteral("NSE")},
                                  {QStringLiteral("MCX Commodities"), QStringLiteral("MCX")},
                                  {QStringLiteral("CDS Currencies"), QStringLiteral("CDS")}};

/// A titled card; the returned layout holds its body.
QVBoxLayout *card(const QString &title, const QString &objectName, QWidget **out)
{
    // The frame is made without a parent and handed back through `out`; it gets one when the
    // caller's card is added to a column.
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setProperty("kitRole", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(6);
    auto *heading = new QLabel(title);
    heading->setProperty("kitRole", QStringLiteral("sectionTitle"));
    layout->addWidget(heading);
    *out = frame;
    return layout;
}

QLabel *toneLabel(const QString &text, const QString &tone, const QString &objectName = {})
{
    // The style properties are set while the label is new; a tone that changes later goes through
    // Theme::setStyleProperty(), as refresh() does for the badge and the snapshot message.
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setProperty("kitRole", QStringLiteral("banner"));
    label->setProperty("kitTone", tone);
    return label;
}

void clearLayout(QLayout *layout)
{
    // takeAt(0) gives null once the layout is empty, which ends the loop. Nested layouts are
    // emptied by recursion, which the run rows and the override grid rely on.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // a button of the list may be the one whose click led here: delete it once its signal is done
            w->hide();
            // Leaving the parent at once matters because the rebuilt list reuses the same object
            // names: until the deferred delete runs, a search by name from the view would
            // otherwise still find the old widget.
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // For a widget this frees just the layout's wrapper, as the widget goes by deleteLater().
        // For a nested layout the item is the layout itself, so it is deleted here, after it has
        // been emptied.
        delete item;
    }
}

QLineEdit *timeField(const QString &objectName, const QString &text)
{
    auto *field = new QLineEdit(text);
    field->setObjectName(objectName);
    field->setPlaceholderText(QStringLiteral("HH:MM"));
    field->setMaximumWidth(70);
    return field;
}

QString runTone(SquareOffRun::Tone tone)
{
    // There is no default case, so a compiler that checks switches can point out a new enumerator.
    // Neutral shares the last return with values outside the enum.
    switch (tone) {
    case SquareOffRun::Tone::Success:
        return QStringLiteral("profit");
    case SquareOffRun::Tone::Partial:
        return QStringLiteral("warning");
    case SquareOffRun::Tone::Failed:
        return QStringLiteral("loss");
    case SquareOffRun::Tone::Neutral:
        break;
    }
    return QStringLiteral("muted");
}

} // namespace

BrokerSettingsView::BrokerSettingsView(RestClient &rest, AuthStore &auth, QWidget *parent, int animationMs)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("brokerSettingsView"));
    // The model comes before the widgets, because the build methods already read from it: the
    // timer fields take their first text there, and the metadata card its identity and role.
    m_vm = new BrokerSettingsModel(rest, auth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("settingsPanel"));
    m_panel->setTitle(QStringLiteral("Broker Configuration"));
    m_panel->setSubtitle(QStringLiteral("System Control Center"));
    m_panel->setMaximizable(true);
    layout->addWidget(m_panel);

    m_refresh = new RefreshButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("settingsRefresh"));
    connect(m_refresh, &QToolButton::clicked, m_vm, &BrokerSettingsModel::load);
    m_panel->addAction(m_refresh);
    auto *dot = new LiveDot;
    dot->setObjectName(QStringLiteral("settingsEngineDot"));
    m_panel->addAction(dot);
    m_panel->addAction(toneLabel(QStringLiteral("ENGINE CONNECTED"), QStringLiteral("profit"),
                                 QStringLiteral("settingsEngineConnected")));

    // The order of the two pages is fixed by refresh(), which picks index 0 while loading and 1
    // otherwise.
    m_stack = new QStackedWidget;
    auto *spinner = new QLabel(QStringLiteral("Loading..."));
    spinner->setObjectName(QStringLiteral("settingsSpinner"));
    spinner->setProperty("kitRole", QStringLiteral("muted"));
    spinner->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(spinner);
    m_stack->addWidget(buildContent());
    m_panel->setContent(m_stack);
    m_panel->setFooter(buildFooter());

    // One dialog serves the questions and the alerts, so ask() and showAlert() each set its mode
    // anew before opening it.
    m_confirm = new ConfirmDialog(this, animationMs);
    m_confirm->setObjectName(QStringLiteral("settingsConfirm"));
    connect(m_confirm, &ConfirmDialog::confirmed, this, [this] {
        // The action is taken out of m_pending before it runs. It can therefore run once at most,
        // and if it leads to a new question or an alert, what that stores in m_pending is not
        // wiped afterwards.
        if (auto action = std::exchange(m_pending, nullptr))
            action();
    });
    // Closing the dialog without a yes drops the parked action, so a later confirmation cannot run
    // it.
    connect(m_confirm, &DialogWindow::closeRequested, this, [this] { m_pending = nullptr; });
    connect(m_vm, &BrokerSettingsModel::alert, this, &BrokerSettingsView::showAlert);
    // The two notification inputs are not written by refresh(), so the model needs this separate
    // signal to empty them; the priority goes back to 0, as at the start.
    connect(m_vm, &BrokerSettingsModel::notificationFieldsCleared, this, [this] {
        m_notifContent->clear();
        m_notifPriority->setText(QStringLiteral("0"));
    });
    // refresh() uses widgets from nearly every build method, so it is connected once they are all
    // in place. The direct call then shows the starting state before load() is asked for data.
    connect(m_vm, &BrokerSettingsModel::changed, this, &BrokerSettingsView::refresh);
    refresh();
    m_vm->load();
}

BrokerSettingsView::~BrokerSettingsView()
{
    // The dialog lives on the window, not inside this view.
    delete m_confirm;
}

bool BrokerSettingsView::twoColumns() const
{
    // The layout's own direction is the single record of the current arrangement; no separate flag
    // has to be kept in step.
    return m_columns->direction() == QBoxLayout::LeftToRight;
}

void BrokerSettingsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Turning the direction rearranges the same widgets, so typed text and focus survive a resize.
    // A width of exactly twoColumnWidth already gives two columns.
    m_columns->setDirection(width() >= twoColumnWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QWidget *BrokerSettingsView::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom, content);
    m_columns->setContentsMargins(8, 8, 8, 8);
    m_columns->setSpacing(10);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    // A braced list is evaluated from left to right, so the cards are built in the order in which
    // they appear. The stretch after them keeps them at the top of their column.
    for (QWidget *w : {buildEmergency(), buildSquareOff(), buildSnapshot()})
        left->addWidget(w);
    left->addStretch(1);
    for (QWidget *w : {buildTimers(), buildMetadata(), buildNotifications()})
        right->addWidget(w);
    right->addStretch(1);
    // Equal stretch factors share the width evenly when the columns stand side by side; in the
    // single-column arrangement the right group follows below the left.
    m_columns->addLayout(left, 1);
    m_columns->addLayout(right, 1);
    auto *scroll = new QScrollArea;
    // The content follows the width of the scroll area instead of keeping its own size, so the
    // cards can grow and shrink with the view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

QWidget *BrokerSettingsView::buildFooter()
{
    auto *footer = new QWidget;
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *ready = new QLabel(QStringLiteral("System Ready"));
    ready->setProperty("kitRole", QStringLiteral("muted"));
    layout->addWidget(ready);
    layout->addStretch(1);
    // refresh() turns this button off without the manage permission, and shows it busy and
    // disabled while the model is saving.
    m_sync = new KitButton(QStringLiteral("Synchronize All"), KitButton::Variant::Primary);
    m_sync->setObjectName(QStringLiteral("settingsSync"));
    connect(m_sync, &QAbstractButton::clicked, m_vm, &BrokerSettingsModel::synchronizeAll);
    layout->addWidget(m_sync);
    return footer;
}

QWidget *BrokerSettingsView::buildEmergency()
{
    QWidget *box = nullptr;
    QVBoxLayout *layout = card(QStringLiteral("Emergency Control"), QStringLiteral("settingsEmergency"), &box);
    // The badge and the switch below start without text; refresh() fills in both from halted().
    m_statusBadge = toneLabel(QString(), QStringLiteral("profit"), QStringLiteral("settingsStatusBadge"));
    layout->addWidget(m_statusBadge, 0, Qt::AlignLeft);
    m_killSwitch = new KitButton(QString(), KitButton::Variant::Danger);
    m_killSwitch->setObjectName(QStringLiteral("settingsKillSwitch"));
    // The model is asked at the click whether trading is halted, and that picks the question and
    // its severity. Both questions lead to the same toggleKillSwitch(), which takes no direction.
    connect(m_killSwitch, &QAbstractButton::clicked, this, [this] {
        if (m_vm->halted())
            ask(QStringLiteral("Resume Trading"),
                QStringLiteral("Are you sure you want to re-enable trading globally?"), false,
                [this] { m_vm->toggleKillSwitch(); });
        else
            ask(QStringLiteral("Halt Trading"),
                QStringLiteral("⚠️ CRITICAL: Are you sure you want to HALT all trading globally for ALL users?"),
                true, [this] { m_vm->toggleKillSwitch(); });
    });
    layout->addWidget(m_killSwitch);
    auto *row = new QHBoxLayout;
    m_leverage = FormRows::numberField(QStringLiteral("settingsLeverage"), 2, box);
    FormRows::setUnit(m_leverage, QStringLiteral("X"));
    m_stale = FormRows::numberField(QStringLiteral("settingsStale"), 0, box);
    // textEdited fires when the user types and not on setText(), so refreshFields() can write into
    // the field without sending the value back to the model as an edit.
    connect(m_leverage, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_vm->setLocal(QStringLiteral("global_leverage_cap"), t); });
    connect(m_stale, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_vm->setLocal(QStringLiteral("stale_price_threshold_seconds"), t); });
    row->addWidget(FormRows::labelled(QStringLiteral("Global Leverage (X)"), m_leverage, box));
    row->addWidget(FormRows::labelled(QStringLiteral("Stale Price (Sec)"), m_stale, box));
    layout->addLayout(row);
    m_applyRisk = new KitButton(QStringLiteral("Apply Risk Config"));
    m_applyRisk->setObjectName(QStringLiteral("settingsApplyRisk"));
    // No values are passed along: each keystroke in the two fields above has already reached the
    // model through setLocal().
    connect(m_applyRisk, &QAbstractButton::clicked, m_vm, &BrokerSettingsModel::applyRiskConfig);
    layout->addWidget(m_applyRisk);
    return box;
}

QWidget *BrokerSettingsView::buildSquareOff()
{
    QWidget *box = nullptr;
    QVBoxLayout *layout = card(QStringLiteral("MIS Manual Square-Off"), QStringLiteral("settingsSquareOff"), &box);
    auto *row = new QHBoxLayout;
    for (const QString &scope : {QStringLiteral("nse"), QStringLiteral("mcx"), QStringLiteral("all")}) {
        auto *button = new KitButton(scope.toUpper(), KitButton::Variant::Danger);
        button->setObjectName(QStringLiteral("settingsSquareOff_") + scope);
        // refresh() compares this property with squareOffRunning() to find the button whose run is
        // under way. The caption cannot serve for that, since it changes to dots meanwhile.
        button->setProperty("scope", scope);
        // The scope is copied into both lambdas, because the loop variable is gone by the time of
        // the click and of the confirmation.
        connect(button, &QAbstractButton::clicked, this, [this, scope] {
            ask(QStringLiteral("Manual Square-Off"), BrokerSettingsModel::squareOffMessage(scope), true,
                [this, scope] { m_vm->squareOff(scope); });
        });
        m_squareOffButtons.append(button);
        row->addWidget(button);
    }
    layout->addLayout(row);
    auto *heading = new QHBoxLayout;
    heading->addWidget(FormRows::label(QStringLiteral("Recent Runs (Last 5)"), box));
    heading->addStretch(1);
    auto *reload = new RefreshButton(QStringLiteral("Refresh"));
    reload->setObjectName(QStringLiteral("settingsRunsRefresh"));
    // There is no separate reload for the runs: this button calls the same load() as the one in
    // the title row.
    connect(reload, &QToolButton::clicked, m_vm, &BrokerSettingsModel::load);
    heading->addWidget(reload);
    layout->addLayout(heading);
    // It stays empty here; refreshRuns() fills it. Having a layout of its own lets that method
    // clear the runs without touching the heading.
    m_runs = new QVBoxLayout;
    layout->addLayout(m_runs);
    return box;
}

QWidget *BrokerSettingsView::buildSnapshot()
{
    QWidget *box = nullptr;
    QVBoxLayout *layout = card(QStringLiteral("Market Close Snapshot"), QStringLiteral("settingsSnapshot"), &box);
    auto *note = new QLabel(QStringLiteral("Force-capture Bid/Ask snapshot now (overrides scheduled trigger)."));
    note->setProperty("kitRole", QStringLiteral("muted"));
    note->setWordWrap(true);
    layout->addWidget(note);
    // The buttons depend on the model's snapshot codes, so this is just their container, which
    // refreshSnapshotButtons() empties and fills again.
    m_snapshotButtons = new QWidget;
    m_snapshotButtons->setObjectName(QStringLiteral("settingsSnapshotButtons"));
    // A layout constructed with a widget installs itself on it, which is why the next line and
    // refreshSnapshotButtons() reach it through layout().
    new QHBoxLayout(m_snapshotButtons);
    m_snapshotButtons->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_snapshotButtons);
    m_snapshotMessage = toneLabel(QString(), QStringLiteral("profit"), QStringLiteral("settingsSnapshotMessage"));
    // It stays hidden until the model has a message to show; refresh() sets the text, the tone and
    // the visibility.
    m_snapshotMessage->hide();
    layout->addWidget(m_snapshotMessage);
    return box;
}

QWidget *BrokerSettingsView::buildTimers()
{
    QWidget *box = nullptr;
    QVBoxLayout *layout = card(QStringLiteral("Exchange Timers"), QStringLiteral("settingsTimers"), &box);
    auto *weekendRow = new QHBoxLayout;
    weekendRow->addStretch(1);
    weekendRow->addWidget(FormRows::label(QStringLiteral("Weekend"), box));
    m_weekend = new ToggleSwitch;
    m_weekend->setObjectName(QStringLiteral("settingsWeekend"));
    m_weekend->setCheckable(true);
    // the switch shows the saved value: a click only asks for the opposite to be saved
    connect(m_weekend, &QAbstractButton::clicked, this, [this] {
        // A checkable button has already flipped when clicked arrives, so this puts it back.
        // setChecked() does not emit clicked, so the handler does not call itself.
        m_weekend->setChecked(m_vm->weekendTrading());
        m_vm->toggleWeekend();
    });
    weekendRow->addWidget(m_weekend);
    layout->addLayout(weekendRow);
    auto *grid = new QGridLayout;
    int row = 0;
    // Each group takes one grid row: the caption in column 0, the opening time in column 1 and the
    // closing time in column 2.
    for (const auto &group : kTimeGroups) {
        grid->addWidget(FormRows::label(group[0], box), row, 0);
        for (int i = 0; i < 2; ++i) {
            // For i = 0 and the suffix "CDS" the key is market_open_CDS, for i = 1
            // market_close_CDS. The same string names the setting in the model and, after
            // "settings_", the widget.
            const QString key = (i == 0 ? QStringLiteral("market_open_") : QStringLiteral("market_close_")) + group[1];
            QLineEdit *field = timeField(QStringLiteral("settings_") + key, m_vm->value(key));
            // The key travels with the field, so refreshFields() can go through m_timeFields
            // without knowing which field is which.
            field->setProperty("settingKey", key);
            connect(field, &QLineEdit::textEdited, this, [this, key](const QString &t) { m_vm->setLocal(key, t); });
            m_timeFields.append(field);
            grid->addWidget(FormRows::labelled(i == 0 ? QStringLiteral("Open") : QStringLiteral("Close"), field, box),
                            row, i + 1);
        }
        ++row;
    }
    layout->addLayout(grid);
    layout->addWidget(buildOverrides());
    return box;
}

QWidget *BrokerSettingsView::buildOverrides()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(FormRows::label(QStringLiteral("Holiday & Session Overrides"), box));
    auto *row = new QHBoxLayout;
    // The box starts empty; refreshFields() adds the exchanges from the model.
    m_overrideExchange = new QComboBox;
    m_overrideExchange->setObjectName(QStringLiteral("settingsOverrideExchange"));
    m_overrideDate = new DateField(QStringLiteral("Date"));
    m_overrideDate->setObjectName(QStringLiteral("settingsOverrideDate"));
    m_overrideStart = timeField(QStringLiteral("settingsOverrideStart"), QStringLiteral("09:15"));
    m_overrideEnd = timeField(QStringLiteral("settingsOverrideEnd"), QStringLiteral("15:30"));
    m_overrideHoliday = new QCheckBox(QStringLiteral("Mark as Holiday"));
    m_overrideHoliday->setObjectName(QStringLiteral("settingsOverrideHoliday"));
    // A holiday has no trading hours, so the two time fields are switched off while the mark is
    // set. Their text stays, and comes back into use when the mark is removed.
    connect(m_overrideHoliday, &QCheckBox::toggled, this, [this](bool on) {
        m_overrideStart->setEnabled(!on);
        m_overrideEnd->setEnabled(!on);
    });
    // The list type is spelled out because the pointers are of different classes, from which no
    // common type could be deduced.
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_overrideExchange, m_overrideDate, m_overrideStart, m_overrideEnd})
        row->addWidget(w);
    row->addStretch(1);
    layout->addLayout(row);
    // the holiday mark and the button share a second row, so the card fits half of a 1024-pixel window
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_overrideHoliday);
    actions->addStretch(1);
    m_addOverride = new KitButton(QStringLiteral("Add Session Override"));
    m_addOverride->setObjectName(QStringLiteral("settingsAddOverride"));
    connect(m_addOverride, &QAbstractButton::clicked, this, [this] {
        const QDate date = m_overrideDate->value();
        // An unset date is passed as an empty string, a set one as yyyy-MM-dd. The times are
        // passed along even for a holiday; the last argument tells the model which case it is.
        m_vm->addOverride(m_overrideExchange->currentText(), date.isValid() ? date.toString(Qt::ISODate) : QString(),
                          m_overrideStart->text(), m_overrideEnd->text(), m_overrideHoliday->isChecked());
    });
    actions->addWidget(m_addOverride);
    layout->addLayout(actions);
    auto *listBox = new QWidget;
    listBox->setObjectName(QStringLiteral("settingsOverrideList"));
    // refreshOverrides() clears and fills this layout. It sits on a widget of its own so that it
    // can scroll inside the card.
    m_overrideList = new QVBoxLayout(listBox);
    m_overrideList->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    // Beyond 130 pixels the list scrolls, so many overrides do not push the cards below out of
    // sight.
    scroll->setMaximumHeight(130);
    scroll->setWidget(listBox);
    layout->addWidget(scroll);
    return box;
}

QWidget *BrokerSettingsView::buildMetadata()
{
    QWidget *box = nullptr;
    QVBoxLayout *layout = card(QStringLiteral("Engine Metadata"), QStringLiteral("settingsMetadata"), &box);
    QGridLayout *grid = nullptr;
    QWidget *page = FormRows::page(&grid);
    // Identity is asked of the model once, here; refresh() leaves this card as it was built.
    const QList<std::pair<QString, QString>> rows{{QStringLiteral("Version"), QStringLiteral("v1.4.2-STABLE")},
                                                  {QStringLiteral("Environment"), QStringLiteral("MASTER")},
                                                  {QStringLiteral("Broker"), QStringLiteral("ZERODHA")},
                                                  {QStringLiteral("Identity"), m_vm->identity()}};
    for (const auto &[label, value] : rows) {
        auto *v = new QLabel(value);
        // The label becomes part of the object name, as in settingsMetaVersion, so a new row needs
        // a label that differs from the others.
        v->setObjectName(QStringLiteral("settingsMeta") + label);
        FormRows::addRow(grid, label, v);
    }
    layout->addWidget(page);
    auto *chip = new QLabel(m_vm->roleChip());
    chip->setObjectName(QStringLiteral("settingsRoleChip"));
    chip->setProperty("kitRole", QStringLiteral("tag"));
    layout->addWidget(chip, 0, Qt::AlignLeft);
    return box;
}

QWidget *BrokerSettingsView::buildNotifications()
{
    QWidget *box = nullptr;
    QVBoxLayout *layout = card(QStringLiteral("Running Notifications"), QStringLiteral("settingsNotifications"), &box);
    auto *row = new QHBoxLayout;
    m_notifContent = new QLineEdit;
    m_notifContent->setObjectName(QStringLiteral("settingsNotifContent"));
    m_notifContent->setPlaceholderText(QStringLiteral("Ticker Content..."));
    m_notifPriority = new QLineEdit(QStringLiteral("0"));
    m_notifPriority->setObjectName(QStringLiteral("settingsNotifPriority"));
    m_notifPriority->setPlaceholderText(QStringLiteral("Pri"));
    m_notifPriority->setMaximumWidth(50);
    m_notifSave = new KitButton(QStringLiteral("Add"), KitButton::Variant::Primary);
    m_notifSave->setObjectName(QStringLiteral("settingsNotifSave"));
    // One button both adds and updates: the texts go to saveNotification() either way, and the
    // model knows from its editing state which is meant. refresh() changes the caption to match.
    connect(m_notifSave, &QAbstractButton::clicked, this,
            [this] { m_vm->saveNotification(m_notifContent->text(), m_notifPriority->text()); });
    m_notifCancel = new KitButton(QStringLiteral("✕"), KitButton::Variant::Flat);
    m_notifCancel->setObjectName(QStringLiteral("settingsNotifCancel"));
    m_notifCancel->setToolTip(QStringLiteral("Cancel Edit"));
    // Cancelling is the model's affair, as it holds the editing state; refresh() shows this button
    // only while something is being edited.
    connect(m_notifCancel, &QAbstractButton::clicked, m_vm, &BrokerSettingsModel::cancelEdit);
    for (QWidget *w : std::initializer_list<QWidget *>{m_notifContent, m_notifPriority, m_notifSave, m_notifCancel})
        row->addWidget(w);
    // The text field takes the spare width; the priority field and the buttons keep their size.
    row->setStretch(0, 1);
    layout->addLayout(row);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("settingsNotifList"));
    m_notifList = new QVBoxLayout(list);
    m_notifList->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    return box;
}

void BrokerSettingsView::ask(const QString &title, const QString &message, bool danger, std::function<void()> action)
{
    // The action is stored before the dialog opens, ready for the confirmed signal. It replaces
    // one still waiting from an earlier question.
    m_pending = std::move(action);
    // An alert shown earlier leaves the dialog in alert mode, so the mode is set back for each
    // question.
    m_confirm->setAlertOnly(false);
    m_confirm->ask(title, message, danger ? ConfirmDialog::Severity::Danger : ConfirmDialog::Severity::Info);
}

void BrokerSettingsView::showAlert(const QString &title, const QString &message)
{
    // An alert can come up while a question is waiting. Dropping its action first means that
    // pressing OK on the alert cannot carry it out.
    m_pending = nullptr;
    m_confirm->setAlertOnly(true);
    m_confirm->ask(title, message, ConfirmDialog::Severity::Danger, QStringLiteral("OK"));
}

void BrokerSettingsView::refresh()
{
    // Without this permission the view is there to read: the controls that change something are
    // disabled here, and the fields are made read-only in refreshFields().
    const bool manage = m_vm->canManage();
    m_stack->setCurrentIndex(m_vm->loading() ? 0 : 1);
    m_refresh->setSpinning(m_vm->loading());
    const bool halted = m_vm->halted();
    m_statusBadge->setText(halted ? QStringLiteral("SYSTEM HALTED") : QStringLiteral("SYSTEM LIVE"));
    // The tone has to follow the text, and a plain property change does not by itself restyle a
    // widget already on screen; hence the theme's helper.
    Theme::setStyleProperty(m_statusBadge, "kitTone", halted ? QStringLiteral("loss") : QStringLiteral("profit"));
    m_killSwitch->setText(halted ? QStringLiteral("Enable All Trading") : QStringLiteral("Halt Global Trading"));
    // resuming is not a destructive act: it takes the accent colour, halting keeps the danger colour
    m_killSwitch->setVariant(halted ? KitButton::Variant::Primary : KitButton::Variant::Danger);
    // The switch is also off while a toggle is still running, so a second click cannot ask for
    // another.
    m_killSwitch->setEnabled(manage && !m_vm->killSwitchRunning());
    m_applyRisk->setEnabled(manage);
    m_sync->setEnabled(manage && !m_vm->saving());
    m_sync->setBusy(m_vm->saving());
    // An empty string means that no square-off is running. With "mcx" running, the MCX button
    // shows dots, NSE and ALL keep their captions, and all three are disabled until the run is
    // over.
    const QString running = m_vm->squareOffRunning();
    for (KitButton *b : std::as_const(m_squareOffButtons)) {
        const QString scope = b->property("scope").toString();
        b->setText(running == scope ? QStringLiteral("...") : scope.toUpper());
        b->setEnabled(manage && running.isEmpty());
    }
    // This emits no clicked signal, so showing the saved value does not ask the model to toggle
    // it.
    m_weekend->setChecked(m_vm->weekendTrading());
    m_weekend->setEnabled(manage);
    m_addOverride->setEnabled(manage);
    m_notifSave->setText(m_vm->editing() ? QStringLiteral("Update") : QStringLiteral("Add"));
    m_notifSave->setBusy(m_vm->notificationSaving());
    m_notifSave->setEnabled(manage);
    m_notifCancel->setVisible(m_vm->editing());
    m_snapshotMessage->setText(m_vm->snapshotMessage());
    Theme::setStyleProperty(m_snapshotMessage, "kitTone",
                            m_vm->snapshotSucceeded() ? QStringLiteral("profit") : QStringLiteral("loss"));
    // An empty message hides the label, so no coloured bar without text is left in the card.
    m_snapshotMessage->setVisible(!m_vm->snapshotMessage().isEmpty());
    refreshFields();
    refreshRuns();
    refreshSnapshotButtons();
    refreshOverrides();
    refreshNotifications();
}

void BrokerSettingsView::refreshFields()
{
    const auto show = [this](QLineEdit *field, const QString &key) {
        // A field with the focus is left alone, or a change arriving from the model would
        // overwrite what the user is typing. Equal text is skipped because setText() would move
        // the cursor and drop the selection for nothing.
        if (!field->hasFocus() && field->text() != m_vm->value(key))
            field->setText(m_vm->value(key));
        // Read-only rather than disabled, so the value can still be selected and copied.
        field->setReadOnly(!m_vm->canManage());
    };
    show(m_leverage, QStringLiteral("global_leverage_cap"));
    show(m_stale, QStringLiteral("stale_price_threshold_seconds"));
    for (QLineEdit *field : std::as_const(m_timeFields))
        show(field, field->property("settingKey").toString());
    const QStringList exchanges = m_vm->overrideExchanges();
    // The lambda is called on the spot and gives the box's present items. The box is refilled only
    // when they differ from the model's list, so an ordinary refresh does not disturb the choice
    // or an open drop-down.
    if (exchanges != [this] {
            QStringList items;
            for (int i = 0; i < m_overrideExchange->count(); ++i)
                items.append(m_overrideExchange->itemText(i));
            return items;
        }()) {
        // clear() loses the choice, so it is kept first and set again afterwards. On the first
        // fill there is none, and NSE is tried. If the wanted exchange is not in the new list, the
        // box stays on its first entry.
        const QString current = m_overrideExchange->currentText();
        m_overrideExchange->clear();
        m_overrideExchange->addItems(exchanges);
        m_overrideExchange->setCurrentText(current.isEmpty() ? QStringLiteral("NSE") : current);
    }
}

void BrokerSettingsView::refreshRuns()
{
    clearLayout(m_runs);
    for (const SquareOffRun &run : m_vm->recentRuns()) {
        // Each run is a bare layout inside m_runs, not a widget, so clearing the list depends on
        // clearLayout() going into nested layouts.
        auto *row = new QHBoxLayout;
        row->addWidget(toneLabel(run.exchange, runTone(run.tone()), QStringLiteral("settingsRunBadge")));
        const QDateTime at = JsonReader::toDateTime(QJsonValue(run.createdAt));
        // A creation time that cannot be read leaves the label blank, and the row still shows its
        // badge and counts.
        auto *time = new QLabel(at.isValid() ? QLocale().toString(at.time(), QLocale::ShortFormat) : QString());
        time->setProperty("kitRole", QStringLiteral("muted"));
        row->addWidget(time);
        row->addStretch(1);
        // The first arg() call fills the two colours together; the next two then take the lowest
        // markers left, %3 and %4. Seven successes and two failures read 7/2, each number in its
        // own colour.
        row->addWidget(new QLabel(QStringLiteral("<span style='color:%1'>%3</span>/<span style='color:%2'>%4</span>")
                                      .arg(Theme::profit().name(), Theme::loss().name())
                                      .arg(run.successCount)
                                      .arg(run.failCount)));
        m_runs->addLayout(row);
    }
}

void BrokerSettingsView::refreshSnapshotButtons()
{
    QLayout *layout = m_snapshotButtons->layout();
    clearLayout(layout);
    // An empty string means that no snapshot is running. Otherwise the button of the running code
    // shows dots and is busy, and the others are disabled along with it.
    const QString running = m_vm->snapshotRunning();
    for (const QString &code : m_vm->snapshotCodes()) {
        auto *button = new KitButton(running == code ? QStringLiteral("...") : code);
        button->setObjectName(QStringLiteral("settingsSnapshot_") + code);
        button->setBusy(running == code);
        button->setEnabled(m_vm->canManage() && running.isEmpty());
        // The code is copied into the handler, since the button lives on after the loop.
        connect(button, &QAbstractButton::clicked, m_vm, [this, code] { m_vm->triggerSnapshot(code); });
        layout->addWidget(button);
    }
}

void BrokerSettingsView::refreshOverrides()
{
    clearLayout(m_overrideList);
    const QList<SessionOverride> listed = m_vm->overrides();
    // The grid is made anew each time and nested in m_overrideList, where the next clearLayout()
    // finds and removes it.
    auto *grid = new QGridLayout;
    for (int i = 0; i < listed.size(); ++i) {
        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("settingsOverride_%1").arg(i));
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("<b>%1</b> %2").arg(listed[i].exchange, listed[i].date)));
        row->addWidget(new QLabel(listed[i].timesText()));
        auto *remove = new KitButton(QStringLiteral("✕"), KitButton::Variant::Flat);
        remove->setObjectName(QStringLiteral("settingsRemoveOverride_%1").arg(i));
        remove->setEnabled(m_vm->canManage());
        // The handler knows the override only by its position in the list, so the cells must be
        // redrawn whenever the model's list changes; refresh() does that on each changed signal.
        connect(remove, &QAbstractButton::clicked, m_vm, [this, i] { m_vm->removeOverride(i); });
        row->addWidget(remove);
        // Two cells to a row: the override at index 3 goes to row 1, column 1.
        grid->addWidget(cell, i / 2, i % 2);
    }
    m_overrideList->addLayout(grid);
}

void BrokerSettingsView::refreshNotifications()
{
    // The notice for an empty list lives in the same layout as the rows, so this removes it too
    // once there are notifications.
    clearLayout(m_notifList);
    if (m_vm->notifications().isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No active notifications"));
        none->setObjectName(QStringLiteral("settingsNotifEmpty"));
        none->setProperty("kitRole", QStringLiteral("muted"));
        m_notifList->addWidget(none);
        return;
    }
    for (const PublicNotification &n : m_vm->notifications()) {
        auto *row = new NotificationRow;
        row->setObjectName(QStringLiteral("settingsNotif_%1").arg(n.id));
        row->setProperty("kitRole", QStringLiteral("card"));
        // The notification being edited is marked by the accent tone; the rest get an empty one.
        // Since the rows are rebuilt on each change, the mark moves without further work.
        row->setProperty("kitTone", m_vm->editingId() == n.id ? QStringLiteral("accent") : QString());
        auto *layout = new QGridLayout(row);
        auto *dot = new QLabel(QStringLiteral("●"));
        dot->setStyleSheet(QStringLiteral("color:%1").arg((n.active ? Theme::profit() : Theme::textDisabled()).name()));
        layout->addWidget(dot, 0, 0);
        // An inactive text is struck through by means of a tag, so its own angle brackets are
        // escaped first, or they would be read as markup as well.
        auto *content = new QLabel(n.active ? n.content.toHtmlEscaped()
                                            : QStringLiteral("<s>%1</s>").arg(n.content.toHtmlEscaped()));
        content->setObjectName(QStringLiteral("settingsNotifContentLabel"));
        // long ticker texts wrap inside the card instead of widening the whole column
        content->setWordWrap(true);
        content->setMinimumWidth(120);
        layout->addWidget(content, 0, 1);
        layout->setColumnStretch(1, 1);
        layout->setAlignment(dot, Qt::AlignTop);
        const QDateTime created = JsonReader::toDateTime(QJsonValue(n.createdAt));
        auto *meta = new QLabel(QStringLiteral("Priority: %1 • %2")
                                    .arg(n.priority)
                                    .arg(QLocale().toString(created.date(), QLocale::ShortFormat)));
        meta->setProperty("kitRole", QStringLiteral("hint"));
        layout->addWidget(meta, 1, 1);
        // Without the permission the row ends here, with no action buttons at all. It still has to
        // be added to the list before moving on.
        if (!m_vm->canManage()) {
            m_notifList->addWidget(row);
            continue;
        }
        auto *actionBox = new QWidget;
        auto *actions = new QHBoxLayout(actionBox);
        actions->setContentsMargins(0, 0, 0, 0);
        const qint64 id = n.id;
        // The helper takes its surroundings by reference, which is fine because it is used only
        // within this pass of the loop. The handlers passed to it outlive the pass, so they
        // capture copies.
        const auto action = [&](const QString &text, const QString &name, std::function<void()> run) {
            auto *b = new KitButton(text, KitButton::Variant::Flat);
            b->setObjectName(name.arg(id));
            connect(b, &QAbstractButton::clicked, m_vm, std::move(run));
            actions->addWidget(b);
        };
        // The inputs are filled from the handler's own copy of the notification, taken when the
        // row was drawn, because refresh() does not write to them. editNotification() then tells
        // the model which one the next save is for.
        action(QStringLiteral("Edit"), QStringLiteral("settingsNotifEdit_%1"), [this, n] {
            m_notifContent->setText(n.content);
            m_notifPriority->setText(QString::number(n.priority));
            m_vm->editNotification(n.id);
        });
        action(n.active ? QStringLiteral("Deactivate") : QStringLiteral("Activate"),
               QStringLiteral("settingsNotifToggle_%1"), [this, id] { m_vm->toggleNotification(id); });
        action(QStringLiteral("Delete"), QStringLiteral("settingsNotifDelete_%1"),
               [this, id] { m_vm->deleteNotification(id); });
        // the hidden actions keep their room, so the text does not reflow as the pointer passes
        QSizePolicy keep = actionBox->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        actionBox->setSizePolicy(keep);
        // The row is given the box so that it can show and hide the actions; the layout below
        // still decides where they stand.
        row->setActions(actionBox);
        // The box spans two rows, beside both the text and the line with the priority and date,
        // and is held to the top when the text wraps.
        layout->addWidget(actionBox, 0, 2, 2, 1, Qt::AlignTop);
        m_notifList->addWidget(row);
    }
}
