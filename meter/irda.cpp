/*
 * Finds out whether an infrared head is attached to a serial port by switching RTS, sending two
 * probe bytes and reading CTS after each. detect() borrows the port, saves its settings and starts
 * the step table; pulse() runs one step and lets a single-shot timer call it for the next.
 * concludeAttempt() then repeats the table or restores the port and reports through onDetected.
 * m_step, m_attempt and m_probed carry the run between timer calls.
 */
#include "meter/irda.h"

#include "meter/trace_outputs.h"

#include <QDebug>

namespace meter {

namespace {

// One attempt: each pulse with the pause after it. The byte 0x36 is recognised by the head (CTS
// on afterwards), the byte 0x96 is not (CTS off): 1060 ms in all.
enum class Pulse { Open, RtsOff, Send36, RtsOn, ReadB1, Send96, ReadB2, Conclude };

struct Step
{
    Pulse pulse;
    int pauseAfterMs;
};

constexpr int kSettleMs = 250; // before each probe
constexpr int kPulseMs = 80;   // between the edges of a probe, and after the second probe

// Indexed by m_step. Conclude must stay last: it is the one step that returns before the index
// grows, so it keeps pulse() inside the table.
constexpr Step kAttempt[] = {
    {Pulse::Open, kSettleMs},  {Pulse::RtsOff, kPulseMs},  {Pulse::Send36, kPulseMs},
    {Pulse::RtsOn, kPulseMs},  {Pulse::ReadB1, kSettleMs}, {Pulse::RtsOff, kPulseMs},
    {Pulse::Send96, kPulseMs}, {Pulse::RtsOn, kPulseMs},   {Pulse::ReadB2, kPulseMs},
    {Pulse::Conclude, 0},
};

} // namespace

TCustomIRDA::TCustomIRDA(QObject *AOwner) : QObject(AOwner)
{
    // The port is looked up among the owner's direct children; without one, m_port has to come
    // from setComPort().
    if (AOwner)
        m_port = AOwner->findChild<platform::Port *>(QString(), Qt::FindDirectChildrenOnly);
    m_pulseTimer.setSingleShot(true);
    connect(&m_pulseTimer, &platform::Timer::timeout, this, &TCustomIRDA::pulse);
}

TCustomIRDA::~TCustomIRDA()
{
    m_pulseTimer.stop();
    // A run cut short here gives the port back but does not call onDetected.
    if (detecting()) {
        m_step = -1;
        restorePort();
    }
    FExists = false;
}

void TCustomIRDA::setComNumber(int value)
{
    if (value == m_comNumber)
        return;
    FExists = false;
    m_comNumber = value;
}

void TCustomIRDA::setComPort(platform::Port *port)
{
    if (port == m_port)
        return;
    // The old result does not hold for another port. A run in progress goes on with m_probed, the
    // port it started on.
    FExists = false;
    m_port = port;
}

void TCustomIRDA::log(const QString &line)
{
    if (Memo)
        Memo->addLine(line);
    if (onLog)
        onLog(line);
    qDebug().noquote() << line;
}

void TCustomIRDA::detect()
{
    // A call during a run is ignored and brings no extra onDetected.
    if (detecting())
        return;
    FExists = false;
    if (!m_port) {
        if (onDetected)
            onDetected(false);
        return;
    }
    m_probed = m_port;
    m_wasOpen = m_probed->isOpen();
    m_saved = m_probed->lineSettings();
    // Holds the speed the port had before the probe changes it to 9600.
    IrdaSpeed = m_saved.baud;

    platform::Port::LineSettings probeLine = m_saved;
    probeLine.baud = 9600;
    probeLine.dataBits = 8;
    probeLine.parity = 0;
    probeLine.stopBits = 1;
    probeLine.dtr = true;
    probeLine.rts = true;
    m_probed->setLineSettings(probeLine);
    F3Mode = false;
    m_attempt = 0;
    if (FMaxTries <= 0) {
        restorePort();
        if (onDetected)
            onDetected(false);
        return;
    }
    m_step = 0;
    // The first step runs inside this call; later ones come from the timer, so the result arrives
    // after detect() has returned.
    pulse();
}

void TCustomIRDA::pulse()
{
    platform::Port *port = m_probed;
    const Step step = kAttempt[m_step];
    if (!port) {
        // The port went away: the attempt ends with what was read.
        concludeAttempt();
        return;
    }
    switch (step.pulse) {
    case Pulse::Open:
        // Clears the readings of the previous attempt.
        m_b1 = m_b2 = false;
        if (!port->isOpen())
            port->open();
        break;
    case Pulse::RtsOff: port->setRequestToSend(false); break;
    case Pulse::Send36: port->write(QByteArray(1, 0x36)); break;
    case Pulse::Send96: port->write(QByteArray(1, char(0x96))); break;
    case Pulse::RtsOn: port->setRequestToSend(true); break;
    case Pulse::ReadB1: m_b1 = port->clearToSend(); break;
    // Inverted, since CTS must be off here. A CTS line stuck on passes B1 but fails B2, and one
    // stuck off fails B1.
    case Pulse::ReadB2: m_b2 = !port->clearToSend(); break;
    case Pulse::Conclude: concludeAttempt(); return;
    }
    ++m_step;
    m_pulseTimer.start(step.pauseAfterMs);
}

void TCustomIRDA::concludeAttempt()
{
    FExists = m_b1 && m_b2;
    log(m_b1 ? QStringLiteral("B1") : QStringLiteral("NOT B1"));
    log(m_b2 ? QStringLiteral("B2") : QStringLiteral("NOT B2"));
    log(FExists ? QStringLiteral("IRDA: Exists") : QStringLiteral("IRDA: Not found !!!"));
    // Closing makes the next attempt open the port afresh. With FMaxTries 3 the counter allows a
    // retry at 1 and 2 and stops at 3. A port that has gone away gets no retry.
    if (!FExists && m_probed) {
        m_probed->close();
        if (++m_attempt < FMaxTries) {
            m_step = 0;
            pulse();
            return;
        }
    }
    // The run is ended and the port restored before the callback, so the callback finds the port
    // as it was before detect().
    m_step = -1;
    restorePort();
    if (onDetected)
        onDetected(FExists);
}

void TCustomIRDA::restorePort()
{
    platform::Port *port = m_probed;
    // Cleared first, so a second call does nothing.
    m_probed = nullptr;
    if (!port)
        return;
    port->setLineSettings(m_saved);
    if (m_wasOpen && !port->isOpen())
        port->open();
    else if (!m_wasOpen && port->isOpen())
        port->close();
}

} // namespace meter
