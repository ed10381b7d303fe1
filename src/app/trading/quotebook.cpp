/*
 * Turns tick messages into stored quotes for listeners, and counts holders per token to decide
 * what the server is asked to stream. Bytes from the live channel pass through ingest() and
 * parse() to store(), which stamps the arrival, replaces the token's entry, feeds the delay median
 * and then calls the listeners; messages already read as JSON objects join at store(). On the
 * other side acquire() and release() change the counts and send requests through post(), with
 * unsubscriptions gathered by a timer. Both sides share `m_awaitedSince`: a first holder starts
 * the wait for a quote, and the first quote or the last release ends it.
 */
#include "app/trading/quotebook.h"

#include "app/trading/feedstate.h"
#include "core/clock.h"
#include "model/jsonreader.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcQuoteBook, "QuoteBook")

namespace od = simdjson::ondemand;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/// JsonReader::optDouble for text: trimmed, optional "+", the whole text a finite number.
std::optional<double> numberFromText(std::string_view text)
{
    for (char c : text) {
        if (uchar(c) > 0x7f) // other blanks than ASCII ones: the model's reader knows them all
            return JsonReader::optDouble(QJsonValue(QString::fromUtf8(text.data(), qsizetype(text.size()))));
    }
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    // Blank texts carry no number, and neither does a text of more than 64 characters, even one
    // made of digits only.
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    const char *begin = text.data();
    const char *end = begin + text.size();
    // from_chars takes a leading minus but no plus, so " +12.5 " is read from the "1" on and gives
    // 12.5.
    if (*begin == '+')
        ++begin;
    double out = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, out);
    // Stopping short of the end rejects "12abc"; the finite test is needed because from_chars also
    // accepts "inf" and "nan".
    if (ec != std::errc() || ptr != end || !std::isfinite(out))
        return std::nullopt;
    return out;
}

QString idText(double d)
{
    // The bound keeps the cast inside the range of qint64 (about 9.22e18). 12345.0 becomes "12345"
    // without a fraction or exponent, while 12.5 takes the general form below, whose 17 digits are
    // enough to tell any two doubles apart.
    if (d == std::trunc(d) && std::fabs(d) < 9.0e18)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 17);
}

QJsonValue toJsonValue(od::value v, int depth = 0);

// Copies a simdjson value into a Qt one by recursion, since the original is only readable while
// its document is. Errors are not reported: whatever cannot be read comes back as a JSON null.
QJsonValue toJsonValue(od::value v, int depth)
{
    od::json_type type;
    // Limits the recursion: a value nested more than 16 levels deep becomes null instead of being
    // followed.
    if (v.type().get(type) || depth > 16)
        return QJsonValue();
    switch (type) {
    case od::json_type::number: {
        double d = 0;
        return v.get_double().get(d) ? QJsonValue() : QJsonValue(d);
    }
    case od::json_type::string: {
        std::string_view s;
        return v.get_string().get(s) ? QJsonValue() : QJsonValue(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    case od::json_type::boolean: {
        bool b = false;
        return v.get_bool().get(b) ? QJsonValue() : QJsonValue(b);
    }
    case od::json_type::null:
        return QJsonValue(QJsonValue::Null);
    case od::json_type::array: {
        QJsonArray out;
        od::array a;
        if (v.get_array().get(a))
            return QJsonValue();
        for (auto element : a) {
            od::value e;
            // An element that cannot be reached makes the whole list null; one that is reached but
            // fails to convert is null only in its own place.
            if (element.get(e))
                return QJsonValue();
            out.append(toJsonValue(e, depth + 1));
        }
        return out;
    }
    case od::json_type::object: {
        QJsonObject out;
        od::object o;
        if (v.get_object().get(o))
            return QJsonValue();
        for (auto field : o) {
            std::string_view key;
            od::value e;
            if (field.unescaped_key().get(key) || field.value().get(e))
                return QJsonValue();
            // A repeated key overwrites the earlier value, so the last one counts.
            out.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), toJsonValue(e, depth + 1));
        }
        return out;
    }
    }
    return QJsonValue();
}

