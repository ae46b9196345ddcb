#pragma once

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class QCheckBox;
class QWidget;

namespace kxcfg {

// A choice of the technician that shows a control the rules hide: an option box to tick, or the items
// of a radio group of which one is to be chosen.
struct ShowingChoice
{
    QWidget *option = nullptr;
    QList<int> items; // empty: the box ticked
};

struct DeviceInfo;
class FieldRules;
class TfrmGPRS1;

// The visibility rules of the main window: which controls the chosen interface and mode, the
// kind and firmware of the module read, its work mode, its time source and the option boxes
// leave in view or enabled. Each rule reads the current selections and sets `Visible` and
// `Enabled`; none talks to the module. A rule runs on a click of the control that owns it, when
// the control is changed from code (a radio group whose selection changes, an option box set
// through setChecked), and when other parts of the program run it.
class FormRules : public QObject
{
public:
    FormRules(TfrmGPRS1 &form, const DeviceInfo &device, FieldRules &fields);

    // Binds every rule to the control that owns it.
    void install();

    // Sets an option box from code and runs its rule, also when the box already was so.
    void setChecked(QCheckBox *box, bool checked);

    // Session strip.
    void rgInterfaceClick();
    void rgModeClick();
    // Configuration view.
    void rgTrybClick();
    void rgTimeGetClick();
    void rgPulseModeClick();
    void cbPingClick();
    void cbPing_rezClick();
    void cbGetTimeClick();
    void cbPulseSynchClick();
    void cbPulseSynch13Click();
    void cbMakeRestartClick();
    void cbMakeRestart2Click();
    void cbRemoteConfigClick();
    void cbCLOActiveClick();
    void cbRS485ActiveClick();
    void cbAllowRestartClick(int n); // n = 1..3
    // The password of the test readout is asked only of an ELSTER meter.
    void cbRemoteProducerChange();
    // Shows or hides the scheduler page with its groups.
    void ShowScheduler(bool shown);
    // Whether a module of that firmware has the control at all (its work mode and option boxes
    // aside): a ROr-u below 1.04 shows no second restart, no restart by a call and no scheduler.
    bool shownOnFirmware(const QWidget *control, int firmware) const;
    // What the technician must choose (the option boxes to tick, the items to select) for the control
    // of the configuration view to show, outermost first: none when it shows, or when what hides it
    // is none of the technician's choices (the module's kind or firmware).
    QList<ShowingChoice> choicesShowing(const QWidget *control) const;
    // The module read is forgotten (a session starts): no choice stays unavailable for what it did
    // not offer (the work modes of the 1602 firmware, an NTP server, the CLO port), so a file loaded
    // before the next read shows its own; that module's read makes them unavailable again.
    void moduleForgotten();

private:
    // A choice and the controls that show only while it is made (those it is one of the conditions
    // of): the option boxes' rules show and hide them so.
    struct Showing
    {
        QWidget *option;
        QList<int> items; // empty: the box ticked
        QList<QWidget *> controls;
    };
    const QList<Showing> &showings() const;
    // The controls an option box shows while it is ticked.
    QList<QWidget *> shownBy(const QCheckBox *box) const;
    void showBy(QCheckBox *box, bool shown);
    void addChoicesShowing(const QWidget *control, QList<ShowingChoice> *out, int depth) const;

    TfrmGPRS1 &m_form;
    const DeviceInfo &m_device;
    FieldRules &m_fields;
    QHash<QCheckBox *, std::function<void()>> m_boxRules;
    mutable QList<Showing> m_showings;
};

} // namespace kxcfg
