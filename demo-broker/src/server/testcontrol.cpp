/*
 * Keeps delay rules and failure rules in two lists, matched against the end of a request path: a
 * delay stays until it is replaced or cleared, while a failure is used up as it is taken.
 */
#include "server/testcontrol.h"

void TestControl::setDelay(const QString &pathSuffix, int ms)
{
    m_delays.removeIf([&](const QPair<QString, int> &rule) { return rule.first == pathSuffix; });
    if (ms > 0)
        m_delays.append({pathSuffix, ms});
}

void TestControl::addFailure(Failure failure)
{
    if (failure.remaining > 0)
        m_failures.append(std::move(failure));
}

void TestControl::clear()
{
    m_delays.clear();
    m_failures.clear();
}

int TestControl::delayFor(const QString &path) const
{
    int ms = 0;
    qsizetype longest = -1;
    for (const auto &[suffix, delay] : m_delays) {
        if (path.endsWith(suffix) && suffix.size() > longest) {
            longest = suffix.size();
            ms = delay;
        }
    }
    return ms;
}

std::optional<TestControl::Failure> TestControl::takeFailure(const QString &path)
{
    for (qsizetype i = 0; i < m_failures.size(); ++i) {
        Failure &rule = m_failures[i];
        if (!path.endsWith(rule.pathSuffix))
            continue;
        // Copied before the count drops, because removeAt ends the life of the element that rule
        // refers to.
        Failure taken = rule;
        if (--rule.remaining <= 0)
            m_failures.removeAt(i);
        return taken;
    }
    return std::nullopt;
}
