/*
 * Collects the values of one money transaction and posts them in two steps. The first successful
 * submit() only moves from the form to the review; the second, made on the review, builds the body
 * from the current fields and sends it through the base class. The review texts and the body all
 * read the amount through parseAmount(), so what is shown and what is posted come from the same
 * number.
 */
#include "app/editors/moneytransactionmodel.h"

#include "core/clock.h"
#include "model/format.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLocale>
#include <QTimeZone>

const QStringList &MoneyTransactionModel::types()
{
    static const QStringList list{QStringLiteral("CREDIT_IN"), QStringLiteral("CREDIT_OUT"), QStringLiteral("DEPOSIT"),
                                  QStringLiteral("WITHDRAWAL"), QStringLiteral("ADJUSTMENT")};
    return list;
}

QString MoneyTransactionModel::typeLabel(const QString &type)
{
    // Matched to types() by position, so both lists must keep the same order and length:
    // "WITHDRAWAL" is at index 3 and gives "Withdraw".
    static const QStringList labels{QStringLiteral("Credit In"), QStringLiteral("Credit Out"),
                                    QStringLiteral("Deposit"), QStringLiteral("Withdraw"),
                                    QStringLiteral("Adjustment")};
    const qsizetype i = types().indexOf(type);
    return i >= 0 ? labels.at(i) : type;
}

QString MoneyTransactionModel::typeNoun(const QString &type)
{
    // The radio button label "Withdraw" is a verb and would not fit "Post ..." or "... of ₹500
    // posted to", so this one type gets its own noun.
    return type == QLatin1String("WITHDRAWAL") ? QStringLiteral("Withdrawal") : typeLabel(type);
}

const QList<int> &MoneyTransactionModel::quickAmounts()
{
    static const QList<int> list{100, 500, 1000, 2000, 5000};
    return list;
}

QString MoneyTransactionModel::quickLabel(int amount)
{
    return u'+' + Format::inr(amount, 0);
}

MoneyTransactionModel::MoneyTransactionModel(RestClient &rest, const Clock &clock, NodeRef client, QObject *parent)
    : EditorModel(parent)
    , m_rest(rest)
    , m_client(std::move(client))
{
    // Seconds and milliseconds are dropped, so the starting value is a whole minute.
    QDateTime now = clock.now().toLocalTime();
    now.setTime(QTime(now.time().hour(), now.time().minute()));
    m_dateTime = now;
}

void MoneyTransactionModel::setType(const QString &type)
{
    // Unknown types are ignored without a signal, so m_type is always one of types().
    if (m_type == type || !types().contains(type))
        return;
    m_type = type;
    Q_EMIT typeChanged(type);
}

void MoneyTransactionModel::setAmount(const QString &amount)
{
    if (m_amount == amount)
        return;
    m_amount = amount;
    Q_EMIT amountChanged(amount);
}

void MoneyTransactionModel::applyQuick(int amount)
{
    setAmount(QString::number(amount));
}

QString MoneyTransactionModel::nameFromLabel(const QString &label)
{
    const qsizetype first = label.indexOf(u':');
    if (first < 0)
        return label;
    // In "12: CLIENT12: X" the colons are at 2 and 12, so 9 characters are taken from position 3
    // and trimmed to "CLIENT12". With no second colon, -1 takes the rest of the label.
    const qsizetype second = label.indexOf(u':', first + 1);
    return label.mid(first + 1, second < 0 ? -1 : second - first - 1).trimmed();
}

QString MoneyTransactionModel::typeHeading() const
{
    QString type = m_type;
    const qsizetype underscore = type.indexOf(u'_');
    if (underscore >= 0)
        type[underscore] = u' ';
    return type;
}

QString MoneyTransactionModel::title() const
{
    return typeHeading() + QLatin1String(": ") + nameFromLabel(m_client.label);
}

QString MoneyTransactionModel::subtitle() const
{
    return QStringLiteral("Account ID: ") + clientId();
}

