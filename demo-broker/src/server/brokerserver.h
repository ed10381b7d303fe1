#pragma once

#include "http/httprequest.h"
#include "http/httpresult.h"
#include "server/serveroptions.h"
#include "server/testcontrol.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <memory>

class QHttpServer;
class QHttpServerResponder;
class BrokerInstance;

/// The demo broker process: the broker directory, two independent brokers and the test controls on one server.
class BrokerServer : public QObject
{
    Q_OBJECT
public:
    explicit BrokerServer(ServerOptions options, QObject *parent = nullptr);
    ~BrokerServer() override;

    /// Loads the seed and builds the brokers. False, with the reason, when the seed cannot be used.
    bool setUp(QString *error);
    /// Starts listening; the port, or 0 with the reason.
    quint16 listen(QString *error);
    quint16 port() const { return m_port; }

    /// "username / password (role)" lines of the seed's demo logins.
    QStringList demoLogins() const;
    BrokerInstance *broker(const QString &key) const;
    QStringList brokerKeys() const { return m_brokerOrder; }

    /// Answers one request (after test-control delays and failures have been applied).
    HttpResult answer(const HttpRequest &request);

private:
    void receive(const HttpRequest &request, QHttpServerResponder &&responder);
    HttpResult directory() const;
    HttpResult testControl(const HttpRequest &request, const QString &action);
    HttpResult webPage(const QString &brokerKey, const QString &page) const;
    QList<BrokerInstance *> brokersNamed(const QJsonObject &body) const;

    ServerOptions m_options;
    QHttpServer *m_server = nullptr;
    QJsonObject m_seed;
    QJsonObject m_version;
    QHash<QString, BrokerInstance *> m_brokers;
    QStringList m_brokerOrder;
    TestControl m_control;
    quint16 m_port = 0;
};
