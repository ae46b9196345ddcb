#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QSerialPort;
class QTcpSocket;

namespace platform {

// The link to a device: a serial line, a TCP client or an in-memory fake, behind one interface,
// so that protocol code never knows which it has. Received bytes wait in the port until read;
// readyRead() says that some have arrived.
class Port : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Serial, Tcp, Fake };

    using QObject::QObject;
    virtual Kind kind() const = 0;

    // Serial: opens the line at once (false and errorString() when it cannot). TCP: starts
    // connecting; connected() or errorOccurred() follows. close() emits nothing.
    virtual bool open() = 0;
    virtual void close() = 0;
    // Serial: the line is open. TCP: the connection is made.
    virtual bool isOpen() const = 0;

    // Queues bytes for sending; -1 when the port is not open or refuses them.
    virtual qint64 write(const QByteArray &bytes) = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    // Drops what has arrived and not been read.
    virtual void discardInput() = 0;

    // What went wrong last since the port was opened (why it could not open, why the link went);
    // empty when nothing has.
    QString errorString() const { return m_error; }

    // The line speed: a serial line (and the fake standing in for one) has one; a TCP
    // connection has none, and ignores it.
    virtual void setBaudRate(int baud) { Q_UNUSED(baud); }
    virtual int baudRate() const { return 0; }

    // Receive errors a serial line reports; the bytes around them may be damaged.
    enum LineError { LineBuffer = 1, LineOverrun = 2, LineParity = 3, LineFraming = 4 };
    // The line settings of a serial line. Other ports keep them without effect (the fake port
    // keeps them for tests to look at).
    struct LineSettings
    {
        int baud = 9600;
        int dataBits = 8;
        int parity = 0; // 0 none, 1 even, 2 odd
        int stopBits = 1;
        bool dtr = true;
        bool rts = true;
        bool operator==(const LineSettings &) const = default;
    };
    virtual LineSettings lineSettings() const { return m_line; }
    virtual void setLineSettings(const LineSettings &settings) { m_line = settings; }
    // The character frame: data bits, parity (as in LineSettings) and stop bits.
    virtual void setFrame(int dataBits, int parity, int stopBits)
    {
        m_line.dataBits = dataBits;
        m_line.parity = parity;
        m_line.stopBits = stopBits;
    }
    // The modem-control lines: DTR and RTS out, CTS in. A port without them reads CTS as off.
    virtual void setDataTerminalReady(bool on) { m_line.dtr = on; }
    virtual void setRequestToSend(bool on) { m_line.rts = on; }
    virtual bool clearToSend() const { return false; }
    // Waits until what was written has left the line; a port without a line has nothing to wait for.
    virtual void drain() {}

    // The device file a serial line opens (normalised: /dev/ttyUSB0, empty when none is chosen);
    // none for a port that opens no device file.
    virtual std::optional<QString> deviceFile() const { return std::nullopt; }
    // TCP: a connection has been asked for and is not made yet.
    virtual bool isConnecting() const { return false; }
    // A port that stands in for either medium (an in-process peer) takes on the kind a link is
    // opened as; a serial line or a TCP client is what it is and ignores this.
    virtual void adoptKind(Kind kind) { Q_UNUSED(kind); }

signals:
    void readyRead();
    void connected();
    // The peer closed the connection or the line went away.
    void disconnected();
    void errorOccurred(int code, const QString &text);
    // A receive error of the line (LineError).
    void lineError(int kind);
    // Diagnostics: a line setting the device refused, and the like.
    void logLine(const QString &text);

protected:
    void setError(const QString &text) { m_error = text; }

private:
    QString m_error;
    LineSettings m_line;
};

// A serial line through QSerialPort, 8N1 unless set otherwise, no flow control.
class SerialLinePort : public Port
{
    Q_OBJECT
public:
    enum class Parity { None, Even, Odd };

    explicit SerialLinePort(QObject *parent = nullptr);
    ~SerialLinePort() override;
    Kind kind() const override { return Kind::Serial; }

    // A device path (/dev/ttyUSB0) or a name below /dev (ttyUSB0).
    void setDevice(const QString &device) { m_device = device; }
    QString device() const { return m_device; }
    // Changing the speed of an open line first waits until the bytes written have left.
    void setBaudRate(int baud) override;
    int baudRate() const override { return m_baud; }
    void setDataBits(int bits);
    void setParity(Parity parity);
    void setStopBits(int bits);
    void setDtr(bool on);
    void setRts(bool on);

    bool open() override;
    void close() override;
    bool isOpen() const override;
    qint64 write(const QByteArray &bytes) override;
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    void discardInput() override;
    // Blocks until the output has left the line (tcdrain).
    void drain() override;
    LineSettings lineSettings() const override;
    void setLineSettings(const LineSettings &settings) override;
    // One setter after another, as setDataBits, setParity and setStopBits would.
    void setFrame(int dataBits, int parity, int stopBits) override;
    void setDataTerminalReady(bool on) override { setDtr(on); }
    void setRequestToSend(bool on) override { setRts(on); }
    bool clearToSend() const override;
    std::optional<QString> deviceFile() const override;

private:
    void applyLineSettings();
    void onError(int error);

    QSerialPort *m_port;
    QString m_device;
    int m_baud = 9600;
    int m_dataBits = 8;
    Parity m_parity = Parity::None;
    int m_stopBits = 1;
    bool m_dtr = true;
    bool m_rts = true;
    // The port closed itself on a failure: what the toolkit reports after that says no more of it.
    bool m_failed = false;
};

