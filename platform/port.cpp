/*
 * Carries bytes over a serial line, a TCP connection or a simulated link for tests, all behind the
 * Port interface, and lists, sorts and names serial devices. The two real ports wrap a Qt object,
 * pass its signals on and put the errors they know into Polish. Serial settings are remembered
 * while the port is closed and applied by open(), whose result is final; a TCP open() only starts
 * an attempt that a signal settles later. FakePort posts its peer events with a generation number,
 * so that those of an earlier connection are dropped.
 */
#include "port.h"

#include "time_source.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTcpSocket>

#include <termios.h>
#include <unistd.h>

namespace platform {

// ---------------------------------------------------------------------------------------------
// SerialLinePort

SerialLinePort::SerialLinePort(QObject *parent) : Port(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &Port::readyRead);
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onError(static_cast<int>(e)); });
}

SerialLinePort::~SerialLinePort()
{
    close();
}

void SerialLinePort::setBaudRate(int baud)
{
    // An unchanged speed returns before drain(), which blocks.
    if (baud == m_baud)
        return;
    m_baud = baud;
    if (m_port->isOpen()) {
        // Bytes already written must leave at the old speed; a change made sooner would garble
        // those still being sent.
        drain();
        if (!m_port->setBaudRate(baud))
            emit logLine(QStringLiteral("%1: port nie przyjął prędkości %2").arg(m_device).arg(baud));
    }
}

void SerialLinePort::setDataBits(int bits)
{
    // Kept even while the port is closed: applyLineSettings() then does nothing, and the next
    // open() applies the value.
    m_dataBits = bits;
    applyLineSettings();
}

void SerialLinePort::setParity(Parity parity)
{
    m_parity = parity;
    applyLineSettings();
}

void SerialLinePort::setStopBits(int bits)
{
    m_stopBits = bits;
    applyLineSettings();
}

void SerialLinePort::setDtr(bool on)
{
    m_dtr = on;
    if (m_port->isOpen() && !m_port->setDataTerminalReady(on))
        emit logLine(QStringLiteral("%1: nie ustawiono linii DTR (%2)").arg(m_device, m_port->errorString()));
}

void SerialLinePort::setRts(bool on)
{
    m_rts = on;
    if (m_port->isOpen() && !m_port->setRequestToSend(on))
        emit logLine(QStringLiteral("%1: nie ustawiono linii RTS (%2)").arg(m_device, m_port->errorString()));
}

Port::LineSettings SerialLinePort::lineSettings() const
{
    LineSettings s;
    s.baud = m_baud;
    s.dataBits = m_dataBits;
    // Parity travels as a number in LineSettings: 1 is even, 2 odd, 0 none. setLineSettings() and
    // setFrame() turn it back and take any other number as none.
    s.parity = m_parity == Parity::Even ? 1 : m_parity == Parity::Odd ? 2 : 0;
    s.stopBits = m_stopBits;
    s.dtr = m_dtr;
    s.rts = m_rts;
    return s;
}

void SerialLinePort::setLineSettings(const LineSettings &s)
{
    // The speed goes first, because setBaudRate() waits for pending output before it changes
    // anything. The frame fields are then stored together and applied in one pass instead of one
    // by one.
    setBaudRate(s.baud);
    m_dataBits = s.dataBits;
    m_parity = s.parity == 1 ? Parity::Even : s.parity == 2 ? Parity::Odd : Parity::None;
    m_stopBits = s.stopBits;
    applyLineSettings();
    setDtr(s.dtr);
    setRts(s.rts);
}

void SerialLinePort::setFrame(int dataBits, int parity, int stopBits)
{
    setDataBits(dataBits);
    setParity(parity == 1 ? Parity::Even : parity == 2 ? Parity::Odd : Parity::None);
    setStopBits(stopBits);
}

std::optional<QString> SerialLinePort::deviceFile() const
{
    return normalizeSerialDevice(m_device);
}

bool SerialLinePort::clearToSend() const
{
    // A closed port counts as not clear to send; its pins are not asked.
    return m_port->isOpen() && (m_port->pinoutSignals() & QSerialPort::ClearToSendSignal);
}

void SerialLinePort::applyLineSettings()
{
    if (!m_port->isOpen())
        return;
    // The &= does not short-circuit, so a port that refuses one setting is still given the others,
    // and a single log line reports the failure.
    bool ok = m_port->setBaudRate(m_baud);
    ok &= m_port->setDataBits(static_cast<QSerialPort::DataBits>(m_dataBits));
    ok &= m_port->setParity(m_parity == Parity::Even  ? QSerialPort::EvenParity
                            : m_parity == Parity::Odd ? QSerialPort::OddParity
                                                      : QSerialPort::NoParity);
    ok &= m_port->setStopBits(m_stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    // RTS is driven by hand through setRts(); under hardware flow control QSerialPort refuses
    // setRequestToSend().
    ok &= m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok)
        emit logLine(
            QStringLiteral("%1: port nie przyjął ustawień linii (%2)").arg(m_device, m_port->errorString()));
}

