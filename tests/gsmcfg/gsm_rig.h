#pragma once

#include "gsmcfg/gsm_exchange.h"
#include "platform/dialogs.h"
#include "platform/port.h"
#include "platform/time_source.h"
#include "sim/common/sim_link.h"
#include "sim/gsm/gsm_module_sim.h"

#include <QStringList>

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
    GsmRig(gsm::Build build, gsm::Build moduleBuild, int firmware) : module(moduleBuild, firmware), x(build)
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
    QByteArray lastRequestPayload() const { return module.requests.isEmpty() ? QByteArray() : module.requests.last(); }
};
