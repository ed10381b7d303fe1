#include "core/logging.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_LOGGING_CATEGORY(lcSample, "AuthStore")

/// Log lines carry their module tag, secrets are masked, and the file stays within its size.
class TestLogging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineForm()
    {
        QCOMPARE(Logging::formatLine(QtInfoMsg, "WS", QStringLiteral("Connected")), QStringLiteral("[WS] Connected"));
        QCOMPARE(Logging::formatLine(QtWarningMsg, "API", QStringLiteral("x")), QStringLiteral("warning: [API] x"));
        QCOMPARE(Logging::formatLine(QtCriticalMsg, "default", QStringLiteral("x")), QStringLiteral("error: x"));
    }

    void secretsAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("secret");
        QTest::newRow("bearer header") << QStringLiteral("Authorization: Bearer abc.def-ghi")
                                       << QStringLiteral("abc.def-ghi");
        QTest::newRow("bare token") << QStringLiteral("token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.sig_nature-1 end")
                                    << QStringLiteral("eyJzdWIiOiJ4In0");
        QTest::newRow("password member") << QStringLiteral("{\"username\":\"a\",\"password\":\"hunter2\"}")
                                         << QStringLiteral("hunter2");
        QTest::newRow("escaped quote") << QStringLiteral("{\"password\":\"a\\\"b c\"}") << QStringLiteral("b c");
    }
    void secretsAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, secret);
        const QString masked = Logging::redact(text);
        QVERIFY2(!masked.contains(secret), qPrintable(masked));
        QVERIFY(masked.contains(QStringLiteral("***")));
    }

    void fileIsWrittenAndCapped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logs/quorvex.log"));
        Logging::install(path, 4096);
        for (int i = 0; i < 200; ++i)
            qCInfo(lcSample) << "line" << i << QString(40, QLatin1Char('x'));
        Logging::uninstall();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.size() <= 4096 + 200);
        QVERIFY(file.readAll().contains("[AuthStore] line"));
        QVERIFY(QFile::exists(path + QStringLiteral(".1")));
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