/// A member name against a known one: the length first, so most comparisons end there.
template <size_t N>
bool is(std::string_view key, const char (&name)[N])
{
    // N includes the literal's closing zero: "ltp" has N = 4 and is compared over 3 bytes.
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

/// Whether a stored text says exactly what `utf8` says (ASCII texts only; anything else counts as changed).
bool sameText(const QString &stored, std::string_view utf8)
{
    // UTF-16 units and UTF-8 bytes are equal in number for ASCII, so a different length already
    // proves a different text.
    if (stored.size() != qsizetype(utf8.size()))
        return false;
    const QChar *c = stored.constData();
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (uchar(utf8[i]) > 0x7f || c[i].unicode() != char16_t(uchar(utf8[i])))
            return false;
    }
    // A null string has size 0 just like an empty text; refusing it keeps the two apart.
    return !stored.isNull();
}

/// One member read the tolerant way: a number, numeric text, or for texts whatever it says.
struct Member
{
    // `kind` is the JSON type as it arrived, so a numeric text is Text and still has `number` set.
    // Other is what a list or an object ends up as.
    enum class Kind { Number, Text, Bool, Null, Other };
    bool present = false;
    bool null = false;
    Kind kind = Kind::Other;
    std::optional<double> number; ///< the number or numeric text
    std::string_view text;        ///< a text member's text (valid until the next parse)
    bool flag = false;

    /// As JsonReader::toString: the text, a number as id text, booleans spelled out, else null text.
    QString toText(const QString *stored) const
    {
        switch (kind) {
        case Kind::Text:
            // Returning the stored string shares its data, which saves converting and allocating
            // the same text for each quote.
            if (stored && sameText(*stored, text))
                return *stored;
            return QString::fromUtf8(text.data(), qsizetype(text.size()));
        case Kind::Number:
            // `number` can be read unchecked here: readMember() sets it whenever it sets this
            // kind.
            return idText(*number);
        case Kind::Bool:
            return flag ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return QString();
        }
    }
};

// Fills `m` from one JSON value and returns an error only when simdjson cannot read it; a value of
// an unsuitable type succeeds without a number.
simdjson::error_code readMember(od::value v, Member &m)
{
    // Starts from scratch so that nothing of an earlier occurrence remains when a key is repeated
    // in one message.
    m = Member();
    m.present = true;
    od::json_type t;
    if (auto e = v.type().get(t))
        return e;
    switch (t) {
    case od::json_type::number: {
        double d = 0;
        if (auto e = v.get_double().get(d))
            return e;
        m.kind = Member::Kind::Number;
        m.number = d;
        break;
    }
    case od::json_type::string:
        if (auto e = v.get_string().get(m.text))
            return e;
        m.kind = Member::Kind::Text;
        m.number = numberFromText(m.text);
        break;
    case od::json_type::boolean:
        if (auto e = v.get_bool().get(m.flag))
            return e;
        m.kind = Member::Kind::Bool;
        break;
    case od::json_type::null:
        m.kind = Member::Kind::Null;
        m.null = true;
        break;
    default:
        break; // lists and objects are neither numbers nor texts (and are skipped unread)
    }
    return simdjson::SUCCESS;
}

} // namespace

/// The reusable simdjson parser and its padded input buffer.
struct QuoteBook::Parser
{
    // Holds the unescaped strings that Member::text points to, so it has to stay untouched until
    // parse() has copied them.
    od::parser parser;
    std::vector<char> buffer;
};

