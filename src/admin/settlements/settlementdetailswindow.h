#pragma once

#include "app/settlements/settlementrecord.h"
#include "ui/kit/dialogwindow.h"

class DataTable;
class KitTableModel;
class QLabel;
class QStackedWidget;
class RestClient;
class SettlementTrades;

/// One settlement in detail: its settled P&L, adjustment, type and status, and the trades it locked.
class SettlementDetailsWindow : public DialogWindow
{
    Q_OBJECT
public:
    SettlementDetailsWindow(QWidget *host, RestClient &rest, const SettlementRecord &record,
                            int animationMs = defaultAnimationMs);

    SettlementTrades *trades() const { return m_trades; }
    KitTableModel *rows() const { return m_rows; }
    /// The texts of the four tiles, in order.
    QStringList tileTexts() const;

private:
    QWidget *buildTiles(const SettlementRecord &record);
    void refresh();

    SettlementTrades *m_trades;
    QList<QLabel *> m_tiles;
    QStackedWidget *m_state = nullptr;
    QLabel *m_stateText = nullptr;
    DataTable *m_table = nullptr;
    KitTableModel *m_rows = nullptr;
};
