// The demo broker: a simulated broker backend on loopback for the terminal, its tests and benchmarks.

#include "server/brokerserver.h"
#include "server/serveroptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

#include <cstdio>

namespace {
// The path is fixed at compile time: /x/demo-broker/src/main.cpp gives
// /x/demo-broker/seed/seed.json. The default therefore works only where the source tree is still
// in place; elsewhere --seed is needed.
QString defaultSeedPath()
{
    // The seed lives beside this source file's folder: demo-broker/seed/seed.json.
    return QDir::cleanPath(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../seed/seed.json"));
}

/// A DNS name or an IP address (IPv6 optionally in brackets): what may stand for the host in a URL.
bool validHost(const QString &text)
{
    // Brackets are stripped only as a pair, so "[::1]" is parsed as "::1".
    const bool bracketed = text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'));
    const QHostAddress address(bracketed ? text.mid(1, text.size() - 2) : text);
    if (!address.isNull())
        return !bracketed || address.protocol() == QAbstractSocket::IPv6Protocol;
    // Labels of 1 to 63 letters, digits or inner hyphens, joined by dots, 253 characters at most.
    // "demo-1.local" passes, while "host:80", "-a" and an empty text fail, which keeps schemes and
    // ports out.
    static const QRegularExpression name(QStringLiteral(
        "^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return name.match(text).hasMatch();
}

void printLine(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout); // logins may be Devanagari
    // Standard output is usually block-buffered when it goes to a pipe. Without the flush, a
    // program that waits for the READY line could wait forever.
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    // Set before the application object exists, so that messages from its construction have the
    // same form.
    qSetMessagePattern(QStringLiteral("[%{category}] %{message}"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvex-demo-broker"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quorvex demo broker: a simulated broker backend."));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption publicHost(
        QStringLiteral("public-host"),
        QStringLiteral("Host named in the directory's addresses (default: --host; loopback "
                       "when --host is a wildcard such as 0.0.0.0)."),
        QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: a free port)."),
                                  QStringLiteral("port"), QStringLiteral("18480"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed data file."), QStringLiteral("path"),
                                  defaultSeedPath());
    const QCommandLineOption testControl(QStringLiteral("test-control"),
                                         QStringLiteral("Enable the /test-control/ endpoints."));
    const QCommandLineOption tick(
        QStringLiteral("tick-interval-ms"),
        QStringLiteral(
            "One step of the market: the busiest instruments tick about this often, thin ones every few dozen steps."),
        QStringLiteral("ms"), QStringLiteral("250"));
    const QCommandLineOption firehose(QStringLiteral("firehose"),
                                      QStringLiteral("Benchmark mode: ticks as fast as sockets drain."));
    const QCommandLineOption firehoseRate(
        QStringLiteral("firehose-rate"),
        QStringLiteral("Firehose quotes per second per subscription (0: as fast as sockets drain)."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption heartbeat(QStringLiteral("stomp-heartbeat"),
                                       QStringLiteral("STOMP heart-beat the server answers."),
                                       QStringLiteral("send,receive"), QStringLiteral("0,0"));
    const QCommandLineOption marketDay(QStringLiteral("market-day"),
                                       QStringLiteral("Trade the contracts current on this day (YYYY-MM-DD; default: "
                                                      "today in India), so that tests see the same contract names "
                                                      "whatever day they run."),
                                       QStringLiteral("date"));
    const QCommandLineOption crowd(QStringLiteral("crowd"),
                                   QStringLiteral("Let seeded clients trade now and then during market hours "
                                                  "(India), so that the views show life."));
    const QCommandLineOption crowdAllHours(QStringLiteral("crowd-all-hours"),
                                           QStringLiteral("With --crowd: trade whatever the hour."));
    const QCommandLineOption crowdGap(QStringLiteral("crowd-gap-ms"),
                                      QStringLiteral("With --crowd: one action on average this often."),
                                      QStringLiteral("ms"), QStringLiteral("4000"));
    parser.addOptions({host, publicHost, port, seed, testControl, tick, firehose, firehoseRate, heartbeat, marketDay,
                       crowd, crowdAllHours, crowdGap});
    // process() ends the program itself for --help and for unknown options, so the code below only
    // has to check values.
    parser.process(app);

    ServerOptions options;
    // value() returns the default text for an option that was not given, so the defaults pass
    // through the same conversions and checks as user input.
    options.host = parser.value(host);
    options.publicHost = parser.value(publicHost).trimmed();
    // Checked only when given, because an empty value is the normal state without the option. A
    // blank argument is trimmed to nothing and refused.
    if (parser.isSet(publicHost) && !validHost(options.publicHost)) {
        std::fprintf(stderr, "Invalid --public-host %s (a host name or address, without scheme or port)\n",
                     qPrintable(parser.value(publicHost)));
        return 2;
    }
    bool ok = false;
    // toInt() returns 0 for text that is no number, and 0 is a legal port here ("pick a free
    // one"), so only the ok flag tells the two apart.
    options.port = parser.value(port).toInt(&ok);
    if (!ok || options.port < 0 || options.port > 65535) {
        std::fprintf(stderr, "Invalid --port %s\n", qPrintable(parser.value(port)));
        return 2;
    }
    options.seedPath = parser.value(seed);
    options.testControl = parser.isSet(testControl);
    // Each conversion overwrites ok, so its check has to follow before the next one.
    options.tickIntervalMs = parser.value(tick).toInt(&ok);
    if (!ok || options.tickIntervalMs < 1) {
        std::fprintf(stderr, "Invalid --tick-interval-ms %s\n", qPrintable(parser.value(tick)));
        return 2;
    }
    options.firehose = parser.isSet(firehose);
    options.firehoseRate = parser.value(firehoseRate).toInt(&ok);
    if (!ok || options.firehoseRate < 0) {
        std::fprintf(stderr, "Invalid --firehose-rate %s\n", qPrintable(parser.value(firehoseRate)));
        return 2;
    }
    // Seven digits at most keep both numbers well inside an int, so the toInt() calls further down
    // cannot fail. Spaces are not accepted: "0, 0" is refused.
    const QRegularExpressionMatch beats =
        QRegularExpression(QStringLiteral("^(\\d{1,7}),(\\d{1,7})$")).match(parser.value(heartbeat));
    if (!beats.hasMatch()) {
        std::fprintf(stderr, "Invalid --stomp-heartbeat %s (expected X,Y)\n", qPrintable(parser.value(heartbeat)));
        return 2;
    }
    // Without the option the date keeps the default from ServerOptions. A well-formed but
    // impossible day such as 2026-02-30 gives an invalid QDate and is refused.
    if (parser.isSet(marketDay)) {
        options.marketDay = QDate::fromString(parser.value(marketDay), Qt::ISODate);
        if (!options.marketDay.isValid()) {
            std::fprintf(stderr, "Invalid --market-day %s (expected YYYY-MM-DD)\n",
                         qPrintable(parser.value(marketDay)));
            return 2;
        }
    }
    options.crowd = parser.isSet(crowd);
    options.crowdAllHours = parser.isSet(crowdAllHours);
    // The gap is checked even without --crowd, so a bad value is reported either way.
    options.crowdGapMs = parser.value(crowdGap).toInt(&ok);
    if (!ok || options.crowdGapMs < 10) {
        std::fprintf(stderr, "Invalid --crowd-gap-ms %s (10 or more)\n", qPrintable(parser.value(crowdGap)));
        return 2;
    }
    // The first number is what the server sends, the second what it expects to receive.
    options.stompHeartbeatSendMs = beats.captured(1).toInt();
    options.stompHeartbeatReceiveMs = beats.captured(2).toInt();

    // Created only once the whole command line has been accepted. Declared after app, it is also
    // destroyed before app. Exit code 2 stands for a bad command line, 1 for a server that could
    // not start.
    BrokerServer server(options);
    QString error;
    if (!server.setUp(&error)) {
        std::fprintf(stderr, "Demo broker cannot start: %s\n", qPrintable(error));
        return 1;
    }
    // Returns the port in use, which differs from the option when --port is 0. A result of 0 means
    // failure, with the reason in error.
    const quint16 listening = server.listen(&error);
    if (listening == 0) {
        std::fprintf(stderr, "Demo broker cannot start: %s\n", qPrintable(error));
        return 1;
    }
    // Printed only after listen() has succeeded, so whoever reads this line can connect at once
    // and learns the port, even a freely chosen one.
    printLine(QStringLiteral("READY port=%1").arg(listening));
    printLine(QStringLiteral("Broker directory: http://%1:%2/companies/companies.json")
                  .arg(options.advertisedHost())
                  .arg(listening));
    printLine(QStringLiteral("Demo logins (the same in every broker):"));
    for (const QString &login : server.demoLogins())
        printLine(QStringLiteral("  ") + login);
    return app.exec();
}