void QuoteBook::Quote::mergeInto(Tick &into, bool keepPositiveBidAsk) const
{
    // Either spelling of the token is enough, as `tick.token` holds the key that was chosen from
    // the two.
    if (fields & (TokenField | InstrumentTokenField))
        into.token = tick.token;
    if (fields & SymbolField)
        into.symbol = tick.symbol;
    if (fields & LtpField)
        into.ltp = tick.ltp;
    // With the flag set, a stored bid of 101.5 survives a message with bid 0 but is replaced by
    // 101.6. Without it the 0 is written. An unreadable bid was stored as 0 and is treated the
    // same way.
    if ((fields & BidField) && !(keepPositiveBidAsk && tick.bid == 0.0 && into.bid > 0.0))
        into.bid = tick.bid;
    if ((fields & AskField) && !(keepPositiveBidAsk && tick.ask == 0.0 && into.ask > 0.0))
        into.ask = tick.ask;
    if (fields & OpenField)
        into.open = tick.open;
    if (fields & CloseField)
        into.close = tick.close;
    if (fields & HighField)
        into.high = tick.high;
    if (fields & LowField)
        into.low = tick.low;
    if (fields & ChangeField)
        into.change = tick.change;
    if (fields & TimestampField)
        into.timestamp = tick.timestamp;
    if (fields & ExpiryField)
        into.expiry = tick.expiry;
}

QuoteBook::QuoteBook(RestClient &rest, LiveChannel &live, int unsubscribeDelayMs, QObject *parent)
    : QuoteBook(rest, live, std::make_unique<Clock>(), nullptr, unsubscribeDelayMs, parent)
{
}

QuoteBook::QuoteBook(RestClient &rest, LiveChannel &live, const Clock &clock, int unsubscribeDelayMs, QObject *parent)
    : QuoteBook(rest, live, nullptr, &clock, unsubscribeDelayMs, parent)
{
}

// Both public constructors end here and pass exactly one clock, owned or borrowed. `m_ownClock`
// has to stay declared before `m_clock`, because members are initialised in declaration order and
// the reference may bind to the owned object.
QuoteBook::QuoteBook(RestClient &rest, LiveChannel &live, std::unique_ptr<Clock> ownClock, const Clock *clock,
                     int unsubscribeDelayMs, QObject *parent)
    : QObject(parent)
    , m_ownClock(std::move(ownClock))
    , m_clock(clock ? *clock : *m_ownClock)
    , m_rest(rest)
    , m_live(live)
    , m_parser(std::make_unique<Parser>())
{
    // The system's own clock (not a test's): quotes are stamped without the local-time conversion now() makes.
    m_systemClock = typeid(m_clock) == typeid(Clock);
    // The feed state receives a book that is still being built; its constructor only keeps the
    // reference and reads the clock.
    m_feedState = new FeedState(*this, live, m_clock, this);
    // One shot per batch: release() starts it again when there is something new to send. With a
    // delay of 0 it fires on the next pass of the event loop, so releases made in one go still
    // share a request.
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(unsubscribeDelayMs);
    connect(&m_releaseTimer, &QTimer::timeout, this, &QuoteBook::flushReleases);
    // A new connection may be a new server session: every held instrument is asked for again.
    connect(&m_live, &LiveChannel::wsConnected, this, [this] {
        const QList<qint64> held = heldTokens();
        if (!held.isEmpty())
            post("/market/subscribe", held);
    });
}

// Left to QObject's own child cleanup, the feed state would be deleted after the members of this
// class, an owned clock among them, were gone.
QuoteBook::~QuoteBook()
{
    delete m_feedState; // before the clock it reads
}

// The pointer leads into the hash, where storing another token may move the entries, so callers
// should not keep it across an ingest().
const QuoteBook::Quote *QuoteBook::quote(qint64 token) const
{
    const auto it = m_quotes.constFind(token);
    return it == m_quotes.constEnd() ? nullptr : &it.value();
}

