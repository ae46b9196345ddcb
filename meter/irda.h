#pragma once

// Detection of an IrDA optical head on a serial port: the head answers a probe on its control
// lines. A byte is sent with RTS pulsed low; CTS then tells whether the head recognised it
// (on after 0x36, off after 0x96). The port's settings and open state are put back afterwards.
// The detection runs on timers, a pulse at a time: the call that starts it returns at once, and
// the result is told when it is over.

#include "platform/port.h"
#include "platform/time_source.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace meter {

class MemoLines;

class TCustomIRDA : public QObject
{
    Q_OBJECT
public:
    // Takes the owner's first port as its port.
    explicit TCustomIRDA(QObject *AOwner = nullptr);
    // A detection under way stops; the port is put back as it was.
    ~TCustomIRDA() override;

    int ComNumber() const { return m_port ? m_comNumber : 0; }
    // A different number clears Exists.
    void setComNumber(int value);
    platform::Port *ComPort() const { return m_port; }
    // A different port clears Exists.
    void setComPort(platform::Port *port);
    // The result of the last detection (false while one is under way).
    bool Exists() const { return FExists; }
    // Writing any value starts the detection.
    void setExists(bool) { detect(); }
    int MaxTries() const { return FMaxTries; }
    void setMaxTries(int value) { FMaxTries = value; }
    bool Mode3_16() const { return F3Mode; }
    void setMode3_16(bool value) { F3Mode = value; }
    // The speed the last detection found the port at.
    int irdaSpeed() const { return IrdaSpeed; }

    // Starts the detection; one already under way goes on.
    void CheckIRDA() { detect(); }
    bool detecting() const { return m_step >= 0; }

    // Where the log lines go besides the debug output.
    MemoLines *Memo = nullptr;
    std::function<void(const QString &)> onLog;
    // Told the result when a detection is over.
    std::function<void(bool exists)> onDetected;

private:
    void detect();
    // Runs the pulse of the attempt that is due, and arms the timer for the next.
    void pulse();
    // One attempt is over: its result, and the next attempt or the end.
    void concludeAttempt();
    // The port as it was before the detection.
    void restorePort();
    void log(const QString &line);

    QPointer<platform::Port> m_port;
    int m_comNumber = 0;
    bool FExists = false;
    int FMaxTries = 5;
    bool F3Mode = false;
    int IrdaSpeed = 0;

    // The detection under way: the pulse due (-1: none under way), the attempt, what the two
    // probes of the attempt read, and the port as it was.
    platform::Timer m_pulseTimer;
    int m_step = -1;
    int m_attempt = 0;
    bool m_b1 = false;
    bool m_b2 = false;
    QPointer<platform::Port> m_probed;
    platform::Port::LineSettings m_saved;
    bool m_wasOpen = false;
};

class TIRDA : public TCustomIRDA
{
    Q_OBJECT
public:
    using TCustomIRDA::TCustomIRDA;
};

} // namespace meter
