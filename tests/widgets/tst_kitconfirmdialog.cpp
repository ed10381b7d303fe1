/*
 * These tests drive a ConfirmDialog with simulated clicks and keys and check its texts, buttons
 * and signals. init() shows a fresh host window for each test, and the dialog lives on the test's
 * stack, so it is gone before cleanup() deletes that window. A test connects its spies, opens the
 * dialog with ask(), then acts on buttons found by object name or through confirmButton(). Those
 * object names are therefore relied on here as much as the public methods.
 */
#include "ui/kit/confirmdialog.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/severitybadge.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

class TstKitConfirmDialog : public QObject
{
    Q_OBJECT

    QWidget *m_window = nullptr;

    // findChildren() searches all descendants and also returns hidden buttons, hence the filter.
    // isVisible() is false while any ancestor is hidden, so call this only after ask() has opened
    // the dialog.
    static QList<KitButton *> shownButtons(ConfirmDialog *c)
    {
        QList<KitButton *> out;
        for (KitButton *b : c->findChildren<KitButton *>())
            if (b->isVisible())
                out.append(b);
        return out;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_window = new QWidget;
        m_window->resize(900, 600);
        m_window->show();
        // Visibility checks and simulated input need a window that is really on screen, and show()
        // alone does not guarantee that yet.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void severities_data()
    {
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QString>("subtitle");
        // Both enums travel through the table as int, so severities() casts the dialog's values
        // the same way before comparing.
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("variant");
        QTest::newRow("danger") << "danger"
                                << "Critical Action Required" << int(Icons::Name::Alert)
                                << int(KitButton::Variant::Danger);
        QTest::newRow("warning") << "warning"
                                 << "Potential Risk Detected" << int(Icons::Name::Warning)
                                 << int(KitButton::Variant::Primary);
        QTest::newRow("info") << "info"
                              << "System Confirmation" << int(Icons::Name::Question)
                              << int(KitButton::Variant::Primary);
        // An unknown text such as "success" must give the same subtitle, icon and button variant
        // as "info", not the Danger default.
        QTest::newRow("any other value") << "success"
                                         << "System Confirmation" << int(Icons::Name::Question)
                                         << int(KitButton::Variant::Primary);
    }
    void severities()
    {
        QFETCH(QString, severity);
        QFETCH(QString, subtitle);
        QFETCH(int, icon);
        QFETCH(int, variant);
        ConfirmDialog c(m_window, 0);
        // No confirm label is passed, which is why the button is expected to read "Confirm" below.
        c.ask(QStringLiteral("Delete"), QStringLiteral("Really?"), ConfirmDialog::severityFromText(severity));
        QCOMPARE(c.width(), 360);
        QCOMPARE(c.subtitle(), subtitle);
        // Only the label is upper-cased: subtitle() keeps "Potential Risk Detected" while the
        // label shows "POTENTIAL RISK DETECTED".
        QCOMPARE(c.findChild<QLabel *>(QStringLiteral("dialogSubtitle"))->text(), subtitle.toUpper());
        QCOMPARE(int(c.findChild<SeverityBadge *>(QStringLiteral("confirmBadge"))->iconName()), icon);
        QCOMPARE(int(c.confirmButton()->variant()), variant);
        QCOMPARE(c.confirmButton()->text(), QStringLiteral("Confirm"));
        QCOMPARE(shownButtons(&c).size(), 2);
        QCOMPARE(c.findChild<QLabel *>(QStringLiteral("confirmMessage"))->text(), QStringLiteral("Really?"));
    }

    void defaultSeverityIsDanger()
    {
        ConfirmDialog c(m_window, 0);
        QCOMPARE(c.severity(), ConfirmDialog::Severity::Danger);
    }

    void alertOnlyHasOneButton()
    {
        ConfirmDialog c(m_window, 0);
        c.setAlertOnly(true);
        c.ask(QStringLiteral("Order Rejected"), QStringLiteral("Insufficient margin."), ConfirmDialog::Severity::Danger,
              QStringLiteral("OK"));
        const QList<KitButton *> buttons = shownButtons(&c);
        QCOMPARE(buttons.size(), 1);
        // The one button left is the confirming one, so acknowledging an alert still emits
        // confirmed and closes the dialog.
        QCOMPARE(buttons.first(), c.confirmButton());
        QSignalSpy confirmed(&c, &ConfirmDialog::confirmed);
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 1);
        QVERIFY(!c.isOpen());
    }

    void confirmThenCloseAtOnce()
    {
        ConfirmDialog c(m_window, 0);
        // Both signals append to one list, because two separate spies would give counts but not
        // show that confirmed comes before closeRequested.
        QStringList order;
        connect(&c, &ConfirmDialog::confirmed, this, [&] { order << QStringLiteral("confirm"); });
        connect(&c, &DialogWindow::closeRequested, this, [&] { order << QStringLiteral("close"); });
        c.ask(QStringLiteral("Force Close"), QStringLiteral("Close all?"));
        QTest::mouseClick(c.findChild<KitButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
        QCOMPARE(order, (QStringList{QStringLiteral("confirm"), QStringLiteral("close")}));
        QVERIFY(!c.isOpen());
    }

    void cancelOnlyCloses()
    {
        ConfirmDialog c(m_window, 0);
        QSignalSpy confirmed(&c, &ConfirmDialog::confirmed);
        QSignalSpy closing(&c, &DialogWindow::closeRequested);
        c.ask(QStringLiteral("Force Close"), QStringLiteral("Close all?"));
        QTest::mouseClick(c.findChild<KitButton *>(QStringLiteral("confirmCancelButton")), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 0);
        QCOMPARE(closing.count(), 1);
        QVERIFY(!c.isOpen());
    }

    void busyCannotConfirm()
    {
        ConfirmDialog c(m_window, 0);
        c.setConfirmLabel(QStringLiteral("Delete"));
        c.setCloseOnRequest(false);
        QSignalSpy confirmed(&c, &ConfirmDialog::confirmed);
        c.ask(QStringLiteral("Delete Records"), QStringLiteral("Delete 3 records?"), ConfirmDialog::Severity::Danger,
              QStringLiteral("Delete"));
        // Set after ask(), so the label given there is already on the button when the busy text
        // replaces it.
        c.setBusy(true);
        KitButton *b = c.confirmButton();
        QVERIFY(!b->isEnabled());
        QVERIFY(b->isBusy());
        QCOMPARE(b->text(), QStringLiteral("Processing..."));
        QTest::mouseClick(b, Qt::LeftButton);
        // The key goes to the dialog rather than the button, so it tests a second way to confirm
        // besides the click.
        QTest::keyClick(&c, Qt::Key_Return);
        QCOMPARE(confirmed.count(), 0);

        c.setBusy(false);
        QCOMPARE(b->text(), QStringLiteral("Delete"));
        QVERIFY(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        // The spy has been counting since before ask(), so a total of 1 also proves that the two
        // attempts made while busy were not kept and delivered later.
        QCOMPARE(confirmed.count(), 1);
    }
};

// The moc include has to stay in this file, since the Q_OBJECT class is declared in a .cpp and has
// no header.
QTEST_MAIN(TstKitConfirmDialog)
#include "tst_kitconfirmdialog.moc"
