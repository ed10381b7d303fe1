#pragma once

#include "core/broker.h"

#include <QFrame>
#include <QList>

class LoginField;
class QLineEdit;
class QListWidget;

/// The unfolded broker list, floating under the field: a search field and one row per broker (at most 160 px,
/// scrolling).
class BrokerPickerPopup : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kListMaxHeight = 160;

    explicit BrokerPickerPopup(QWidget *parent = nullptr);

    QLineEdit *searchEdit() const;
    QListWidget *list() const { return m_list; }
    /// Shows the brokers; the one with `selectedId` carries a tick.
    void setBrokers(const QList<Broker> &brokers, const QJsonValue &selectedId);
    /// The height the popup wants for its current rows.
    int preferredHeight() const;

Q_SIGNALS:
    void brokerChosen(const QJsonValue &id);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    LoginField *m_search;
    QListWidget *m_list;
    QList<QJsonValue> m_ids;
};
