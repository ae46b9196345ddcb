// Every page of both windows laid out without clipped or overlapping controls. With
// GSMCFG_SCREENSHOTS=<folder> the pages are also saved as pictures (run under Xvfb to look at
// them as a technician would see them).
#include "gsmcfg/ui/edits.h"
#include "gsmcfg/ui/firmware_dialog.h"
#include "gsmcfg/ui/log_viewer.h"
#include "gsmcfg/ui/main_form.h"
#include "gsmcfg/ui/parameter_pages.h"
#include "gsmcfg/ui/port_list.h"
#include "gsmcfg/ui/splash_form.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace gsm;

namespace {

// Decides which widgets the layout checks judge. Tab widgets, tables and plain containers don't
// count, so their own size and overlaps go unreported, but layoutProblems still visits them as
// parents and judges the controls inside. A group box is both: checked against its siblings, then
// searched for its own children.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QGroupBox *>(w);
}

// Controls that show less than they need, or that overlap a sibling control.
QStringList layoutProblems(QWidget *root)
{
    // One line of text is added for each fault found, and the walk goes on after a fault, so an
    // empty list means that everything visible passed.
    QStringList out;
    const auto visibleChildren = [](QWidget *parent) {
        QList<QWidget *> kids;
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // Controls on a tab page that isn't current are not visible, so the caller has to show
            // the window and select the page first; otherwise its faults would be missed in
            // silence. Child windows are left out because their geometry is in screen coordinates,
            // not the parent's.
            if (w && w->isVisible() && !w->isWindow() && isControl(w))
                kids.append(w);
        }
        return kids;
    };
    QList<QWidget *> all = root->findChildren<QWidget *>();
    // findChildren returns descendants only; without the root itself, controls placed directly in
    // the window would go unchecked.
    all.prepend(root);
    for (QWidget *parent : all) {
        if (!parent->isVisible())
            continue;
        const QList<QWidget *> kids = visibleChildren(parent);
        // The inner widgets of spin boxes, edits and combo boxes are the style's business.
        if (qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QLineEdit *>(parent) ||
            qobject_cast<QComboBox *>(parent))
            continue;
        for (QWidget *k : kids) {
            // The need is the smaller of the two hints, taken separately for width and height: a
            // minimum hint of 80x24 and a size hint of 75x30 give 75x24. A widget without a valid
            // hint reports -1 and can't be called clipped.
            const QSize need = k->minimumSizeHint().boundedTo(k->sizeHint());
            if (k->width() < need.width() || k->height() < need.height())
                out << QStringLiteral("%1 clipped (%2x%3 < %4x%5)")
                           .arg(k->objectName().isEmpty() ? QString::fromLatin1(k->metaObject()->className())
                                                          : k->objectName())
                           .arg(k->width())
                           .arg(k->height())
                           .arg(need.width())
                           .arg(need.height());
            // and it must lie inside its parent
            if (!parent->rect().contains(k->geometry()))
                out << QStringLiteral("%1 outside its parent").arg(k->objectName());
        }
        // Starting j after i names each pair once and never compares a control with itself.
        // Siblings share one coordinate system, so their rectangles compare directly; controls
        // that merely touch, such as x 0 to 9 and x 10 to 19, don't intersect.
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j)
                if (kids[i]->geometry().intersects(kids[j]->geometry()))
                    out << QStringLiteral("%1 overlaps %2 (%3)")
                               .arg(kids[i]->objectName(), kids[j]->objectName(),
                                    kids[i]->property("text").toString() + QStringLiteral(" / ") +
                                        kids[j]->property("text").toString());
    }
    return out;
}

} // namespace

