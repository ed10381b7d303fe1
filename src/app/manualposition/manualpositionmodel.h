#pragma once

#include "app/manualposition/manualtradeentry.h"
#include "model/client.h"
#include "model/symbol.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class AccountList;
class Clock;
class RestClient;
class SymbolSearch;
class TradingStore;

/// Delays of the manual position window; tests shorten them.
struct ManualPositionTimings
{
    int closeDelayMs = 1500; ///< from the success text to closing
    int searchDelayMs = 250; ///< from the last keystroke to the instrument search
};

/// The state and rules of the manual position window: the booked account, the instrument search, the order
/// fields, the transaction time cap and the POST /manual-trade/execute call. Kept while the workspace lives.
class ManualPositionModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOfferedClients = 10;

    /// `userHolds` tells whether the signed-in user holds a permission code: the client list is loaded only with
    /// CLIENT_READ, and a trade is sent only with MANUAL_TRADE_EXECUTE.
    ManualPositionModel(RestClient &rest, TradingStore &store, AccountList &accountList, const Clock &clock,
                        std::function<bool(const QString &)> userHolds, ManualPositionTimings timings = {},
                        QObject *parent = nullptr);

    static QString createdText() { return QStringLiteral("Manual Position Created Successfully"); }
    static QString notPermittedText() { return QStringLiteral("You do not have permission to book manual positions"); }

    /// The window is being shown: reloads the client list, takes the active client as the account and sets the
    /// latest allowed transaction time to now.
    void open();

    // Account.
    QString accountId() const { return m_accountId; }
    QString accountName() const { return m_accountName; }
    bool hasAccount() const { return !m_accountId.isEmpty(); }
    QString accountSearchText() const { return m_accountSearch; }
    /// What the account field shows: the chosen account's name, else the typed text.
    QString accountFieldText() const { return hasAccount() ? m_accountName : m_accountSearch; }
    /// Typing: drops a chosen account and opens the list.
    void setAccountSearchText(const QString &text);
    const QList<Client> &clients() const { return m_clients; }
    QList<Client> offeredClients() const { return offeredClients(m_clients, m_accountSearch); }
    /// The first kOfferedClients clients whose username contains `text` (ignoring case) or whose id contains it.
    static QList<Client> offeredClients(const QList<Client> &clients, const QString &text);
    void chooseClient(const Client &client);
    bool isAccountListOpen() const { return m_accountListOpen; }
    void setAccountListOpen(bool open);

    // Instrument.
    const std::optional<Symbol> &instrument() const { return m_instrument; }
    QString instrumentSearchText() const;
    QString instrumentFieldText() const { return m_instrument ? m_instrument->tradingsymbol : instrumentSearchText(); }
    /// Typing: drops a chosen instrument; with 2 or more characters a search runs after the search delay.
    void setInstrumentSearchText(const QString &text);
    const QList<Symbol> &instrumentResults() const;
    bool isInstrumentListOpen() const { return m_instrumentListOpen && !instrumentResults().isEmpty(); }
    void setInstrumentListOpen(bool open);
    void chooseInstrument(const Symbol &symbol);
    /// The last price the trading store holds for an instrument.
    std::optional<double> quotePrice(const Symbol &symbol) const;

    // Order fields.
    QString side() const { return m_side; }
    void setSide(const QString &side);
    double amount() const { return m_amount; }
    void setAmount(double amount);
    bool amountInLots() const { return m_inLots; }
    void setAmountInLots(bool lots);
    double price() const { return m_price; }
    void setPrice(double price);
    QString product() const { return m_product; }
    void setProduct(const QString &product);
    QString comment() const { return m_comment; }
    void setComment(const QString &comment);

    /// Local date-time to the minute; invalid when cleared.
    QDateTime transactionTime() const { return m_time; }
    /// Sets the time cut to the minute and capped at latestTransactionTime(); an invalid value clears it.
    void setTransactionTime(const QDateTime &time);
    /// The moment the window was last drawn: the latest transaction time allowed.
    QDateTime latestTransactionTime() const { return m_drawnAt; }

    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error; }
    QString successText() const { return m_success; }

    /// The request the fields make now.
    ManualTradeEntry entry() const;
    /// Checks the fields and sends the trade. Returns whether a request went out.
    bool execute();

Q_SIGNALS:
    /// Any of the state above changed.
    void changed();
    /// The success text has been shown long enough: the window should close.
    void closeRequested();
    /// A client was picked from the list (the window plays the client-select sound).
    void clientChosen();

private:
    void loadClients();
    void followQuote();
    void touch();

    RestClient &m_rest;
    TradingStore &m_store;
    AccountList &m_accountList;
    const Clock &m_clock;
    std::function<bool(const QString &)> m_userHolds;
    ManualPositionTimings m_timings;

    QString m_accountId;
    QString m_accountName;
    QString m_accountSearch;
    QList<Client> m_clients;
    bool m_accountListOpen = false;

    std::optional<Symbol> m_instrument;
    SymbolSearch *m_search;
    bool m_instrumentListOpen = false;

    QString m_side = QStringLiteral("BUY");
    double m_amount = 0;
    bool m_inLots = true;
    double m_price = 0;
    QString m_product = QStringLiteral("NRML");
    QString m_comment;
    QDateTime m_time;
    bool m_timeEdited = false;
    QDateTime m_drawnAt;

    bool m_busy = false;
    QString m_error;
    QString m_success;
    QTimer m_closeTimer;
};
