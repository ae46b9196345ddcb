/*
 * Fits the window's controls to what a module reported about itself. applyDeviceInfo() first fills
 * in the texts and speed lists, then arranges the port rows and time groups by info.layout, and
 * last sets which work modes can be chosen. The helpers pass over null controls, so a caller may
 * supply just part of DeviceInfoControls. Rows get absolute positions, not offsets, so applying
 * the same info again does not shift them further.
 */
#include "device_info_view.h"

#include "kxcfg/blocks/device_info.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace kxcfg {

namespace {

void show(std::initializer_list<QWidget *> widgets, bool visible)
{
    for (QWidget *w : widgets) {
        if (w)
            w->setVisible(visible);
    }
}

void setChecked(QAbstractButton *b, bool checked)
{
    if (b)
        b->setChecked(checked);
}

// Under a layout, the next layout pass would undo a manual move or resize. A widget without a
// parent also gives false.
bool placedByHand(const QWidget *w)
{
    return w->parentWidget() && !w->parentWidget()->layout();
}

void moveTop(QWidget *w, int top)
{
    if (w && placedByHand(w))
        w->move(w->x(), top);
}

// Adding items to an empty combo box selects the first one, so the index is reset to leave nothing
// chosen.
void setItems(QComboBox *c, const QStringList &items)
{
    if (c) {
        c->clear();
        c->addItems(items);
        c->setCurrentIndex(-1);
    }
}

void enableClockPortChoice(const DeviceInfoControls &c, bool enabled)
{
    for (QWidget *w : c.rbCLO) {
        if (w)
            w->setEnabled(enabled);
    }
}

void placePacketRow(const DeviceInfoControls &c, int height)
{
    QWidget *row = c.pnlPacket;
    if (!row)
        return;
    // The resize comes first because the edits are centred in the row's current height: 43 puts
    // them at (43 - 21) / 2 = 11, and 85 at 32.
    if (placedByHand(row))
        row->resize(row->width(), height);
    if (row->layout())
        return;
    for (QWidget *w :
         {static_cast<QWidget *>(c.edPacketSizeNr1), static_cast<QWidget *>(c.edPacketTimeoutNr1)}) {
        if (w)
            w->move(w->x(), (row->height() - 21) / 2);
    }
}

} // namespace

void applyDeviceInfo(const DeviceInfoControls &c, const DeviceInfo &info)
{
    QString text = info.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (c.memDevInfo)
        c.memDevInfo->setPlainText(text);
    show({c.gbDeviceInfo}, true);

    // An absent list leaves the combo box with its items and selection; a present but empty one
    // clears it.
    if (info.speedsNr1)
        setItems(c.cbSpeedNr1, *info.speedsNr1);
    if (info.speedsNr2)
        setItems(c.cbSpeedNr2, *info.speedsNr2);
    if (!info.portTwoCaption.isEmpty() && c.mxFlatLabel5)
        c.mxFlatLabel5->setText(info.portTwoCaption);
    if (info.kind != DeviceKind::Unknown)
        show({c.cbNumber, c.edNumber}, false);
    // The text is set even if the edit has just been hidden.
    if (info.numberText && c.edNumber)
        c.edNumber->setText(*info.numberText);

    switch (info.layout) {
    case DeviceInfo::Layout::Compact:
        show({c.pnlPORT1}, false);
        moveTop(c.pnlPORT2, 48);
        moveTop(c.pnlHTTP, 90);
        placePacketRow(c, 43);
        // Cleared as well as hidden, so no tick stays behind out of sight; the two Roru layouts
        // tick it again.
        setChecked(c.cbSetDT, false);
        show({c.cbSetDT, c.gbGetTime, c.gbPulses, c.btnCheckMeter, c.lblNumerlicznika, c.edMeterNo}, false);
        show({c.lblGetTimeInterval13, c.edGetTimeInterval13, c.gbPulses13, c.gbTimeGet, c.rgTimeGet}, true);
        break;
    case DeviceInfo::Layout::RoruWithPort1:
    case DeviceInfo::Layout::RoruWithoutPort1: {
        const bool port1 = info.layout == DeviceInfo::Layout::RoruWithPort1;
        show({c.pnlPORT1}, port1);
        // Without port 1 the two rows below move up by 42, from 90 and 132 to 48 and 90, and so
        // take up its space.
        moveTop(c.pnlPORT2, port1 ? 90 : 48);
        moveTop(c.pnlHTTP, port1 ? 132 : 90);
        if (!port1) {
            setChecked(c.cbCLOActive, false);
            setChecked(c.cbCLOCSDActive, false);
        }
        enableClockPortChoice(c, port1);
        placePacketRow(c, 85);
        show({c.gbGetTime, c.gbPulses, c.cbSetDT}, true);
        show({c.lblGetTimeInterval13, c.edGetTimeInterval13, c.gbPulses13, c.gbTimeGet, c.rgTimeGet}, false);
        setChecked(c.cbSetDT, true);
        break;
    }
    case DeviceInfo::Layout::Unchanged: break;
    }

    // Modules of the 1602 kind work only in "GPRS - praca ciągła"; the others offer all modes.
    if (info.Is1602)
        show({c.gbCLIPRestart}, false);
    if (c.rgTryb) {
        // Modes are told apart by their position among the child buttons, so the order in which
        // those are created matters. The button at index 0 is left alone; those at 1 to 3 are
        // switched both ways, so a later module of another kind gets them back.
        const QList<QAbstractButton *> buttons = c.rgTryb->findChildren<QAbstractButton *>();
        for (int i = 1; i < buttons.size() && i <= 3; ++i)
            buttons[i]->setEnabled(!info.Is1602);
    }
}

} // namespace kxcfg
