#pragma once

#include <QWidget>

class QToolButton;

namespace launcher {

// A panel of the launcher's side bar: a header with the caption that folds the panel's content
// away and back, and the content below it at a fixed height.
class CategoryPanel : public QWidget
{
    Q_OBJECT
public:
    // height: the whole panel's height, header included, when unfolded (more when its content
    // needs it).
    CategoryPanel(const QString &caption, int height, QWidget *parent = nullptr);

    QString caption() const;
    // The area below the header.
    QWidget *content() const { return m_content; }
    bool isCollapsed() const;
    void setCollapsed(bool collapsed);

    static constexpr int HeaderHeight = 24;

private:
    QToolButton *m_header;
    QWidget *m_content;
};

} // namespace launcher
