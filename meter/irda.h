#pragma once

// Detection of an IrDA optical head on a serial port: the head answers a probe on its control
// lines. A byte is sent with RTS pulsed low; CTS then tells whether the head recognised it
// (on after 0x36, off after 0x96). The port's settings and open state are put back afterwards.

#include "platform/port.h"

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
    ~TCustomIRDA() override;

    int ComNumber() const { return m_port ? m_comNumber : 0; }
    // A different number clears Exists.
    void setComNumber(int value);
    platform::Port *ComPort() const { return m_port; }
    // A different port clears Exists.
    void setComPort(platform::Port *port);
    bool Exists() const { return FExists; }
    // Writing any value runs the detection.
    void setExists(bool) { detect(); }
    int MaxTries() const { return FMaxTries; }
    void setMaxTries(int value) { FMaxTries = value; }
    bool Mode3_16() const { return F3Mode; }
    void setMode3_16(bool value) { F3Mode = value; }
    // The speed the last detection found the port at.
    int irdaSpeed() const { return IrdaSpeed; }

    // Runs the detection.
    void CheckIRDA() { detect(); }

    // Where the log lines go besides the debug output.
    MemoLines *Memo = nullptr;
    std::function<void(const QString &)> onLog;

private:
    void detect();
    // One probe: true when CTS reads on afterwards.
    bool probe(char byte);
    void log(const QString &line);

    QPointer<platform::Port> m_port;
    int m_comNumber = 0;
    bool FExists = false;
    int FMaxTries = 5;
    bool F3Mode = false;
    int IrdaSpeed = 0;
};

class TIRDA : public TCustomIRDA
{
    Q_OBJECT
public:
    using TCustomIRDA::TCustomIRDA;
};

} // namespace meter
