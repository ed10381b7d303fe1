// Request bodies written member by member: the order given is the order on the wire, and every value is written
// as QJsonDocument writes it.

#include "net/rest/orderedjsonobject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class OrderedJsonObjectTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesMembersInTheirOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QJsonArray>("values");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("empty") << QStringList{} << QJsonArray{} << QByteArray("{}");
        QTest::newRow("not sorted by name")
            << QStringList{"z", "a", "m"} << QJsonArray{1, 2, 3} << QByteArray(R"({"z":1,"a":2,"m":3})");
        QTest::newRow("scalars") << QStringList{"n", "d", "t", "f", "s", "null"}
                                 << QJsonArray{2, 1545.5, true, false, "x", QJsonValue()}
                                 << QByteArray(R"({"n":2,"d":1545.5,"t":true,"f":false,"s":"x","null":null})");
        QTest::newRow("escaped text and names")
            << QStringList{"q\"uote", "text"} << QJsonArray{"a\\b\n\tc", QStringLiteral("₹ \u0001")}
            << QByteArray("{\"q\\\"uote\":\"a\\\\b\\n\\tc\",\"text\":\"") + QStringLiteral("₹").toUtf8() +
                QByteArray(" \\u0001\"}");
        QTest::newRow("nested") << QStringList{"list", "object"}
                                << QJsonArray{QJsonArray{1, "two"}, QJsonObject{{"b", 1}, {"a", 2}}}
                                << QByteArray(R"({"list":[1,"two"],"object":{"a":2,"b":1}})");
    }

    void writesMembersInTheirOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(QJsonArray, values);
        QFETCH(QByteArray, json);
        OrderedJsonObject o;
        for (qsizetype i = 0; i < names.size(); ++i)
            o.insert(names[i], values[i]);
        QCOMPARE(o.toJson(), json);
        QCOMPARE(o.names(), names);
        // What the server parses is the same object.
        QCOMPARE(QJsonDocument::fromJson(o.toJson()).object(), o.toObject());
    }

    void aNameGivenTwiceKeepsItsPlace()
    {
        OrderedJsonObject o{{"a", 1}, {"b", 2}};
        o.insert("a", 3);
        QCOMPARE(o.toJson(), QByteArray(R"({"a":3,"b":2})"));
    }
};

QTEST_GUILESS_MAIN(OrderedJsonObjectTest)
#include "tst_orderedjsonobject.moc"
