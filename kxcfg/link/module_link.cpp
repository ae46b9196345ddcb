#include "module_link.h"

#include "flag_scope.h"
#include "frame_memo.h"
#include "module_frame.h"

#include "platform/time_source.h"

#include <utility>

namespace kxcfg {

namespace {

QString crcText(quint16 crc)
{
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

ModuleLink::ModuleLink(QObject *parent) : QObject(parent)
{
    m_assembler.setAcceptedTypes({frame::Accepted, frame::Refused, frame::PasswordRequired});
    // What the link may carry back of the requests themselves (an echoing line) is no reply.
    m_assembler.setIgnoredTypes(
        {frame::Read, frame::Write, frame::Command, frame::Password, frame::KeepAlive});
    m_assembler.setMaxDataLength(frame::MaxReplyDataSize);
}

void ModuleLink::usePort(platform::Port *port)
{
    m_injected = port;
    attach(port);
}

platform::Port *ModuleLink::port() const
{
    return m_active;
}

void ModuleLink::attach(platform::Port *port)
{
    connect(port, &platform::Port::readyRead, this, [this]() {
        if (fromActive())
            onReadyRead();
    });
    connect(port, &platform::Port::connected, this, [this]() {
        if (fromActive())
            emit connected();
    });
    connect(port, &platform::Port::disconnected, this, [this]() {
        if (fromActive())
            emit disconnected();
    });
    connect(port, &platform::Port::errorOccurred, this, [this](int code, const QString &text) {
        if (fromActive() && m_active->kind() == platform::Port::Kind::Tcp)
            emit socketError(code, text);
    });
}

bool ModuleLink::fromActive() const
{
    return m_active && sender() == m_active;
}

platform::Port *ModuleLink::portFor(Medium medium)
{
    if (m_injected) {
        using Kind = platform::Port::Kind;
        m_injected->adoptKind(medium == Medium::Tcp ? Kind::Tcp : Kind::Serial);
        return m_injected;
    }
    platform::Port *&own = medium == Medium::Tcp ? m_tcp : m_serial;
    if (!own) {
        own = platform::createPort(medium, this);
        attach(own);
    }
    return own;
}

ModuleLink::Settings ModuleLink::serialSettings(const QString &device, int baud)
{
    platform::Port::LineSettings line;
    line.baud = baud;
    line.dataBits = 8;
    line.parity = 0;
    line.stopBits = 1;
    return Settings::serial(device, line);
}

bool ModuleLink::open(const Settings &s)
{
    close();
    m_active = portFor(s.medium);
    ++m_generation;
    m_error.clear();
    if (!platform::openPort(*m_active, s)) {
        m_error = m_active->errorString();
        return false;
    }
    return true;
}

void ModuleLink::close()
{
    ++m_generation;
    if (!m_active)
        return;
    // What was written last (the modem's hang-up) leaves the line before it closes.
    m_active->drain();
    m_active->close();
}

bool ModuleLink::isOpen() const
{
    return m_active && m_active->isOpen();
}

bool ModuleLink::isConnecting() const
{
    return m_active && m_active->isConnecting();
}

QString ModuleLink::errorString() const
{
    return m_error;
}

QString ModuleLink::dropReason() const
{
    const QString said = m_active ? m_active->errorString().trimmed() : QString();
    return said.isEmpty() ? QStringLiteral("łącze zostało zamknięte") : said;
}

void ModuleLink::setDtr(bool on)
{
    if (m_active)
        m_active->setDataTerminalReady(on);
}

void ModuleLink::MyPutString(const QByteArray &bytes)
{
    platform::Port *p = m_active;
    if (!p)
        return;
    // A new request replaces what is left of the previous one.
    m_plan.clear();
    ++m_planSerial;
    p->discardInput();
    const bool tcp = p->kind() == platform::Port::Kind::Tcp;
    const bool paced = m_interface != LinkInterface::OptoUsb && (ChunkedSend || m_firmwareMode);
    m_plan = sendPlan(bytes, paced, tcp && m_firmwareMode ? 500 : 0);
    m_planPort = p;
    m_planGeneration = m_generation;
    m_planStamps = false;
    // The pauses are waits of the event loop, not of the caller: whatever the program does
    // meanwhile (a question on the screen, the technician's clicks) the pieces go on leaving.
    sendDue();
}

void ModuleLink::sendDue()
{
    while (!m_plan.isEmpty()) {
        if (m_planGeneration != m_generation || !m_planPort || m_active != m_planPort) {
            m_plan.clear(); // the link was closed or reopened meanwhile: the rest is not sent
            return;
        }
        SendChunk &chunk = m_plan.first();
        if (const int pause = std::exchange(chunk.pauseBeforeMs, 0); pause > 0) {
            const quint64 serial = m_planSerial;
            platform::post(
                this,
                [this, serial] {
                    if (serial == m_planSerial)
                        sendDue();
                },
                pause);
            return;
        }
        if (!chunk.bytes.isEmpty())
            m_planPort->write(chunk.bytes);
        const int after = chunk.pauseAfterMs;
        m_plan.removeFirst();
        if (!m_plan.isEmpty())
            m_plan.first().pauseBeforeMs += after;
    }
    // The whole request has left: its reply wait counts from now.
    if (m_planStamps)
        Timer = platform::tickCount();
}

void ModuleLink::sendFrame(quint8 type, const QByteArray &data, const QString &memoPrefix, bool secret)
{
    const QByteArray bytes = encodeFrame(type, data);
    LastOrder = GetAsString(bytes);
    if (secret) {
        QByteArray shown = LastOrder;
        // Start, type and length stay; data and CRC become asterisks.
        for (qsizetype i = 2 * qsizetype(frame::HeaderSize); i < shown.size() - 2; ++i)
            shown[i] = '*';
        m_shownOrder = QString::fromLatin1(shown);
    } else {
        m_shownOrder = QString::fromLatin1(memoFrameText(bytes));
    }
    if (memo)
        memo(memoPrefix + m_shownOrder);
    LastSendOrder = bytes;
    TryNumber = 1;
    Timer = platform::tickCount();
    MyPutString(LastSendOrder);
    m_planStamps = sending();
}

void ModuleLink::sendWord(const QByteArray &word)
{
    LastOrder = word;
    m_shownOrder = QString::fromLatin1(word);
    if (memo)
        memo(QStringLiteral(">") + m_shownOrder);
    LastSendOrder = word;
    if (isOpen())
        MyPutString(LastSendOrder);
}

void ModuleLink::resend()
{
    ++TryNumber;
    Timer = platform::tickCount();
    MyPutString(LastSendOrder);
    m_planStamps = sending();
}

void ModuleLink::writeDirect()
{
    if (m_active && m_active->isOpen())
        m_active->write(LastSendOrder);
}

void ModuleLink::forgetOrder()
{
    LastOrder.clear();
    LastSendOrder.clear();
    m_shownOrder.clear();
}

void ModuleLink::clearReceiveBuffer()
{
    m_assembler.clear();
    m_modemText.clear();
}

void ModuleLink::reset()
{
    clearReceiveBuffer();
    m_queue.clear();
    m_queuedBytes = 0;
    m_receiving = true;
}

void ModuleLink::setDialing(bool on)
{
    m_dialing = on;
    m_modemText.clear();
}

void ModuleLink::onReadyRead()
{
    // A handler that waits (a message-pumping delay) may be running below us: the bytes are
    // taken now and handed on in order once it returns. A port does not announce bytes again
    // while its announcement is being handled, so whatever came meanwhile is read afterwards.
    while (m_receiving && m_active && m_active->bytesAvailable() > 0) {
        const QByteArray bytes = m_active->readAll();
        if (m_dialing) {
            m_modemText += bytes;
            if (m_modemText.size() > ModemTextLimit)
                m_modemText.remove(0, m_modemText.size() - ModemTextLimit);
            emit modemText(m_modemText);
            continue;
        }
        queue(m_assembler.feed(bytes));
        if (m_handingOn)
            return;
        handOn();
    }
}

void ModuleLink::queue(const QList<ReceiveAssembler::Event> &events)
{
    // While a handler waits, a peer that floods the link fills the queue: what is beyond the
    // bound is dropped (the requests it might answer are asked for again).
    for (const ReceiveAssembler::Event &e : events) {
        if (m_queuedBytes + e.raw.size() > QueueLimit) {
            if (memo)
                memo(QStringLiteral("Zbyt wiele danych naraz, ramka pominięta"));
            continue;
        }
        m_queuedBytes += e.raw.size();
        m_queue.append(e);
    }
}

void ModuleLink::discardInput()
{
    if (m_active)
        m_active->discardInput();
}

void ModuleLink::handOn()
{
    // A handler that waits lets more bytes arrive: they are queued, and handed on in order
    // once it has returned.
    if (m_handingOn)
        return;
    FlagScope busy(m_handingOn);
    while (!m_queue.isEmpty()) {
        const ReceiveAssembler::Event e = m_queue.takeFirst();
        m_queuedBytes -= e.raw.size();
        if (e.kind == ReceiveAssembler::Event::Kind::BadType ||
            e.kind == ReceiveAssembler::Event::Kind::BadLength) {
            emit headerDamaged(e.kind == ReceiveAssembler::Event::Kind::BadType);
            continue;
        }
        if (memo) {
            bool masked = false;
            memo(QStringLiteral("<") + QString::fromLatin1(memoFrameText(e.raw, &masked)));
            const QString hidden = QStringLiteral("****");
            memo(QStringLiteral("GetCRC=") + (masked ? hidden : crcText(e.computedCrc)));
            memo(QStringLiteral("FrameCRC=") + (masked ? hidden : crcText(e.frameCrc)));
        }
        if (e.kind == ReceiveAssembler::Event::Kind::CrcError) {
            emit crcError();
            continue;
        }
        if (e.type == frame::Refused && memo)
            memo(QStringLiteral("ERROR ponawiam >") + m_shownOrder);
        emit frameReceived(e.type, e.data);
    }
}

} // namespace kxcfg
