#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

/// Fault rules for tests: delayed answers and forced failures, matched by the end of the request path.
class TestControl
{
public:
    struct Failure
    {
        QString pathSuffix;
        int status = 500;
        int remaining = 1;
        QJsonValue body = QJsonValue(QJsonValue::Undefined); // undefined: a default envelope
    };

    /// ms 0 removes the rule.
    void setDelay(const QString &pathSuffix, int ms);
    void addFailure(Failure failure);
    void clear();

    /// The delay for a request path (the longest matching suffix wins); 0 when none.
    int delayFor(const QString &path) const;
    /// Takes one use of the first failure rule that matches the path.
    std::optional<Failure> takeFailure(const QString &path);

private:
    QList<QPair<QString, int>> m_delays;
    QList<Failure> m_failures;
};
