/*
 * Drives a PanelFrame inside a shown top-level window and checks its title texts, second row,
 * scrolling content, fixed footer and maximized geometry. Each test gets its own window and panel
 * from init, and cleanup deletes them through the window. Inner widgets are found by object name,
 * so renaming one in the panel breaks these tests. Maximizing moves the panel's body into an
 * OverlayLayer covering the window, and restoring brings it back under the panel.
 */
#include "ui/kit/elidedlabel.h"
#include "ui/kit/overlaylayer.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/panelheading.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// m_panel is a child of m_window, so deleting the window is enough to free both; init sets the two
// pointers afresh before each test.
class TstKitPanelFrame : public QObject
{
    Q_OBJECT

    QWidget *m_window = nullptr;
    PanelFrame *m_panel = nullptr;

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_window = new QWidget;
        m_window->resize(1000, 700);
        auto *lay = new QVBoxLayout(m_window);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *top = new QLabel(QStringLiteral("header"), m_window);
        lay->addWidget(top);
        m_panel = new PanelFrame(m_window);
        m_panel->setTitle(QStringLiteral("Market Watch"));
        m_panel->setSubtitle(QStringLiteral("Real-time Financial Instruments Monitor"));
        // The stretch of 1 gives the panel the height left by the header label, so the panel is
        // smaller than the window and maximizing has something to gain.
        lay->addWidget(m_panel, 1);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void titleRow()
    {
        auto *title = m_panel->findChild<PanelHeading *>(QStringLiteral("panelTitle"));
        QCOMPARE(title->displayedText(), QStringLiteral("MARKET WATCH"));
        auto *sub = m_panel->findChild<ElidedLabel *>(QStringLiteral("panelSubtitle"));
        QCOMPARE(sub->displayedText(), QStringLiteral("REAL-TIME FINANCIAL INSTRUMENTS MONITOR"));
        // too narrow: cut with an ellipsis
        m_window->resize(330, 400);
        // Elision follows the width the layout gives the label, which may settle after the resize,
        // so the check is retried.
        QTRY_VERIFY(sub->displayedText().endsWith(QChar(0x2026)));
        QVERIFY(sub->displayedText().size() < sub->text().size());
    }

