#pragma once

#include "model/symbol.h"

#include <QObject>
#include <QString>

#include <optional>

/// Open flags of the workspace-wide windows (New Position ticket, manual position, trader funds), shared by views.
class WorkspaceWindows : public QObject
{
    Q_OBJECT
public:
    explicit WorkspaceWindows(QObject *parent = nullptr);

    bool isTicketOpen() const { return m_tradeOpen; }
    const std::optional<Symbol> &preselectedSymbol() const { return m_preselected; }
    void openTicket(const std::optional<Symbol> &symbol = std::nullopt);
    /// The keyboard's way in: opens the ticket with a side chosen ("BUY" or "SELL"), for the instrument or empty.
    void openTicketForSide(const std::optional<Symbol> &symbol, const QString &side);
    /// The side the last opening chose; empty when it chose none (the ticket keeps its own).
    QString preselectedSide() const { return m_side; }
    void closeTicket();
    /// Flips the ticket open or closed; the preselected symbol is cleared either way.
    void toggleTicket();

    bool isManualPositionOpen() const { return m_manualOpen; }
    void openManualPosition();
    void closeManualPosition();

    bool isTraderFundsOpen() const { return m_fundsOpen; }
    /// "DEPOSIT" or "WITHDRAW" while open; empty while closed.
    QString traderFundsType() const { return m_fundsType; }
    void openTraderFunds(const QString &type);
    void closeTraderFunds();

Q_SIGNALS:
    void ticketOpenChanged();
    void manualPositionOpenChanged();
    void traderFundsOpenChanged();

private:
    bool m_tradeOpen = false;
    std::optional<Symbol> m_preselected;
    QString m_side;
    bool m_manualOpen = false;
    bool m_fundsOpen = false;
    QString m_fundsType;
};
