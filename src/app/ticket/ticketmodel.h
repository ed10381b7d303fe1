#pragma once

// Usage: TicketWindow builds one itself and plays its sound and closes it through the workspace's open flag on
// the model's signals; tests drive this model directly:
//   new TicketModel(rest, tradingStore, auth, accountList, searchDebounceMs, successMs, parent);

#include "model/symbol.h"
#include "model/tick.h"
#include "net/rest/restpath.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class AccountList;
class AuthStore;
class RestClient;
class SymbolSearch;
class TradingStore;
struct RestResult;

/// One account the ticket can place an order for.
struct TicketAccount
{
    QString id; ///< clean form
    QString username;
    friend bool operator==(const TicketAccount &, const TicketAccount &) = default;
};

/// The New Position ticket without widgets: its entries, the account and instrument searches, the price that
/// follows the market, and placing an order for the chosen account.
class TicketModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAccountsShown = 15;
    /// The price step of the keyboard: one tick of the Indian exchanges.
    static constexpr double kPriceTick = 0.05;

    TicketModel(RestClient &rest, TradingStore &store, AuthStore &auth, AccountList &accountList,
                int searchDebounceMs = 250, int successMs = 1000, QObject *parent = nullptr);
    ~TicketModel() override;

    // The fixed texts of the ticket.
    static QString missingFieldsText() { return QStringLiteral("Missing required fields"); }
    static QString rejectedText() { return QStringLiteral("Order Rejected"); }
    static QString placedText() { return QStringLiteral("Order placed!"); }
    static QString executionErrorText() { return QStringLiteral("Error executing order"); }
    static QString placeFailedText() { return QStringLiteral("Failed to place order"); }
    static QString noQuoteText() { return QStringLiteral("Select symbol for live quotes"); }
    static QString notPermittedText() { return QStringLiteral("You do not have permission to place orders"); }

    /// The first 15 accounts whose username (ignoring case) or id contains `text`; all of the first 15 when empty.
    static QList<TicketAccount> filterAccounts(const QList<TicketAccount> &accounts, const QString &text);

    // --- Opening and closing ---
    /// What showing the ticket does: staff reload the account list, the account is preselected and a given
    /// instrument is chosen.
    void open(const std::optional<Symbol> &instrument = std::nullopt);
    /// The close mark: asks for the ticket to be closed (closeRequested).
    void close();
    /// The ticket was hidden, whoever closed it: a pending close after "Order placed!" no longer applies.
    void closed();

    // --- State ---
    bool isStaff() const;
    bool isSuperRole() const;
    /// Whether this login may place from the ticket: a client for its own account, staff holding TRADING_EXECUTE.
    /// Any other login is refused with notPermittedText() and nothing is sent.
    bool canPlace() const;
    QString orderType() const { return m_orderType; }
    QString side() const { return m_side; }
    const std::optional<TicketAccount> &account() const { return m_account; }
    /// The client's own read-only line: "{NAME} (#{id})".
    QString ownAccountLine() const;
    QString accountSearchText() const { return m_accountSearch; }
    /// The text the account field shows: the chosen account's name, else the typed text.
    QString accountFieldText() const;
    const QList<TicketAccount> &accounts() const { return m_accounts; }
    QList<TicketAccount> shownAccounts() const { return filterAccounts(m_accounts, m_accountSearch); }
    bool accountListOpen() const { return m_accountListOpen; }

    const std::optional<Symbol> &instrument() const { return m_instrument; }
    QString instrumentSearchText() const;
    /// The chosen instrument's trading symbol, else the typed text.
    QString instrumentFieldText() const;
    const QList<Symbol> &results() const;
    bool resultsOpen() const { return m_resultsOpen; }

    double quantity() const { return m_quantity; }
    double price() const { return m_price; }
    double triggerPrice() const { return m_triggerPrice; }
    QString product() const { return m_product; }
    bool sending() const { return m_sending; }
    QString errorText() const { return m_error; }
    QString successText() const { return m_success; }

    /// The stored quote of an instrument (by its token), or nullptr.
    const Tick *quoteOf(const Symbol &symbol) const;
    /// The stored quote of the chosen instrument, or nullptr.
    const Tick *quote() const;
    /// Bid (or last price when the bid is 0) and ask (or the last price) as shown: "₹1,532.65"; empty without quote.
    QString bidText() const;
    QString askText() const;
    /// "Stale price: last quote 42 s ago" while the chosen instrument's quote is stale (or the live channel is
    /// down); empty otherwise. A warning beside the prices: the order can still be sent.
    QString staleText() const;

    // --- Editing ---
    void setOrderType(const QString &type);
    void setAccountSearchText(const QString &text);
    void setAccountListOpen(bool open);
    void chooseAccount(const TicketAccount &account);
    void setInstrumentSearchText(const QString &text);
    void setResultsOpen(bool open);
    void chooseInstrument(const Symbol &symbol);
    void setQuantity(double units);
    void setPrice(double price);
    void setTriggerPrice(double price);
    void setProduct(const QString &product);
    /// Chooses the side without placing ("BUY" unless "SELL"): the keyboard's F1 and F2.
    void setSide(const QString &side);

    // --- Keyboard steps (Up/Down): to the next whole step in that direction, never below 0 ---
    /// One lot of the chosen instrument, else 1.
    double quantityStep() const;
    void stepQuantity(int direction);
    void stepPrice(int direction);
    void stepTriggerPrice(int direction);
    /// The value `steps` whole multiples of `step` away from `value`; a value between two multiples first goes to
    /// the next one in that direction. Never below 0.
    static double stepped(double value, double step, int direction);

    /// SELL or BUY pressed: checks the fields and sends the order with that side and a fresh request id.
    void place(const QString &side);
    /// Enter in the ticket: places with the side chosen now; refused like a press while a field is missing.
    void submit() { place(m_side); }

    /// The request for placing with `side`: POST /orders/place for staff, /trader/orders otherwise.
    RestPath placePath() const;
    QJsonObject placeBody(const QString &side, const QString &clientRequestId) const;

    /// Replaces the source of request ids (a fresh random UUID by default).
    void setRequestIdSource(std::function<QString()> source) { m_requestId = std::move(source); }

