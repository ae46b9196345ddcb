/*
 * Lets a layout test walk through the main window and list what does not fit. windowViews gives
 * the views to go through, showEveryControl brings out controls that start hidden, and
 * layoutProblems then measures what is visible at that moment. A view has to be selected before
 * measuring, as controls in a hidden view are passed over.
 */
#include "window_views.h"

#include "kxcfg/ui/tfrm_gprs1.h"
#include "platform/widgets/radio_group.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace kxtest {

using kxcfg::TfrmGPRS1;

QList<WindowView> windowViews(const TfrmGPRS1 &f)
{
    // Shows the given view and hides the other two; nullptr hides all three. The selector keeps
    // pointers to widgets of f, so it has to be applied to that same window while it exists.
    auto only = [](QWidget *view) {
        return [view](TfrmGPRS1 &w) {
            for (QWidget *v : {static_cast<QWidget *>(w.gbCfg), static_cast<QWidget *>(w.gbDiagnostic),
                               static_cast<QWidget *>(w.gbGPRSTestReadout)})
                v->setVisible(v == view);
        };
    };
    QList<WindowView> out;
    out.append({QStringLiteral("TfrmGPRS1"), only(nullptr)});
    for (int i = 0; i < f.PCTRL->count(); ++i) {
        QWidget *page = f.PCTRL->widget(i);
        auto show = only(f.gbCfg);
        out.append({page->objectName(), [show, page](TfrmGPRS1 &w) {
                        show(w);
                        w.PCTRL->setCurrentWidget(page);
                    }});
    }
    out.append({f.gbDiagnostic->objectName(), only(f.gbDiagnostic)});
    out.append({f.gbGPRSTestReadout->objectName(), only(f.gbGPRSTestReadout)});
    return out;
}

void showEveryControl(TfrmGPRS1 &f, TimeFamily family)
{
    QList<QWidget *> keep = {f.btnEnd, f.btnBreak, f.btnEndSignal, f.Memo1,
                             f.Memo2,  f.gbCfg,    f.gbDiagnostic, f.gbGPRSTestReadout};
    const QList<QWidget *> roru = {f.gbGetTime, f.cbSetDT, f.gbPulses};
    const QList<QWidget *> kx13 = {f.rgTimeGet, f.gbTimeGet, f.lblGetTimeInterval13, f.edGetTimeInterval13,
                                   f.gbPulses13};
    // The other family is hidden and also joins the list of exceptions, otherwise the loop below
    // would show it again.
    for (QWidget *w : family == TimeFamily::ROru ? kx13 : roru) {
        w->setVisible(false);
        keep.append(w);
    }
    // Pages of a stacked widget, which include those of a tab widget, are left out: showing them
    // all would lay the pages over each other.
    for (QWidget *w : f.findChildren<QWidget *>()) {
        const QString name = w->objectName();
        // The window's own controls, not those of its dialogs.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || keep.contains(w) ||
            w->window() != &f || qobject_cast<QStackedWidget *>(w->parentWidget()) ||
            qobject_cast<QTabBar *>(w->parentWidget()))
            continue;
        w->setVisible(true);
    }
}

namespace {

QString describe(const QWidget *w)
{
    const QRect g = w->geometry();
    return QStringLiteral("%1 (%2,%3 %4x%5)")
        .arg(w->objectName())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

// Our own controls; the parts that Qt's composite widgets make for themselves do not count.
bool isNamed(const QWidget *w)
{
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
           !qobject_cast<const QTabBar *>(w->parentWidget());
}

// The least size at which the control shows its text whole.
QSize neededSize(const QWidget *w)
{
    // A wrapping label has no width of its own to ask for, so only its height at the present width
    // counts.
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->wordWrap())
            return {0, l->heightForWidth(l->width())};
        return l->sizeHint();
    }
    if (auto *b = qobject_cast<const QPushButton *>(w)) {
        // The text's width plus 8 pixels is enough here; the style's own hint may ask for wider
        // margins.
        const int text = b->fontMetrics().horizontalAdvance(b->text());
        return {text + 8, b->minimumSizeHint().height()};
    }
    if (qobject_cast<const QAbstractButton *>(w))
        return w->sizeHint();
    if (qobject_cast<const QGroupBox *>(w) || qobject_cast<const QLineEdit *>(w))
        return w->minimumSizeHint();
    // Other kinds of control have no demand and are never reported as clipped.
    return {0, 0};
}

// Pairs that stand in one place by design; only one of each is ever shown.
bool sharePlace(const TfrmGPRS1 &f, const QWidget *a, const QWidget *b)
{
    const QList<QPair<const QWidget *, const QWidget *>> pairs = {
        {f.btnStart, f.btnEnd}, {f.btnReadRemote, f.btnBreak}, {f.btnGetSignal, f.btnEndSignal}};
    for (const auto &p : pairs)
        if ((p.first == a && p.second == b) || (p.first == b && p.second == a))
            return true;
    return false;
}

} // namespace

QStringList layoutProblems(const TfrmGPRS1 &f)
{
    // Pending layout and resize events are handled first, so that the sizes read below are the
    // final ones.
    QApplication::processEvents();
    QStringList out;
    QList<const QWidget *> shown;
    for (const QWidget *w : f.findChildren<QWidget *>())
        if (isNamed(w) && w->isVisible() && w->window() == &f)
            shown.append(w);

    for (const QWidget *w : std::as_const(shown)) {
        const QSize need = neededSize(w);
        if (w->width() < need.width() || w->height() < need.height())
            out << QStringLiteral("clipped: %1 needs %2x%3")
                       .arg(describe(w))
                       .arg(need.width())
                       .arg(need.height());
        // The geometry is in the parent's coordinates, which is what its rect() uses. A control at
        // x 90 and 20 wide sticks out of a parent 100 wide.
        const QWidget *parent = w->parentWidget();
        if (parent && !parent->rect().contains(w->geometry()))
            out << QStringLiteral("outside %1: %2").arg(parent->objectName(), describe(w));
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            // Only siblings are compared, as positions under different parents do not share an
            // origin. Controls that merely touch do not intersect.
            const QWidget *a = shown[i], *b = shown[j];
            if (a->parentWidget() == b->parentWidget() && a->geometry().intersects(b->geometry()) &&
                !sharePlace(f, a, b))
                out << QStringLiteral("overlap: %1 and %2").arg(describe(a), describe(b));
        }
    // A tab bar narrower than its hint cannot show all its tabs at once.
    for (const QTabWidget *tabs : f.findChildren<QTabWidget *>())
        if (tabs->isVisible() && tabs->tabBar()->width() < tabs->tabBar()->sizeHint().width())
            out << QStringLiteral("tabs cut: %1").arg(tabs->objectName());
    return out;
}

} // namespace kxtest
