#include "module_fixture.h"

#include "kxcfg/block_codecs.h"

#include "platform/base_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace kxtest {

void WindowTest::SetUp() { QFile::remove(platform::besideProgram(QStringLiteral("kxcfg.ini"))); }

void WindowTest::TearDown() { QFile::remove(platform::besideProgram(QStringLiteral("kxcfg.ini"))); }

void typeText(QLineEdit *edit, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
}

void useModule(kxcfg::TfrmGPRS1 &f, int firmware, quint32 serial)
{
    kxcfg::DeviceInfo d;
    d.Firmware = firmware;
    d.IsKXms = firmware >= 100 && firmware <= 499;
    d.IsKX13 = firmware >= 1000 && firmware <= 1199;
    d.IsKXqm = firmware >= 2000 && firmware <= 2199;
    d.Is1602 = (firmware >= 303 && firmware <= 399) || (firmware >= 403 && firmware <= 499) ||
               (firmware >= 1102 && firmware <= 1999) || (firmware >= 2102 && firmware <= 2999);
    if (d.IsKXqm || (d.IsKXms && firmware >= 104))
        d.ModuleNumber = serial;
    f.setDevice(d);

    // The port speed lists of the kind.
    QStringList speeds2;
    if (d.IsKXms) {
        QStringList speeds1;
        if (firmware < 104)
            speeds1 << QStringLiteral("600");
        speeds1 << QStringLiteral("1200") << QStringLiteral("2400") << QStringLiteral("4800") << QStringLiteral("9600");
        f.cbSpeedNr1->clear();
        f.cbSpeedNr1->addItems(speeds1);
        f.cbSpeedNr1->setCurrentIndex(-1);
        speeds2 = speeds1;
        speeds2 << QStringLiteral("19200");
        if (firmware >= 300 && firmware <= 500)
            speeds2 << QStringLiteral("38400");
    } else if (d.IsKX13 || d.IsKXqm) {
        speeds2 = {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                   QStringLiteral("19200")};
    }
    f.cbSpeedNr2->clear();
    f.cbSpeedNr2->addItems(speeds2);
    f.cbSpeedNr2->setCurrentIndex(-1);
}

std::unique_ptr<kxcfg::TfrmGPRS1> windowWithModule(int firmware, quint32 serial)
{
    auto f = std::make_unique<kxcfg::TfrmGPRS1>();
    f->show();
    f->setDevice({});
    f->codecs().resetForSession();
    useModule(*f, firmware, serial);
    return f;
}

QByteArray reply(int block, const QByteArray &contents) { return QByteArray(1, char(block)) + contents; }

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

} // namespace kxtest
