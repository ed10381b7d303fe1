/*
 * Shows a search field above a list of brokers and reports the id of the clicked one. setBrokers()
 * rebuilds the rows and m_ids together, so a row number leads straight to its id, and marks rows
 * through item data that the delegate reads when painting. Typed text is not handled here:
 * searchEdit() hands out the editor, and a changed result comes back in through setBrokers().
 * preferredHeight() depends on the list height set there, so ask for it afterwards.
 */
#include "screens/login/brokerpickerpopup.h"

#include "screens/login/loginfield.h"
#include "screens/login/loginicons.h"
#include "screens/login/loginstyle.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using LoginIcons::Glyph;

namespace {

constexpr int kRowHeight = 38;
// setBrokers() stores these two roles on the items. A role that was not set reads as an invalid
// QVariant, whose toBool() is false, so broker rows need no kEmptyRole.
constexpr int kIsSelectedRole = Qt::UserRole + 1;
constexpr int kEmptyRole = Qt::UserRole + 2;

/// Rows of the broker list: rounded hover, the chosen broker ticked in the accent colour.
class BrokerRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, kRowHeight}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(2, 1, -2, -1);
        const bool empty = index.data(kEmptyRole).toBool();
        const bool selected = index.data(kIsSelectedRole).toBool();
        const bool hot = !empty && (option.state & QStyle::State_MouseOver);
        if (hot || selected) {
            p->setPen(Qt::NoPen);
            // Hover wins over selection for the background, while the text colour below puts
            // selection first, so a hovered chosen row still stands out.
            p->setBrush(hot ? Theme::alpha(Qt::white, 16) : Theme::alpha(Theme::Chrome::accent(), 26));
            p->drawRoundedRect(row, 8, 8);
        }
        p->setFont(LoginStyle::font(13, selected ? QFont::DemiBold : QFont::Normal));
        p->setPen(empty          ? LoginStyle::dim()
                      : selected ? Theme::Chrome::accentPale()
                      : hot      ? LoginStyle::text()
                                 : LoginStyle::textSoft());
        // The 34 px on the right hold the tick, which starts 28 px from the edge; that leaves 6 px
        // between it and the longest text.
        const QRectF textRect = row.adjusted(12, 0, -34, 0);
        const QString text =
            p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, int(textRect.width()));
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
        if (selected)
            LoginIcons::paint(*p, QRectF(row.right() - 28, row.center().y() - 8, 16, 16), Glyph::Check,
                              LoginStyle::accent(), 2.2);
        p->restore();
    }
};

} // namespace

BrokerPickerPopup::BrokerPickerPopup(QWidget *parent)
    : QFrame(parent)
    , m_search(new LoginField(Glyph::Search, QStringLiteral("Search servers..."), this))
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("brokerPickerPopup"));
    m_search->setFixedHeight(40);
    m_search->lineEdit()->setObjectName(QStringLiteral("brokerSearch"));
    m_search->lineEdit()->setFont(LoginStyle::font(13));

    m_list->setObjectName(QStringLiteral("brokerList"));
    // The view does not take ownership of a delegate; its parent, the list, deletes it.
    m_list->setItemDelegate(new BrokerRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_Hover);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without focus on the list, clicking or scrolling it leaves the keyboard in the search field.
    // Selection is off as well, since the chosen row is marked by kIsSelectedRole.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMaximumHeight(kListMaxHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(m_search);
    layout->addWidget(m_list);

    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        // The "No servers found" row has no entry in m_ids, so the range check keeps it from being
        // reported as a broker.
        if (row >= 0 && row < m_ids.size())
            Q_EMIT brokerChosen(m_ids.at(row));
    });
}

QLineEdit *BrokerPickerPopup::searchEdit() const
{
    return m_search->lineEdit();
}

void BrokerPickerPopup::setBrokers(const QList<Broker> &brokers, const QJsonValue &selectedId)
{
    m_list->clear();
    m_ids.clear();
    for (const Broker &b : brokers) {
        auto *item = new QListWidgetItem(b.name, m_list);
        item->setData(kIsSelectedRole, b.hasId(selectedId));
        item->setToolTip(b.tagline);
        m_ids.append(b.id);
    }
    if (brokers.isEmpty()) {
        auto *item = new QListWidgetItem(QStringLiteral("No servers found"), m_list);
        item->setData(kEmptyRole, true);
        item->setFlags(Qt::NoItemFlags);
    }
    // Three brokers give 3 * 38 + 2 = 116 px unless the cap is lower; beyond the cap the list
    // scrolls. The empty case still counts its one message row.
    m_list->setFixedHeight(qMin(kListMaxHeight, qMax(1, m_list->count()) * kRowHeight + 2));
}

int BrokerPickerPopup::preferredHeight() const
{
    // The figures repeat the layout's margins of 8 and spacing of 6 from the constructor and must
    // change with them. With a search field of 40 and a list of 116 the result is 178.
    return 8 + m_search->height() + 6 + m_list->height() + 8;
}

void BrokerPickerPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps its straight edges
    // sharp under antialiasing.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::alpha(Theme::Chrome::slate(), 46), 1));
    p.setBrush(Theme::Chrome::cardFaceBottom());
    p.drawRoundedRect(box, 12, 12);
}
