/*
 * Checks the comparison that decides whether a published version is newer than the installed one.
 * Versions are compared as numbers, part by part from the left, and the first difference among the
 * first three parts decides. Text that cannot be read before that point counts as not newer.
 */
#include "core/version.h"

#include <QTest>

class VersionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Pins the build's version number, so this line has to change with every version bump.
    void buildVersion() { QCOMPARE(Version::build(), QStringLiteral("1.1.3")); }

    void isNewer_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("newer");

        QTest::newRow("patch greater") << "1.1.4"
                                       << "1.1.3" << true;
        QTest::newRow("leading v, minor greater") << "v1.2.0"
                                                  << "1.1.3" << true;
        // 2 against 1 decides at the first part, so the missing third part does not matter.
        QTest::newRow("two parts, major greater") << "2.0"
                                                  << "1.1.3" << true;
        QTest::newRow("equal") << "1.1.3"
                               << "1.1.3" << false;
        QTest::newRow("patch missing") << "1.1"
                                       << "1.1.3" << false;
        QTest::newRow("older patch") << "1.0.9"
                                     << "1.1.3" << false;
        QTest::newRow("letter as minor") << "1.x.0"
                                         << "1.1.3" << false;
        // As text, 10 would sort before 3; as numbers, 10 is greater.
        QTest::newRow("numeric, not text order") << "1.1.10"
                                                 << "1.1.3" << true;
        QTest::newRow("older major, newer minor") << "0.9.9"
                                                  << "1.1.3" << false;
        // The first three parts are equal and the 9 is not looked at.
        QTest::newRow("fourth part ignored") << "1.1.3.9"
                                             << "1.1.3" << false;
        QTest::newRow("fourth part ignored, newer") << "1.1.4.0"
                                                    << "1.1.3" << true;
        QTest::newRow("leading v on both") << "v1.1.3"
                                           << "v1.1.3" << false;
        QTest::newRow("only one v removed") << "vv1.2.0"
                                            << "1.1.3" << false;
        QTest::newRow("empty") << ""
                               << "1.1.3" << false;
        // The patch is not cut down to its leading 4, which would have made it newer than 3.
        QTest::newRow("suffix makes patch unreadable") << "1.1.4-beta"
                                                       << "1.1.3" << false;
        // The major part has already decided, so the x is harmless here, unlike in 1.x.0 above.
        QTest::newRow("major decides before a letter") << "2.x"
                                                       << "1.1.3" << true;
        QTest::newRow("empty part") << "1..4"
                                    << "1.1.3" << false;
        // 04 is read as the number 4, which is greater than 3.
        QTest::newRow("leading zeros") << "1.1.04"
                                       << "1.1.3" << true;
    }

    void isNewer()
    {
        QFETCH(QString, latest);
        QFETCH(QString, installed);
        QFETCH(bool, newer);
        QCOMPARE(Version::isNewer(latest, installed), newer);
    }
};

QTEST_GUILESS_MAIN(VersionTest)
#include "tst_version.moc"
