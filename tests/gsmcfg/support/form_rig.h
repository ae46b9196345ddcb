#pragma once

#include "tests/gsmcfg/support/gsm_rig.h"
#include "tests/support/daily_logs.h"

#include "gsmcfg/protocol/gsm_log.h"
#include "gsmcfg/protocol/kept_write.h"
#include "gsmcfg/ui/main_form.h"
#include "gsmcfg/ui/port_list.h"
#include "gsmcfg/ui/shell_settings.h"
#include "platform/base_folder.h"

#include <QDir>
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
        : rig(build, firmware), owned(makeForm(build)), form(*owned)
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
    // The main window of a build, its program named as its main() names it.
    static gsm::GsmMainForm *makeForm(gsm::Build build)
    {
        platform::setProgramShortName(gsm::programShortNameOf(build));
        if (build == gsm::Build::XJ)
            return new gsm::TfrmQV1JQ3GSM;
        return new gsm::TfrmKX1KX3;
    }
    bool finish()
    {
        return rig.vt.runUntil([this]() { return form.exchange().isIdle(); }, 60000);
    }
};

// What the daily log of a build's program gains from the moment this is made.
class DailyLogOf
{
public:
    explicit DailyLogOf(gsm::Build build)
        : m_logs(platform::besideProgram(QStringLiteral("LOGS"))),
          m_name(gsm::programShortNameOf(build).toLower() + QStringLiteral(".log.txt")),
          m_before(test_support::dailyLogSizes(m_logs, m_name))
    {
    }
    QString gained() const { return test_support::dailyLogSince(m_logs, m_name, m_before); }
    // The lines it gained of a box of this text under this tag.
    qsizetype lines(const QString &tag, const QString &text) const
    {
        return gained().count(tag + QStringLiteral(" - ") + gsm::logLine(text) + QStringLiteral("\r\n"));
    }

private:
    QString m_logs;
    QString m_name;
    QHash<QString, qsizetype> m_before;
};

// A fresh settings file and one detected serial device, /dev/ttyUSB0, while it lives.
struct OneDevice
{
    OneDevice()
    {
        QFile::remove(gsm::ShellSettings::iniPath());
        // no values of an earlier test's stopped write
        QDir(gsm::keptWriteFolder()).removeRecursively();
        gsm::setSerialPortDetector([]() {
            return QList<platform::SerialPortItem>{
                {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("ttyUSB0"), {}}};
        });
    }
    ~OneDevice() { gsm::setSerialPortDetector(nullptr); }
    OneDevice(const OneDevice &) = delete;
    OneDevice &operator=(const OneDevice &) = delete;
};

// The same for each test's windows.
struct OneDeviceFixture : ::testing::Test
{
    OneDevice device;
};
