#pragma once

#include "meter/iec_frames.h"
#include "meter/lzqj_fields.h"
#include "meter/radio_frame.h"
#include "meter/secret_mask.h"

#include <QByteArray>
#include <QScopeGuard>
#include <QString>

namespace meter {

// The single entry for everything the meter component receives (`ApdComPortTriggerAvail`):
// each block of bytes from the port or the socket is counted, logged, appended to the answer
// buffer `SBuffer` and looked at, by the current session state, for what the states wait for:
// echoes, the identification message, the meter number of foreign meters, the answers to the
// sign-on and the addressed call, the password seed, control characters, the end of a table
// and parentheses. It stores the bytes (`ReceivedBytes`) and hands back what it found in them: the
// session's record of what has been heard (`ParserFindings`) as the block leaves it, a value the
// session takes; the state machine reads it when its next step runs. The parser never writes the
// session's record, its state or its settings: a finding that calls for a change there (a lost
// carrier, a radio registration answered, another kind of meter, the adapter's identification of
// the meter) is told to the session through its Hooks at once, and the session decides what it
// changes. It never waits, never sends and never fails towards its caller.
//
// Every search is a first-occurrence search on the buffer that remembers how far it looked, so a
// long answer is looked at once per searched text, not once per block: the work is linear in
// the bytes received.
class ReceiveParser
{
public:
    class Hooks
    {
    public:
        virtual ~Hooks() = default;
        virtual void debugLine(const QString &line) = 0;
        // The raw port log of a received block, passwords masked (called only while it is
        // switched on).
        virtual void rawReceived(const QByteArray &block) = 0;
        // A good M-Bus long frame: its user data (C field to the last data byte) and the index
        // of its last byte. True when this was the readout's last telegram.
        virtual bool mbusTelegram(const QByteArray &userData, int lastIndex) = 0;
        // The session takes the record as the parser has found it so far, before a call that
        // may read or change it (a debug line, an M-Bus telegram, the adapter's identification);
        // the parser goes on with the record as the call leaves it. False: the record is not
        // taken (and the parser keeps its own).
        virtual bool takeFindings(const ParserFindings &found)
        {
            Q_UNUSED(found)
            return false;
        }
        // Sends a radio frame at once, unframed (confirmations and registration repeats).
        virtual void sendRadioFrame(const QByteArray &frame) { Q_UNUSED(frame) }
        // What the parser found that is the session's to act on, each told at once (the parser
        // goes on with the session as the session then leaves it):
        // M-Bus bytes came;
        virtual void mbusBytesCame() {}
        // received bytes for the owner's traffic log (IsBuffLogging with IsDeviceLogging);
        virtual void trafficReceived(const QByteArray &bytes) { Q_UNUSED(bytes) }
        // the radio modem confirmed registration frame 1, 2 or 3;
        virtual void radioFrameRegistered(int frame) { Q_UNUSED(frame) }
        // the carrier of a modem link was lost;
        virtual void carrierLost() {}
        // the answer to the addressed call shows another kind of meter;
        virtual void meterTypeFound(TLZQJLT type) { Q_UNUSED(type) }
        // the adapter's answer held the meter's identification message (now in Header).
        virtual void identificationReceived() {}
    };

    // During the sign-on the answer buffer never holds more than this: an identification
    // message is a few dozen characters, and anything beyond is noise.
    static constexpr qsizetype SignOnBufferLimit = 4096;

    // What one block brought: the session's record of what has been heard, as the parser found
    // it after the block.
    struct Received
    {
        ParserFindings found;
        // The record takes it.
        void into(ParserFindings &record) const { record = found; }
    };

    // The parser stores the bytes and reads the session's record, state and settings.
    ReceiveParser(ReceivedBytes &store, const ParserFindings &record, const SessionState &session,
                  const OwnerSettings &settings, Hooks &hooks)
        : store(store), record(record), session(session), settings(settings), m_hooks(hooks)
    {
    }
    ReceiveParser(LzqjFields &fields, Hooks &hooks) : ReceiveParser(fields, fields, fields, fields, hooks) {}

    [[nodiscard]] Received feed(const QByteArray &block);
    // A secret with no mark of its own was sent: its echo is masked in the raw port log and the
    // traffic buffer wherever it comes while the answer to the log-on is awaited.
    void expectSecretEcho(const QByteArray &secret) { m_rxMask.expectEcho(secret); }
    // Looks at bytes already received and counted once more, as the answer buffer's new start
    // (what followed an answer that was discarded).
    [[nodiscard]] Received refeed(const QByteArray &text);

private:
    void run(const QByteArray &block, bool counted);
    void mbus(const QByteArray &block);
    void signOnEcho();
    void identification();
    void meterNumber();
    void meterClock();
    void signOnAnswers();
    void passwordSeed();
    void commandEcho();
    void resynchronise();
    void controlCharacters();
    void tableEnd();
    // True when it put a moved-aside front of the answer back.
    bool partialBuffering();
    // Links in stages (receive_links.cpp): the radio frame around a block, the lost carrier,
    // the keyword answers of modems, the second unit and the adapter, the adapter's header.
    QByteArray radioUnwrap(const QByteArray &block);
    void lostCarrier();
    void linkKeywords();
    void adapterHeader();
    bool packetTest();
    void log(const QString &line);
    // Runs the whole look at a block on a copy of the session's record, and returns it.
    Received look(const QByteArray &block, bool counted);
    // A call to the session: it takes the record found so far first, and the parser goes on
    // with the record as the call leaves it.
    template <class Call> auto withRecordTaken(Call call)
    {
        const bool taken = m_hooks.takeFindings(*found);
        const auto reread = qScopeGuard([&] {
            if (taken)
                *found = record;
        });
        return call();
    }

    // code(value): the value and the whole register, when the code stands in the buffer
    // followed by at least minFollow characters and a ")" after it.
    struct Register
    {
        bool found = false;
        qsizetype at = 0;      // the code
        qsizetype valueAt = 0; // the value
        qsizetype close = 0;   // the ")"
        qsizetype valueSize() const { return close - valueAt; }
    };
    Register registerAt(const QByteArray &code, int minFollow, qsizetype from = 0) const;
    // Applies a number field: plain, or made decimal without leading zeros.
    void takeNumber(const Register &r, bool decimal, bool needZmdnr);
    // Whether the block that holds a register may be taken: it has arrived whole (up to its
    // ETX and block check character) and the check is right. A damaged block sets
    // GotDamagedNumber. Answers without framing, and those of meters that send no block check,
    // are taken as they are.
    enum class Block { Incomplete, Good, Damaged };
    Block blockOf(const Register &r);
    bool numberBlockGood(const Register &r);

    ReceivedBytes &store;
    // The session's record as the session last took it, and the copy the block now being looked
    // at changes (only while it is).
    const ParserFindings &record;
    ParserFindings *found = nullptr;
    const SessionState &session;
    const OwnerSettings &settings;
    Hooks &m_hooks;
    // Passwords a line echoes are masked in the received stream as a whole, however it is split.
    SecretMaskStream m_rxMask;
    // One-call marks: the block held a "!", an STX, an ETX.
    bool m_blockBang = false;
    bool m_blockStx = false;
    bool m_blockEtx = false;
    // Received radio frames are parsed here.
    TFrameObject_ELESTER m_radio;
    // Characters the current block added to the buffer.
    qsizetype m_lastTextSize = 0;
};

} // namespace meter
