#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kxcfg {
class TfrmGPRS1;
}

namespace kxtest {

// One way of looking at the main window: the strip alone, a page of the configuration view,
// the diagnostics view or the test readout view.
struct WindowView
{
    QString name;
    std::function<void(kxcfg::TfrmGPRS1 &)> select;
};
QList<WindowView> windowViews(const kxcfg::TfrmGPRS1 &f);

// The two families of time controls, of which one is shown for the module read.
enum class TimeFamily { ROru, KX13 };

// Shows every control that starts hidden, except those that share their place with another
// (start and end, read and break, monitor and stop monitoring, the other time family) and the
// memos that are never shown.
void showEveryControl(kxcfg::TfrmGPRS1 &f, TimeFamily family);

// What a technician could not read: a named control narrower or lower than its text needs,
// sticking out of its parent, or overlapping a named sibling. Empty when all is well.
QStringList layoutProblems(const kxcfg::TfrmGPRS1 &f);

} // namespace kxtest
