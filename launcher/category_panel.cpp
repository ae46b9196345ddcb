/*
 * Builds a side bar panel whose header button folds the content below it. A click runs
 * setCollapsed with the opposite of isCollapsed, and the content widget's own hidden flag is the
 * sole record of the state, so no separate member has to be kept in step.
 */
#include "category_panel.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace launcher {

CategoryPanel::CategoryPanel(const QString &caption, int height, QWidget *parent)
    : QWidget(parent), m_header(new QToolButton(this)), m_content(new QWidget(this))
{
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setText(caption);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setFixedHeight(HeaderHeight);
    m_header->setAutoRaise(false);

    m_content->setObjectName(QStringLiteral("content"));
    // At least the designed height; more when the face at hand needs more room.
    m_content->setMinimumHeight(height - HeaderHeight);
    m_content->setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_content);

    connect(m_header, &QToolButton::clicked, this, [this] { setCollapsed(!isCollapsed()); });
}

QString CategoryPanel::caption() const
{
    return m_header->text();
}

bool CategoryPanel::isCollapsed() const
{
    // isHidden tells whether the content itself was hidden. isVisible would also be false while
    // the panel or a parent is not shown yet, and an unfolded panel would then count as collapsed.
    return m_content->isHidden();
}

void CategoryPanel::setCollapsed(bool collapsed)
{
    m_header->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    m_content->setVisible(!collapsed);
}

} // namespace launcher
