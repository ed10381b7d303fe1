#pragma once

#include "admin/policies/policypage.h"
#include "ui/kit/datatable.h"

class KitButton;
class KitTableModel;
class PoliciesModel;

/// The policy table of the Client Policies view and of the margins mode: status, name, segments, brokerage and
/// trade types (or the CRYPTO margin), with the " EDIT" action.
class PoliciesListWidget : public DataTable
{
    Q_OBJECT
public:
    /// `canCreate`: the " Create first policy" link may be offered.
    PoliciesListWidget(PoliciesModel &model, PolicyVariant variant, bool canCreate, QWidget *parent = nullptr);

    KitTableModel *tableModel() const { return m_rows; }
    KitButton *createFirstLink() const { return m_createFirst; }

Q_SIGNALS:
    void editRequested(qint64 id);
    void createRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void refresh();
    void placeLink();

    PoliciesModel &m_model;
    PolicyVariant m_variant;
    bool m_canCreate;
    KitTableModel *m_rows = nullptr;
    KitButton *m_createFirst = nullptr;
};
