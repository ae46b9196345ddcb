#pragma once

#include "module_frame.h"
#include "receive_assembler.h"
#include "session_modes.h"

#include "platform/open_port.h"
#include "platform/port.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace kxcfg {

// The byte side of a module session: the port (serial line or TCP client), sending with the
// pacing modem and GPRS links need, the bookkeeping of the request in flight (`LastOrder`,
// `LastSendOrder`, `TryNumber`, `Timer`) and the receive path that turns bytes into frames.
class ModuleLink : public QObject
{
    Q_OBJECT
public:
    // Where the link goes: the serial device and its line settings (see serialSettings), or
    // the module's TCP address.
    using Settings = platform::LinkSettings;
    using Medium = platform::LinkSettings::Medium;
    // A serial line to the module at a speed: 8 data bits, no parity, one stop bit.
    static Settings serialSettings(const QString &device, int baud);

    explicit ModuleLink(QObject *parent = nullptr);

    // A port to use for every session instead of the serial and TCP ports of our own (tests:
    // an in-process peer, which takes on the kind of each link opened). Not owned.
    void usePort(platform::Port *port);
    // The port of the current session.
    platform::Port *port() const;

    // Serial: opens the line (false when it cannot: errorString() says why). TCP: starts
    // connecting (connected() follows, or an error).
    bool open(const Settings &settings);
    void close();
    bool isOpen() const;
    // TCP: the connection has been asked for and is not made yet.
    bool isConnecting() const;
    QString errorString() const;
    // Why the link went, as the port tells it (the other side closed the connection, the device
    // was unplugged); that it was closed when the port does not say.
    QString dropReason() const;
    void setDtr(bool on);

    // How sending is paced: the interface, firmware-update mode, and `ChunkedSend` (a
    // configuration is being written).
    void setInterface(LinkInterface linkInterface) { m_interface = linkInterface; }
    void setFirmwareMode(bool on) { m_firmwareMode = on; }
    bool ChunkedSend = false;

    // Where protocol memo lines go.
    std::function<void(const QString &)> memo;

    // Sends bytes on the link (`MyPutString`): drops unread input of the port first; over the
    // modem or TCP while writing or updating firmware, in paced pieces. A paced send goes on from
    // the event loop (each piece is due after its pause) while the caller returns at once; what
    // is left of an earlier paced send is dropped. Send errors are swallowed: a missing reply
    // tells.
    void MyPutString(const QByteArray &bytes);
    // A paced send has pieces still to go.
    bool sending() const { return !m_plan.isEmpty(); }
    // Builds, records and sends a frame: `LastOrder`, the memo line prefix + frame, then
    // `LastSendOrder`, `TryNumber` = 1 and `Timer` = now (again when the last piece of a paced
    // send has left). A secret frame (the password) shows
    // in the memo with its data and CRC masked.
    void sendFrame(quint8 type, const QByteArray &data, const QString &memoPrefix, bool secret = false);
    // Sends plain text as the request in flight (the wake-up word).
    void sendWord(const QByteArray &word);
    // Sends `LastSendOrder` again and counts the try.
    void resend();
    // Writes `LastSendOrder` straight to the port, without pacing or dropping input.
    void writeDirect();
    // `LastOrder` as the memo shows it (masked when secret).
    QString shownOrder() const { return m_shownOrder; }
    void forgetOrder();

    QByteArray LastOrder;     // hexadecimal text of the request in flight (or the wake-up word)
    QByteArray LastSendOrder; // its bytes, as every re-send sends them
    int TryNumber = 0;        // sends of the request in flight
    qint64 Timer = 0;         // tick count of its last send (of its last piece, when paced)

    // The receive buffer (`ModuleReceiveBuffer`) forgets what it holds; frames already taken
    // from it are still handed on.
    void clearReceiveBuffer();
    // Drops what the port has received and not yet announced.
    void discardInput();
    // A new session: forget everything received, and frames not yet handed on.
    void reset();
    // While dialling, received bytes are modem text, not frames.
    void setDialing(bool on);
    bool dialing() const { return m_dialing; }
    // Off: received bytes are left in the port for someone else (the meter check).
    void setReceiving(bool on) { m_receiving = on; }

    static constexpr int ModemTextLimit = 4096;
    // Frames waiting to be handed on while a handler waits hold at most this many bytes.
    static constexpr qsizetype QueueLimit = 4 * qsizetype(frame::MaxFrameSize);

signals:
    void frameReceived(quint8 type, const QByteArray &data);
    void crcError();
    // A reply whose type (typeField) or length field is damaged.
    void headerDamaged(bool typeField);
    // The whole modem text received since it was last cleared.
    void modemText(const QByteArray &text);
    void connected();
    void disconnected();
    void socketError(int code, const QString &text);

private:
    void onReadyRead();
    // Sends the pieces of the paced send that are due, and has the next one called when due.
    void sendDue();
    void handOn();
    void queue(const QList<ReceiveAssembler::Event> &events);
    platform::Port *portFor(Medium medium);
    void attach(platform::Port *port);
    bool fromActive() const;

    QPointer<platform::Port> m_injected;
    platform::Port *m_serial = nullptr;
    platform::Port *m_tcp = nullptr;
    QPointer<platform::Port> m_active;
    QString m_error;

    LinkInterface m_interface = LinkInterface::OptoUsb;
    bool m_firmwareMode = false;
    quint64 m_generation = 0; // bumps on every open and close: a paced send stops when it changes

    // The paced send under way: its pieces not sent yet, the port and the link's generation it
    // goes to, whether its end stamps `Timer`, and its number (a wake-up of an earlier send that
    // was replaced does nothing).
    QList<SendChunk> m_plan;
    QPointer<platform::Port> m_planPort;
    quint64 m_planGeneration = 0;
    bool m_planStamps = false;
    quint64 m_planSerial = 0;

    QString m_shownOrder;
    ReceiveAssembler m_assembler;
    QList<ReceiveAssembler::Event> m_queue;
    qsizetype m_queuedBytes = 0;
    bool m_handingOn = false;
    bool m_dialing = false;
    bool m_receiving = true;
    QByteArray m_modemText;
};

} // namespace kxcfg
