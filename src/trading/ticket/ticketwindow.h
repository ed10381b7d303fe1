#pragma once

// Usage: the workspace creates it once, over its own window, and it shows itself while the trade flag is open:
//   new TicketWindow(workspaceWidget, rest, tradingStore, auth, accountList, workspaceWindows, sounds);
// It is deleted with the workspace (its host), so each sign-in has its own.
// (openTicket / toggleTicket show it; its close mark calls closeTicket.)

#include <QFrame>
#include <QPointer>

class AccountList;
class AuthStore;
class TicketModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class QWidget;
class RestClient;
class SoundSink;
class TabStrip;
class ResultBox;
class DialogTitleBar;
class TradingStore;
class WorkspaceWindows;

/// The New Position ticket: a small movable window inside the main window that places orders for the chosen
/// account. A thin view over TicketModel.
class TicketWindow : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    /// host: the widget the ticket belongs to (the workspace); it floats in the host's window and dies with the host.
    TicketWindow(QWidget *host, RestClient &rest, TradingStore &store, AuthStore &auth, AccountList &accountList,
                 WorkspaceWindows &windows, SoundSink &sounds, int searchDebounceMs = 250, int successMs = 1000);
    ~TicketWindow() override;

    TicketModel &model() const { return *m_model; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /// Tab and Shift+Tab go round the ticket's controls in the order they are seen, top to bottom, left to right.
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildUi();
    QWidget *buildTabRow();
    QWidget *buildBody();
    void addAccountRows(QWidget *body, QVBoxLayout *lay);
    void addSymbolRows(QWidget *body, QVBoxLayout *lay);
    QWidget *buildQuoteBox(QWidget *body);
    void addAmountRows(QWidget *body, QVBoxLayout *lay);
    void addProductRow(QWidget *body, QVBoxLayout *lay);
    void addMessagesAndSides(QWidget *body, QVBoxLayout *lay);
    void buildLists();
    void syncOpen();
    void refresh();
    void refreshAccountList();
    void refreshResults();
    void placeList(QListWidget *list, QLineEdit *under);
    void keepInside();
    bool handleListKey(QListWidget *list, QKeyEvent *event, bool accounts);
    void chooseAccountRow(int row);
    void chooseResultRow(int row);
    /// Up/Down on the focused amount: a lot for the quantity, a tick for the prices. False elsewhere.
    bool stepFocused(int direction);
    QList<QWidget *> focusChain() const;

    WorkspaceWindows &m_windows;
    TicketModel *m_model = nullptr;
    QPointer<QWidget> m_window;
    /// Where the keyboard was before the ticket took it; it goes back there when the ticket closes.
    QPointer<QWidget> m_focusBefore;
    bool m_placed = false;
    QPoint m_dragOrigin;

    DialogTitleBar *m_titleBar = nullptr;
    TabStrip *m_tabs = nullptr;
    QLineEdit *m_accountSearch = nullptr;
    QLineEdit *m_accountLine = nullptr;
    QListWidget *m_accountList = nullptr;
    QLineEdit *m_symbolSearch = nullptr;
    QListWidget *m_results = nullptr;
    QWidget *m_quoteValues = nullptr;
    QLabel *m_noQuote = nullptr;
    QLabel *m_bid = nullptr;
    QLabel *m_ask = nullptr;
    QLabel *m_stalePrice = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLabel *m_lotHint = nullptr;
    QLabel *m_priceLabel = nullptr;
    QLineEdit *m_price = nullptr;
    QWidget *m_triggerRow = nullptr;
    QLineEdit *m_trigger = nullptr;
    QPushButton *m_nrml = nullptr;
    QPushButton *m_mis = nullptr;
    ResultBox *m_error = nullptr;
    ResultBox *m_success = nullptr;
    QPushButton *m_sell = nullptr;
    QPushButton *m_buy = nullptr;
};