bool SerialLinePort::open()
{
    // An open port is closed first, so open() also reopens. m_failed must be reset here, or
    // onError() would stay silent for the new session.
    close();
    setError({});
    m_failed = false;
    const QString device = normalizeSerialDevice(m_device);
    m_port->setPortName(device);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // A failed QSerialPort::open() also reaches onError() through its signal; the fuller text
        // set here comes afterwards and replaces that one.
        setError(serialOpenError(device, m_port->error(), m_port->errorString()));
        return false;
    }
    // Refused line settings or modem lines are only logged: from here on open() succeeds.
    applyLineSettings();
    // A pseudo-terminal or a bare UART may refuse the modem lines: say so and go on.
    if (!m_port->setDataTerminalReady(m_dtr))
        emit logLine(QStringLiteral("%1: nie ustawiono linii DTR (%2)").arg(device, m_port->errorString()));
    if (!m_port->setRequestToSend(m_rts))
        emit logLine(QStringLiteral("%1: nie ustawiono linii RTS (%2)").arg(device, m_port->errorString()));
    // A refused modem line leaves its error in QSerialPort. It has been logged already and must
    // not pass for a fault of the open port.
    m_port->clearError();
    return true;
}

void SerialLinePort::close()
{
    if (m_port->isOpen())
        m_port->close();
}

bool SerialLinePort::isOpen() const
{
    return m_port->isOpen();
}

qint64 SerialLinePort::write(const QByteArray &bytes)
{
    if (!m_port->isOpen())
        return -1;
    return m_port->write(bytes);
}

qint64 SerialLinePort::bytesAvailable() const
{
    return m_port->isOpen() ? m_port->bytesAvailable() : 0;
}

QByteArray SerialLinePort::readAll()
{
    return m_port->isOpen() ? m_port->readAll() : QByteArray();
}

void SerialLinePort::discardInput()
{
    if (!m_port->isOpen())
        return;
    // Two buffers hold input: readAll() empties Qt's own, clear() the driver's.
    m_port->readAll();
    m_port->clear(QSerialPort::Input);
}

void SerialLinePort::drain()
{
    if (!m_port->isOpen())
        return;
    // flush() hands Qt's buffer to the driver as far as it accepts it, then tcdrain() blocks until
    // the driver has sent what it holds. Without the flush, tcdrain() would know nothing of bytes
    // still in Qt's buffer.
    m_port->flush();
    const int fd = static_cast<int>(m_port->handle());
    if (fd >= 0)
        ::tcdrain(fd);
}

void SerialLinePort::onError(int error)
{
    const auto e = static_cast<QSerialPort::SerialPortError>(error);
    // A timeout does not mean a broken port. After a fatal error m_failed mutes whatever follows
    // until the next open().
    if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || m_failed)
        return;
    // A vanished device or a failing read or write: said alike, in Polish (the system's own words
    // for it vary with the moment it is met, "No such file or directory" among them).
    const bool fatal = e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
                       e == QSerialPort::WriteError ||
                       (e == QSerialPort::DeviceNotFoundError && m_port->isOpen());
    // DeviceNotFoundError is fatal only on an open port; met during open() it keeps the system's
    // text here, and open() then sets its own.
    const QString text = fatal ? QStringLiteral("port przestał działać (czy urządzenie zostało odłączone?)")
                               : m_port->errorString();
    setError(text);
    // Such a port would otherwise report readable forever.
    if (fatal && m_port->isOpen()) {
        // Marked before close(), so that errors raised while closing return early. Both signals go
        // out after the close, so their handlers find isOpen() false.
        m_failed = true;
        m_port->close();
        emit errorOccurred(error, text);
        emit disconnected();
        return;
    }
    emit errorOccurred(error, text);
}

// ---------------------------------------------------------------------------------------------
// TcpClientPort

