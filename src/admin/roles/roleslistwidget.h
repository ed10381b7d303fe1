#pragma once

#include "ui/kit/datatable.h"

class KitButton;
class KitTableModel;
class RolesModel;

/// The role table of the Dealer Configuration view: name, permission badges, description and the row actions.
class RolesListWidget : public DataTable
{
    Q_OBJECT
public:
    explicit RolesListWidget(RolesModel &model, QWidget *parent = nullptr);

    KitTableModel *tableModel() const { return m_rows; }
    KitButton *createFirstLink() const { return m_createFirst; }

Q_SIGNALS:
    void editRequested(qint64 id);
    void deleteRequested(qint64 id);
    void createRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void placeLink();

    RolesModel &m_model;
    KitTableModel *m_rows = nullptr;
    KitButton *m_createFirst = nullptr;
};