// Counterpart of parse() for a message that is already a QJsonObject; both have to agree on which
// flags they set and how the key is chosen.
std::optional<QuoteBook::Quote> QuoteBook::read(const QJsonObject &o)
{
    Quote q;
    q.tick = Tick::fromJson(o);
    const QJsonValue token = o.value(QLatin1String("token"));
    qint64 key = 0;
    // A null `token` counts as missing and lets `instrumentToken` supply the key.
    if (!token.isUndefined() && !token.isNull()) {
        q.fields |= TokenField;
        key = JsonReader::toId(token);
    } else if (o.contains(QLatin1String("instrumentToken"))) {
        q.fields |= InstrumentTokenField;
        key = JsonReader::toId(o.value(QLatin1String("instrumentToken")));
    }
    // 0 stands for "no token" throughout the book, so such a message cannot be stored.
    if (key == 0)
        return std::nullopt;
    q.tick.token = key;
    // Two spellings may map to one flag. `instrumentToken` is listed as well, so that it is
    // flagged even when `token` supplied the key.
    static const std::pair<QLatin1StringView, Field> members[] = {
        {QLatin1String("symbol"), SymbolField}, {QLatin1String("tradingsymbol"), SymbolField},
        {QLatin1String("ltp"), LtpField},       {QLatin1String("lastPrice"), LtpField},
        {QLatin1String("bid"), BidField},       {QLatin1String("ask"), AskField},
        {QLatin1String("open"), OpenField},     {QLatin1String("close"), CloseField},
        {QLatin1String("high"), HighField},     {QLatin1String("low"), LowField},
        {QLatin1String("change"), ChangeField}, {QLatin1String("timestamp"), TimestampField},
        {QLatin1String("expiry"), ExpiryField}, {QLatin1String("instrumentToken"), InstrumentTokenField}};
    for (const auto &[name, field] : members) {
        if (o.contains(name))
            q.fields |= field;
    }
    // Only `ltp` itself counts here: a message with just `lastPrice` has LtpField but not this
    // flag.
    if (JsonReader::optDouble(o.value(QLatin1String("ltp"))))
        q.fields |= LtpReadField;
    return q;
}

// A parser of its own is enough, since the returned quote owns copies of its texts.
std::optional<QuoteBook::Quote> QuoteBook::read(QByteArrayView body, QString *error)
{
    Parser parser;
    return parse(parser, body, nullptr, error);
}

