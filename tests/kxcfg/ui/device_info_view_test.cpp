/*
 * Builds the controls that applyDeviceInfo works on by hand and checks what it shows, moves, fills
 * and enables for modules of different firmware. Form creates the widgets under their object names
 * and hands them over as DeviceInfoControls, while decoded() turns the simulator's default block
 * 00 into the DeviceInfo passed along with them. The tests then read the same widgets back by
 * name. The parent widget is never shown, so the checks rely on hidden flags, positions and texts,
 * not on anything being painted.
 */
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/ui/device_info_view.h"

#include "sim/kx/kx_module_sim.h"

#include "tests/kxcfg/link/session_test_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>

using namespace kxcfg;

namespace {

// The controls of the main window that block 00 touches, by name, placed by hand.
struct Form
{
    // Owns the controls as their direct or indirect parent, so the raw pointers given out below
    // are valid only while this Form lives.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();

    // The object name is the only key by which w() finds the control again. Without a parent
    // argument the control goes directly onto the form.
    template <class W> W *add(const char *name, QWidget *parent = nullptr)
    {
        auto *w = new W(parent ? parent : form.get());
        w->setObjectName(QLatin1String(name));
        return w;
    }

    Form()
    {
        add<QPlainTextEdit>("memDevInfo");
        // Hidden beforehand, so finding it shown later proves that applyDeviceInfo did it.
        add<QGroupBox>("gbDeviceInfo")->hide();
        // The leftover item gives the later isEmpty() check its meaning: a combo that started
        // empty would pass even if nobody cleared it.
        add<QComboBox>("cbSpeedNr1")->addItems({"x"});
        add<QComboBox>("cbSpeedNr2");
        add<QLabel>("mxFlatLabel5")->setText("RS-485");
        add<QCheckBox>("cbNumber");
        add<QLineEdit>("edNumber");
        // All three start at y 0, so the tops checked later can only come from the layout under
        // test.
        for (const char *n : {"pnlPORT1", "pnlPORT2", "pnlHTTP"})
            add<QWidget>(n)->setGeometry(0, 0, 500, 40);
        QWidget *packet = add<QWidget>("pnlPacket");
        packet->setGeometry(0, 200, 500, 85);
        // Both edits are children of the packet panel, so their y() is measured from the panel's
        // top, which the centring check depends on.
        add<QLineEdit>("edPacketSizeNr1", packet);
        add<QLineEdit>("edPacketTimeoutNr1", packet);
        // Ticked beforehand, so an unticked box afterwards is a result of applyDeviceInfo and not
        // the default state.
        for (const char *n : {"cbSetDT", "cbCLOActive", "cbCLOCSDActive"})
            add<QCheckBox>(n)->setChecked(true);
        for (const char *n :
             {"gbGetTime", "gbPulses", "lblGetTimeInterval13", "edGetTimeInterval13", "gbPulses13",
              "gbTimeGet", "rgTimeGet", "btnCheckMeter", "lblNumerlicznika", "edMeterNo", "gbCLIPRestart"})
            add<QWidget>(n);
        for (int i = 1; i <= 8; ++i)
            add<QRadioButton>(qPrintable(QStringLiteral("rbS%1CLO").arg(i)));
        QGroupBox *modes = add<QGroupBox>("rgTryb");
        // No names are needed: modesEnabled() reads these buttons in the order in which they are
        // created here.
        for (int i = 0; i < 4; ++i)
            new QRadioButton(modes);
    }
    QWidget *w(const char *name) const { return form->findChild<QWidget *>(QLatin1String(name)); }
    // A wrong name or type records a test failure but does not stop the test, and the caller
    // receives null.
    template <class W> W *as(const char *name) const
    {
        W *out = qobject_cast<W *>(w(name));
        EXPECT_NE(out, nullptr) << name;
        return out;
    }
    // Fields filled through as() report a control of the wrong name or type. Those filled through
    // w() take whatever it finds, null included, without a message.
    DeviceInfoControls controls() const
    {
        DeviceInfoControls c;
        c.memDevInfo = as<QPlainTextEdit>("memDevInfo");
        c.gbDeviceInfo = w("gbDeviceInfo");
        c.cbSpeedNr1 = as<QComboBox>("cbSpeedNr1");
        c.cbSpeedNr2 = as<QComboBox>("cbSpeedNr2");
        c.mxFlatLabel5 = as<QLabel>("mxFlatLabel5");
        c.cbNumber = w("cbNumber");
        c.edNumber = as<QLineEdit>("edNumber");
        c.pnlPORT1 = w("pnlPORT1");
        c.pnlPORT2 = w("pnlPORT2");
        c.pnlHTTP = w("pnlHTTP");
        c.pnlPacket = w("pnlPacket");
        c.edPacketSizeNr1 = as<QLineEdit>("edPacketSizeNr1");
        c.edPacketTimeoutNr1 = as<QLineEdit>("edPacketTimeoutNr1");
        c.cbSetDT = as<QCheckBox>("cbSetDT");
        c.cbCLOActive = as<QCheckBox>("cbCLOActive");
        c.cbCLOCSDActive = as<QCheckBox>("cbCLOCSDActive");
        c.gbGetTime = w("gbGetTime");
        c.gbPulses = w("gbPulses");
        c.btnCheckMeter = w("btnCheckMeter");
        c.lblNumerlicznika = w("lblNumerlicznika");
        c.edMeterNo = w("edMeterNo");
        c.lblGetTimeInterval13 = w("lblGetTimeInterval13");
        c.edGetTimeInterval13 = w("edGetTimeInterval13");
        c.gbPulses13 = w("gbPulses13");
        c.gbTimeGet = w("gbTimeGet");
        c.rgTimeGet = w("rgTimeGet");
        c.gbCLIPRestart = w("gbCLIPRestart");
        c.rgTryb = w("rgTryb");
        // The array counts from 0 and the names from 1: rbCLO[0] is rbS1CLO and rbCLO[7] is
        // rbS8CLO.
        for (int i = 0; i < 8; ++i)
            c.rbCLO[size_t(i)] = w(qPrintable(QStringLiteral("rbS%1CLO").arg(i + 1)));
        return c;
    }
    // isVisible() would be false for every control, because the form itself is never shown. The
    // hidden flag tells what was asked of this one control.
    bool shown(const char *name) const { return !w(name)->isHidden(); }
    bool checked(const char *name) const { return qobject_cast<QCheckBox *>(w(name))->isChecked(); }
    QStringList items(const char *name) const
    {
        QStringList out;
        auto *c = qobject_cast<QComboBox *>(w(name));
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    QList<bool> modesEnabled() const
    {
        QList<bool> out;
        for (QAbstractButton *b : w("rgTryb")->findChildren<QAbstractButton *>())
            out << b->isEnabled();
        return out;
    }
};

// Puts one zero byte in front of the simulator's block before decoding it. The host is static, so
// all calls share one, and the lambda can use it without a capture.
DeviceInfo decoded(int firmware, quint32 serial)
{
    static TestHost host;
    return DecodeBlock00(QByteArray(1, '\0') + sim::KxModuleSim::defaultBlock00(firmware, serial),
                         [](int n) { return host.text(n); });
}

} // namespace

TEST(DeviceInfoView, LayoutByKind)
{
    struct Row
    {
        int firmware;
        quint32 serial;
        bool port1;
        // 48 where the port 1 panel is hidden, 90 where it is shown: one panel step of 42 further
        // down.
        int port2Top;
        bool thirteen; // the VA-1/ZO-3 and KXqm time groups
        const char *caption;
    };
    const Row rows[] = {
        {2100, 100001, false, 48, true, "INT. YUT"},
        {1000, 1, false, 48, true, "IRDA"},
        {305, 100001, false, 48, false, "RS-485"},
        {105, 100001, true, 90, false, "RS-485"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.firmware);
        // A new form for each row, so no state carries over from the kind before.
        Form f;
        applyDeviceInfo(f.controls(), decoded(r.firmware, r.serial));
        EXPECT_TRUE(f.shown("gbDeviceInfo"));
        EXPECT_TRUE(
            qobject_cast<QPlainTextEdit *>(f.w("memDevInfo"))->toPlainText().startsWith("Wersja firmware: "));
        EXPECT_FALSE(qobject_cast<QPlainTextEdit *>(f.w("memDevInfo"))->toPlainText().contains('\r'));
        EXPECT_EQ(qobject_cast<QLabel *>(f.w("mxFlatLabel5"))->text(), r.caption);
        EXPECT_EQ(f.shown("pnlPORT1"), r.port1);
        EXPECT_EQ(f.w("pnlPORT2")->y(), r.port2Top);
        // The HTTP panel follows one step below port 2, at 90 or 132, so it moves up together with
        // it.
        EXPECT_EQ(f.w("pnlHTTP")->y(), r.port2Top + 42);
        EXPECT_EQ(f.w("pnlPacket")->height(), r.thirteen ? 43 : 85);
        // Centred in whatever height the panel got: (43 - 21) / 2 = 11 for the low panel, (85 -
        // 21) / 2 = 32 for the full one.
        EXPECT_EQ(f.w("edPacketSizeNr1")->y(), (f.w("pnlPacket")->height() - 21) / 2);
        EXPECT_EQ(f.shown("gbPulses13"), r.thirteen);
        EXPECT_EQ(f.shown("gbGetTime"), !r.thirteen);
        EXPECT_EQ(f.shown("cbSetDT"), !r.thirteen);
        EXPECT_EQ(f.checked("cbSetDT"), !r.thirteen);
        EXPECT_EQ(f.shown("btnCheckMeter"), !r.thirteen);
        // Of the four rows only 305 has neither a port 1 nor the thirteen groups, so only there
        // the box is cleared and the radio button disabled.
        EXPECT_EQ(f.checked("cbCLOActive"), r.port1 || r.thirteen);
        EXPECT_EQ(f.w("rbS1CLO")->isEnabled(), r.port1 || r.thirteen);
        EXPECT_FALSE(f.shown("edNumber"));
        EXPECT_TRUE(f.items("cbSpeedNr2").contains("19200"));
        // Emptied for those, which have no port 1: no rate of an earlier module stays in it.
        EXPECT_EQ(f.items("cbSpeedNr1").isEmpty(), r.thirteen);
    }
}

TEST(DeviceInfoView, WorkModesFollowEachModule)
{
    // One form for both modules on purpose: the modes that 305 disables must be enabled again when
    // 105 follows.
    Form f;
    applyDeviceInfo(f.controls(), decoded(305, 1));
    EXPECT_EQ(f.modesEnabled(), QList<bool>({true, false, false, false}));
    EXPECT_FALSE(f.shown("gbCLIPRestart"));
    applyDeviceInfo(f.controls(), decoded(105, 1));
    EXPECT_EQ(f.modesEnabled(), QList<bool>({true, true, true, true}));
    // The serial number 1 is padded with zeros to six digits.
    EXPECT_EQ(qobject_cast<QLineEdit *>(f.w("edNumber"))->text(), "000001");
}