TcpClientPort::TcpClientPort(QObject *parent) : Port(parent), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &Port::readyRead);
    connect(m_socket, &QTcpSocket::connected, this, [this]() {
        // Turns Nagle's algorithm off, so that a short request is not held back until earlier data
        // is acknowledged.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit connected();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this]() {
        // close() aborts with m_closing set, so a link ended from this side is not reported as
        // lost.
        if (!m_closing)
            emit disconnected();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (m_closing)
            return;
        const QString text = socketError(e, m_socket->errorString());
        setError(text);
        // The remote closing is reported by disconnected(); everything else is an error.
        if (e != QAbstractSocket::RemoteHostClosedError)
            emit errorOccurred(static_cast<int>(e), text);
    });
}

TcpClientPort::~TcpClientPort()
{
    // Left set, unlike in close(): the abort must not make an object that is being destroyed emit
    // anything.
    m_closing = true;
    m_socket->abort();
}

bool TcpClientPort::open()
{
    close();
    setError({});
    // True means only that the attempt has begun; connected() or errorOccurred() tells how it
    // ended. The close() above drops an earlier attempt without a signal.
    m_socket->connectToHost(m_host, m_tcpPort);
    return true;
}

void TcpClientPort::close()
{
    // abort() emits its signals within the call, so the flag has to be up only around it.
    m_closing = true;
    m_socket->abort();
    m_closing = false;
}