// A TCP client through QTcpSocket.
class TcpClientPort : public Port
{
    Q_OBJECT
public:
    explicit TcpClientPort(QObject *parent = nullptr);
    ~TcpClientPort() override;
    Kind kind() const override { return Kind::Tcp; }

    void setHost(const QString &host) { m_host = host; }
    QString host() const { return m_host; }
    void setPort(quint16 port) { m_tcpPort = port; }
    quint16 port() const { return m_tcpPort; }

    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool isConnecting() const override;
    qint64 write(const QByteArray &bytes) override;
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    void discardInput() override;

private:
    QTcpSocket *m_socket;
    QString m_host;
    quint16 m_tcpPort = 0;
    bool m_closing = false;
};

// An in-memory port for tests and the in-process simulators. What the program writes reaches
// onPeerReceive from the event loop (never inside write()); what the peer sends with
// peerSend() becomes readable on the port from the event loop. As a TCP-like port, open()
// connects asynchronously unless the peer refuses.
class FakePort : public Port
{
    Q_OBJECT
public:
    explicit FakePort(QObject *parent = nullptr, Kind behaveAs = Kind::Serial);
    Kind kind() const override { return m_behaveAs; }
    void setBehaveAs(Kind kind) { m_behaveAs = kind; }
    void adoptKind(Kind kind) override { setBehaveAs(kind); }

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    qint64 write(const QByteArray &bytes) override;
    qint64 bytesAvailable() const override { return m_input.size(); }
    QByteArray readAll() override;
    void discardInput() override { m_input.clear(); }
    // As a serial line the fake has a speed (0: none set yet). Bytes keep the speed in force
    // when they were written, as a line drains before its speed changes; bytes the peer sends
    // at another speed than the port's arrive as debris with a framing error. As a TCP-like
    // port it has no speed.
    void setBaudRate(int baud) override;
    int baudRate() const override { return m_behaveAs == Kind::Tcp ? 0 : m_baud; }
    // The line settings carry the same speed.
    LineSettings lineSettings() const override;
    void setLineSettings(const LineSettings &settings) override;
    void setRequestToSend(bool on) override;
    bool clearToSend() const override { return m_cts; }

    // --- the peer's side
    // The peer's CTS line, and what it sees of RTS (called at once when the program sets it).
    void setPeerClearToSend(bool on) { m_cts = on; }
    std::function<void(bool)> onPeerRequestToSend;
    std::function<void(const QByteArray &)> onPeerReceive;
    std::function<void()> onPeerOpened; // the program opened (or connected) the port
    std::function<void()> onPeerClosed; // the program closed the port
    void peerSend(const QByteArray &bytes);
    // Sent at a line speed (0: whatever the port's).
    void peerSend(const QByteArray &bytes, int baud);
    // The speed the bytes now handed to onPeerReceive were written at (0: none).
    int peerReceiveBaud() const { return m_deliveryBaud; }
    // A receive error of the line reaches the program.
    void peerLineError(int kind);
    // The peer drops the connection: the port closes and emits disconnected().
    void peerDisconnect();
    // Opening fails (serial) or the connection is refused (TCP).
    bool refuseOpen = false;
    // A TCP-like port whose connection never completes.
    bool neverConnect = false;

    // Everything the program wrote, in order, one entry per write.
    const QList<QByteArray> &writes() const { return m_writes; }
    QByteArray written() const;
    void clearWrites() { m_writes.clear(); }
    int openCount() const { return m_openCount; }

private:
    Kind m_behaveAs;
    bool m_open = false;
    int m_generation = 0; // bumps on every open and close: stale deliveries are dropped
    int m_openCount = 0;
    int m_baud = 0;
    int m_deliveryBaud = 0;
    QByteArray m_input;
    QList<QByteArray> m_writes;
    bool m_cts = false;
};

// A serial device present on this machine.
struct SerialPortItem
{
    QString device;      // /dev/ttyUSB0
    QString name;        // ttyUSB0
    QString description; // "FT232R USB UART (FTDI)" or empty
};

// The serial devices present (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*), sorted by kind and number.
QList<SerialPortItem> listSerialPorts();
// The usual device names, for when detection is off.
QStringList usualSerialDevices();
// A typed device: "ttyUSB0" and "/dev/ttyUSB0" both give "/dev/ttyUSB0".
QString normalizeSerialDevice(const QString &typed);
// Why a serial device did not open, in Polish, from the port's error code (QSerialPort's) and,
// for a cause it does not know, the system's words: missing, no permission (the dialout group),
// busy (another program has it).
QString serialOpenError(const QString &device, int error, const QString &systemText);
// A TCP connection's error (QAbstractSocket's code) in Polish; the system's words for the rest.
QString socketError(int error, const QString &systemText);
// A device as an item of a port list: its path, followed by " - " and its description when it
// has one.
QString serialPortItemText(const SerialPortItem &item);
// The device a port-list item or a typed text names: the text before the first " - ", with
// "/dev/" put in front of a bare name ("ttyUSB0"). Empty when no port is chosen.
QString serialPortItemDevice(const QString &text);
// Orders device names by kind and then by number (ttyS2 before ttyS10).
bool serialDeviceLess(const QString &a, const QString &b);

} // namespace platform
