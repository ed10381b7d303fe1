/*
 * Holds the list of brokers and the one in use, both refreshed from a downloaded directory. A load
 * runs from fetchCompanies through DirectoryFetch to BrokerDirectory::parse, and applyDirectory
 * then replaces the list and picks the selection. A failed load only sets the error text, so the
 * previous list and selection stay usable. SettingsStorage keeps the selected id, which lets the
 * same broker be found in a later directory.
 */
#include "core/brokerstore.h"

#include "core/directoryfetch.h"
#include "core/settingsstorage.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBrokerStore, "BrokerStore")

BrokerStore::BrokerStore(DirectoryFetch &fetch, SettingsStorage &settings, QObject *parent)
    : QObject(parent)
    , m_fetch(fetch)
    , m_settings(settings)
{
}

QString BrokerStore::fetchErrorText()
{
    return QStringLiteral("Failed to fetch broker configurations");
}

QString BrokerStore::selectedApiUrl() const
{
    return m_selected ? m_selected->apiUrl : QString();
}

void BrokerStore::fetchCompanies()
{
    // Loads are counted: with two overlapping ones, loadingChanged(true) goes out at 0 to 1 and
    // loadingChanged(false) only when the second has ended.
    ++m_pendingLoads;
    if (m_pendingLoads == 1)
        Q_EMIT loadingChanged(true);
    setError(QString());

    m_fetch.get(m_fetch.directoryUrl(), this, [this](const FetchResult &result) {
        QString error = result.error;
        std::optional<BrokerDirectory> directory;
        if (result.ok)
            directory = BrokerDirectory::parse(result.body, &error);
        if (!directory) {
            qCWarning(lcBrokerStore).noquote() << "Fetch companies error:" << error;
            setError(fetchErrorText());
        } else {
            applyDirectory(directory->companies);
        }
        finishLoad();
    });
}

void BrokerStore::applyDirectory(const QList<Broker> &companies)
{
    const QJsonValue remembered = m_settings.readLastBrokerId();
    std::optional<Broker> choice;
    for (const Broker &b : companies) {
        if (b.hasId(remembered)) {
            choice = b;
            break;
        }
    }
    if (!choice && !companies.isEmpty())
        choice = companies.first();
    // If 7 was remembered but only 3 and 5 are listed, 3 is chosen and saved. An empty list leaves
    // the remembered id untouched.
    if (choice && !choice->hasId(remembered))
        m_settings.saveLastBrokerId(choice->id);

    const bool listChanged = companies != m_companies;
    m_companies = companies;
    if (listChanged)
        Q_EMIT companiesChanged();
    // This runs after companiesChanged, so a slot on that signal still sees the previous
    // selection.
    setSelected(choice);
}

void BrokerStore::selectBroker(const QJsonValue &id)
{
    std::optional<Broker> choice;
    for (const Broker &b : std::as_const(m_companies)) {
        if (b.hasId(id)) {
            choice = b;
            break;
        }
    }
    m_settings.saveLastBrokerId(id);
    setSelected(choice);
}

void BrokerStore::setSelected(const std::optional<Broker> &broker)
{
    if (broker == m_selected)
        return;
    m_selected = broker;
    Q_EMIT selectedBrokerChanged();
}

void BrokerStore::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void BrokerStore::finishLoad()
{
    --m_pendingLoads;
    if (m_pendingLoads == 0)
        Q_EMIT loadingChanged(false);
}
