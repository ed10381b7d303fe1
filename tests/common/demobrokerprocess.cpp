/*
 * Launches the broker executable, learns its port from standard output and then talks to it
 * through blocking HTTP calls. The constructor ends either with m_port set or with m_port still 0
 * and a reason in m_error, so a test checks isReady() before it uses the URL builders. login()
 * goes through api(), and api() and control() both end in request(), which turns a local event
 * loop until the reply finishes or a timer fires. The network manager is also the context of the
 * stdout connection, which the destructor cuts before it stops the process.
 */
#include "demobrokerprocess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

DemoBrokerProcess::DemoBrokerProcess(const QStringList &extraArgs, int readyTimeoutMs)
    : m_network(std::make_unique<QNetworkAccessManager>())
{
    // Port 0 means the number is not known in advance; it comes back in the READY line parsed
    // below.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--test-control"),
                          QStringLiteral("--seed"), QStringLiteral(DEMO_BROKER_SEED)};
    // Contract names in tests (NIFTY26DECFUT…) stay those of one fixed trading day, whatever day the tests run.
    if (!extraArgs.contains(QStringLiteral("--market-day")))
        arguments += {QStringLiteral("--market-day"), QStringLiteral("2026-12-16")};
    arguments += extraArgs;
    // The broker's stderr goes straight to the test's own stderr, so only stdout is collected and
    // searched for the READY line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(DEMO_BROKER_EXE), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("demo broker did not start: %1").arg(m_process.errorString());
        return;
    }
    // With the multiline option ^ and $ match at line boundaries, so the line is found after other
    // output too.
    static const QRegularExpression ready(QStringLiteral("^READY port=(\\d+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    const QDeadlineTimer deadline(readyTimeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("demo broker exited before it was ready (exit code %1)").arg(m_process.exitCode());
            return;
        }
        // Waits in slices of at most 500 ms so that an early exit of the process is noticed soon,
        // and never below 1 because a negative timeout would wait forever. With 30000 ms left it
        // waits 500, with 120 left 120, with 0 left 1.
        m_process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 500))));
        m_stdout += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = ready.match(QString::fromUtf8(m_stdout));
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            // Collect later output too, so the pipe never fills.
            QObject::connect(&m_process, &QProcess::readyReadStandardOutput, m_network.get(),
                             [this] { m_stdout += m_process.readAllStandardOutput(); });
            return;
        }
    }
    m_error = QStringLiteral("demo broker printed no READY line within %1 ms").arg(readyTimeoutMs);
}

DemoBrokerProcess::~DemoBrokerProcess()
{
    // m_stdout is destroyed before m_process, so the lambda appending to it has to be detached
    // first. Naming m_network as the receiver limits this to that one connection.
    QObject::disconnect(&m_process, nullptr, m_network.get(), nullptr);
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A process that ignores the polite request, as Windows console programs without an event loop
    // do, is killed after 5 seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString DemoBrokerProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString DemoBrokerProcess::directoryUrl() const
{
    return baseUrl() + QStringLiteral("/companies/companies.json");
}

QString DemoBrokerProcess::apiUrl(int n) const
{
    return baseUrl() + QStringLiteral("/demo%1/api").arg(n);
}

QString DemoBrokerProcess::wsUrl(int n) const
{
    return baseUrl() + QStringLiteral("/demo%1/ws").arg(n);
}

// Blocks the caller but not its events: timers and slots of the test keep running in the local
// loop. An HTTP error answer such as 404 keeps its status and body and leaves `error` empty, which
// is filled only when no status arrived.
DemoBrokerProcess::Reply DemoBrokerProcess::request(const QByteArray &method, const QString &url,
                                                    const QByteArray &body, const QString &token,
                                                    const QList<QPair<QByteArray, QByteArray>> &headers, int timeoutMs)
{
    QNetworkRequest request{QUrl(url)};
    if (!body.isEmpty() || method == "POST" || method == "PUT")
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    // Set last, so a caller's header replaces a content type or authorization of the same name set
    // above.
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply *networkReply = m_network->sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(networkReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that is already finished emits nothing more, so entering the loop for it would last
    // the whole timeout.
    if (!networkReply->isFinished())
        loop.exec();

    Reply reply;
    // Either signal may have ended the loop; the state of the reply tells which one did.
    if (!networkReply->isFinished()) {
        networkReply->abort();
        reply.error = QStringLiteral("timed out after %1 ms").arg(timeoutMs);
    } else {
        // Without an HTTP answer the attribute is missing and converts to 0, for example on a
        // refused connection.
        reply.status = networkReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply.body = networkReply->readAll();
        if (networkReply->error() != QNetworkReply::NoError && reply.status == 0)
            reply.error = networkReply->errorString();
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
        if (parseError.error == QJsonParseError::NoError)
            reply.json = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        else
            reply.json = QJsonValue(QJsonValue::Undefined);
    }
    networkReply->deleteLater();
    return reply;
}

// `path` is appended as it is and needs its leading slash: "/clients" with n = 2 ends in
// /demo2/api/clients. A body that is neither object nor array, such as the undefined default, is
// sent as no bytes.
DemoBrokerProcess::Reply DemoBrokerProcess::api(const QByteArray &method, const QString &path, const QJsonValue &body,
                                                const QString &token, int n)
{
    QByteArray raw;
    if (body.isObject())
        raw = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        raw = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return request(method, apiUrl(n) + path, raw, token);
}

QJsonObject DemoBrokerProcess::control(const QString &path, const QJsonObject &body)
{
    QString relative = path;
    // The base already ends in a slash, so "/x" and "x" lead to the same URL.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return request("POST", baseUrl() + QStringLiteral("/test-control/") + relative,
                   QJsonDocument(body).toJson(QJsonDocument::Compact))
        .object();
}

QString DemoBrokerProcess::login(const QString &username, const QString &password, int n)
{
    const Reply reply =
        api("POST", QStringLiteral("/auth/login"),
            QJsonObject{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}}, {}, n);
    // Each missing step falls through to an empty value, so a refused login yields an empty string
    // without a check of its own.
    return reply.data().toObject().value(QStringLiteral("token")).toString();
}
