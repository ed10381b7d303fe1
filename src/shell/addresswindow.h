#pragma once

#include <QUrl>
#include <QWidget>

class QLineEdit;

/// A further window on an outside page in a build without an embedded web view: it cannot draw the page, so it
/// shows the address to copy into a browser by hand.
class AddressWindow : public QWidget
{
    Q_OBJECT
public:
    AddressWindow(const QString &label, const QString &title, const QUrl &url, QWidget *parent = nullptr);

    QString address() const;

private:
    QLineEdit *m_address;
};
