#include "app/navigator/navigatorfilterproxy.h"

NavigatorFilterProxy::NavigatorFilterProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // A parent is kept when any descendant is; children of a kept parent are still tested one by one.
    setRecursiveFilteringEnabled(true);
    setAutoAcceptChildRows(false);
    setDynamicSortFilter(true);
}

void NavigatorFilterProxy::setSearchText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateRowsFilter();
}

bool NavigatorFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_text.isEmpty())
        return true;
    const QModelIndex idx = sourceModel()->index(sourceRow, 0, sourceParent);
    return idx.data(Qt::DisplayRole).toString().contains(m_text, Qt::CaseInsensitive);
}
