#pragma once

// A stand-in for the main window in the session tests: settings as plain fields, and a record
// of everything the session shows.
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/link/session_host.h"
#include "platform/status_countdown.h"
#include "platform/time_source.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable test output for Qt's strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << b.toHex().toStdString();
}
QT_END_NAMESPACE

class TestHost : public kxcfg::SessionHost
{
public:
    // Settings of the session strip.
    int interface = 0;
    int mode = 0;
    QString device = QStringLiteral("/dev/ttyUSB0 - FT232R USB UART");
    QString address = QStringLiteral("127.0.0.1");
    QString port = QStringLiteral("80");
    QString timeout = QStringLiteral("7000");
    QString password;
    QString init;
    QString phone = QStringLiteral("123456789");
    int dialing = 0;
    bool setClock = true;

    // What the session did.
    QStringList memo;
    QList<QPair<QString, QString>> log;
    int progress = 0, progressMax = 0;
    bool progressVisible = false;
    QList<int> progressHistory; // every position shown
    bool running = false;       // between sessionRunning and sessionEnded
    int starts = 0, ends = 0, stops = 0;
    QList<kxcfg::DeviceInfo> devices;
    int configurationHidden = 0;
    int diagnosticsShown = 0;
    bool baseStationsOffered = false;
    int meterChecks = 0;
    int completions = 0;
    int writesInterrupted = 0;
    int diagnosticButtonsEnabled = 0;
    QString clockCaption;
    QString status;          // the status line shown (empty: hidden)
    QStringList statuses;    // every status shown, in order
    qint64 waitDeadline = 0; // the end of the last wait shown (a tick count)

    int interfaceIndex() const override { return interface; }
    int modeIndex() const override { return mode; }
    QString serialDevice() const override { return device; }
    QString moduleAddress() const override { return address; }
    QString configPort() const override { return port; }
    QString connectTimeout() const override { return timeout; }
    QString configPassword() const override { return password; }
    QString initString() const override { return init; }
    QString phoneNumber() const override { return phone; }
    int dialingIndex() const override { return dialing; }
    bool setClockChecked() const override { return setClock; }

    QString text(int number) const override;
    void writeLog(const QString &tag, const QString &text) override { log.append({tag, text}); }
    void memoLine(const QString &line) override { memo << line; }
    void clearMemo() override { memo.clear(); }
    void showProgress(int position, int maximum, bool visible) override
    {
        if (position != progress || progressHistory.isEmpty())
            progressHistory << position;
        progress = position;
        progressMax = maximum;
        progressVisible = visible;
    }
    void showStatus(const QString &text) override
    {
        status = text;
        if (!text.isEmpty())
            statuses << text;
    }
    // A wait's status as it reads when it is shown; the count down is the window's.
    void showWaitStatus(const QString &text, qint64 deadline) override
    {
        showStatus(platform::StatusCountdown::textAt(text, deadline - platform::tickCount()));
        waitDeadline = deadline;
    }
    void setClockCaption(const QString &caption) override { clockCaption = caption; }
    void sessionStarting(kxcfg::LinkInterface) override { ++starts; }
    void sessionRunning() override { running = true; }
    void sessionEnded() override
    {
        running = false;
        ++ends;
    }
    void stopRequested() override { ++stops; }
    void applyDeviceInfo(const kxcfg::DeviceInfo &info) override { devices << info; }
    void hideConfiguration(bool) override { ++configurationHidden; }
    void showDiagnostics(bool baseStations) override
    {
        ++diagnosticsShown;
        baseStationsOffered = baseStations;
    }
    void enableDiagnosticButtons() override { ++diagnosticButtonsEnabled; }
    void startMeterCheck() override { ++meterChecks; }
    // As the window's report step: the message that programming is complete.
    void programmingCompleted() override;
    QString writeInterrupted() override
    {
        ++writesInterrupted;
        return {};
    }

    bool logged(const QString &tag, const QString &text) const { return log.contains({tag, text}); }
};

// Block codecs that record what they were given and write fixed contents.
class TestCodecs : public kxcfg::BlockCodecs
{
public:
    QList<QPair<int, QByteArray>> decoded; // block (0x0B for the clock, 0x0A, 0x11) and data
    QMap<int, QByteArray> contents;        // what encodeBlock returns (zeros of the size when unset)
    QByteArray clock = QByteArray::fromHex("0201"
                                           "1e"
                                           "030405");
    int resets = 0;
    int encodes = 0;

    void resetForSession() override { ++resets; }
    void decodeBlock(int block, const QByteArray &data) override { decoded.append({block, data}); }
    QByteArray encodeBlock(int block) override;
    void decodeDateTime(const QByteArray &data) override { decoded.append({0x0B, data}); }
    QByteArray encodeDateTime() override { return clock; }
    void decodeSignalQuality(const QByteArray &data) override { decoded.append({0x0A, data}); }
    void decodeBaseStations(const QByteArray &data) override { decoded.append({0x11, data}); }

    QList<int> blocks() const;
};
