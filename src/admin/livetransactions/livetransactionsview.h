#pragma once

// The workspace creates it when the "live-transactions" bottom tab opens and deletes it when the tab closes:
//     new LiveTransactionsView(live, clock, sounds, parent);
// It listens on /topic/live-activity while it exists and plays each kept event's sound.

#include "app/livetransactions/livetransactionsmodel.h"

#include <QWidget>

class ActivityCellDelegate;
class ChoiceSwitch;
class Clock;
class DataTable;
class HintPage;
class KitButton;
class LiveChannel;
class PanelFrame;
class QLabel;
class QStackedWidget;
class SoundSink;
class StreamIndicator;

/// Live Transactions: the trading and wallet events of all clients as they happen, with a sound for each.
class LiveTransactionsView : public QWidget
{
    Q_OBJECT
public:
    LiveTransactionsView(LiveChannel &live, const Clock &clock, SoundSink &sounds, QWidget *parent = nullptr,
                         int rereadMs = LiveTransactionsModel::kRereadMs);
    ~LiveTransactionsView() override;

    LiveTransactionsModel *viewModel() const { return m_vm; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }

private:
    void buildActions();
    QWidget *buildContent();
    QWidget *buildFooter();
    void refresh();

    LiveTransactionsModel *m_vm = nullptr;
    PanelFrame *m_panel = nullptr;
    StreamIndicator *m_indicator = nullptr;
    ChoiceSwitch *m_filter = nullptr;
    KitButton *m_pause = nullptr;
    KitButton *m_clear = nullptr;
    QStackedWidget *m_stack = nullptr;
    DataTable *m_table = nullptr;
    HintPage *m_hint = nullptr;
    QLabel *m_pausedBar = nullptr;
    QLabel *m_depth = nullptr;
};
