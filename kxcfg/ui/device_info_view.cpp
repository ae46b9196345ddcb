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

QWidget *find(QWidget *form, const char *name) { return form->findChild<QWidget *>(QLatin1String(name)); }

void show(QWidget *form, std::initializer_list<const char *> names, bool visible)
{
    for (const char *n : names) {
        if (QWidget *w = find(form, n))
            w->setVisible(visible);
    }
}

void setChecked(QWidget *form, const char *name, bool checked)
{
    if (auto *b = qobject_cast<QAbstractButton *>(find(form, name)))
        b->setChecked(checked);
}

bool placedByHand(const QWidget *w) { return w->parentWidget() && !w->parentWidget()->layout(); }

void moveTop(QWidget *form, const char *name, int top)
{
    if (QWidget *w = find(form, name); w && placedByHand(w))
        w->move(w->x(), top);
}

void setCaption(QWidget *w, const QString &text)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(text);
}

void setItems(QWidget *form, const char *name, const QStringList &items)
{
    if (auto *c = qobject_cast<QComboBox *>(find(form, name))) {
        c->clear();
        c->addItems(items);
        c->setCurrentIndex(-1);
    }
}

void enableClockPortChoice(QWidget *form, bool enabled)
{
    for (int i = 1; i <= 8; ++i) {
        if (QWidget *w = form->findChild<QWidget *>(QStringLiteral("rbS%1CLO").arg(i)))
            w->setEnabled(enabled);
    }
}

void placePacketRow(QWidget *form, int height)
{
    QWidget *row = find(form, "pnlPacket");
    if (!row)
        return;
    if (placedByHand(row))
        row->resize(row->width(), height);
    if (row->layout())
        return;
    for (const char *n : {"edPacketSizeNr1", "edPacketTimeoutNr1"}) {
        if (QWidget *w = find(form, n))
            w->move(w->x(), (row->height() - 21) / 2);
    }
}

} // namespace

void applyDeviceInfo(QWidget *form, const DeviceInfo &info)
{
    if (!form)
        return;
    QString text = info.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (auto *m = qobject_cast<QPlainTextEdit *>(find(form, "memDevInfo")))
        m->setPlainText(text);
    else if (auto *t = qobject_cast<QTextEdit *>(find(form, "memDevInfo")))
        t->setPlainText(text);
    show(form, {"gbDeviceInfo"}, true);

    if (info.speedsNr1)
        setItems(form, "cbSpeedNr1", *info.speedsNr1);
    if (info.speedsNr2)
        setItems(form, "cbSpeedNr2", *info.speedsNr2);
    if (!info.portTwoCaption.isEmpty())
        setCaption(find(form, "mxFlatLabel5"), info.portTwoCaption);
    if (info.kind != DeviceKind::Unknown)
        show(form, {"cbNumber", "edNumber"}, false);
    if (info.numberText) {
        if (auto *e = qobject_cast<QLineEdit *>(find(form, "edNumber")))
            e->setText(*info.numberText);
    }

    switch (info.layout) {
    case DeviceInfo::Layout::Compact:
        show(form, {"pnlPORT1"}, false);
        moveTop(form, "pnlPORT2", 48);
        moveTop(form, "pnlHTTP", 90);
        placePacketRow(form, 43);
        setChecked(form, "cbSetDT", false);
        show(form, {"cbSetDT", "gbGetTime", "gbPulses", "btnCheckMeter", "lblNumerlicznika", "edMeterNo"}, false);
        show(form, {"lblGetTimeInterval13", "edGetTimeInterval13", "gbPulses13", "gbTimeGet", "rgTimeGet"}, true);
        break;
    case DeviceInfo::Layout::RoruWithPort1:
    case DeviceInfo::Layout::RoruWithoutPort1: {
        const bool port1 = info.layout == DeviceInfo::Layout::RoruWithPort1;
        show(form, {"pnlPORT1"}, port1);
        moveTop(form, "pnlPORT2", port1 ? 90 : 48);
        moveTop(form, "pnlHTTP", port1 ? 132 : 90);
        if (!port1) {
            setChecked(form, "cbCLOActive", false);
            setChecked(form, "cbCLOCSDActive", false);
        }
        enableClockPortChoice(form, port1);
        placePacketRow(form, 85);
        show(form, {"gbGetTime", "gbPulses", "cbSetDT"}, true);
        show(form, {"lblGetTimeInterval13", "edGetTimeInterval13", "gbPulses13", "gbTimeGet", "rgTimeGet"}, false);
        setChecked(form, "cbSetDT", true);
        break;
    }
    case DeviceInfo::Layout::Unchanged:
        break;
    }

    // Modules of the 1602 kind work only in "GPRS - praca ciągła"; the others offer all modes.
    if (info.Is1602)
        show(form, {"gbCLIPRestart"}, false);
    if (QWidget *modes = find(form, "rgTryb")) {
        const QList<QAbstractButton *> buttons = modes->findChildren<QAbstractButton *>();
        for (int i = 1; i < buttons.size() && i <= 3; ++i)
            buttons[i]->setEnabled(!info.Is1602);
    }
}

} // namespace kxcfg