    void secondRowAndSearch()
    {
        QWidget *row = m_panel->findChild<QWidget *>(QStringLiteral("panelSecondRow"));
        // The second row is hidden while it has neither search nor tabs, and either one is enough
        // to show it.
        QVERIFY(!row->isVisible());
        m_panel->setShowSearch(true);
        QVERIFY(row->isVisible());
        auto *search = m_panel->findChild<SearchField *>(QStringLiteral("searchField"));
        QCOMPARE(search->width(), 128);
        QCOMPARE(search->placeholderText(), QStringLiteral("Search..."));
        QSignalSpy spy(m_panel, &PanelFrame::searchChanged);
        QTest::keyClicks(search, QStringLiteral("nif"));
        // Each key press emits once with the whole text so far, so the second signal carries "ni"
        // and not "i".
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("ni"));
        QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("nif"));

        m_panel->setShowSearch(false);
        QVERIFY(!row->isVisible());
        m_panel->setTabs(
            {{QStringLiteral("open"), QStringLiteral("Open")}, {QStringLiteral("closed"), QStringLiteral("Closed")}});
        m_panel->setActiveTab(QStringLiteral("open"));
        QVERIFY(row->isVisible());
        QVERIFY(!search->isVisible());
        // This spy starts after setActiveTab, so it counts the click alone.
        QSignalSpy tabs(m_panel, &PanelFrame::tabChanged);
        QTest::mouseClick(m_panel->findChild<QToolButton *>(QStringLiteral("tab_closed")), Qt::LeftButton);
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs.first().at(0).toString(), QStringLiteral("closed"));
        QVERIFY(m_panel->findChild<QToolButton *>(QStringLiteral("tab_closed"))->property("active").toBool());
        QVERIFY(!m_panel->findChild<QToolButton *>(QStringLiteral("tab_open"))->property("active").toBool());
    }

    void contentScrollsFooterStays()
    {
        auto *tall = new QWidget;
        tall->setMinimumHeight(3000);
        // The widget has no parent here; it ends up as the scroll area's widget, which then owns
        // it. Its minimum height of 3000 exceeds the 700 high window, so it can't fit without
        // scrolling.
        m_panel->setContent(tall);
        auto *footer = new QLabel(QStringLiteral("Symbols: 12"));
        m_panel->setFooter(footer);
        QTRY_VERIFY(footer->isVisible());
        auto *scroll = m_panel->findChild<QScrollArea *>(QStringLiteral("panelScroll"));
        QVERIFY(scroll);
        QCOMPARE(scroll->widget(), tall);
        QWidget *body = m_panel->body();
        // The footer's container is measured in body coordinates. QRect::bottom() is top + height
        // - 1, so a container flush with a 600 high body ends at 599 and gives a difference of 1;
        // the limit of 3 allows two more pixels.
        const QRect footerInBody(footer->parentWidget()->mapTo(body, QPoint(0, 0)), footer->parentWidget()->size());
        QVERIFY(body->height() - footerInBody.bottom() <= 3);
        QVERIFY(scroll->height() < body->height());
    }

    // The expected body is the window less a margin on each side: 1000 x 700 with 40 gives 920 x
    // 620. At 600 wide the margin is 16, giving 568 x 468, while 640 already uses 40. Width stops
    // at 1600, so in a 2000 wide window the body is centred at x = (2000 - 1600) / 2 = 200.
    void maximize_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("wide window") << QSize(1000, 700) << QRect(40, 40, 920, 620);
        QTest::newRow("narrow window") << QSize(600, 500) << QRect(16, 16, 568, 468);
        QTest::newRow("640 wide") << QSize(640, 480) << QRect(40, 40, 560, 400);
        QTest::newRow("very wide") << QSize(2000, 900) << QRect(200, 40, 1600, 820);
    }
    void maximize()
    {
        QFETCH(QSize, windowSize);
        QFETCH(QRect, expected);
        m_window->resize(windowSize);
        m_panel->setMaximizable(true);
        auto *toggle = m_panel->findChild<QToolButton *>(QStringLiteral("panelMaximize"));
        QVERIFY(toggle->isVisible());
        QCOMPARE(toggle->toolTip(), QStringLiteral("Maximize"));
        QSignalSpy changed(m_panel, &PanelFrame::maximizedChanged);

        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_panel->isMaximized());
        QCOMPARE(toggle->toolTip(), QStringLiteral("Restore"));
        // While maximized, the body's parent is the overlay layer. The pointer is read again after
        // the restore, so the layer must be hidden by then but still exist.
        auto *layer = qobject_cast<OverlayLayer *>(m_panel->body()->parentWidget());
        QVERIFY(layer);
        QVERIFY(layer->isVisible());
        QCOMPARE(layer->geometry(), m_window->rect());
        QCOMPARE(m_panel->body()->geometry(), expected);

        // follows the window
        m_window->resize(windowSize + QSize(0, 100));
        // Only the height grows: the 1000 x 700 case goes from 620 to 720 with its top left corner
        // unmoved.
        QTRY_COMPARE(m_panel->body()->geometry(), expected.adjusted(0, 0, 0, 100));

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!m_panel->isMaximized());
        QCOMPARE(toggle->toolTip(), QStringLiteral("Maximize"));
        QCOMPARE(m_panel->body()->parentWidget(), m_panel);
        QVERIFY(!layer->isVisible());
        QCOMPARE(changed.count(), 2);
    }

    void deletedWhileMaximized()
    {
        m_panel->setMaximizable(true);
        m_panel->setMaximized(true);
        // The maximized body sits under the overlay layer, outside the panel's child tree, so
        // deleting the panel does not free it through parent ownership. The QPointer turns null
        // only if the panel's teardown destroys it, and the layer has to go too.
        QPointer<QWidget> body = m_panel->body();
        delete m_panel;
        QVERIFY(body.isNull());
        QVERIFY(m_window->findChildren<OverlayLayer *>().isEmpty());
    }
};

QTEST_MAIN(TstKitPanelFrame)
#include "tst_kitpanelframe.moc"