bool TcpClientPort::isOpen() const
{
    // A socket still connecting is not open, so write() returns -1 until the connection stands.
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpClientPort::isConnecting() const
{
    const auto s = m_socket->state();
    return s == QAbstractSocket::HostLookupState || s == QAbstractSocket::ConnectingState;
}

qint64 TcpClientPort::write(const QByteArray &bytes)
{
    if (!isOpen())
        return -1;
    // A request goes on the wire now, not at the event loop's next turn: the module's answer
    // cannot start before it arrives.
    const qint64 n = m_socket->write(bytes);
    m_socket->flush();
    return n;
}

qint64 TcpClientPort::bytesAvailable() const
{
    // Not tied to isOpen(): bytes that arrived before the other side closed can still be read.
    return m_socket->bytesAvailable();
}

QByteArray TcpClientPort::readAll()
{
    return m_socket->readAll();
}

void TcpClientPort::discardInput()
{
    m_socket->readAll();
}

// ---------------------------------------------------------------------------------------------
// FakePort

FakePort::FakePort(QObject *parent, Kind behaveAs) : Port(parent), m_behaveAs(behaveAs) {}

bool FakePort::open()
{
    close();
    setError({});
    ++m_openCount;
    // Calls posted from now on carry this number. close() and open() both raise it, so a call
    // posted for an earlier session finds another number and does nothing.
    const int gen = ++m_generation;
    if (m_behaveAs != Kind::Tcp) {
        // A serial-like port refuses at once through the return value; a TCP-like one returns true
        // and refuses later through errorOccurred(), as the real ports do.
        if (refuseOpen) {
            setError(QStringLiteral("Nie można otworzyć portu"));
            return false;
        }
        m_open = true;
        if (onPeerOpened)
            post(this, [this, gen]() {
                if (gen == m_generation && onPeerOpened)
                    onPeerOpened();
            });
        return true;
    }
    // Nothing is posted, so the port stays neither connected nor failed, which lets a test reach
    // the caller's own timeout.
    if (neverConnect)
        return true;
    post(this, [this, gen]() {
        if (gen != m_generation)
            return;
        if (refuseOpen) {
            setError(QStringLiteral("Connection refused"));
            emit errorOccurred(1, errorString());
            return;
        }
        m_open = true;
        // The peer is told before connected() goes out, so it is ready when a handler of that
        // signal writes its first request.
        if (onPeerOpened)
            onPeerOpened();
        emit connected();
    });
    return true;
}

void FakePort::close()
{
    const bool wasOpen = m_open;
    m_open = false;
    // Raised even when the port was not open: a TCP-like attempt still under way is cancelled by
    // it.
    ++m_generation;
    m_input.clear();
    if (wasOpen && onPeerClosed)
        onPeerClosed();
}

qint64 FakePort::write(const QByteArray &bytes)
{
    if (!m_open)
        return -1;
    // Recorded at the time of writing, whether or not the peer ever receives the bytes.
    m_writes.append(bytes);
    const int gen = m_generation;
    // The speed is taken now, not at delivery: a caller may change it right after writing, and the
    // peer must see the one the bytes were sent at.
    const int baud = baudRate();
    post(this, [this, gen, bytes, baud]() {
        if (gen != m_generation || !onPeerReceive)
            return;
        m_deliveryBaud = baud;
        onPeerReceive(bytes);
    });
    return bytes.size();
}

void FakePort::setBaudRate(int baud)
{
    m_baud = baud;
}

Port::LineSettings FakePort::lineSettings() const
{
    LineSettings settings = Port::lineSettings();
    // A speed of 0 or less means none was set here, and the base class's value stands.
    if (m_baud > 0)
        settings.baud = m_baud;
    return settings;
}

void FakePort::setLineSettings(const LineSettings &settings)
{
    Port::setLineSettings(settings);
    setBaudRate(settings.baud);
}

void FakePort::setRequestToSend(bool on)
{
    Port::setRequestToSend(on);
    if (onPeerRequestToSend)
        onPeerRequestToSend(on);
}

QByteArray FakePort::readAll()
{
    // The swap empties the buffer as it is read, so the same bytes are not returned twice.
    QByteArray out;
    out.swap(m_input);
    return out;
}

void FakePort::peerSend(const QByteArray &bytes)
{
    const int gen = m_generation;
    post(this, [this, gen, bytes]() {
        // m_open is checked besides the generation: a TCP-like port has its new generation before
        // it is connected.
        if (gen != m_generation || !m_open)
            return;
        m_input += bytes;
        emit readyRead();
    });
}

void FakePort::peerSend(const QByteArray &bytes, int baud)
{
    const int gen = m_generation;
    post(this, [this, gen, bytes, baud]() {
        if (gen != m_generation || !m_open)
            return;
        const int mine = baudRate();
        // Speeds are compared only when both are known (above 0); otherwise the bytes arrive
        // intact.
        if (baud > 0 && mine > 0 && baud != mine) {
            // A receiver at another speed sees a few wrong characters, not the text.
            QByteArray debris;
            // A slower receiver sees proportionally fewer characters, at least one: 10 bytes sent
            // at 19200 and read at 9600 give 10 * 9600 / 19200 = 5. A faster receiver gets as many
            // as were sent. Each has its top bit set, so none is ASCII: 0x41 becomes 0x80 | (0x41
            // ^ 0x5A) = 0x9B.
            const qsizetype n =
                baud > mine ? std::max<qsizetype>(1, bytes.size() * mine / baud) : bytes.size();
            for (qsizetype i = 0; i < n; ++i)
                debris += char(0x80 | (quint8(bytes.at(i % bytes.size())) ^ 0x5A));
            m_input += debris;
            emit lineError(LineFraming);
        } else {
            m_input += bytes;
        }
        emit readyRead();
    });
}

void FakePort::peerLineError(int kind)
{
    const int gen = m_generation;
    post(this, [this, gen, kind]() {
        if (gen == m_generation && m_open)
            emit lineError(kind);
    });
}

void FakePort::peerDisconnect()
{
    const int gen = m_generation;
    post(this, [this, gen]() {
        if (gen != m_generation || !m_open)
            return;
        m_open = false;
        // Drops whatever is still queued for this connection. m_input is kept, so bytes received
        // before the loss can still be read, and onPeerClosed is not called, since the peer itself
        // hung up.
        ++m_generation;
        emit disconnected();
    });
}

QByteArray FakePort::written() const
{
    // Joins the writes in order; open() and close() do not clear them, so the bytes of several
    // sessions may follow one another.
    QByteArray all;
    for (const QByteArray &w : m_writes)
        all += w;
    return all;
}

// ---------------------------------------------------------------------------------------------
// Serial device lists

namespace {

int kindRank(const QString &name)
{
    // The rank serves both as the sort order of the kinds and, below 3, as the mark of a kind
    // worth listing; a new kind needs its rank below the fallback and the limit in isListedKind()
    // raised.
    if (name.startsWith(QLatin1String("ttyS")))
        return 0;
    if (name.startsWith(QLatin1String("ttyUSB")))
        return 1;
    if (name.startsWith(QLatin1String("ttyACM")))
        return 2;
    return 3;
}

bool isListedKind(const QString &name)
{
    return kindRank(name) < 3;
}

} // namespace

bool serialDeviceLess(const QString &a, const QString &b)
{
    // Only the last part of the path counts, so "/dev/ttyS0" and "ttyS0" rank alike.
    const QString na = QFileInfo(a).fileName(), nb = QFileInfo(b).fileName();
    if (kindRank(na) != kindRank(nb))
        return kindRank(na) < kindRank(nb);
    // Splits a name into its stem and its whole trailing number, the lazy first group leaving all
    // final digits to the second. With equal stems the numbers decide: ttyUSB2 comes before
    // ttyUSB10, which plain text order would reverse.
    static const QRegularExpression tail(QStringLiteral("^(.*?)(\\d+)$"));
    const auto ma = tail.match(na), mb = tail.match(nb);
    if (ma.hasMatch() && mb.hasMatch() && ma.captured(1) == mb.captured(1))
        return ma.captured(2).toInt() < mb.captured(2).toInt();
    return na < nb;
}

QList<SerialPortItem> listSerialPorts()
{
    QList<SerialPortItem> out;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (!isListedKind(info.portName()))
            continue;
        QString desc = info.description();
        // The manufacturer is added only when the description does not name it already, and stands
        // alone when there is no description.
        if (!info.manufacturer().isEmpty() && !desc.contains(info.manufacturer()))
            desc = desc.isEmpty() ? info.manufacturer()
                                  : desc + QStringLiteral(" (%1)").arg(info.manufacturer());
        out.append({info.systemLocation(), info.portName(), desc});
    }
    std::sort(out.begin(), out.end(), [](const SerialPortItem &a, const SerialPortItem &b) {
        return serialDeviceLess(a.device, b.device);
    });
    return out;
}