// Walks the object once, front to back, and decides the key, price and texts after the walk,
// because members can come in any order. Returns nullopt with `error` set for broken JSON, and
// with `error` untouched for valid JSON that is no quote.
std::optional<QuoteBook::Quote> QuoteBook::parse(Parser &p, QByteArrayView body, const QHash<qint64, Quote> *known,
                                                 QString *error)
{
    // simdjson reads up to a padding past the end: the body goes into a buffer that has it (kept between calls).
    const size_t need = size_t(body.size()) + simdjson::SIMDJSON_PADDING;
    // Grows to the largest body seen and never shrinks, so later messages rarely allocate.
    if (p.buffer.size() < need)
        p.buffer.resize(need);
    std::memcpy(p.buffer.data(), body.data(), size_t(body.size()));

    auto fail = [&](simdjson::error_code e) -> std::optional<Quote> {
        if (error)
            *error = QString::fromLatin1(simdjson::error_message(e));
        return std::nullopt;
    };
    od::document doc;
    if (auto e = p.parser.iterate(p.buffer.data(), size_t(body.size()), p.buffer.size()).get(doc))
        return fail(e);
    od::json_type type;
    if (auto e = doc.type().get(type))
        return fail(e);
    if (type != od::json_type::object)
        return std::nullopt; // JSON, but not a quote
    od::object object;
    if (auto e = doc.get_object().get(object))
        return fail(e);

    Quote q;
    // These wait until the loop is over, as each either competes with another spelling or needs
    // the key to find the stored text.
    Member token, instrumentToken, ltp, lastPrice, symbol, tradingsymbol, expiry;
    for (auto field : object) {
        std::string_view key;
        od::value value;
        // simdjson checks the JSON while it is walked, so damage may show up only after several
        // members were read. Failing then drops the half-filled quote as a whole.
        if (auto e = field.unescaped_key().get(key))
            return fail(e);
        if (auto e = field.value().get(value))
            return fail(e);
        Member m;
        simdjson::error_code e = simdjson::SUCCESS;
        if (is(key, "ltp")) {
            e = readMember(value, ltp);
        } else if (is(key, "lastPrice")) {
            e = readMember(value, lastPrice);
        } else if (is(key, "bid")) {
            e = readMember(value, m);
            // Present but unreadable gives 0 with the flag set, so a merge writes that 0; an
            // absent member leaves the flag clear and the target alone.
            q.tick.bid = m.number.value_or(0.0);
            q.fields |= BidField;
        } else if (is(key, "ask")) {
            e = readMember(value, m);
            q.tick.ask = m.number.value_or(0.0);
            q.fields |= AskField;
        } else if (is(key, "token")) {
            e = readMember(value, token);
        } else if (is(key, "instrumentToken")) {
            e = readMember(value, instrumentToken);
        } else if (is(key, "symbol")) {
            e = readMember(value, symbol);
        } else if (is(key, "tradingsymbol")) {
            e = readMember(value, tradingsymbol);
        } else if (is(key, "open")) {
            e = readMember(value, m);
            q.tick.open = m.number.value_or(0.0);
            q.fields |= OpenField;
        } else if (is(key, "close")) {
            e = readMember(value, m);
            q.tick.close = m.number.value_or(0.0);
            q.fields |= CloseField;
        } else if (is(key, "high")) {
            e = readMember(value, m);
            q.tick.high = m.number.value_or(0.0);
            q.fields |= HighField;
        } else if (is(key, "low")) {
            e = readMember(value, m);
            q.tick.low = m.number.value_or(0.0);
            q.fields |= LowField;
        } else if (is(key, "change")) {
            e = readMember(value, m);
            // Stays optional, unlike the prices, so that an unreadable change is not mistaken for
            // a change of 0.
            q.tick.change = m.number;
            q.fields |= ChangeField;
        } else if (is(key, "timestamp")) {
            // Kept as a JSON value because the feed state interprets it later, and only for the
            // quotes it samples. A timestamp that cannot be converted becomes null and does not
            // fail the message.
            q.tick.timestamp = toJsonValue(value);
            q.fields |= TimestampField;
        } else if (is(key, "expiry")) {
            e = readMember(value, expiry);
        }
        // Shared exit for all the branches above; a key that matched none leaves `e` at SUCCESS,
        // and its value is skipped unread.
        if (e)
            return fail(e);
    }

    // Accepts numbers and numeric texts, so 77 and "77" give the same key. The bound keeps the
    // cast in range, and anything else gives 0, the mark for no token.
    auto id = [](const Member &m) -> qint64 {
        return m.number && std::fabs(*m.number) < 9.0e18 ? qint64(*m.number) : 0;
    };
    if (instrumentToken.present)
        q.fields |= InstrumentTokenField;
    qint64 key = 0;
    // The fallback depends on presence, not on readability: a null token with instrumentToken 77
    // gives key 77, but the token "abc" gives 0 and the message is dropped despite the 77.
    if (token.present && !token.null) {
        q.fields |= TokenField;
        key = id(token);
    } else if (instrumentToken.present) {
        key = id(instrumentToken);
    }
    if (key == 0)
        return std::nullopt;
    q.tick.token = key;

    if (ltp.present || lastPrice.present) {
        q.fields |= LtpField;
        // `ltp` wins whenever it is present, even if it holds no number; the price is then 0 and
        // LtpReadField stays clear.
        q.tick.ltp = (ltp.present ? ltp : lastPrice).number.value_or(0.0);
        if (ltp.number)
            q.fields |= LtpReadField;
    }
    // Texts that did not change keep the stored copy: most quotes repeat their symbol and expiry.
    const Quote *before = nullptr;
    // Possible only now, since the stored quote is found by the key.
    if (known) {
        const auto it = known->constFind(key);
        before = it == known->constEnd() ? nullptr : &it.value();
    }
    if (symbol.present || tradingsymbol.present) {
        q.fields |= SymbolField;
        q.tick.symbol = (symbol.present ? symbol : tradingsymbol).toText(before ? &before->tick.symbol : nullptr);
    }
    if (expiry.present) {
        q.fields |= ExpiryField;
        q.tick.expiry = expiry.toText(before ? &before->tick.expiry : nullptr);
    }
    return q;
}

const QuoteBook::Quote *QuoteBook::ingest(QByteArrayView body)
{
    QString error;
    std::optional<Quote> q = parse(*m_parser, body, &m_quotes, &error);
    if (!q) {
        // An empty error means valid JSON without a usable token or object, which is dropped
        // without a log entry.
        if (!error.isEmpty())
            qCWarning(lcQuoteBook).noquote() << "Failed to parse message body:" << error;
        return nullptr;
    }
    return store(std::move(*q));
}