TEST(GsmScreens, EveryPageOfBothWindows)
{
    // A fixed port replaces whatever the machine has, so the result doesn't depend on the hardware
    // connected where the test runs.
    setSerialPortDetector([]() {
        return QList<platform::SerialPortItem>{
            {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART")}};
    });
    // When the variable is unset the folder is empty, and the layout is checked without saving
    // pictures.
    const QString folder = qEnvironmentVariable("GSMCFG_SCREENSHOTS");
    for (const Build b : {Build::XJ, Build::KX}) {
        std::unique_ptr<GsmMainForm> form(b == Build::XJ ? static_cast<GsmMainForm *>(new TfrmQV1JQ3GSM)
                                                         : new TfrmKX1KX3);
        form->show();
        QApplication::processEvents();
        // Some rows switched on, so that enabled and disabled controls both show.
        GsmParameterPages &p = form->pages();
        p.cbPhoneActive[0]->setChecked(true);
        p.edPhoneNumber[0]->setText(QStringLiteral("601234567"));
        p.cbEnableFirewall->setChecked(true);
        p.cbIPActive[0]->setChecked(true);
        p.cbSMSCenterNumberActive->setChecked(true);
        QTabWidget *tabs = p.pcSettings;
        for (int i = 0; i < tabs->count(); ++i) {
            // The page must be current before it is measured, and the pending events handled, so
            // that its controls are visible and have their final geometry.
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            const QStringList problems = layoutProblems(form.get());
            // An expectation rather than an assertion: a faulty page is still saved as a picture
            // and the remaining pages are still checked.
            EXPECT_TRUE(problems.isEmpty())
                << (b == Build::XJ ? "XJ " : "KX ") << tabs->tabText(i).toStdString() << ": "
                << problems.join(QStringLiteral("; ")).toStdString();
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                form->grab().save(
                    QStringLiteral("%1/%2-%3.png")
                        .arg(folder, b == Build::XJ ? QStringLiteral("xj") : QStringLiteral("kx"))
                        .arg(i));
            }
        }
        form->close();
    }
    // The detector outlives this test, so it is cleared here to keep the made-up port from
    // reaching later tests in the same process.
    setSerialPortDetector(nullptr);
}

TEST(GsmScreens, LogViewerFirmwareDialogAndSplash)
{
    const QString folder = qEnvironmentVariable("GSMCFG_SCREENSHOTS");
    // Shows a window, lets its layout settle, then checks it and saves it if a folder is given.
    // The window stays open afterwards, until its owner's scope ends.
    const auto look = [&](QWidget &w, const QString &name) {
        w.show();
        QApplication::processEvents();
        const QStringList problems = layoutProblems(&w);
        EXPECT_TRUE(problems.isEmpty())
            << name.toStdString() << ": " << problems.join(QStringLiteral("; ")).toStdString();
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            w.grab().save(QStringLiteral("%1/%2.png").arg(folder, name));
        }
    };

    TfrmLogViewer viewer(GsmMainForm::captionOf(Build::XJ));
    QList<TGSMLogEntry> entries;
    // Entries with varied ids, types, codes and text lengths, one text being empty; the 'P' is
    // stored as code 80. No expectation covers how the viewer words them, since a table isn't
    // among the checked controls; the saved picture is where they can be seen.
    const struct
    {
        quint8 id, type;
        quint16 code;
        const char *text;
    } rows[] = {{1, 0, 0, "READY"},         {2, 0, 1, "internet"},    {9, 0, 11, "10.0.0.1"},
                {20, 0, 0, "192.168.1.20"}, {40, 2, 5, ""},           {101, 1, 10, "1234"},
                {6, 0, 'P', "600100200"},   {200, 61, 0, "12345678"}, {12, 0, 12, "dane.example"},
                {77, 0, 0, "nieznane"}};
    for (const auto &r : rows) {
        TGSMLogEntry e;
        e.Stat = 1;
        e.Time = {33, 7, 14, 5, 3, 21};
        e.EventId = r.id;
        e.EventType = r.type;
        e.EventCode = r.code;
        setFieldText(e.EventTxt, QString::fromLatin1(r.text));
        entries.append(e);
    }
    viewer.addEntries(entries);
    // Rows count from 0, so this selects the sixth of the ten, before the picture is taken.
    viewer.lvLog->selectRow(5);
    look(viewer, QStringLiteral("log-viewer"));

    for (const Build b : {Build::XJ, Build::KX}) {
        TfrmFW fw(b, {});
        look(fw, b == Build::XJ ? QStringLiteral("firmware-xj") : QStringLiteral("firmware-kx"));
        TfrmSplash splash(b);
        look(splash, b == Build::XJ ? QStringLiteral("splash-xj") : QStringLiteral("splash-kx"));
    }
}
