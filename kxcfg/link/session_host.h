#pragma once

#include <QByteArray>
#include <QString>

#include "session_modes.h"

namespace kxcfg {

struct DeviceInfo;

// What the module session needs of the main window: the settings it reads from the session
// strip, and what it tells the window to show. The window implements it by binding these to
// its controls (the control names are given with each method); tests implement it with a
// recording host. Every method is called on the main thread.
class SessionHost
{
public:
    virtual ~SessionHost() = default;

    // ----- read from the controls (at session start unless said otherwise)
    virtual int interfaceIndex() const = 0;     // `rgInterface`'s item index (LinkInterface)
    virtual int modeIndex() const = 0;          // `rgMode`'s item index (WorkMode)
    virtual QString serialDevice() const = 0;   // `cbCOM`: the item's text or a typed device path
    virtual QString moduleAddress() const = 0;  // `edIP`
    virtual QString configPort() const = 0;     // `edConfigPort`
    virtual QString connectTimeout() const = 0; // `edTimeout` (ms)
    virtual QString configPassword() const = 0; // `edConfigPassword`
    virtual QString initString() const = 0;     // `edInitString`
    virtual QString phoneNumber() const = 0;    // `edPhoneNumber`
    virtual int dialingIndex() const = 0;       // `rgWybieranie`: 0 tone, 1 pulse
    // `cbSetDT` is checked (read when a write starts and when block 03 or 0C is written).
    virtual bool setClockChecked() const = 0;

    // ----- texts and the daily log
    // Text n of the text table in the current language (`GetText`).
    virtual QString text(int number) const = 0;
    // One line of the daily log "kx.log" (`WriteLogLine` with the program's folder).
    virtual void writeLog(const QString &tag, const QString &text) = 0;

    // ----- what the window shows
    // A line of the protocol memo `Memo1`; clearMemo empties it.
    virtual void memoLine(const QString &line) = 0;
    virtual void clearMemo() = 0;
    // The progress bar `Progr`.
    virtual void showProgress(int position, int maximum, bool visible) = 0;
    // What the session is doing or waiting for, and each re-send, in a line under the progress bar
    // (`lblStatus`); an empty text hides it.
    virtual void showStatus(const QString &text) = 0;
    // The same for a wait: "%1" in text stands for the whole seconds left until deadline (a tick
    // count), and the line counts them down as they pass until another status takes its place.
    virtual void showWaitStatus(const QString &text, qint64 deadline) = 0;
    // Caption of `cbSetDT`, refreshed on every machine tick.
    virtual void setClockCaption(const QString &caption) = 0;

    // A session starts on this interface: hide `lblStatus`; `PB`, `PB1` to 0 and `lblCSQ` "_";
    // enable `btnProg`, `cbMakeRaport`, `btnLoadCfg`, `btnSaveCfg`; empty `edS1Template`..`edS8Template` and
    // `edNumber`; hide `pnlDiag`; on OPTO/USB hide `memStat` and show `btnCheckMeter`,
    // `lblNumerlicznika`, `edMeterNo`, otherwise show `memStat` only on GPRS and hide the
    // meter-check controls; enable `btnGetSignal`, `btnCells`, `btnCheckMeter`; `IsConnecting`
    // (the meter check's) to false.
    virtual void sessionStarting(LinkInterface linkInterface) = 0;
    // The link is open: hide `btnStart`, show `btnEnd`; `PB` to 0; disable `gbCOM`, `rgMode`,
    // `rgInterface`, `rgWybieranie`, `edIP`, `edInitString`, `edPhoneNumber`, `edConfigPort`,
    // `edConfigPassword`.
    virtual void sessionRunning() = 0;
    // The session is taken down (`SetEnd`): hide `lblStatus`, `btnEnd`, `gbCfg`, `gbDiagnostic`,
    // `cbNumber`, `edNumber`; disconnect `MeterTester`; show `btnStart`; enable what
    // sessionRunning disabled; run `rgInterfaceClick`. A configuration whose write stopped before
    // its end stays in sight in `gbCfg`.
    virtual void sessionEnded() = 0;
    // What the box that tells why the session ended is to say of what the end closed unanswered (an
    // offer of a stopped write's kept values: where they stay); empty when nothing. Said once.
    virtual QString sessionEndNote() { return {}; }
    // The technician asked to stop: hide `lblStatus`; set `BreakPing` (ends the ping loop).
    virtual void stopRequested() = 0;

    // Block 00 has been decoded: show its text in `memDevInfo`, show `gbDeviceInfo`, and apply
    // the lists, captions and layout it carries (see applyDeviceInfo in device_info_view.h).
    virtual void applyDeviceInfo(const DeviceInfo &info) = 0;
    // The configuration group `gbCfg` is hidden (the end of configuration mode); with
    // alsoSerialNumber also `cbNumber` and `edNumber` (an operation completed).
    virtual void hideConfiguration(bool alsoSerialNumber) = 0;
    // Diagnostics mode after block 00: show `gbDiagnostic`, clear `memStat`, show `btnCells`
    // only when baseStations.
    virtual void showDiagnostics(bool baseStations) = 0;
    // Enable `btnGetSignal`, `btnCheckMeter` and `btnCells` (the meter channel fell idle).
    virtual void enableDiagnosticButtons() = 0;
    // The meter-port channel is open: start the meter check (`CheckMeter`) on the session's port.
    virtual void startMeterCheck() = 0;
    // A write completed in configuration mode: the report step (the message that programming is
    // complete, with where the report went when one was made).
    virtual void programmingCompleted() = 0;
    // A write stopped before its end: the form keeps the values the technician entered, so that
    // writing them again completes the work. What to say of them in place of the write's own last
    // line (where they are kept, or that they could not be); empty: that line.
    virtual QString writeInterrupted() = 0;
};

// The block codecs: the one place through which the session hands the contents of accepted
// replies to their decoders and takes the contents of writes from their encoders. Data are the
// bytes of the reply's data field, block number or command code first.
class BlockCodecs
{
public:
    virtual ~BlockCodecs() = default;

    // A session starts: forget what the previous module left (schedule scripts and the like).
    virtual void resetForSession() = 0;
    // Blocks 01..0C.
    virtual void decodeBlock(int block, const QByteArray &data) = 0;
    // The block's contents without its number: 128 bytes for blocks 01..04, 1024 for 05..0C.
    // Anything else is not written (the session ends with a message instead).
    virtual QByteArray encodeBlock(int block) = 0;
    // The module's date and time (command 0x0B): the reply, and the six bytes to set. The reply
    // is the last item of a read: its decoder also shows `gbCfg` and hides `Progr`.
    virtual void decodeDateTime(const QByteArray &data) = 0;
    virtual QByteArray encodeDateTime() = 0;
    // Signal quality (command 0x0A) and base stations (command 0x11).
    virtual void decodeSignalQuality(const QByteArray &data) = 0;
    virtual void decodeBaseStations(const QByteArray &data) = 0;
};

} // namespace kxcfg
