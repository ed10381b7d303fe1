#pragma once

// The workspace creates it with the Bank Manager view and deletes it with the view:
//
//     auto *model = new BankManagerModel(rest, view);
//     model->load(); // GET /admin/banks
//
// The view asks before toggling or deleting; the model sends, marks the row busy meanwhile and reports a refusal
// (toggleFailed, deleteFailed) for the view to show.

#include "app/banks/paymentgateway.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class KitTableModel;
class RestClient;

/// The logic of the Bank Manager view: the broker's payment gateways, the filter tabs with their counts, the
/// table rows, and enabling, disabling and deleting a gateway with a busy mark per row.
class BankManagerModel : public QObject
{
    Q_OBJECT
public:
    /// Columns of the table, in order.
    enum Column {
        NumberColumn,
        BeneficiaryColumn,
        TypeColumn,
        BankNameColumn,
        AccountColumn,
        CodeColumn,
        StatusColumn,
        ActionsColumn
    };
    /// The filter tabs.
    enum class Filter { All, Bank, Upi };

    explicit BankManagerModel(RestClient &rest, QObject *parent = nullptr);
    ~BankManagerModel() override;

    /// GET /admin/banks; an accepted answer replaces the list, a failure is logged and the list stays. An answer to
    /// an earlier load that comes after a later one is dropped.
    void load();
    bool loading() const { return m_loading; }

    const QList<PaymentGateway> &gateways() const { return m_gateways; }
    std::optional<PaymentGateway> gateway(qint64 id) const;
    KitTableModel *table() const { return m_table; }

    void setFilter(Filter filter);
    Filter filter() const { return m_filter; }
    static QString filterId(Filter filter);
    static Filter filterFromId(const QString &id);
    /// The gateways the active tab shows, in the order received.
    QList<PaymentGateway> visibleGateways() const;
    int count(Filter filter) const;
    /// "All Gateways [{n}]", "Bank Transfer [{n}]", "UPI [{n}]".
    QString tabLabel(Filter filter) const;

    bool isBusy(qint64 id) const { return m_busy.contains(id); }
    bool anyBusy() const { return !m_busy.isEmpty(); }
    /// PATCH /admin/banks/{id}/toggle with the row busy meanwhile; reloads when accepted. False when nothing was sent
    /// (unknown id, or that row busy already).
    bool toggle(qint64 id);
    /// DELETE /admin/banks/{id}, as toggle().
    bool remove(qint64 id);

    // The view's texts.
    static QString title() { return QStringLiteral("Bank Manager"); }
    static QString subtitle() { return QStringLiteral("Payment Gateway Protocols"); }
    static QString addLabel() { return QStringLiteral(" ADD GATEWAY"); }
    static QString emptyText() { return QStringLiteral("No payment methods found"); }
    static QString hintText() { return QStringLiteral("Right-click for actions"); }
    QString gatewaysText() const { return QStringLiteral("%1 gateways").arg(m_gateways.size()); }
    QString banksText() const { return QStringLiteral("%1 bank accounts").arg(count(Filter::Bank)); }
    QString upiText() const { return QStringLiteral("%1 UPI IDs").arg(count(Filter::Upi)); }
    /// The hover title and menu text of the toggle: "Disable" / "Enable", "Disable Gateway" / "Enable Gateway".
    static QString toggleTitle(const PaymentGateway &g)
    {
        return g.active ? QStringLiteral("Disable") : QStringLiteral("Enable");
    }
    static QString toggleMenuText(const PaymentGateway &g) { return toggleTitle(g) + QStringLiteral(" Gateway"); }
    /// The confirmation of a toggle: title and question.
    static QString toggleConfirmTitle(const PaymentGateway &g) { return toggleMenuText(g); }
    static QString toggleConfirmMessage(const PaymentGateway &g);
    static QString deleteConfirmTitle() { return QStringLiteral("Delete Gateway"); }
    static QString deleteConfirmMessage()
    {
        return QStringLiteral(
            "Are you sure you want to permanently delete this payment method? This action cannot be reversed.");
    }
    static QString toggleFailedTitle() { return QStringLiteral("Status Toggle Failed"); }
    static QString toggleFailedText() { return QStringLiteral("Failed to update gateway status. Please try again."); }
    static QString deleteFailedTitle() { return QStringLiteral("Deletion Failed"); }
    /// The form edits bank and UPI gateways only; saving another kind (a crypto wallet) through it would turn it
    /// into a bank account, so such a gateway is switched or deleted here but not edited.
    static bool editable(const PaymentGateway &g) { return g.isBank() || g.isUpi(); }
    static QString notEditableTitle() { return QStringLiteral("Edit Gateway"); }
    static QString notEditableText(const PaymentGateway &g)
    {
        return QStringLiteral("A %1 gateway cannot be edited here. It can be enabled, disabled or deleted.")
            .arg(g.type);
    }

Q_SIGNALS:
    /// The list, filter, busy marks or loading state changed (the table rows are already updated).
    void changed();
    void toggleFailed(const QString &message);
    void deleteFailed(const QString &message);

private:
    void setLoading(bool loading);
    void setBusy(qint64 id, bool busy);
    void rebuildRows();

    RestClient &m_rest;
    KitTableModel *m_table;
    QList<PaymentGateway> m_gateways;
    Filter m_filter = Filter::All;
    QSet<qint64> m_busy;
    bool m_loading = true;
    quint64 m_generation = 0;
};
