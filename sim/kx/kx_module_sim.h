#pragma once

#include "kx_sim_frame.h"

#include "sim/common/sim_link.h"

#include "platform/time_source.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>

namespace sim {

// A KX module in configuration mode, as the configurator meets it: it wakes on the word
// "ENTERCONFIG" (in any pieces), asks for its access password when it has one, and answers
// reads and writes of blocks 00..0C, the commands of type 0x03 and the keep-alive. Its replies
// can be spoiled on purpose (Faults) to try the configurator's error paths.
class KxModuleSim : public QObject
{
    Q_OBJECT
public:
    // The line's faults (see TransportFaults; the answer to the wake-up word is reply 1) and
    // the module's own.
    struct Faults : TransportFaults
    {
        int badCrcReply = 0;         // this reply carries a wrong CRC
        int badEndReply = 0;         // this reply ends with a wrong byte
        int badTypeReply = 0;        // this reply's type byte is spoilt (0x04 becomes 0x14)
        int badLengthReply = 0;      // this reply's length says 32 kB more than it carries
        bool noiseWithStart = false; // the noise holds a 0xAA that starts no frame
        int refuseCount = 0;         // this many requests are refused (0x05) ...
        int refuseCode = -1;         // ... those whose block or command code is this (any when -1)
        int refuseWriteBlock = -1;   // every write of this block is refused (0x05), its reads answered
    };

    static constexpr int BlockCount = 13; // 00..0C

    explicit KxModuleSim(SimLink *link, QObject *parent = nullptr);

    // The firmware number (major x 100 + minor) and serial number; block 00 is built anew and
    // blocks 01..0C get the configuration such a module has in the field.
    void setFirmware(int firmware, quint32 serialNumber = 0);
    int firmware() const;
    // An access password (empty: none).
    void setPassword(const QByteArray &password) { m_password = password; }
    void setBlock(int block, const QByteArray &contents);
    QByteArray block(int block) const;
    // The contents a block has when nothing was loaded: zeros (block 00 from the firmware).
    static QByteArray defaultBlock00(int firmware, quint32 serialNumber);
    static int blockSize(int block);

    // The state file (sim/common/state_file.h): lines "NN: HEX..." (block number, then its
    // contents). Loading replaces the blocks it names, all or none; a file not there yet leaves
    // them as they are. With a file set, every accepted write saves all blocks to it. Only a regular
    // text file of at most MaxStateFileSize bytes, that could be written where it is named, is
    // loaded; a refusal says why in Polish, naming the file.
    static constexpr qint64 MaxStateFileSize = 1 << 20;
    bool loadState(const QString &path, QString *error = nullptr);
    // The blocks the state file holds, read as loadState() reads them, into no module: none when
    // there is no file yet.
    static bool readState(const QString &path, std::map<int, QByteArray> *blocks, QString *error = nullptr);
    bool saveState(const QString &path, QString *error = nullptr) const;
    void setStateFile(const QString &path) { m_stateFile = path; }

    Faults faults;
    int signalQuality = 20;
    // The module's meter port. Once the channel to it is open (command 0x0C), what the
    // configurator sends goes out there, and what comes in from the meter (fromMeterPort) goes
    // back to the configurator unchanged. Without a meter port the bytes are lost.
    //
    // The channel ends when no byte has passed either way for MeterChannelIdleMs (the module
    // leaves configuration mode with it), when the configurator's bytes carry the wake-up word
    // (the module answers it as always: a new session), or when the link drops.
    static constexpr int MeterChannelIdleMs = 12000;
    enum class ChannelEnd { Idle, WakeUp, LinkDropped };
    std::function<void(const QByteArray &)> toMeterPort;
    void fromMeterPort(const QByteArray &bytes);
    bool meterChannelOpen() const { return m_transparent; }
    QByteArray baseStations; // the data of the 0x11 reply after its code (44-byte GSM layout by default)

    // What happened, for tests.
    bool inConfigMode() const { return m_configMode; }
    int repliesSent() const { return m_link->repliesMade(); }
    // Every request frame received (the wake-up words not included), type and data.
    struct Request
    {
        quint8 type;
        QByteArray data;
        qint64 tick;
    };
    const QList<Request> &requests() const { return m_requests; }
    int wakeUpWords() const { return m_wakeUps; }
    QDateTime clock() const;
    const QByteArray &firmwareImage() const { return m_firmwareImage; }
    bool firmwareErased() const { return m_erased; }

signals:
    void requestReceived(quint8 type, const QByteArray &data);
    void meterChannelOpened();
    void meterChannelClosed(sim::KxModuleSim::ChannelEnd why);
    void stateSaved();
    // The state file could not be written (why names the file and says why).
    void stateNotSaved(const QString &why);

private:
    void onReceived(const QByteArray &bytes);
    void onRequest(quint8 type, const QByteArray &data);
    void answer(quint8 type, const QByteArray &data);
    void command(const QByteArray &data);
    // Writes the state file, when one is set: stateSaved() or stateNotSaved().
    void storeState();
    void reply(quint8 type, const QByteArray &data);
    void leaveConfigMode();
    void endMeterChannel(ChannelEnd why);
    void reset();

    SimLink *m_link;
    kx::RequestReader m_assembler;
    QByteArray m_wordTail; // the last bytes received, where the wake-up word is looked for
    std::array<QByteArray, BlockCount> m_blocks;
    QByteArray m_password;
    QString m_stateFile;

    bool m_configMode = false;
    bool m_unlocked = false;
    bool m_transparent = false;
    platform::Timer *m_channelIdle; // runs while the meter channel is open
    int m_wakeUps = 0;
    QList<Request> m_requests;
    qint64 m_clockOffsetMs = 0;
    QByteArray m_firmwareImage;
    bool m_erased = false;
};

} // namespace sim
