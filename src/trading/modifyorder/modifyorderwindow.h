#pragma once

// Usage (the orders view, for a working order):
//   ModifyOrderWindow::open(this, rest, tradingStore, order, ModifyOrderModel::endpointFor(auth),
//                           [this] { reloadSilently(); });
// It opens at once over the main window, sends PUT /trader/orders/{id} (client) or PUT /orders/{id} (staff),
// calls the success action and closes; it deletes itself once closed.

#include "app/modifyorder/modifyordermodel.h"
#include "ui/kit/dialogwindow.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QuoteCell;
class QVBoxLayout;
class RestClient;
class ResultBox;
class TradingStore;

/// The modify window of a working order: type, quantity in lots or units, price with 0.05 steps, the live quote.
class ModifyOrderWindow : public DialogWindow
{
    Q_OBJECT
public:
    ModifyOrderWindow(QWidget *host, RestClient &rest, TradingStore &store, const Order &order,
                      ModifyOrderModel::Endpoint endpoint, std::function<void()> onSuccess = {},
                      int animationMs = defaultAnimationMs);

    /// Creates the window and opens it; it deletes itself when it has closed.
    static ModifyOrderWindow *open(QWidget *host, RestClient &rest, TradingStore &store, const Order &order,
                                   ModifyOrderModel::Endpoint endpoint, std::function<void()> onSuccess = {});

    ModifyOrderModel &model() const { return *m_model; }

private:
    QWidget *buildContent();
    void addTypeRow(QWidget *content, QVBoxLayout *lay);
    void addQuoteStrip(QWidget *content, QVBoxLayout *lay);
    void addQuantityRows(QWidget *content, QVBoxLayout *lay);
    void addPriceRows(QWidget *content, QVBoxLayout *lay);
    void refresh();
    void refreshQuote();

    ModifyOrderModel *m_model = nullptr;
    std::function<void()> m_onSuccess;

    QList<QPushButton *> m_typeButtons;
    QuoteCell *m_bid = nullptr;
    QuoteCell *m_ltp = nullptr;
    QuoteCell *m_ask = nullptr;
    QPushButton *m_lotMode = nullptr;
    QPushButton *m_qtyMode = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLabel *m_quantityHint = nullptr;
    QLabel *m_priceLabel = nullptr;
    QPushButton *m_copyLtp = nullptr;
    QWidget *m_priceRow = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_atBest = nullptr;
    ResultBox *m_error = nullptr;
};
