/*
 * Holds the open flags and arguments of shared windows without creating any window itself. Each
 * call updates its state first and then emits the matching signal, so listeners can read the new
 * values straight away. Signals are sent even if nothing changed.
 */
#include "ui/workspace/workspacewindows.h"

WorkspaceWindows::WorkspaceWindows(QObject *parent)
    : QObject(parent)
{
}

void WorkspaceWindows::openTradeModal(const std::optional<Symbol> &symbol)
{
    m_tradeOpen = true;
    m_preselected = symbol;
    Q_EMIT tradeModalChanged();
}

void WorkspaceWindows::closeTradeModal()
{
    m_tradeOpen = false;
    m_preselected.reset();
    Q_EMIT tradeModalChanged();
}

void WorkspaceWindows::toggleTradeModal()
{
    m_tradeOpen = !m_tradeOpen;
    m_preselected.reset();
    Q_EMIT tradeModalChanged();
}

void WorkspaceWindows::openManualPositionModal()
{
    m_manualOpen = true;
    Q_EMIT manualPositionModalChanged();
}

void WorkspaceWindows::closeManualPositionModal()
{
    m_manualOpen = false;
    Q_EMIT manualPositionModalChanged();
}

void WorkspaceWindows::openClientFundsModal(const QString &type)
{
    m_fundsOpen = true;
    m_fundsType = type;
    Q_EMIT clientFundsModalChanged();
}

void WorkspaceWindows::closeClientFundsModal()
{
    m_fundsOpen = false;
    // Cleared before the signal, so listeners never see a type on a closed window.
    m_fundsType.clear();
    Q_EMIT clientFundsModalChanged();
}
