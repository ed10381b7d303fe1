#include "ui/kit/hintpage.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QLabel>
#include <QVBoxLayout>

HintPage::HintPage(const QString &text, const QString &labelName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(labelName + QStringLiteral("Page"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::surface());
    setPalette(pal);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(8);
    l->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::icon(Icons::Name::User, Theme::textDisabled()).pixmap(QSize(26, 26)));
    icon->setAlignment(Qt::AlignCenter);
    l->addWidget(icon);
    m_label = new QLabel(text, this);
    m_label->setObjectName(labelName);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(Theme::font(Theme::fontPx));
    QPalette lp = m_label->palette();
    lp.setColor(QPalette::WindowText, Theme::textMuted());
    m_label->setPalette(lp);
    l->addWidget(m_label);
    l->addStretch(1);
}
