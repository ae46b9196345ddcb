#pragma once

#include "tests/gsmcfg/support/gsm_rig.h"

#include "gsmcfg/ui/main_form.h"
#include "gsmcfg/ui/port_list.h"
#include "gsmcfg/ui/shell_settings.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>

// A main window whose exchange talks to the simulated module; counts the links it asks for.
struct FormOnModule
{
    GsmRig rig;
    std::unique_ptr<gsm::GsmMainForm> owned;
    gsm::GsmMainForm &form;
    int asked = 0;

    explicit FormOnModule(gsm::Build build = gsm::Build::XJ, int firmware = 103)
        : rig(build, firmware),
          owned(build == gsm::Build::XJ ? static_cast<gsm::GsmMainForm *>(new gsm::TfrmQV1JQ3GSM)
                                        : new gsm::TfrmKX1KX3),
          form(*owned)
    {
        form.exchange().setPortFactory([this](const gsm::GsmConnection &c) -> platform::Port * {
            ++asked;
            rig.port.setBehaveAs(c.gprs ? platform::Port::Kind::Tcp : platform::Port::Kind::Serial);
            rig.module.setRequireLogin(c.gprs);
            return &rig.port;
        });
        form.show();
    }
    ~FormOnModule() { owned.reset(); }
    bool finish()
    {
        return rig.vt.runUntil([this]() { return form.exchange().isIdle(); }, 60000);
    }
};

// A fresh settings file and one detected serial device, /dev/ttyUSB0, for each window.
struct OneDeviceFixture : ::testing::Test
{
    OneDeviceFixture()
    {
        QFile::remove(gsm::ShellSettings::iniPath());
        gsm::setSerialPortDetector([]() {
            return QList<platform::SerialPortItem>{
                {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("ttyUSB0"), {}}};
        });
    }
    ~OneDeviceFixture() override { gsm::setSerialPortDetector(nullptr); }
};
