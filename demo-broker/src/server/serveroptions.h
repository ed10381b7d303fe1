#pragma once

#include <QDate>
#include <QString>

/// The command line of the demo broker.
struct ServerOptions
{
    QString host = QStringLiteral("127.0.0.1");
    QString publicHost; // the host the directory's addresses name; empty: see advertisedHost()
    int port = 18480;   // 0: any free port
    QString seedPath;
    bool testControl = false; // enables /test-control/
    int tickIntervalMs = 250;
    bool firehose = false;
    int firehoseRate = 0;         // firehose quotes per second per subscription; 0: as fast as it drains
    int stompHeartbeatSendMs = 0; // the STOMP heart-beat the server answers
    int stompHeartbeatReceiveMs = 0;
    int maxBodyBytes = 1024 * 1024; // larger request bodies answer 413
    QDate marketDay;                // the day contracts are rolled to and expiries counted from; invalid: today
    bool crowd = false;             // seeded clients trade now and then (see Crowd)
    bool crowdAllHours = false;     // ... whatever the hour
    int crowdGapMs = 4000;          // ... one action on average this often

    /// The host to put in addresses handed out (the directory's apiUrl and pages): `publicHost` when set,
    /// otherwise the listen address, or loopback when that is a wildcard. Never a request's Host header,
    /// which any caller can set. IPv6 literals come in brackets, ready for a URL.
    QString advertisedHost() const;
};
