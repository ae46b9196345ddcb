#pragma once

#include "kx_module_sim.h"

#include "sim/common/sim_link.h"

namespace sim {

// The link a simulated meter sees when it hangs on a simulated KX module's meter port: what the
// module passes through its open channel arrives here, and what the meter sends goes back
// through the module to the configurator.
class MeterPortLink : public SimLink
{
    Q_OBJECT
public:
    explicit MeterPortLink(KxModuleSim *module, QObject *parent = nullptr) : SimLink(parent), m_module(module)
    {
        module->toMeterPort = [this](const QByteArray &bytes) { emit received(bytes); };
    }
    ~MeterPortLink() override
    {
        if (m_module)
            m_module->toMeterPort = nullptr;
    }
    bool isAttached() const override { return m_module != nullptr; }

protected:
    void writeNow(const QByteArray &bytes) override
    {
        if (m_module)
            m_module->fromMeterPort(bytes);
    }
    void dropNow() override {}

private:
    QPointer<KxModuleSim> m_module;
};

} // namespace sim
