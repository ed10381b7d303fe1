#pragma once

#include <QSortFilterProxyModel>

/// The navigator's search: a node stays when its label contains the text (ignoring case) or when one of its
/// children stays; the children of a matching node are filtered by the same rule. Empty text keeps everything.
/// Expansion is not the filter's business: it never changes a node's `expanded`.
class NavigatorFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit NavigatorFilterProxy(QObject *parent = nullptr);

    void setSearchText(const QString &text);
    QString searchText() const { return m_text; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
};
