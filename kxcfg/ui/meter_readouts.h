#pragma once

#include "meter/lzqj.h"
#include "meter/trace_outputs.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kxcfg {

class ConfigSession;
class TfrmGPRS1;

// The meter family and number the meter check signs on with, chosen from the typed number.
struct MeterCheckTarget
{
    meter::TLZQJLT family = meter::mtMRV;
    QString number;
};

// The typed meter number of the meter check: none for four characters or fewer; by its 4th
// character "." the maker's older numbering, a blank its OBIS meters (both as typed); otherwise
// padded with leading zeros to 8 characters, an EMH meter when it begins with "0", else L+G.
std::optional<MeterCheckTarget> meterCheckTarget(const QString &typed);

// The family the test readout addresses for the producer chosen (-1: none, the family stays)
// and the typed meter number.
std::optional<meter::TLZQJLT> remoteMeterType(int producer, const QString &number);

// The text number of the memo line for an error of the test readout; 0 for an empty line.
int remoteErrorText(int errorCode);

// The message of a meter check that found its meter: text 124, the type, text 125, the number and
// the version after "v."; for a meter whose version the component cannot tell (it gives back the
// whole identification), the identification, named as such.
QString meterCheckMessage(const QString &type, const QString &number, const QByteArray &soft,
                          const QByteArray &identification);

// A meter that answered the call with an identification the family called does not take (a meter
// of another maker), as the messages name it: its identification message without CR LF, and the
// maker its manufacturer's mark names where the program knows it ("MERVANE", "LANDIS+GYR",
// "ELSTER", "EMH"; empty otherwise).
struct RefusedMeter
{
    QString identification;
    QString maker;
};
RefusedMeter refusedMeter(const QByteArray &header);
// "komunikatem identyfikacyjnym „/MRV5KMO-12345678-VP01.62” (licznik producenta MERVANE)": how a
// refused meter answered, for the messages.
QString refusedAnswer(const RefusedMeter &meter);

// Where a meter component's session has got to, by the texts of its states: a text each time the
// session moves to a state that has one, with how many times it has been there when it comes back
// to it (a request sent again); nothing otherwise.
class MeterStateWatch
{
public:
    void reset();
    std::optional<QString> next(int state);

private:
    int m_last = -1;      // the state of the last step
    int m_lastShown = -1; // the last state whose text was given
    QHash<int, int> m_entries;
};

// The window's two meter components and the handlers of their events: `MeterTester` checks the
// meter behind the module through the module's open meter channel, on the session's own port;
// `GPRSRead` makes a test readout over its own TCP connection to the module's transparent port.
class MeterReadouts : public QObject
{
    Q_OBJECT
public:
    MeterReadouts(TfrmGPRS1 &form, ConfigSession &session);
    ~MeterReadouts() override;

    meter::TLZQJ *MeterTester = nullptr;
    meter::TLZQJ *GPRSRead = nullptr;
    // A meter check is running.
    bool IsConnecting = false;

    // The meter channel is open: sign on to the meter on the session's port.
    void CheckMeter();
    // A module session starts or ends: the meter check lets go of the session's port.
    void moduleSessionStarting();
    void moduleSessionEnded();

    // The test readout's "Rozpocznij" and "Przerwij".
    void btnReadRemoteClick();
    void btnBreakClick();
    // The window closes: a test readout under way ends with it, and its line in the daily log says
    // so.
    void windowClosing();

    // `MeterTester`'s events.
    void MeterTesterConnect(meter::TCustomLZQJ *Sender);
    void MeterTesterError(meter::TCustomLZQJ *Sender, const QString &Command, int ErrorCode);
    void MeterTesterChangeState(meter::TCustomLZQJ *Sender);
    // `GPRSRead`'s state changes: a line of `MemoStat` for each, so a wait is never silent.
    void GPRSReadChangeState(meter::TCustomLZQJ *Sender);
    // `GPRSRead`'s events.
    void GPRSReadModemConnect(meter::TCustomLZQJ *Sender);
    void GPRSReadConnect(meter::TCustomLZQJ *Sender);
    void GPRSReadMeterReaded(meter::TCustomLZQJ *Sender, const QByteArray &Dane, bool CRC);
    void GPRSReadMeterDisconnect(meter::TCustomLZQJ *Sender);
    void GPRSReadDisconnect(meter::TCustomLZQJ *Sender);
    void GPRSReadError(meter::TCustomLZQJ *Sender, const QString &Command, int ErrorCode);

private:
    void setUpComponent(meter::TLZQJ &c);
    void memoStatLine(const QString &line);
    // Says once, in `MemoStat` and in a message, that the test readout's link to the module was
    // not made: the address and port, and the reason or, when the wait ran out, what to check.
    void readoutLinkFailed();
    // Says once, in a message and in the daily log, that the meter behind the module did not
    // answer the test readout's call: where, how long, and what to check.
    void readoutMeterSilent();
    // What the status list says of a meter of another maker: once, when its identification is
    // first refused; and at the end of the sign-on, in place of the error's own line.
    void sayRefusedMeter();
    QString refusedMeterEnd() const;
    // The chosen producer as the test readout's messages name it ("ELSTER").
    QString chosenProducer() const;
    // The end of a meter check: the button back, the module session over.
    void meterCheckOver();

    TfrmGPRS1 &m_form;
    ConfigSession &m_session;
    // The meter check's number and its states; the test readout's states while it runs.
    QString m_checkNumber;
    MeterStateWatch m_checkStates;
    MeterStateWatch m_readoutStates;
    bool m_readoutRunning = false;
    bool m_readoutLinkUp = false;      // the link to the module's transparent port was made
    bool m_readoutFailureSaid = false; // its failure has been said
    bool m_readoutBroken = false;      // "Przerwij" was pressed
    QByteArray m_refusedSaid;          // the identification of another maker's meter said last
    qint64 m_readoutLinkUpAt = 0;      // when the link to the module's transparent port was made
    std::unique_ptr<meter::MemoLines> m_memo1;
    // The traffic view as each component writes to it: whatever one does to its own (attaching,
    // letting go) leaves the other's alone.
    std::unique_ptr<meter::TerminalView> m_checkTerminal;
    std::unique_ptr<meter::TerminalView> m_terminal;
};

} // namespace kxcfg
