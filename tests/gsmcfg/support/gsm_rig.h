#pragma once

#include "gsmcfg/protocol/gsm_exchange.h"
#include "platform/dialogs.h"
#include "platform/port.h"
#include "platform/time_source.h"
#include "sim/common/sim_link.h"
#include "sim/gsm/gsm_module_sim.h"

#include <QStringList>

#include <ostream>

// Texts in test failures as text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// The simulated module of a configurator build's family.
inline sim::GsmModuleSim::Family simFamily(gsm::Build build)
{
    return build == gsm::Build::XJ ? sim::GsmModuleSim::Family::XJ : sim::GsmModuleSim::Family::KX;
}

// The module's records as the configurator reads them.
inline gsm::GsmRecords recordsOf(const sim::GsmModuleSim &module, gsm::Build build, int firmware)
{
    gsm::GsmRecords r;
    for (quint8 b = gsm::blkVersion; b <= gsm::blkSerial; ++b)
        r.setBlockImage(b, module.blockImage(b), build, firmware);
    return r;
}

// Puts bytes into one of the module's records at an offset of its layout.
inline void patchBlock(sim::GsmModuleSim &module, quint8 block, int offset, const QByteArray &bytes)
{
    QByteArray image = module.blockImage(block);
    image.replace(offset, bytes.size(), bytes);
    module.setBlockImage(block, image);
}
// A text field's bytes: the text, then zero bytes up to the width.
inline QByteArray textField(const QByteArray &text, int width)
{
    return text.left(width) + QByteArray(width - qMin<int>(width, int(text.size())), '\0');
}
inline QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}

// An exchange wired to the simulated module through an in-memory port, in virtual time.
struct GsmRig
{
    platform::VirtualTime vt;
    platform::DialogRecorder dialogs;
    platform::FakePort port;
    sim::FakePortLink link{&port};
    sim::GsmModuleSim module;
    gsm::GsmExchange x;
    QStringList info;
    gsm::GsmConnection usb{false, QStringLiteral("/dev/ttyUSB0"), {}, 10080, {}};
    gsm::GsmConnection gprs{true, {}, QStringLiteral("127.0.0.1"), 10080, {}};

    GsmRig(gsm::Build build, int firmware) : GsmRig(build, build, firmware) {}
    // A configurator of one build before a module of the same or the other family.
    GsmRig(gsm::Build build, gsm::Build moduleBuild, int firmware)
        : module(simFamily(moduleBuild), firmware), x(build)
    {
        module.attach(&link);
        x.setTitle(QStringLiteral("Konfigurator"));
        x.setPortFactory([this](const gsm::GsmConnection &c) -> platform::Port * {
            port.setBehaveAs(c.gprs ? platform::Port::Kind::Tcp : platform::Port::Kind::Serial);
            module.setRequireLogin(c.gprs);
            return &port;
        });
        QObject::connect(&x, &gsm::GsmExchange::infoAdded, [this](const QString &l) { info.append(l); });
        QObject::connect(&x, &gsm::GsmExchange::infoCleared, [this]() { info.clear(); });
    }

    // Runs until the exchange is over (outcome told); false when it did not end in time.
    bool finish(qint64 maxMs = 120000)
    {
        return vt.runUntil([this]() { return x.isIdle(); }, maxMs);
    }

    QStringList messages() const
    {
        QStringList out;
        for (const auto &e : dialogs.entries())
            out.append(e.text);
        return out;
    }
    QByteArray lastRequestPayload() const
    {
        return module.requests.isEmpty() ? QByteArray() : module.requests.last();
    }
};
