#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;

/// Runs the demo broker executable on a free loopback port for one test, with the test controls on.
/// Headless: Qt Core, Network and Test only. The process is stopped when the fixture is destroyed.
class DemoBrokerProcess
{
public:
    /// Starts DEMO_BROKER_EXE with "--port 0 --test-control --seed DEMO_BROKER_SEED" plus `extraArgs` and waits
    /// (at most `readyTimeoutMs`) for its "READY port=N" line.
    explicit DemoBrokerProcess(const QStringList &extraArgs = {}, int readyTimeoutMs = 30000);
    ~DemoBrokerProcess();

    DemoBrokerProcess(const DemoBrokerProcess &) = delete;
    DemoBrokerProcess &operator=(const DemoBrokerProcess &) = delete;

    bool isReady() const { return m_port != 0; }
    /// Why the broker did not start (empty when it did).
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    QString baseUrl() const;         // http://127.0.0.1:<port>
    QString directoryUrl() const;    // .../companies/companies.json
    QString apiUrl(int n = 1) const; // .../demo<n>/api
    QString wsUrl(int n = 1) const;  // .../demo<n>/ws (the SockJS base)

    /// One synchronous HTTP exchange (bounded by `timeoutMs`). status is 0 when no answer came.
    struct Reply
    {
        int status = 0;
        QByteArray body;
        QJsonValue json; // the parsed body (undefined when it is not JSON)
        QString error;   // transport error text
        QJsonObject object() const { return json.toObject(); }
        bool success() const { return object().value(QStringLiteral("success")).toBool(); }
        QString message() const { return object().value(QStringLiteral("message")).toString(); }
        QJsonValue data() const { return object().value(QStringLiteral("data")); }
    };
    Reply request(const QByteArray &method, const QString &url, const QByteArray &body = {}, const QString &token = {},
                  const QList<QPair<QByteArray, QByteArray>> &headers = {}, int timeoutMs = 15000);
    /// Same against the broker's API base: `path` like "/clients".
    Reply api(const QByteArray &method, const QString &path, const QJsonValue &body = QJsonValue(QJsonValue::Undefined),
              const QString &token = {}, int n = 1);

    /// POST /test-control/<path> with `body`; the answer's envelope (empty object when none came).
    QJsonObject control(const QString &path, const QJsonObject &body);
    /// POST /auth/login; the token, or an empty string when the login failed.
    QString login(const QString &username, const QString &password, int n = 1);

    /// What the broker printed on stdout so far.
    QString output() const { return QString::fromUtf8(m_stdout); }

private:
    QProcess m_process;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QByteArray m_stdout;
    quint16 m_port = 0;
    QString m_error;
};