Q_SIGNALS:
    /// Anything shown changed.
    void changed();
    /// The answer of a press arrived (accepted or not).
    void placeFinished(bool accepted);
    /// Staff picked an account from the list (the window plays the client-select sound).
    void accountChosen();
    /// The ticket should close: the close mark, or the pause after a placed market order ran out.
    void closeRequested();

private:
    void loadAccounts();
    void preselectAccount();
    void setInstrument(const Symbol &symbol);
    void completeInstrument();
    void followPrice();
    void finishPlace(const RestResult &result, const QString &orderType);
    void setSending(bool sending);
    void setTexts(const QString &error, const QString &success);

    RestClient &m_rest;
    TradingStore &m_store;
    AuthStore &m_auth;
    AccountList &m_accountList;
    std::function<QString()> m_requestId;

    QString m_orderType = QStringLiteral("MARKET");
    QString m_side = QStringLiteral("BUY");
    std::optional<TicketAccount> m_account;
    QString m_accountSearch;
    QList<TicketAccount> m_accounts;
    bool m_accountListOpen = false;
    std::optional<Symbol> m_instrument;
    SymbolSearch *m_search;
    bool m_resultsOpen = false;
    double m_quantity = 0.0;
    double m_price = 0.0;
    double m_triggerPrice = 0.0;
    QString m_product = QStringLiteral("NRML");
    bool m_sending = false;
    QString m_error;
    QString m_success;

    QTimer m_successTimer;
    QString m_successType;
    quint64 m_accountsGeneration = 0;
    quint64 m_instrumentGeneration = 0;
    QString m_shownStaleText;
};