const QuoteBook::Quote *QuoteBook::ingest(const QJsonObject &message)
{
    std::optional<Quote> q = read(message);
    return q ? store(std::move(*q)) : nullptr;
}

// Common end of both ingest() paths and the only place where quotes enter the book.
const QuoteBook::Quote *QuoteBook::store(Quote &&quote)
{
    quote.arrivedMs = nowMs();
    m_lastArrivalMs = quote.arrivedMs;
    auto it = m_quotes.find(quote.tick.token);
    if (it == m_quotes.end()) {
        // The first quote ends the wait; from here on the age is counted from its arrival.
        m_awaitedSince.remove(quote.tick.token);
        it = m_quotes.insert(quote.tick.token, std::move(quote));
    } else {
        // Replaces the entry instead of merging: members this message lacks fall back to their
        // defaults, and `fields` tells which ones to believe. Whoever needs a running picture uses
        // mergeInto().
        it.value() = std::move(quote);
    }
    const Quote &stored = it.value();
    // Runs before the listeners, so the delay sample is already recorded when they are called.
    if (stored.fields & TimestampField)
        m_feedState->quoteArrived(stored.arrivedMs, stored.tick.timestamp);
    // While this is above 0, removeListener() only blanks entries, which keeps the indices below
    // valid when a listener removes itself or another one.
    ++m_dispatchDepth;
    // Fixing the count first means that a listener added during the dispatch hears the next quote,
    // not this one.
    const size_t count = m_listeners.size();
    for (size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        if (m_listeners[i].fn)
            m_listeners[i].fn(stored);
    }
    // A listener may ingest another quote, so only the outermost dispatch clears out the blanked
    // entries.
    if (--m_dispatchDepth == 0)
        std::erase_if(m_listeners, [](const Entry &e) { return !e.fn; });
    return &stored;
}

qint64 QuoteBook::nowMs() const
{
    return m_systemClock ? QDateTime::currentMSecsSinceEpoch() : m_clock.msecsSinceEpoch();
}

void QuoteBook::follow()
{
    // addListener() calls this each time; the test keeps a single registration and renews one that
    // has lapsed.
    if (m_feed.isActive())
        return;
    m_feed = m_live.subscribeRaw(
        QStringLiteral("/topic/ticks"), [this](QByteArrayView body) { ingest(body); }, this);
}

quint64 QuoteBook::addListener(Listener listener, QObject *context)
{
    Entry entry;
    // Ids start at 1 and are not reused, so an old id cannot hit a newer listener.
    entry.id = ++m_nextListener;
    entry.fn = std::move(listener);
    if (context) {
        const quint64 id = entry.id;
        // Ties the listener to its context's life. Without a context it stays until
        // removeListener() is called.
        entry.guard = connect(context, &QObject::destroyed, this, [this, id] { removeListener(id); });
    }
    m_listeners.push_back(std::move(entry));
    follow();
    return m_nextListener;
}

void QuoteBook::removeListener(quint64 id)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->id != id)
            continue;
        // The context may live on, and its later destruction has nothing left to remove.
        disconnect(it->guard);
        if (m_dispatchDepth > 0)
            it->fn = nullptr; // it may be running: removed once the dispatch is over
        else
            m_listeners.erase(it);
        break;
    }
    // Blanked entries count as gone, so the feed is cancelled even when the last listener leaves
    // during a dispatch. Stored quotes and holder counts are not affected.
    const bool anyone = std::any_of(m_listeners.cbegin(), m_listeners.cend(), [](const Entry &e) { return e.fn; });
    if (!anyone)
        m_feed.cancel();
}

bool QuoteBook::hasListener(quint64 id) const
{
    return std::any_of(m_listeners.cbegin(), m_listeners.cend(), [id](const Entry &e) { return e.id == id && e.fn; });
}

