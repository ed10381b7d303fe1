#pragma once

// The workspace creates it when the "open-summary" bottom tab opens and deletes it when the tab closes:
//     new OpenSummaryView(rest, quotes, clock, parent);
// It loads at once and every 10 s while it exists; viewModel()->clientChosen reports a double-clicked row's client.

#include "app/summaries/opensummarymodel.h"

#include <QWidget>

class Clock;
class DataTable;
class HintPage;
class PanelFrame;
class QLabel;
class QStackedWidget;
class QuoteBook;
class RefreshButton;
class RestClient;

/// "Exposure / Open Interest": every client's open positions with their live P&L at the exit price, a text
/// filter, and the counts and total MTM of all rows.
class OpenSummaryView : public QWidget
{
    Q_OBJECT
public:
    OpenSummaryView(RestClient &rest, QuoteBook &quotes, const Clock &clock, QWidget *parent = nullptr,
                    int refreshMs = OpenSummaryModel::refreshIntervalMs);
    ~OpenSummaryView() override;

    OpenSummaryModel *viewModel() const { return m_vm; }
    PanelFrame *panel() const { return m_panel; }
    DataTable *table() const { return m_table; }

private:
    void buildActions();
    QWidget *buildBody();
    QWidget *buildFooter();
    void refresh();

    OpenSummaryModel *m_vm = nullptr;
    PanelFrame *m_panel = nullptr;
    RefreshButton *m_refresh = nullptr;
    QStackedWidget *m_pages = nullptr;
    DataTable *m_table = nullptr;
    HintPage *m_empty = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_long = nullptr;
    QLabel *m_short = nullptr;
    QLabel *m_mtm = nullptr;
    QLabel *m_updated = nullptr;
    int m_mtmUp = -1;
};
