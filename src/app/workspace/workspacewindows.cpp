/*
 * Keeps the open flags of three workspace windows together with what each opening asked for. Every
 * open, close or toggle call stores its state first and then emits the matching signal, even when
 * the flag keeps its value, so a connected slot reads the new state.
 */
#include "app/workspace/workspacewindows.h"

WorkspaceWindows::WorkspaceWindows(QObject *parent)
    : QObject(parent)
{
}

void WorkspaceWindows::openTicket(const std::optional<Symbol> &symbol)
{
    m_tradeOpen = true;
    m_preselected = symbol;
    // A side left by an earlier openTicketForSide would otherwise carry over into this opening.
    m_side.clear();
    Q_EMIT ticketOpenChanged();
}

void WorkspaceWindows::openTicketForSide(const std::optional<Symbol> &symbol, const QString &side)
{
    m_tradeOpen = true;
    m_preselected = symbol;
    m_side = side;
    Q_EMIT ticketOpenChanged();
}

void WorkspaceWindows::closeTicket()
{
    m_tradeOpen = false;
    m_preselected.reset();
    m_side.clear();
    Q_EMIT ticketOpenChanged();
}

void WorkspaceWindows::toggleTicket()
{
    m_tradeOpen = !m_tradeOpen;
    m_preselected.reset();
    m_side.clear();
    Q_EMIT ticketOpenChanged();
}

void WorkspaceWindows::openManualPosition()
{
    m_manualOpen = true;
    Q_EMIT manualPositionOpenChanged();
}

void WorkspaceWindows::closeManualPosition()
{
    m_manualOpen = false;
    Q_EMIT manualPositionOpenChanged();
}

void WorkspaceWindows::openTraderFunds(const QString &type)
{
    m_fundsOpen = true;
    m_fundsType = type;
    Q_EMIT traderFundsOpenChanged();
}

void WorkspaceWindows::closeTraderFunds()
{
    m_fundsOpen = false;
    m_fundsType.clear();
    Q_EMIT traderFundsOpenChanged();
}