QString MoneyTransactionModel::okLabel() const
{
    if (busy())
        return QStringLiteral("Processing...");
    return m_step == Step::Review ? QStringLiteral("Post ") + typeNoun(m_type) : QStringLiteral("Submit");
}

void MoneyTransactionModel::backToForm()
{
    if (busy())
        return;
    setError({});
    setStep(Step::Form);
}

QString MoneyTransactionModel::reviewClient() const
{
    return clientName() + QStringLiteral(" \u00b7 ") + subtitle();
}

QString MoneyTransactionModel::amountFigures() const
{
    return Format::money(parseAmount(m_amount).value_or(Format::kMissing));
}

QString MoneyTransactionModel::amountWords() const
{
    return Format::rupeesInWords(parseAmount(m_amount).value_or(Format::kMissing));
}

int MoneyTransactionModel::direction() const
{
    if (m_type == QLatin1String("CREDIT_IN") || m_type == QLatin1String("DEPOSIT"))
        return 1;
    if (m_type == QLatin1String("CREDIT_OUT") || m_type == QLatin1String("WITHDRAWAL"))
        return -1;
    // Only an adjustment gets this far. Text that is not a number counts as 0 here.
    return Format::shownSign(parseAmount(m_amount).value_or(0.0)) < 0 ? -1 : 1;
}

QString MoneyTransactionModel::effectText() const
{
    const bool credit = m_type.startsWith(QLatin1String("CREDIT_"));
    return (direction() < 0 ? QStringLiteral("Takes from the client's ") : QStringLiteral("Adds to the client's ")) +
        (credit ? QStringLiteral("credit") : QStringLiteral("balance"));
}

QString MoneyTransactionModel::reviewDate() const
{
    return m_dateTime && m_dateTime->isValid() ? Format::dayMonYearTime12(*m_dateTime) : Format::missing();
}

QString MoneyTransactionModel::successText() const
{
    // Reads the current type and amount, so it must be called before those fields are changed for
    // another entry.
    return typeNoun(m_type) + QStringLiteral(" of ") + amountFigures() + QStringLiteral(" posted to ") + clientName();
}

std::optional<double> MoneyTransactionModel::parseAmount(const QString &text)
{
    // Commas are removed wherever they stand, so Indian grouping works too: "50,00,000.50" becomes
    // 5000000.5. The C locale then fixes the dot as decimal point whatever the user's locale, and
    // the finite check turns away "inf" and "nan".
    QString t = text.trimmed();
    t.remove(u',');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

QString MoneyTransactionModel::utcText(const QDateTime &local)
{
    // 09:26 on 14 March 2025 in a zone at UTC+05:30 gives "2025-03-14T03:56:00.000Z". The "Z" is
    // true only because of the conversion to UTC before formatting.
    return local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

QJsonObject MoneyTransactionModel::body() const
{
    return QJsonObject{
        {QStringLiteral("type"), m_type},
        {QStringLiteral("amount"), parseAmount(m_amount).value_or(0.0)},
        {QStringLiteral("description"), m_comment},
        {QStringLiteral("transactionDate"),
         m_dateTime && m_dateTime->isValid() ? QJsonValue(utcText(*m_dateTime)) : QJsonValue()},
    };
}

bool MoneyTransactionModel::submit()
{
    // An empty client id would leave a gap in the request path, so it is refused up front.
    if (!canSubmit() || clientId().isEmpty())
        return false;
    // Checked on both steps, so the amount is parsed again right before the post.
    if (!parseAmount(m_amount)) {
        setError(QStringLiteral("Enter the amount as a number"));
        return false;
    }
    if (m_step == Step::Form) {
        setError({});
        setStep(Step::Review);
        return true;
    }
    return post();
}

bool MoneyTransactionModel::post()
{
    return send(
        [this](RestClient::Callback done) {
            m_rest.post(RestClient::path(u"/clients/%1/transactions", clientId()), body(), this, std::move(done));
        },
        failureText(), [this] { Q_EMIT posted(); });
}

void MoneyTransactionModel::setStep(Step step)
{
    if (m_step == step)
        return;
    m_step = step;
    Q_EMIT stepChanged(step);
}
