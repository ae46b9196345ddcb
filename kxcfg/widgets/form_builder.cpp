/*
 * Creates the forms' controls ready for use: a factory makes the widget under the given parent,
 * sets its object name through named() and returns it with its concrete type. The layout helpers
 * work on the result: grid() makes a layout with two working columns, and addRow() and addWide()
 * append below what is already there. The Qt parent owns a control, so callers keep plain
 * pointers.
 */
#include "form_builder.h"

#include "gradient_bar.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace kxcfg::build {

namespace {

// Returning the pointer with its own type lets a factory create and name a control in one
// expression.
template <class W> W *named(const QString &name, W *w)
{
    w->setObjectName(name);
    return w;
}

} // namespace

QLabel *label(const QString &name, QWidget *parent, const QString &text)
{
    return named(name, new QLabel(text, parent));
}

QLineEdit *edit(const QString &name, QWidget *parent, int maxLength, const QString &text, int widthChars)
{
    auto *e = named(name, new QLineEdit(parent));
    // The limit is set before the text, so a longer initial text is cut to it.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setText(text);
    // An explicit width wins; otherwise maxLength counts up to 24, and an edit without a limit
    // gets 16. So a maxLength of 15 shows 15 digits, 100 shows 24, and 1 is raised to 2.
    int chars = widthChars > 0 ? widthChars : (maxLength > 0 ? qMin(maxLength, 24) : 16);
    chars = qMax(chars, 2);
    const int w = e->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14;
    e->setFixedWidth(w);
    return e;
}

QCheckBox *check(const QString &name, QWidget *parent, const QString &text)
{
    return named(name, new QCheckBox(text, parent));
}

QPushButton *button(const QString &name, QWidget *parent, const QString &text)
{
    return named(name, new QPushButton(text, parent));
}

QGroupBox *group(const QString &name, QWidget *parent, const QString &title)
{
    return named(name, new QGroupBox(title, parent));
}

QComboBox *dropDown(const QString &name, QWidget *parent, const QStringList &items)
{
    auto *c = named(name, new QComboBox(parent));
    c->addItems(items);
    // QComboBox selects the first item added to an empty list, so the selection is taken back
    // afterwards.
    c->setCurrentIndex(-1);
    return c;
}

QPlainTextEdit *memo(const QString &name, QWidget *parent, bool readOnly)
{
    auto *m = named(name, new QPlainTextEdit(parent));
    m->setReadOnly(readOnly);
    return m;
}

void setConsoleLook(QPlainTextEdit *memo, int pixelSize)
{
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, QColor(0xC0, 0xC0, 0xC0));
    memo->setPalette(pal);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(pixelSize);
    memo->setFont(mono);
}

QProgressBar *progressBar(const QString &name, QWidget *parent)
{
    return named(name, new QProgressBar(parent));
}

GradientBar *verticalBar(const QString &name, QWidget *parent, int maximum)
{
    auto *b = named(name, new GradientBar(parent));
    b->setOrientation(Qt::Vertical);
    b->setRange(0, maximum);
    b->setValue(0);
    b->setTextVisible(false);
    b->setFixedWidth(20);
    return b;
}

QFrame *panel(const QString &name, QWidget *parent)
{
    auto *p = named(name, new QFrame(parent));
    p->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    return p;
}

QTabWidget *tabWidget(const QString &name, QWidget *parent)
{
    return named(name, new QTabWidget(parent));
}

QWidget *page(const QString &name, QTabWidget *tabs, const QString &title)
{
    auto *p = named(name, new QWidget(tabs));
    tabs->addTab(p, title);
    return p;
}

platform::RadioGroup *radioGroup(const QString &name, QWidget *parent, const QString &title,
                                 const QStringList &items, int columns)
{
    return named(name, new platform::RadioGroup(title, items, columns, parent));
}

QGridLayout *grid(QWidget *w)
{
    auto *g = new QGridLayout(w);
    // A nested grid gets no margins of its own, as the layout around it already sets them off.
    if (w)
        g->setContentsMargins(6, 4, 6, 4);
    else
        g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    // addRow and addWide leave column 2 empty; it takes the spare width, so labels and fields stay
    // together on the left.
    g->setColumnStretch(2, 1);
    return g;
}

void addRow(QGridLayout *g, QLabel *label, QWidget *field)
{
    // An empty QGridLayout already counts one row, so the first pair lands in row 1 and row 0
    // stays empty.
    const int row = g->rowCount();
    if (label)
        g->addWidget(label, row, 0);
    g->addWidget(field, row, 1, Qt::AlignLeft);
}

void addWide(QGridLayout *g, QWidget *w)
{
    g->addWidget(w, g->rowCount(), 0, 1, 2);
}

} // namespace kxcfg::build
