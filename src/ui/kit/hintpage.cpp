/*
 * Stacks an icon, a note and an optional smaller line between two equal stretches, which keep the
 * group vertically centred. The constructor builds all three labels; later calls change the icon
 * or the detail in place.
 */
#include "ui/kit/hintpage.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QLabel>
#include <QVBoxLayout>

HintPage::HintPage(const QString &text, const QString &labelName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(labelName + QStringLiteral("Page"));
    // Without this flag a child widget does not fill itself with its Window colour, and whatever
    // lies behind would show through.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::surface());
    setPalette(pal);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(8);
    l->addStretch(1);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    // Must follow the creation of m_icon, which setIcon dereferences.
    setIcon(Icons::Name::User);
    l->addWidget(m_icon);
    m_label = new QLabel(text, this);
    m_label->setObjectName(labelName);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(Theme::font(Theme::fontPx));
    QPalette lp = m_label->palette();
    lp.setColor(QPalette::WindowText, Theme::textMuted());
    m_label->setPalette(lp);
    l->addWidget(m_label);
    m_detail = new QLabel(this);
    m_detail->setObjectName(labelName + QStringLiteral("Detail"));
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    m_detail->setFont(Theme::font(Theme::smallFontPx));
    QPalette dp = m_detail->palette();
    dp.setColor(QPalette::WindowText, Theme::textDisabled());
    m_detail->setPalette(dp);
    m_detail->hide();
    l->addWidget(m_detail);
    l->addStretch(1);
}

void HintPage::setIcon(Icons::Name icon)
{
    // The pixmap is a snapshot: a later change of the theme colour needs another setIcon to show.
    m_icon->setPixmap(Icons::icon(icon, Theme::textDisabled()).pixmap(QSize(26, 26)));
}

void HintPage::setDetail(const QString &text)
{
    m_detail->setText(text);
    m_detail->setVisible(!text.isEmpty());
}
