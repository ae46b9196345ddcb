#pragma once

#include "platform/widgets/radio_group.h"

#include "platform/widgets/widget_lists.h"
#include <QGridLayout>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;

// Small factories for the controls of the configurator's forms: every control gets its object
// name, which the form state, the configuration files and the tests find it by.
namespace kxcfg {
class GradientBar;
}

namespace kxcfg::build {

QLabel *label(const QString &name, QWidget *parent, const QString &text);
// An edit of at most maxLength characters (0: no limit), wide enough to show about that many
// digits (at most widthChars; 0: as many as maxLength allows).
QLineEdit *edit(const QString &name, QWidget *parent, int maxLength = 0, const QString &text = {},
                int widthChars = 0);
QCheckBox *check(const QString &name, QWidget *parent, const QString &text);
QPushButton *button(const QString &name, QWidget *parent, const QString &text);
QGroupBox *group(const QString &name, QWidget *parent, const QString &title);
// A drop-down list of fixed items with nothing selected.
QComboBox *dropDown(const QString &name, QWidget *parent, const QStringList &items = {});
QPlainTextEdit *memo(const QString &name, QWidget *parent, bool readOnly = false);
// A log view in the look of a terminal: silver fixed-pitch text on black.
void setConsoleLook(QPlainTextEdit *memo, int pixelSize);
QProgressBar *progressBar(const QString &name, QWidget *parent);
// An upright bar without text, from 0 to maximum, drawn in a colour gradient.
GradientBar *verticalBar(const QString &name, QWidget *parent, int maximum);
// A raised panel that holds a row of controls.
QFrame *panel(const QString &name, QWidget *parent);
QTabWidget *tabWidget(const QString &name, QWidget *parent);
// A new page at the end of tabs.
QWidget *page(const QString &name, QTabWidget *tabs, const QString &title);
platform::RadioGroup *radioGroup(const QString &name, QWidget *parent, const QString &title,
                                 const QStringList &items, int columns = 1);

// A grid of label and field rows with the forms' compact spacing, set on w (or nested in
// another layout when w is nullptr).
QGridLayout *grid(QWidget *w);
// Appends a row: the label (may be nullptr) and its field.
void addRow(QGridLayout *g, QLabel *label, QWidget *field);
// Appends a row with one control across both columns.
void addWide(QGridLayout *g, QWidget *w);

using platform::placeInColumns;

} // namespace kxcfg::build

// Creates a control into the member of the same name: MAKE(edIP, edit, parent, 15).
#define MAKE(member, factory, ...) (member = ::kxcfg::build::factory(QStringLiteral(#member), __VA_ARGS__))
