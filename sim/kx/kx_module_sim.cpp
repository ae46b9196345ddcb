/*
 * Plays a KX module at the far end of a link. Received bytes are searched for the wake-up word,
 * which opens configuration mode; from then on they are cut into requests, which pass the password
 * check and the refusal faults before being answered from the stored blocks. Answers leave through
 * one function that applies the reply faults. While the meter channel is open the bytes bypass all
 * this and go to the meter port, until the wake-up word, silence or a dropped link ends it.
 * Accepted writes also go to the state file when one is set.
 */
#include "kx_module_sim.h"

#include "kx_sample_blocks.h"

#include "sim/common/state_file.h"

#include "platform/save_file.h"
#include "platform/time_source.h"

#include <QFile>

#include <optional>

namespace sim {

namespace {

const QByteArray WakeUpWord = QByteArrayLiteral("ENTERCONFIG");
constexpr int Block00Size = 80;

// A text field of fixed width: the text cut to it, then zero bytes.
QByteArray fitText(const QByteArray &text, int width)
{
    QByteArray t = text.left(width);
    t.append(width - t.size(), '\0');
    return t;
}

// The replaced and inserted lengths are equal, so the block keeps its size as long as the field
// lies inside it.
void putText(QByteArray &block, int offset, int width, const QByteArray &text)
{
    block.replace(offset, width, fitText(text, width));
}

// Numbers go high byte first: 64 in two bytes is 00 40.
void putNumber(QByteArray &block, int offset, int width, quint32 value)
{
    for (int i = 0; i < width; ++i)
        block[offset + i] = char((value >> (8 * (width - 1 - i))) & 0xFF);
}

// Seven cells in the GSM layout: level (dBm), cell identity, area code.
QByteArray defaultBaseStations(int quality)
{
    // One quality byte and seven cells of 6 bytes make 43; the command code put in front by the
    // caller makes the 44 bytes of the reply.
    QByteArray d(1, char(quality));
    const int levels[7] = {-67, -75, -81, -90, -95, -101, -108};
    for (int k = 0; k < 7; ++k) {
        QByteArray cell(6, '\0');
        // The level is sent as a 16-bit two's complement number: -67 becomes FF BD.
        putNumber(cell, 0, 2, static_cast<quint16>(static_cast<qint16>(levels[k])));
        putNumber(cell, 2, 2, 10231 + k);
        putNumber(cell, 4, 2, 5800 + k);
        d += cell;
    }
    return d;
}

} // namespace

KxModuleSim::KxModuleSim(SimLink *link, QObject *parent)
    : QObject(parent), m_link(link), m_channelIdle(new platform::Timer(this, MeterChannelIdleMs))
{
    m_channelIdle->setSingleShot(true);
    connect(m_channelIdle, &platform::Timer::timeout, this, [this] { endMeterChannel(ChannelEnd::Idle); });
    setFirmware(2100, 123456);
    connect(link, &SimLink::received, this, &KxModuleSim::onReceived);
    // Both ends of a connection reset the session, so nothing half received on one connection
    // carries over into the next. Blocks, clock and counters survive.
    connect(link, &SimLink::detached, this, &KxModuleSim::reset);
    connect(link, &SimLink::attached, this, &KxModuleSim::reset);
}

int KxModuleSim::blockSize(int block)
{
    if (block == 0)
        return Block00Size;
    if (block >= 1 && block <= 4)
        return 128;
    if (block >= 5 && block < BlockCount)
        return 1024;
    return 0;
}

// The last field starts at 61 and is 19 wide, so it ends exactly at the 80 bytes of the block.
QByteArray KxModuleSim::defaultBlock00(int firmware, quint32 serialNumber)
{
    QByteArray b(Block00Size, '\0');
    b[0] = char(firmware / 100);
    b[1] = char(firmware % 100);
    const bool roru = firmware >= 100 && firmware <= 499;
    b[2] = char(roru ? 0x4F : 0x41); // ROr-u: RTC, CLO, RS-485, OPTO/USB; all: H350 modem
    putNumber(b, 3, 2, 64);          // RAM [kB]
    putNumber(b, 5, 4, 0x0A000001);  // 10.0.0.1
    putText(b, 9, 16, "Mar 15 2021");
    putText(b, 25, 16, "10:20:30");
    putNumber(b, 41, 4, serialNumber);
    putText(b, 45, 16, "356938035643809");
    putText(b, 61, 19, "12.00.024");
    return b;
}

// All blocks are replaced, so a state file must be loaded after this call, not before it. Nothing
// is saved here.
void KxModuleSim::setFirmware(int firmware, quint32 serialNumber)
{
    m_blocks[0] = defaultBlock00(firmware, serialNumber);
    // A configuration as modules of this kind carry it in the field.
    for (int b = 1; b < BlockCount; ++b)
        m_blocks[static_cast<std::size_t>(b)] = sampleBlock(firmware, b, serialNumber);
}

// The number is read back from block 00, so loading or setting that block changes the firmware
// too. Bytes 21 and 0 give 2100.
int KxModuleSim::firmware() const
{
    const QByteArray &b = m_blocks[0];
    return b.size() >= 2 ? static_cast<quint8>(b[0]) * 100 + static_cast<quint8>(b[1]) : 0;
}

// A number out of range is ignored. The length is not checked and nothing is saved; those rules
// apply to writes that come over the link.
void KxModuleSim::setBlock(int block, const QByteArray &contents)
{
    if (block >= 0 && block < BlockCount)
        m_blocks[static_cast<std::size_t>(block)] = contents;
}

QByteArray KxModuleSim::block(int block) const
{
    return block >= 0 && block < BlockCount ? m_blocks[static_cast<std::size_t>(block)] : QByteArray();
}

QDateTime KxModuleSim::clock() const
{
    return platform::now().addMSecs(m_clockOffsetMs);
}

// ---------------------------------------------------------------------------------------------
// State file

bool KxModuleSim::loadState(const QString &path, QString *error)
{
    std::map<int, QByteArray> blocks;
    // The file is read completely into a separate map first, so an error in its last line leaves
    // the module's blocks unchanged.
    if (!readState(path, &blocks, error))
        return false;
    for (const auto &[block, contents] : blocks)
        setBlock(block, contents);
    return true;
}

bool KxModuleSim::readState(const QString &path, std::map<int, QByteArray> *blocks, QString *error)
{
    std::optional<QByteArray> text;
    if (!takeStateFile(path, MaxStateFileSize, &text, error))
        return false;
    // A missing file counts as success with the map left as it was, which lets a first run start
    // from the default blocks.
    if (!text)
        return true;
    QString why;
    // Block 00 carries at least the firmware version; its length follows the firmware.
    auto read = parseStateText(
        *text, BlockCount,
        [](int block) {
            return block == 0 ? StateBlockSize{2, true} : StateBlockSize{blockSize(block)};
        },
        &why);
    if (!read) {
        if (error)
            *error = notAStateFile(path, why);
        return false;
    }
    *blocks = std::move(*read);
    return true;
}

bool KxModuleSim::saveState(const QString &path, QString *error) const
{
    QByteArray out;
    // Each block is one line, its number as two hex digits: block 12 is written as "0C: ...".
    for (int b = 0; b < BlockCount; ++b)
        out += QByteArray::number(b, 16).rightJustified(2, '0').toUpper() + ": " +
               m_blocks[static_cast<std::size_t>(b)].toHex().toUpper() + '\n';
    return platform::writeFileAtomically(path, out, error);
}

// Without a state file neither signal is sent. A failed save is only signalled: the changed block
// stays in memory and the request is still accepted.
void KxModuleSim::storeState()
{
    if (m_stateFile.isEmpty())
        return;
    QString why;
    if (saveState(m_stateFile, &why))
        emit stateSaved();
    else
        emit stateNotSaved(why);
}

// ---------------------------------------------------------------------------------------------
// Receiving

void KxModuleSim::reset()
{
    // The channel must be ended first, while the flag still says it is open, so that listeners
    // hear of the dropped link.
    if (m_transparent)
        endMeterChannel(ChannelEnd::LinkDropped);
    m_configMode = false;
    m_unlocked = false;
    m_assembler.clear();
    m_wordTail.clear();
}

void KxModuleSim::leaveConfigMode()
{
    m_configMode = false;
    m_unlocked = false;
    m_assembler.clear();
}

// The state is changed before the signal, so a listener already finds the channel closed. The word
// tail is kept, because onReceived() still needs it to find a wake-up word that came in pieces.
void KxModuleSim::endMeterChannel(ChannelEnd why)
{
    m_transparent = false;
    m_channelIdle->stop();
    // Back in normal work: a new session wakes the module (and gives its password) again.
    leaveConfigMode();
    emit meterChannelClosed(why);
}

// Meter bytes restart the idle time even with no link attached. They do not pass through reply(),
// so the reply faults leave them alone.
void KxModuleSim::fromMeterPort(const QByteArray &bytes)
{
    if (!m_transparent)
        return;
    m_channelIdle->start();
    if (m_link->isAttached())
        m_link->send(bytes);
}

void KxModuleSim::onReceived(const QByteArray &bytes)
{
    if (m_transparent) {
        // The bytes belong to the meter, up to a wake-up word: that ends the channel and starts
        // a new session.
        m_channelIdle->start();
        // The meter gets the piece unchanged, even when it holds the wake-up word.
        if (toMeterPort)
            toMeterPort(bytes);
        // Keeping one byte less than the word is enough to find it across pieces: after "ENTER", a
        // piece starting with "CONFIG" completes it. The tail is then searched again below, where
        // the word gets its answer.
        if (!(m_wordTail + bytes).contains(WakeUpWord)) {
            m_wordTail = (m_wordTail + bytes).right(WakeUpWord.size() - 1);
            return;
        }
        endMeterChannel(ChannelEnd::WakeUp);
    }
    m_wordTail += bytes;
    // Each word in the piece gets its own answer. A module already unlocked stays so when woken
    // again within the session, and answers without asking for the password.
    for (qsizetype at; (at = m_wordTail.indexOf(WakeUpWord)) >= 0;) {
        m_wordTail.remove(0, at + WakeUpWord.size());
        ++m_wakeUps;
        m_configMode = true;
        m_assembler.clear();
        reply(!m_password.isEmpty() && !m_unlocked ? kx::PasswordRequired : kx::Accepted, {});
    }
    if (m_wordTail.size() > WakeUpWord.size())
        m_wordTail.remove(0, m_wordTail.size() - WakeUpWord.size());
    if (!m_configMode)
        return;
    // The whole piece is fed to the reader, so a request that follows the word in the same piece
    // is not lost.
    for (const kx::RequestReader::Request &r : m_assembler.feed(bytes)) {
        // An earlier request in this list may have ended configuration mode; those behind it are
        // then dropped.
        if (m_configMode)
            onRequest(r.type, r.data);
    }
}

void KxModuleSim::onRequest(quint8 type, const QByteArray &data)
{
    // Requests are recorded before any check, so refused ones appear in the list too.
    m_requests.append({type, data, platform::tickCount()});
    emit requestReceived(type, data);
    if (!m_password.isEmpty() && !m_unlocked && type != kx::Password) {
        reply(kx::PasswordRequired, {});
        return;
    }
    // This refusal comes before the counted one and does not use up its count. The default of -1
    // equals no byte value.
    if (type == kx::WriteBlock && !data.isEmpty() &&
        static_cast<quint8>(data[0]) == faults.refuseWriteBlock) {
        reply(kx::Refused, data.left(1));
        return;
    }
    // Only requests that carry a block or command code can use up the count; password and
    // keep-alive pass. The code is compared without regard to the type, so 0x0C matches both block
    // 12 and the meter channel command.
    const bool coded = type == kx::ReadBlock || type == kx::WriteBlock || type == kx::Command;
    if (coded && !data.isEmpty() && faults.refuseCount > 0 &&
        (faults.refuseCode < 0 || static_cast<quint8>(data[0]) == faults.refuseCode)) {
        --faults.refuseCount;
        reply(kx::Refused, data.left(1));
        return;
    }
    answer(type, data);
}

void KxModuleSim::answer(quint8 type, const QByteArray &data)
{
    const int code = data.isEmpty() ? -1 : static_cast<quint8>(data[0]);
    switch (type) {
    case kx::ReadBlock:
        if (data.size() == 1 && code < BlockCount)
            reply(kx::Accepted, data.left(1) + m_blocks[static_cast<std::size_t>(code)]);
        else
            reply(kx::Refused, data.left(1));
        break;
    case kx::WriteBlock:
        // Block 00 can be read but not written. The length must match exactly: a write of block 1
        // needs 129 bytes, the block number and 128 of contents.
        if (code >= 1 && code < BlockCount && data.size() == 1 + blockSize(code)) {
            m_blocks[static_cast<std::size_t>(code)] = data.mid(1);
            storeState();
            reply(kx::Accepted, data.left(1));
        } else {
            reply(kx::Refused, data.left(1));
        }
        break;
    case kx::Command: command(data); break;
    case kx::Password:
        // The password must arrive as the complete field, padded with zeros to its fixed width;
        // the bare text is refused if it is shorter.
        if (data == fitText(m_password, kx::PasswordSize)) {
            m_unlocked = true;
            reply(kx::Accepted, {});
        } else {
            reply(kx::Refused, {});
        }
        break;
    case kx::KeepAlive: reply(kx::Accepted, {}); break;
    default: reply(kx::Refused, {}); break;
    }
}

void KxModuleSim::command(const QByteArray &data)
{
    const quint8 code = static_cast<quint8>(data[0]);
    const QByteArray echo = data.left(1);
    switch (code) {
    case kx::CmdSignalQuality: reply(kx::Accepted, echo + char(signalQuality)); break;
    case kx::CmdDateTime:
        // The length tells the two uses apart: the code alone asks for the time, and six more
        // bytes set it, as day, month, year less 2000, hour, minute and second. 16 March 2026,
        // 10:00:00 is 10 03 1A 0A 00 00.
        if (data.size() == 1) {
            const QDateTime t = clock();
            QByteArray d = echo;
            for (int v : {t.date().day(), t.date().month(), t.date().year() - 2000, t.time().hour(),
                          t.time().minute(), t.time().second()})
                d.append(char(v));
            reply(kx::Accepted, d);
        } else if (data.size() == 7) {
            auto at = [&](int i) { return static_cast<quint8>(data[i]); };
            const QDateTime set(QDate(2000 + at(3), at(2), at(1)), QTime(at(4), at(5), at(6)));
            // Dates and times that do not exist, such as 31 February, are refused and the clock
            // stays as it was.
            if (!set.isValid()) {
                reply(kx::Refused, echo);
                break;
            }
            // Only the distance to the real time is kept, so the clock runs on after being set.
            m_clockOffsetMs = platform::now().msecsTo(set);
            reply(kx::Accepted, echo);
        } else {
            reply(kx::Refused, echo);
        }
        break;
    case kx::CmdMeterChannel:
        reply(kx::Accepted, echo);
        m_transparent = true;
        m_wordTail.clear();
        // The idle time starts with the opening, so a channel that never carries a byte closes as
        // well.
        m_channelIdle->start();
        emit meterChannelOpened();
        break;
    case kx::CmdEndConfig:
    case kx::CmdRestart:
        reply(kx::Accepted, echo);
        // The answer goes out before the mode ends. Blocks and clock are kept; only the session is
        // over, and a password is needed again.
        leaveConfigMode();
        break;
    case kx::CmdSaveAndRestart:
        reply(kx::Accepted, echo);
        storeState();
        leaveConfigMode();
        break;
    case kx::CmdBaseStations:
        reply(kx::Accepted,
              echo + (baseStations.isEmpty() ? defaultBaseStations(signalQuality) : baseStations));
        break;
    case kx::CmdEraseFirmware:
        m_firmwareImage.clear();
        m_erased = true;
        reply(kx::Accepted, echo);
        break;
    case kx::CmdWriteFirmware:
        // The code and a 4-byte address are the least a request can have; exactly five bytes are
        // accepted and write nothing.
        if (data.size() < 5) {
            reply(kx::Refused, echo);
        } else {
            // Each byte is made unsigned before the shift, otherwise values from 0x80 up could
            // spread their sign into the higher bytes. 00 01 00 00 is address 65536.
            const quint32 address = (quint32(quint8(data[1])) << 24) | (quint32(quint8(data[2])) << 16) |
                                    (quint32(quint8(data[3])) << 8) | quint32(quint8(data[4]));
            const QByteArray piece = data.mid(5);
            // The image grows up to the address given, so this limit keeps a stray address from
            // claiming gigabytes.
            if (address > 16u * 1024 * 1024) {
                reply(kx::Refused, echo);
                break;
            }
            // Gaps are filled with FF: 128 bytes at address 256 of an empty image make it 384
            // long, the first 256 of them FF. A piece inside the image overwrites only its own
            // bytes.
            if (m_firmwareImage.size() < qsizetype(address) + piece.size())
                m_firmwareImage.resize(qsizetype(address) + piece.size(), '\xFF');
            m_firmwareImage.replace(qsizetype(address), piece.size(), piece);
            reply(kx::Accepted, echo);
        }
        break;
    default: reply(kx::Refused, echo); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Replying, with the faults

void KxModuleSim::reply(quint8 type, const QByteArray &data)
{
    // This is the number the current reply will have. It starts at 1, so the fault fields left at
    // 0 match no reply.
    const int n = m_link->repliesMade() + 1;
    QByteArray bytes = kx::answerFrame(type, data);
    // The faults below change the finished frame and nothing is recomputed, so several can hit the
    // same reply.
    if (faults.badCrcReply == n)
        bytes[bytes.size() - 2] = char(bytes[bytes.size() - 2] ^ 0x5A);
    if (faults.badEndReply == n)
        bytes[bytes.size() - 1] = char(0x55);
    if (faults.badTypeReply == n)
        bytes[1] = char(bytes[1] ^ 0x10);
    if (faults.badLengthReply == n)
        bytes[2] = char(bytes[2] ^ 0x80);
    // The copy lets the noise be filled in for this reply without changing the faults the user has
    // set; noise bytes already given are kept.
    TransportFaults line = faults;
    if (faults.noiseWithStart && line.noiseBytes.isEmpty()) {
        // A start byte 0xAA, a valid reply type and a length that runs into the real frame.
        line.noiseBytes = QByteArray::fromHex("13aa040003");
    }
    m_link->sendReply(bytes, line);
}

} // namespace sim
