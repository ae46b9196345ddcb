#pragma once

// The session's link: the serial port or the TCP connection in use (its own, one set by the
// owner, or one borrowed for a sign-on), what is written to it and how, what it reports (bytes,
// a lost link, errors), and the watchdogs of the socket.

#include "meter/paced_writer.h"
#include "meter/session/session_core.h"

#include "platform/port.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

namespace meter {

class SessionLink : public SessionCore
{
public:
    explicit SessionLink(TCustomLZQJ *owner = nullptr, Session *self = nullptr);
    ~SessionLink() override;
    SessionLink(const SessionLink &) = delete;
    SessionLink &operator=(const SessionLink &) = delete;

    // Ports to use instead of the session's own serial port and TCP client (not owned); nullptr:
    // the own one again.
    void setSerialPort(platform::Port *port);
    void setSocketPort(platform::Port *port);
    // The port in use (the serial port, the TCP client or a borrowed port).
    platform::Port *FComPort() const { return m_port; }
    // Gives a port borrowed by TestConnect back: its received bytes no longer come here.
    void releasePort();
    // The line speed last set on the serial port.
    int portBaud() const { return m_portBaud; }
    // The receive entry: one block of bytes from the port or the socket.
    void ApdComPortTriggerAvail(const TACArray &block);
    // The owner set the line speed.
    void comSpeedSet(int value);
    // The serial device: ComDevice, or /dev/ttyS<ComNumber - 1>.
    QString ComDevice() const;
    QByteArray WrapTransparent(const QByteArray &S);
    // Sends a text; without OrdersAsString one character at a time, a millisecond apart (the
    // call does not wait: the characters go from a queue, see m_sends).
    void COMPutString(const QByteArray &T);
    void COMPutChar(char C);
    // The link is a TCP connection.
    bool linkIsTcp() const;
    // Drops what is still queued to be sent.
    void dropQueuedSends();
    // Whether characters are still queued to be sent.
    bool sendsQueued() const;

protected:
    // Sends characters as COMPutChar does, one at a time pauseMs after each (see m_sends).
    void putCharsPaced(const QByteArray &chars, int pauseMs);
    // Writes to the port at once, or behind the characters still queued (m_sends).
    void writeBytes(const QByteArray &bytes);
    // Sends a secret that carries no mark of its own (the adapter's log-on password) followed by
    // end: the logs and the traffic buffer show it, and an echo of it, as "***".
    void sendSecretLinkText(const QByteArray &secret, const QByteArray &end);
    // A text sent, as the logs and the traffic buffer show it.
    QByteArray maskedSent(const QByteArray &text) const;
    // What the framing of a command depends on, as the session stands.
    FrameRules frameRules() const;
    // Frames, wraps and sends a command text.
    void sendCommandText(const QByteArray &command);

    void usePort(platform::Port *port, bool borrowed);
    platform::Port *serialPort() const;
    platform::Port *socketPort() const;
    bool linkIsOpen() const;
    // Closes the link; what is still queued to be sent is dropped.
    void closeLink();
    void setPortBaud(int baud);
    void setPortFrame(int dataBits, bool evenParity);
    void setPortModemLines(bool on);
    void CSDisconnect();
    void StartWatchDog();
    void StopWatchDog();
    void AttachTerminal();
    void deactivateTerminal();

    void sendLinkText(const QByteArray &text);
    // Sends a text inside a radio data frame; false when it does not fit in one.
    bool sendRadioData(const QByteArray &text);
    // Sends a text count times, pauseMs apart (waiting inside the step), then runs then.
    void sendSpaced(const QByteArray &text, int count, qint64 pauseMs, std::function<void()> then);

    // The silence before a modem's escape "+++" (its guard time).
    static constexpr int EscapeGuardMs = 1000;

private:
    void detachPort();
    platform::Port *newOwnSocket();
    void onReadyRead();
    void onConnected();
    void onDisconnected();
    void onPortError(int code, const QString &text);
    void onLineError(int kind);
    void ApdComPortWsDisconnect();
    void CSError(int code);
    void OnWSErrorDelayed();
    void OnWatchDogTimer();
    // Writes to the port now.
    void writeToPort(const QByteArray &bytes);

protected:
    bool SocketError = false;
    // Builds the radio frames this session sends.
    TFrameObject_ELESTER FElesterObj;

private:
    // The secret being sent by sendSecretLinkText(), empty otherwise.
    QByteArray m_secretSent;
    platform::Timer *m_wsErrorDelayed;
    platform::Timer *m_watchDogTimer;
    platform::Port *m_ownSerial;
    platform::Port *m_ownSocket;
    QPointer<platform::Port> m_serialOverride;
    QPointer<platform::Port> m_socketOverride;
    QPointer<platform::Port> m_port;
    bool m_portBorrowed = false;
    QList<QMetaObject::Connection> m_portConnections;
    int m_portBaud = 0;
    bool WatchDogTrying = false;
    int SocketErrorCounter = 0;
    // Texts sent a character at a time go from this queue, a pause after each: the step that
    // sends goes on at once, and the machine's next step runs once the last character and its
    // pause are over. A change of the line (speed, frame, modem lines) asked for meanwhile
    // waits behind them; a close, a stop, a lost link or a new session drops what is queued.
    PacedWriter *m_sends;
};

} // namespace meter