// For example, with nothing held, acquire({5, 5, 0}, {7}) asks for 7 and 5 in one request and
// gives token 5 one holder; token 7 is asked for without being counted.
void QuoteBook::acquire(const QList<qint64> &tokens, const QList<qint64> &askAgain)
{
    QList<qint64> ask;
    QSet<qint64> asked;
    for (qint64 token : askAgain) {
        if (token != 0 && !asked.contains(token)) {
            asked.insert(token);
            ask.append(token);
        }
    }
    // Kept apart from `asked`, because a token in both lists must still gain its holder although
    // it is not asked for twice.
    QSet<qint64> seen;
    const qint64 now = nowMs();
    // Has to come before the counts go up, while an empty hash still means that nothing was held.
    if (m_holders.isEmpty())
        m_holdingSinceMs = now;
    for (qint64 token : tokens) {
        if (token == 0 || seen.contains(token))
            continue;
        seen.insert(token);
        // Withdraws an unsubscription that was not sent yet, and keeps the token from being listed
        // twice if it is released again.
        m_released.removeAll(token);
        // Tested before the count is raised, and with value(), which adds no entry. A token with
        // an older quote is not awaited: its age runs on from that quote.
        if (m_holders.value(token) == 0 && !m_quotes.contains(token))
            m_awaitedSince.insert(token, now);
        if (++m_holders[token] == 1 && !asked.contains(token)) {
            asked.insert(token);
            ask.append(token);
        }
    }
    if (!ask.isEmpty())
        post("/market/subscribe", ask);
}

void QuoteBook::release(const QList<qint64> &tokens)
{
    QSet<qint64> seen;
    for (qint64 token : tokens) {
        if (token == 0 || seen.contains(token))
            continue;
        seen.insert(token);
        const auto it = m_holders.find(token);
        // Releasing a token nobody holds is ignored, so a count cannot fall below zero.
        if (it == m_holders.end())
            continue;
        if (--it.value() <= 0) {
            // Erasing instead of leaving a 0 keeps just the held tokens in the hash, which
            // holdsAny() and heldTokens() rely on.
            m_holders.erase(it);
            m_awaitedSince.remove(token);
            m_released.append(token);
        }
    }
    if (m_holders.isEmpty())
        m_holdingSinceMs = 0;
    // A running timer is not restarted, so steady releases cannot put the request off: with a
    // delay of 100 ms, releases at 0 and 80 ms both go out at 100.
    if (!m_released.isEmpty() && !m_releaseTimer.isActive())
        m_releaseTimer.start();
}

void QuoteBook::flushReleases()
{
    QList<qint64> gone;
    // Empties the list before anything is sent, so that later releases start a new batch.
    for (qint64 token : std::exchange(m_released, {})) {
        if (!m_holders.contains(token))
            gone.append(token);
    }
    // Signed out meanwhile: the server forgets the session's instruments with it, and a request now would go
    // without a session.
    if (!gone.isEmpty() && m_live.isConnected())
        post("/market/unsubscribe", gone);
}

void QuoteBook::post(const char *path, const QList<qint64> &tokens)
{
    QJsonArray list;
    QStringList names;
    for (qint64 token : tokens) {
        // JSON numbers are doubles in QJsonValue, hence the conversion.
        list.append(double(token));
        names.append(QString::number(token));
    }
    // Affects the wording of the log lines only; the request is the same for both paths.
    const bool subscribing = std::strcmp(path, "/market/subscribe") == 0;
    // Streaming requests are best effort: a failure is logged and changes nothing.
    m_rest.post(RestPath(QString::fromLatin1(path)), QJsonObject{{QStringLiteral("tokens"), list}}, this,
                [subscribing, names = names.join(u", ")](const RestResult &r) {
                    if (!r.accepted()) {
                        qCWarning(lcQuoteBook).noquote()
                            << (subscribing ? "Market subscription failed:" : "Market unsubscription failed:")
                            << (r.message().isEmpty() ? r.errorString : r.message());
                    } else {
                        qCInfo(lcQuoteBook).noquote()
                            << (subscribing ? "Subscribed to backend ticks:" : "Unsubscribed from backend ticks:")
                            << names;
                    }
                });
}
