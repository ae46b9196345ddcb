#pragma once

#include "gsm_sim_frame.h"
#include "gsm_sim_records.h"

#include "sim/common/sim_link.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <optional>

namespace sim {

// The line's faults (see TransportFaults) and the module's own; answers are numbered from 1.
struct GsmSimFaults : TransportFaults
{
    int badFcsAnswer = 0;      // answer number N goes out with a damaged checksum
    int damagedCopyBefore = 0; // answer number N follows a copy of itself with a damaged checksum
    int shortAnswer = 0;       // answer number N lacks its last byte (its checksum is right)
    bool join = false;         // every answer in one chunk behind a repeat of the previous answer
    int refuseWriteBlock = -1; // writes of this block are answered "refused"
};

// A GSM module as the configurators see it: it answers read, write, save, factory-settings,
// clear-log, log-in and event-log requests in 7E frames. Over TCP it wants the log-in (its
// remote configuration password) before reads and writes. Its records can be kept in a state
// file, one line "NN: HEX" per block, loaded at start and written after every accepted write.
class GsmModuleSim : public QObject
{
    Q_OBJECT
public:
    using Family = gsmrec::Family;
    // firmware: 102 or 103 for the XJ family, 1200 for the KX family.
    GsmModuleSim(Family family, int firmware, QObject *parent = nullptr);

    void attach(SimLink *link);
    Family family() const { return m_family; }
    int firmware() const { return m_firmware; }

    // Log-in needed before reads and writes (a TCP link).
    void setRequireLogin(bool on) { m_requireLogin = on; }
    // The remote configuration password (stored in the security record). Set from the command
    // line, it also wins over the one of a state file loaded later.
    void setPassword(const QString &password);
    // Number of event-log entries the module holds.
    void setLogEntries(int count) { m_logEntries = count; }
    int logEntryCount() const { return m_logEntries; }

    // Reads the state file (sim/common/state_file.h); a missing one leaves the factory records.
    // False, with a Polish message that names the file, when it is no regular text file, larger
    // than maxStateFileBytes, not a state, or could never be written where it is named.
    bool loadState(const QString &path, QString *error = nullptr);
    static constexpr qint64 maxStateFileBytes = qint64{64} * 1024;
    bool saveState(const QString &path, QString *error = nullptr) const;
    // Written after every accepted write when set.
    void setStateFile(const QString &path) { m_stateFile = path; }
    QString stateText() const;
    bool setStateText(const QByteArray &text, QString *error = nullptr);

    // The module's record of a block, as it would answer a read (empty for no such block).
    QByteArray blockImage(quint8 block) const;
    // Replaces a block's record; false (nothing changed) unless it has the block's size.
    bool setBlockImage(quint8 block, const QByteArray &image);
    // The records of a module of this family and firmware as it leaves the factory.
    void factoryReset();

    GsmSimFaults faults;

    // What happened, for tests.
    QList<QByteArray> requests; // payloads of the requests received, in order
    int repliesSent() const { return m_link ? m_link->repliesMade() : 0; }
    int savesDone = 0;
    int factoryResets = 0;
    int logClears = 0;
    bool loggedIn() const { return m_loggedIn; }

signals:
    // The state file could not be written (why names the file and says why).
    void stateNotSaved(const QString &why);

private:
    void onReceived(const QByteArray &bytes);
    void onRequest(quint8 channel, const QByteArray &payload);
    void answer(quint8 channel, const QByteArray &payload);
    QByteArray logPage(int page) const;
    void storeState();

    static constexpr int BlockCount = 16; // 0x00..0x0F

    Family m_family;
    int m_firmware;
    std::array<QByteArray, BlockCount> m_blocks;
    QPointer<SimLink> m_link;
    gsmlink::RequestReader m_receiver;
    bool m_requireLogin = false;
    bool m_loggedIn = false;
    int m_logEntries = 0;
    int m_logPage = 0;
    QByteArray m_previousAnswer;
    QString m_stateFile;
    std::optional<QByteArray> m_password; // the password given, kept over loaded records
};

} // namespace sim
