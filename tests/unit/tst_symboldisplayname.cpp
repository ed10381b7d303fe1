/*
 * Checks how a trading symbol and an optional instrument name turn into the text shown to the
 * user. A table of symbol, name and expected text drives one comparison per row, so a new case
 * needs only a new row. The rows run from monthly futures through weekly and monthly options to
 * symbols that fit none of these shapes, where the name or the cleaned-up symbol is shown instead.
 * A last test builds a Symbol record from JSON and expects the same text from it.
 */
#include "model/symbol.h"
#include "model/symboldisplayname.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class TestSymbolDisplayName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs this table with displayName() through the _data suffix. The column names must
    // match the QFETCH names there, and each row must stream its values in column order.
    void displayName_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        // Monthly futures
        QTest::newRow("future with FUT") << "CRUDEOIL25DECFUT"
                                         << ""
                                         << "CRUDEOIL DEC";
        // The name, upper-cased, replaces the letters before the year; the month still comes from
        // the symbol and the year 25 is dropped.
        QTest::newRow("future named") << "CRUDEOIL25DECFUT"
                                      << "Crude Oil"
                                      << "CRUDE OIL DEC";
        // The FUT ending is optional: two year digits and a month are enough for a future.
        QTest::newRow("future without FUT") << "GOLD25DEC"
                                            << ""
                                            << "GOLD DEC";
        // The symbol is trimmed and upper-cased before its shape is tested.
        QTest::newRow("future lower case, blanks") << "  crudeoil25decfut "
                                                   << ""
                                                   << "CRUDEOIL DEC";
        QTest::newRow("future name with blank runs") << "CRUDEOIL25DECFUT"
                                                     << "  Crude   Oil "
                                                     << "CRUDE OIL DEC";
        // A name of blanks alone counts as no name, so SILVER is taken from the symbol.
        QTest::newRow("future blank name") << "SILVER26MARFUT"
                                           << "   "
                                           << "SILVER MAR";
        // The whole symbol has to fit. One extra letter after FUT and it is shown unchanged, not
        // as a shortened future.
        QTest::newRow("future with tail") << "CRUDEOIL25DECFUTX"
                                          << ""
                                          << "CRUDEOIL25DECFUTX";
        // Weekly options
        QTest::newRow("weekly call") << "NIFTY25120424000CE"
                                     << ""
                                     << "NIFTY 4 DEC 25 24,000 CE W";
        // The digits split as 25, 01, 15 and 52000: two each for year, month and day, and the rest
        // is the strike. The final W tells a weekly option from a monthly one.
        QTest::newRow("weekly put, day 15") << "BANKNIFTY25011552000PE"
                                            << ""
                                            << "BANKNIFTY 15 JAN 25 52,000 PE W";
        // After 25, 12 and 04 a single digit is left, which is enough for a strike of 5.
        QTest::newRow("weekly small strike") << "NIFTY2512045CE"
                                             << ""
                                             << "NIFTY 4 DEC 25 5 CE W";
        QTest::newRow("weekly named") << "NIFTY25120424000CE"
                                      << "Nifty"
                                      << "NIFTY 4 DEC 25 24,000 CE W";
        QTest::newRow("weekly day 31") << "NIFTY25013124000CE"
                                       << ""
                                       << "NIFTY 31 JAN 25 24,000 CE W";
        // A month outside 01 to 12 means the digits are no date, so the symbol is shown whole.
        QTest::newRow("month 13 falls through") << "NIFTY25130424000CE"
                                                << ""
                                                << "NIFTY25130424000CE";
        // In the fallback the name keeps its own case and only its blanks are tidied, unlike the
        // upper-cased name in a future.
        QTest::newRow("month 13 shows the name") << "NIFTY25130424000CE"
                                                 << "Nifty  50"
                                                 << "Nifty 50";
        QTest::newRow("month 00") << "NIFTY25000424000CE"
                                  << ""
                                  << "NIFTY25000424000CE";
        QTest::newRow("day 32") << "NIFTY25123224000CE"
                                << ""
                                << "NIFTY25123224000CE";
        QTest::newRow("day 00") << "NIFTY25120024000CE"
                                << ""
                                << "NIFTY25120024000CE";
        // The date uses up all six digits, which leaves none for the strike.
        QTest::newRow("weekly without strike") << "NIFTY251204CE"
                                               << ""
                                               << "NIFTY251204CE";
        // Monthly options
        QTest::newRow("monthly call") << "NIFTY25DEC24000CE"
                                      << ""
                                      << "NIFTY DEC 25 24,000 CE";
        // Strikes are grouped the Indian way: the last three digits, then pairs, so 100000 becomes
        // 1,00,000.
        QTest::newRow("monthly put, lakh") << "NIFTY25DEC100000PE"
                                           << ""
                                           << "NIFTY DEC 25 1,00,000 PE";
        QTest::newRow("monthly crore strike") << "NIFTY25DEC10000000CE"
                                              << ""
                                              << "NIFTY DEC 25 1,00,00,000 CE";
        QTest::newRow("monthly strike 3 digits") << "CRUDEOIL25DEC500CE"
                                                 << ""
                                                 << "CRUDEOIL DEC 25 500 CE";
        QTest::newRow("monthly strike 4 digits") << "CRUDEOIL25DEC5000PE"
                                                 << ""
                                                 << "CRUDEOIL DEC 25 5,000 PE";
        // Leading zeros of the strike are dropped before grouping: 024000 reads as 24,000.
        QTest::newRow("monthly leading zero strike") << "NIFTY25DEC024000CE"
                                                     << ""
                                                     << "NIFTY DEC 25 24,000 CE";
        QTest::newRow("monthly named") << "NIFTY25DEC24000CE"
                                       << "Nifty"
                                       << "NIFTY DEC 25 24,000 CE";
        QTest::newRow("monthly without strike") << "NIFTY25DECCE"
                                                << ""
                                                << "NIFTY25DECCE";
        QTest::newRow("monthly bad type") << "NIFTY25DEC24000XE"
                                          << ""
                                          << "NIFTY25DEC24000XE";
        // A strike may hold digits only; the point stops the match.
        QTest::newRow("monthly decimal strike") << "NIFTY25DEC245.5CE"
                                                << ""
                                                << "NIFTY25DEC245.5CE";
        // Everything else
        QTest::newRow("equity") << "RELIANCE"
                                << ""
                                << "RELIANCE";
        QTest::newRow("equity lower case") << "reliance"
                                           << ""
                                           << "RELIANCE";
        QTest::newRow("equity shows the name") << "RELIANCE"
                                               << " Reliance  Industries "
                                               << "Reliance Industries";
        // Without a symbol the result is empty, even when a name is given.
        QTest::newRow("empty symbol with name") << ""
                                                << "Reliance"
                                                << "";
        QTest::newRow("blank symbol") << "   "
                                      << ""
                                      << "";
        QTest::newRow("starts with a digit") << "25DECFUT"
                                             << ""
                                             << "25DECFUT";
        // The part before the year must be letters only, so the ampersand keeps this from being
        // read as a future.
        QTest::newRow("not only letters") << "M&M25DECFUT"
                                          << ""
                                          << "M&M25DECFUT";
        // The month must follow exactly two year digits; here 20 is followed by 25DEC.
        QTest::newRow("four-digit year") << "NIFTY2025DEC"
                                         << ""
                                         << "NIFTY2025DEC";
        QTest::newRow("one digit only") << "NIFTY2"
                                        << ""
                                        << "NIFTY2";
        QTest::newRow("inner blank runs") << "ABC   EQ"
                                          << ""
                                          << "ABC EQ";
    }

    void displayName()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(symbolDisplayName(symbol, name), expected);
    }

    void symbolRecordUsesItsNameAndSymbol()
    {
        const Symbol s = Symbol::fromJson(QJsonObject{{"tradingsymbol", "CRUDEOIL25DECFUT"}, {"name", "Crude Oil"}});
        QCOMPARE(s.displayName(), QStringLiteral("CRUDE OIL DEC"));
    }
};

// The tests handle plain text, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestSymbolDisplayName)
#include "tst_symboldisplayname.moc"
