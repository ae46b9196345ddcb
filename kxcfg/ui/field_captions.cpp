#include "field_captions.h"

#include "kxcfg/blocks/text_table.h"
#include "platform/widgets/radio_group.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>

#include <optional>

namespace kxcfg {

namespace {

QString plainCaption(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.remove(QLatin1Char('&'));
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(':')))
        s.chop(1);
    return s.trimmed();
}

QString captionOf(const QWidget *w)
{
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (const auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    return {};
}

// The tab of a schedule entry ("tsS1".."tsS8").
bool isEntryTab(const QWidget *w)
{
    const QString name = w->objectName();
    return name.size() == 4 && name.startsWith(QLatin1String("tsS"));
}

// A schedule entry as the window calls it: "Harmonogram 1".
QString entryName(const QWidget *tab)
{
    return plainCaption(GetText(185)) + QLatin1Char(' ') + tab->objectName().right(1);
}

// The schedule entry a control belongs to; empty for any other control.
QString scheduleEntry(const QWidget *control)
{
    for (const QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (isEntryTab(w))
            return entryName(w);
    }
    return {};
}

// The title of a page of a page control (the page itself, below its stack); empty for any other
// widget.
QString pageTitle(const QWidget *w)
{
    const QWidget *stack = w->parentWidget();
    const auto *tabs = qobject_cast<const QTabWidget *>(stack ? stack->parentWidget() : nullptr);
    if (!tabs || !qobject_cast<const QStackedWidget *>(stack))
        return {};
    const int i = tabs->indexOf(const_cast<QWidget *>(w));
    return i >= 0 ? plainCaption(tabs->tabText(i)) : QString();
}

// The caption of the widget of that name in the control's window.
QString captionNamed(const QWidget *control, const QString &name)
{
    return plainCaption(captionOf(control->window()->findChild<const QWidget *>(name)));
}

// A field of a port row: its column head, else its own caption, with the row's caption (it names the
// port as the module kind calls it); none for any other control.
std::optional<QString> portRowCaption(const QWidget *control)
{
    static const QHash<QString, QString> rows = {
        {QStringLiteral("pnlPORT1"), QStringLiteral("lblCLO")},
        {QStringLiteral("pnlPORT2"), QStringLiteral("mxFlatLabel5")},
    };
    static const QHash<QString, QString> columns = {
        {QStringLiteral("edTCPPortNr"), QStringLiteral("lblTCPPORT")},
        {QStringLiteral("cbDataBitsNr"), QStringLiteral("lblDataBits")},
        {QStringLiteral("cbSpeedNr"), QStringLiteral("lblPredkosc")},
    };
    const QWidget *panel = control->parentWidget();
    const auto row = panel ? rows.constFind(panel->objectName()) : rows.cend();
    if (row == rows.cend())
        return std::nullopt;
    const auto column = columns.constFind(control->objectName().chopped(1));
    const QString own =
        column != columns.cend() ? captionNamed(control, *column) : plainCaption(captionOf(control));
    return own + QStringLiteral(" (%1)").arg(captionNamed(control, *row));
}

// A field under a head of its own, or one of the three numbers a restart may be asked from (each a
// box and its number); none for any other control.
std::optional<QString> specialCaption(const QWidget *control)
{
    static const QHash<QString, QString> heads = {
        {QStringLiteral("edOwnHTTPPort"), QStringLiteral("lblCFG")},
        {QStringLiteral("edPacketSizeNr1"), QStringLiteral("lblMaxPacketSize")},
        {QStringLiteral("edPacketTimeoutNr1"), QStringLiteral("lblPacketTimeout")},
    };
    const QString name = control->objectName();
    if (const auto it = heads.constFind(name); it != heads.cend())
        return captionNamed(control, *it);
    for (const QLatin1String numbered : {QLatin1String("cbAllowRestart"), QLatin1String("edRestartPhone")}) {
        if (name.startsWith(numbered) && name.size() == numbered.size() + 1) {
            const QString own = captionOf(control);
            return own.isEmpty() ? QStringLiteral("Numer %1").arg(name.back())
                                 : plainCaption(own) + QLatin1Char(' ') + name.back();
        }
    }
    return std::nullopt;
}

// fieldCaption() without the schedule entry.
QString fieldOwnCaption(const QWidget *control)
{
    if (!control)
        return {};
    if (std::optional<QString> caption = portRowCaption(control))
        return *caption;
    if (std::optional<QString> caption = specialCaption(control))
        return *caption;
    // A tab of a page control: its title.
    if (const auto *tabs = qobject_cast<const QTabWidget *>(
            control->parentWidget() ? control->parentWidget()->parentWidget() : nullptr)) {
        const int i = tabs->indexOf(const_cast<QWidget *>(control));
        if (i >= 0)
            return plainCaption(GetText(185) + QLatin1Char(' ') + tabs->tabText(i));
    }
    const QString own = captionOf(control);
    if (!own.isEmpty())
        return plainCaption(own);
    // A label of its name beside it.
    const QString name = control->objectName();
    for (const QLatin1String prefix :
         {QLatin1String("ed"), QLatin1String("cb"), QLatin1String("rg"), QLatin1String("clb")}) {
        if (name.startsWith(prefix)) {
            if (const QString label = captionNamed(control, QStringLiteral("lbl") + name.mid(prefix.size()));
                !label.isEmpty())
                return label;
        }
    }
    // A choice without a caption of its own: its items.
    if (const auto *group = qobject_cast<const platform::RadioGroup *>(control); group && group->count() > 0)
        return group->items().join(QLatin1Char('/'));
    return name;
}

} // namespace

QString fieldCaption(const QWidget *control)
{
    if (!control)
        return {};
    const QString entry = scheduleEntry(control);
    const QString own = fieldOwnCaption(control);
    return entry.isEmpty() ? own : own + QStringLiteral(" (") + entry + QLatin1Char(')');
}

FieldPlace fieldPlace(const QWidget *control, const QWidget *within)
{
    if (!control)
        return {};
    FieldPlace out;
    out.caption = fieldOwnCaption(control);
    const QWidget *group = nullptr;
    const QWidget *page = nullptr;
    const QWidget *entry = nullptr;
    for (const QWidget *w = control->parentWidget(); w && w != within; w = w->parentWidget()) {
        if (isEntryTab(w) && !entry)
            entry = w;
        const auto *box = qobject_cast<const QGroupBox *>(w);
        if (box && !group && !entry)
            group = box;
        // The outermost page: the window's page control, not a schedule entry's.
        if (!pageTitle(w).isEmpty() && !isEntryTab(w))
            page = w;
    }
    if (page)
        out.page = pageTitle(page);
    // A schedule entry, the group inside it that holds the field told with the field.
    if (entry) {
        const QString inner =
            group ? plainCaption(static_cast<const QGroupBox *>(group)->title()) : QString();
        out.place = entryName(entry);
        if (!inner.isEmpty())
            out.caption += QStringLiteral(" (%1)").arg(inner);
        out.group = true;
        out.widget = entry;
    } else if (group) {
        out.place = plainCaption(static_cast<const QGroupBox *>(group)->title());
        out.group = true;
        out.widget = group;
    } else if (page) {
        out.place = out.page;
        out.widget = page;
    }
    return out;
}

} // namespace kxcfg
