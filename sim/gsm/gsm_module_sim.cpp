/*
 * Plays the GSM module's side of the link: received bytes become requests, requests read or change
 * the block records, and answers go back as frames. The path runs from onReceived through the
 * frame reader to onRequest, which ends in answer when there is something to say. The records in
 * m_blocks are shared by the protocol, the password setter and the state file code, and each is
 * expected to keep the size blockSize gives for the family and firmware. Changes accepted over the
 * link are passed to storeState, which writes them out if a state file is set.
 */
#include "gsm_module_sim.h"

#include "sim/common/state_file.h"

#include "platform/save_file.h"
#include "platform/time_source.h"
#include "platform/win1250.h"

namespace sim {

using namespace gsmlink;
using namespace gsmrec;

GsmModuleSim::GsmModuleSim(Family family, int firmware, QObject *parent)
    : QObject(parent), m_family(family), m_firmware(firmware)
{
    factoryReset();
}

void GsmModuleSim::factoryReset()
{
    for (int b = 0; b < BlockCount; ++b)
        m_blocks[static_cast<std::size_t>(b)] = factoryImage(static_cast<quint8>(b), m_family, m_firmware);
}

QByteArray GsmModuleSim::blockImage(quint8 block) const
{
    return block < BlockCount ? m_blocks[block] : QByteArray();
}

bool GsmModuleSim::setBlockImage(quint8 block, const QByteArray &image)
{
    if (block >= BlockCount || image.size() != blockSize(block, m_family, m_firmware))
        return false;
    m_blocks[block] = image;
    return true;
}

void GsmModuleSim::attach(SimLink *link)
{
    m_link = link;
    connect(link, &SimLink::received, this, &GsmModuleSim::onReceived);
    // A new connection must log in again and must not inherit half a frame from the last one.
    connect(link, &SimLink::attached, this, [this]() {
        m_loggedIn = false;
        m_receiver.clear();
        m_logPage = 0;
    });
    connect(link, &SimLink::detached, this, [this]() {
        m_loggedIn = false;
        m_receiver.clear();
    });
}

// Writes the password into the security record, which is what a log-in is compared with, and keeps
// a copy so that setStateText can put it back over a loaded record.
void GsmModuleSim::setPassword(const QString &password)
{
    m_password = platform::toWin1250(password);
    putText(m_blocks[Security], RemotePasswordOffset, RemotePasswordWidth, *m_password);
}

void GsmModuleSim::onReceived(const QByteArray &bytes)
{
    // A module stays silent on anything it cannot read.
    for (const RequestReader::Request &r : m_receiver.feed(bytes))
        onRequest(r.channel, r.payload);
}

void GsmModuleSim::onRequest(quint8 channel, const QByteArray &payload)
{
    // Recorded before any check, so requests also holds payloads that get no answer.
    requests.append(payload);
    if (payload.isEmpty())
        return;
    const auto code = static_cast<quint8>(payload[0]);
    // A request without a second byte gets 0xFF, which lies past the 16 blocks, so such a read
    // finds no image and stays unanswered.
    const quint8 block = payload.size() > 1 ? static_cast<quint8>(payload[1]) : 0xFF;

    if (channel == LogChannel) {
        if (code != LogRequest || (block != LogFirst && block != LogNext))
            return;
        // The page position lives between requests: LogFirst rewinds it and each LogNext moves one
        // page on, even past the last entry.
        m_logPage = block == LogFirst ? 0 : m_logPage + 1;
        answer(LogChannel, QByteArray(1, char(LogAnswer)) + char(block) + logPage(m_logPage));
        return;
    }
    if (channel != ConfigChannel)
        return;

    if (code == LoginRequest) {
        const QByteArray typed = textOf(payload.mid(1, RemotePasswordWidth));
        // A wrong password also ends an earlier log-in. Both sides go through textOf, so they are
        // compared in the same form.
        m_loggedIn = typed == textOf(m_blocks[Security].mid(RemotePasswordOffset, RemotePasswordWidth));
        answer(ConfigChannel, QByteArray(1, char(Answer)) + char(m_loggedIn ? 1 : 0));
        return;
    }
    const QByteArray head = QByteArray(1, char(Answer)) + char(block);
    if (code == ReadRequest) {
        // Without the required log-in the module is silent rather than answering with a refusal,
        // so the other side sees no reply.
        if (m_requireLogin && !m_loggedIn)
            return;
        const QByteArray image = blockImage(block);
        if (!image.isEmpty())
            answer(ConfigChannel, head + image);
        return;
    }
    if (code != WriteRequest)
        return;
    switch (block) {
    case FactorySettings:
        factoryReset();
        ++factoryResets;
        answer(ConfigChannel, head + char(1));
        storeState();
        return;
    case SaveConfig:
    case ClearLog:
        if (m_requireLogin && !m_loggedIn)
            return;
        if (block == SaveConfig)
            ++savesDone;
        else {
            ++logClears;
            m_logEntries = 0;
        }
        answer(ConfigChannel, head + char(block == int(faults.refuseWriteBlock) ? 0 : 1));
        return;
    default: break;
    }
    if (m_requireLogin && !m_loggedIn)
        return;
    const QByteArray data = payload.mid(2);
    const bool writable = block >= Config && block <= Serial;
    // setBlockImage comes last in the chain, so a block that is not writable or is set to be
    // refused is never changed. The default refuseWriteBlock of -1 matches no block, because the
    // quint8 is compared as an int.
    const bool accepted = writable && block != faults.refuseWriteBlock && setBlockImage(block, data);
    answer(ConfigChannel, head + char(accepted ? 1 : 0));
    // The answer has already been sent, so a failed write to the state file does not alter it and
    // is reported by signal only.
    if (accepted)
        storeState();
}

// Builds a page of made-up entries that depend only on their index, so the same page reads the
// same until the entry count changes. A page always has its full number of entries; those past the
// end start with 0xFF and are otherwise zero.
QByteArray GsmModuleSim::logPage(int page) const
{
    static const quint8 ids[] = {1, 2, 9, 20, 40, 101, 200, 30};
    QByteArray out;
    for (int i = 0; i < LogEntriesPerAnswer; ++i) {
        const int n = page * LogEntriesPerAnswer + i;
        QByteArray e(LogEntrySize, '\0');
        if (n >= m_logEntries) {
            e[0] = char(0xFF); // the end of the log
        } else {
            e[0] = 1;
            e.replace(1, 6, QByteArray::fromHex("00070e050315"));
            // Overwrites the first of the six bytes just placed, so it must follow the replace.
            // For n = 61 this byte is 1, the id is 101, the number at offset 9 is 1 and the text
            // is "wpis 62".
            e[1] = char(n % 60);
            e[7] = char(ids[n % 8]);
            e[8] = 2;
            putU16(e, 9, static_cast<quint16>(n % 12));
            putText(e, 11, 31, QByteArray("wpis ") + QByteArray::number(n + 1));
        }
        out += e;
    }
    return out;
}

void GsmModuleSim::answer(quint8 channel, const QByteArray &payload)
{
    if (!m_link)
        return;
    // The number this answer is about to take; it must be read before sendReply. Numbers start at
    // 1, so a fault left at 0 hits nothing.
    const int number = m_link->repliesMade() + 1;
    // Shortened before framing, so the checksum is computed over the short payload and still fits
    // it.
    const QByteArray sent = number == faults.shortAnswer ? payload.left(payload.size() - 1) : payload;
    const QByteArray frame = answerFrame(channel, sent, number == faults.badFcsAnswer);
    QByteArray chunk;
    if (faults.join && !m_previousAnswer.isEmpty())
        chunk += m_previousAnswer;
    if (number == faults.damagedCopyBefore)
        chunk += answerFrame(channel, sent, true);
    chunk += frame;
    // Keeps the bare frame, not the chunk; otherwise join would make each chunk contain all the
    // earlier ones.
    m_previousAnswer = frame;
    // Copies just the line faults, so the default noise can be filled in without changing the
    // public faults member.
    TransportFaults line = faults;
    if (line.noiseBytes.isEmpty())
        line.noiseBytes =
            QByteArray("AT\r\nNO CARRIER\r\n\x01\x02") + char(Flag) + char(Flag); // and an empty frame
    m_link->sendReply(chunk, line);
}

// ---------------------------------------------------------------------------------------------
// State file

QString GsmModuleSim::stateText() const
{
    QString out;
    for (int block = 0; block < BlockCount; ++block) {
        out += QStringLiteral("%1: %2\n")
                   .arg(block, 2, 16, QLatin1Char('0'))
                   .toUpper()
                   .arg(QString::fromLatin1(blockImage(static_cast<quint8>(block)).toHex().toUpper()));
    }
    return out;
}

bool GsmModuleSim::setStateText(const QByteArray &text, QString *error)
{
    // The whole text is parsed before a record is touched, so a refused text changes nothing.
    // Blocks the text does not mention keep their current records.
    const auto blocks = parseStateText(
        text, BlockCount,
        [this](int block) {
            return StateBlockSize{blockSize(static_cast<quint8>(block), m_family, m_firmware)};
        },
        error);
    if (!blocks)
        return false;
    for (const auto &[block, image] : *blocks)
        m_blocks[static_cast<std::size_t>(block)] = image;
    if (m_password)
        putText(m_blocks[Security], RemotePasswordOffset, RemotePasswordWidth, *m_password);
    return true;
}

bool GsmModuleSim::loadState(const QString &path, QString *error)
{
    // Only a regular text file of a state's size is read: a FIFO in its place never blocks, and a
    // device such as /dev/zero is not read until memory runs out. A file not there yet is a new
    // state: the factory records.
    std::optional<QByteArray> text;
    if (!takeStateFile(path, maxStateFileBytes, &text, error))
        return false;
    QString why;
    // No text means there is no file yet; the records stay as they are and loading succeeds.
    if (!text || setStateText(*text, &why))
        return true;
    if (error)
        *error = notAStateFile(path, why);
    return false;
}

bool GsmModuleSim::saveState(const QString &path, QString *error) const
{
    return platform::writeFileAtomically(path, stateText().toLatin1(), error, true);
}

void GsmModuleSim::storeState()
{
    QString why;
    if (!m_stateFile.isEmpty() && !saveState(m_stateFile, &why))
        emit stateNotSaved(why);
}

} // namespace sim