QStringList usualSerialDevices()
{
    // Fixed names, not checked for presence, in the order serialDeviceLess() would give them.
    QStringList out;
    for (int i = 0; i < 4; ++i)
        out << QStringLiteral("/dev/ttyS%1").arg(i);
    for (int i = 0; i < 4; ++i)
        out << QStringLiteral("/dev/ttyUSB%1").arg(i);
    for (int i = 0; i < 2; ++i)
        out << QStringLiteral("/dev/ttyACM%1").arg(i);
    return out;
}

QString serialOpenError(const QString &device, int error, const QString &systemText)
{
    const QString cannot = QStringLiteral("Nie można otworzyć portu %1: ").arg(device);
    switch (static_cast<QSerialPort::SerialPortError>(error)) {
    case QSerialPort::DeviceNotFoundError:
        return cannot + QStringLiteral("takie urządzenie nie istnieje (czy jest podłączone?).");
    case QSerialPort::OpenError: return cannot + QStringLiteral("port jest już otwarty.");
    case QSerialPort::PermissionError: {
        // Qt says "permission" also when another program holds the device or its lock.
        const QByteArray name = QFile::encodeName(device);
        // If the file's permissions do let this user read and write, the refusal must come from
        // another holder of the port; only otherwise is the advice about the group given.
        if (::access(name.constData(), R_OK | W_OK) == 0)
            return cannot + QStringLiteral("port jest zajęty przez inny program.");
        return QStringLiteral("Brak dostępu do portu %1. Użytkownik musi należeć do grupy "
                              "dialout (sudo usermod -aG dialout $USER, potem ponowne "
                              "zalogowanie).")
            .arg(device);
    }
    default: break;
    }
    return cannot + systemText;
}

QString socketError(int error, const QString &systemText)
{
    switch (static_cast<QAbstractSocket::SocketError>(error)) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("połączenie odrzucone (nikt nie nasłuchuje na tym porcie)");
    case QAbstractSocket::RemoteHostClosedError: return QStringLiteral("druga strona zamknęła połączenie");
    case QAbstractSocket::HostNotFoundError: return QStringLiteral("nie znaleziono takiego adresu");
    case QAbstractSocket::SocketAccessError: return QStringLiteral("brak uprawnień");
    case QAbstractSocket::SocketTimeoutError: return QStringLiteral("upłynął czas oczekiwania");
    case QAbstractSocket::NetworkError: return QStringLiteral("błąd sieci (sieć niedostępna?)");
    default: break;
    }
    // Errors without a wording of their own keep the system's text.
    return systemText;
}

namespace {
// Shared by the two functions below, so that a list entry can be turned back into its device.
const QString ItemSeparator = QStringLiteral(" - ");
} // namespace

QString serialPortItemText(const SerialPortItem &item)
{
    const QString description = item.description.trimmed();
    return description.isEmpty() ? item.device : item.device + ItemSeparator + description;
}

QString serialPortItemDevice(const QString &text)
{
    // Cut at the first separator, so a description may contain " - " itself: "/dev/ttyS0 - A - B"
    // gives "/dev/ttyS0". Text without a separator is taken as a typed device name.
    const qsizetype cut = text.indexOf(ItemSeparator);
    return normalizeSerialDevice(cut >= 0 ? text.left(cut) : text);
}

QString normalizeSerialDevice(const QString &typed)
{
    const QString t = typed.trimmed();
    // Blank input stays empty instead of becoming "/dev/", so callers can still tell that no
    // device was chosen. An absolute path is kept, and "ttyUSB0" becomes "/dev/ttyUSB0".
    if (t.isEmpty() || t.startsWith(u'/'))
        return t;
    return QStringLiteral("/dev/") + t;
}

} // namespace platform
