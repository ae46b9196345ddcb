#include "category_panel.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace launcher {

CategoryPanel::CategoryPanel(const QString &caption, int height, QWidget *parent)
    : QWidget(parent), m_header(new QToolButton(this)), m_content(new QWidget(this))
{
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setText(caption);
    m_header->setCheckable(true);
    m_header->setChecked(true);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setFixedHeight(HeaderHeight);
    QFont headerFont = m_header->font();
    headerFont.setBold(true);
    m_header->setFont(headerFont);
    m_header->setAutoRaise(false);

    m_content->setObjectName(QStringLiteral("content"));
    m_content->setFixedHeight(height - HeaderHeight);
    m_content->setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_content);

    connect(m_header, &QToolButton::toggled, this, [this](bool open) { setCollapsed(!open); });
}

QString CategoryPanel::caption() const { return m_header->text(); }

bool CategoryPanel::isCollapsed() const { return m_content->isHidden(); }

void CategoryPanel::setCollapsed(bool collapsed)
{
    m_header->setChecked(!collapsed);
    m_header->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    m_content->setVisible(!collapsed);
}

} // namespace launcher
