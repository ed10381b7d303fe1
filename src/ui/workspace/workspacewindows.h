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

    bool isTradeModalOpen() const { return m_tradeOpen; }
    const std::optional<Symbol> &preselectedSymbol() const { return m_preselected; }
    void openTradeModal(const std::optional<Symbol> &symbol = std::nullopt);
    void closeTradeModal();
    /// Flips the ticket open or closed; the preselected symbol is cleared either way.
    void toggleTradeModal();

    bool isManualPositionModalOpen() const { return m_manualOpen; }
    void openManualPositionModal();
    void closeManualPositionModal();

    bool isClientFundsModalOpen() const { return m_fundsOpen; }
    /// "DEPOSIT" or "WITHDRAW" while open; empty while closed.
    QString clientFundsModalType() const { return m_fundsType; }
    void openClientFundsModal(const QString &type);
    void closeClientFundsModal();

Q_SIGNALS:
    void tradeModalChanged();
    void manualPositionModalChanged();
    void clientFundsModalChanged();

private:
    bool m_tradeOpen = false;
    std::optional<Symbol> m_preselected;
    bool m_manualOpen = false;
    bool m_fundsOpen = false;
    QString m_fundsType;
};
