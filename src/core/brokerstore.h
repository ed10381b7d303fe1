#pragma once

#include "core/broker.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class DirectoryFetch;
class SettingsStorage;

/// The brokers of the broker directory and the selected one, which every server call goes to.
class BrokerStore : public QObject
{
    Q_OBJECT
public:
    BrokerStore(DirectoryFetch &fetch, SettingsStorage &settings, QObject *parent = nullptr);

    QList<Broker> companies() const { return m_companies; }
    std::optional<Broker> selectedBroker() const { return m_selected; }
    /// The selected broker's `apiUrl`, or empty with none selected (the REST client's base address).
    QString selectedApiUrl() const;
    /// True while any directory load is under way.
    bool loading() const { return m_pendingLoads > 0; }
    /// "Failed to fetch broker configurations" after a failed load, else empty.
    QString error() const { return m_error; }

    /// Loads the directory and chooses the selected broker: the remembered one if still listed, else the first.
    /// Overlapping loads each apply their own answer, the later answer winning.
    void fetchCompanies();
    /// Selects the listed broker with `id` (none when not listed) and remembers the id as the last broker.
    void selectBroker(const QJsonValue &id);

    /// Text of `error` after a failed load.
    static QString fetchErrorText();

Q_SIGNALS:
    void companiesChanged();
    /// Emitted when the selection moves to another broker, to none, or the selected entry's details change.
    void selectedBrokerChanged();
    void loadingChanged(bool loading);
    void errorChanged();

private:
    void applyDirectory(const QList<Broker> &companies);
    void setSelected(const std::optional<Broker> &broker);
    void setError(const QString &error);
    void finishLoad();

    DirectoryFetch &m_fetch;
    SettingsStorage &m_settings;
    QList<Broker> m_companies;
    std::optional<Broker> m_selected;
    int m_pendingLoads = 0;
    QString m_error;
};
