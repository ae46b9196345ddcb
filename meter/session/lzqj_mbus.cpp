// The M-Bus session of the meter component: the link reset, the selection by secondary address,
// the application reset that chooses the readout, the telegram requests with the alternating
// frame count bit, the idle state for commands and the two broadcasts; the telegram decoder's
// entry; the command frames; and the M-Bus request of an online readout. The codec itself
// (telegrams, record table, frames) is in meter/mbus/.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/lzqj_errors.h"
#include "meter/mbus/mbus_frames.h"
#include "meter/mbus/mbus_telegram.h"

namespace meter {

namespace {

bool isMBusReadoutMode(TLZQJMode mode)
{
    return mode == lcmRR || mode == lcmRU1 || mode == lcmRU2;
}

QString dateTimeText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

} // namespace

// ----------------------------------------------------------------------------------------------
// Addresses and sending

bool MBusReadout::mbusAddress(const QString &tag, quint8 *address)
{
    if (FMBusAddr == atExtended) {
        *address = mbus::SecondaryAddressing;
        return true;
    }
    const std::optional<quint8> primary = mbus::primaryAddress(FMBusNo);
    if (!primary) {
        statusLine(
            QStringLiteral("Błędny adres MBus: '%1' (dozwolone 0..250)").arg(QString::fromLatin1(FMBusNo)),
            tag);
        return false;
    }
    *address = *primary;
    return true;
}

void MBusReadout::sendMBusFrame(const QByteArray &frame)
{
    _mbusFrame = frame;
    _mbusData =
        frame.size() > 6 && quint8(frame.at(0)) == 0x68 ? frame.mid(4, frame.size() - 6) : frame.mid(1, 2);
    LastCommand = frame;
    GotACK = false;
    Counter = 1;
    IleCykli = 0;
    Timer = platform::tickCount();
    t_ansiBuf.clear(); // what came before answers an earlier frame
    COMPutString(WrapTransparent(LastCommand));
    WasLastTelegram = false;
}

bool MBusReadout::sendMBusCommand(const std::optional<QByteArray> &frame, const QString &tag)
{
    if (!frame) {
        statusLine(QStringLiteral("Polecenie MBus odrzucone"), tag);
        return false;
    }
    FCommandList.clear();
    changedFromOutside();
    sendMBusFrame(*frame);
    KMObuff.clear();
    MachineState = ms_WaitForAcceptMBusCommand;
    return true;
}

void MBusReadout::mbusGiveUp(const QString &tag, const QString &line, const QString &dangerLine, int code)
{
    statusLine(line, tag);
    ConnectionDangerState = false;
    AddToDebug(dangerLine);
    endWithError(code, tag);
}

// ----------------------------------------------------------------------------------------------
// The commands. A command that would go out malformed or to the wrong meters is refused before
// anything changes: the command queue, the buffer and the session state stay as they were.

bool MBusReadout::SetMBusBasicAddress(quint8 _newaddress)
{
    const QString tag = QStringLiteral("SetMBusBasicAddress");
    statusLine(QStringLiteral("Wejście w SetMBusBasicAddress %1").arg(_newaddress), tag);
    quint8 a = 0;
    if (!mbusAddress(tag, &a))
        return false;
    std::optional<QByteArray> frame;
    if (_newaddress <= mbus::LastPrimaryAddress)
        frame = mbus::setPrimaryAddressFrame(a, _newaddress);
    return sendMBusCommand(frame, tag);
}

bool MBusReadout::SetMBusExtendedAddress(qint64 _newaddress)
{
    const QString tag = QStringLiteral("SetMBusExtendedAddress");
    const std::optional<QByteArray> bcd = mbus::encodeBcd8(_newaddress);
    statusLine(QStringLiteral("Wejście w SetMBusExtendedAddress %1").arg(_newaddress), tag);
    quint8 a = 0;
    if (!mbusAddress(tag, &a))
        return false;
    return sendMBusCommand(bcd ? mbus::setSecondaryAddressFrame(a, _newaddress) : std::nullopt, tag);
}

bool MBusReadout::SetMBusSpeed(int _newspeed)
{
    const QString tag = QStringLiteral("SetMBusSpeed");
    statusLine(QStringLiteral("Wejście w SetMBusSpeed %1").arg(_newspeed), tag);
    quint8 a = 0;
    if (!mbusAddress(tag, &a))
        return false;
    return sendMBusCommand(mbus::setSpeedFrame(a, _newspeed), tag);
}

bool MBusReadout::SetMBusDTByAddr(const QDateTime &_newdt)
{
    const QString tag = QStringLiteral("SetMBusDTByAddr");
    statusLine(QStringLiteral("Wejście w SetMBusDTByAddr %1").arg(dateTimeText(_newdt)), tag);
    quint8 a = 0;
    if (!mbusAddress(tag, &a))
        return false;
    return sendMBusCommand(mbus::setDateTimeFrame(a, _newdt), tag);
}

void MBusReadout::GetDTFrame(const QDateTime &dt)
{
    statusLine(QStringLiteral("Ustawianie ramki: %1").arg(dateTimeText(dt)), QStringLiteral("GetDTFrame"));
    sendMBusFrame(mbus::setDateTimeFrame(mbus::BroadcastAddress, dt));
}

void MBusReadout::GetTableFrame(quint8 table)
{
    statusLine(QStringLiteral("Ustawianie ramki: %1").arg(table), QStringLiteral("GetTableFrame"));
    sendMBusFrame(mbus::tableFrame(table));
}

bool MBusReadout::readOnlineMBus(quint32 co_stany)
{
    const QString tag = QStringLiteral("ReadOnline");
    quint8 a = 0;
    if (!mbusAddress(tag, &a)) {
        IsOnlineReaded = false;
        return false;
    }
    changedFromOutside();
    DataLimit = co_stany != 0 ? 4 : 2;
    sendMBusFrame(mbus::applicationReset(a, co_stany != 0 ? 0x40 : 0x50));
    // The readout after the reset starts its frame count afresh, as the one of a session does,
    // and a meter that numbers its answers from 1 in each readout may repeat the last access
    // number taken: it is forgotten.
    NextFCB = 1;
    LastMBusAccess = -1;
    KMObuff.clear();
    _mbusMeterNo.clear();
    _mbusMeterVer.clear();
    GotHeader = false;
    MachineState = ms_WaitForAcceptMBusWorkMode;
    return true;
}

// ----------------------------------------------------------------------------------------------
// The telegram decoder's entry

bool MBusReadout::GetData(const QByteArray &Data)
{
    if (!GotHeader) {
        if (const std::optional<mbus::TelegramHeader> h = mbus::readTelegramHeader(Data)) {
            _mbusMeterType = h->meterType;
            if (h->meterType <= 1)
                _mbusMeterVer = h->meterVer;
            _mbusExtAddr = h->extAddr;
            _mbusProducent = h->producent;
        }
    }
    const mbus::TelegramResult r = mbus::decodeTelegram(Data, {_mbusMeterType, _mbustemp});
    if (r.decoded) {
        KMObuff += r.text;
        _mbustemp = r.state.temp;
        if (r.meterNo) {
            _mbusMeterNo = *r.meterNo;
            const mbus::MBusIdentity id =
                mbus::makeMBusHeader(_mbusMeterNo, _mbusMeterType, _mbusMeterVer, portBaud());
            Header = id.header;
            if (!id.model.isEmpty())
                typek = id.model;
            if (!IsOnlineReaded) {
                GotHeader = true;
                const QString tag = QStringLiteral("GetData");
                reportConnected(tag, QStringLiteral("ConnectedMBUS"));
            }
        }
    } else {
        // The telegram is not taken: it counts as not received and is asked for again.
        GotGoodTelegram = false;
        AddToDebug(QStringLiteral("MBus: Timeout decode"));
        AddToDebug(QStringLiteral("MBus: telegram odrzucony na pozycji %1, rekord %2")
                       .arg(r.stoppedAt)
                       .arg(QString::fromLatin1(r.failedKey.toHex(' ').toUpper())));
        GotBadTelegram = true;
    }
    ++IleCykli;
    if (owner()->OnOnMeterReading) {
        try {
            owner()->OnOnMeterReading(owner(), IleCykli, DataLimit);
        } catch (...) {
            // An exception of the owner's handler goes no further: the session goes on.
        }
    }
    return r.decoded && r.last;
}

// ----------------------------------------------------------------------------------------------
// The session states

void MBusReadout::stInitMBusConnection()
{
    const QString tag = stateTag();
    statusLine(QStringLiteral("Inicjalizacja MBus: SND_NKE"), tag);
    if (FWithTransparentETH) {
        FWatchDogInterval = 600;
    } else {
        switch (portBaud()) {
        case 300: FWatchDogInterval = 2400; break;
        case 600: FWatchDogInterval = 1200; break;
        case 1200: FWatchDogInterval = 600; break;
        case 2400: FWatchDogInterval = 380; break;
        case 4800: FWatchDogInterval = 260; break;
        case 9600: FWatchDogInterval = 200; break;
        default: break;
        }
    }
    quint8 a = 0;
    if (!mbusAddress(tag, &a)) {
        endWithError(leNoConnect, tag);
        return;
    }
    GotACK = false;
    LastMBusAccess = -1;
    Timer = platform::tickCount();
    LastCommand = mbus::sndNke(a);
    t_ansiBuf.clear();
    if (FMBusAddr == atBasic)
        COMPutString(WrapTransparent(LastCommand));
    else
        GotACK = true;
    MachineState = ms_WaitForInitMBusAccept1;
}

// No acknowledgement within the watchdog interval: the connection is set up again from SND_NKE
// while tries remain, else the session ends.
void MBusReadout::mbusConnectTimedOut(const QString &tag, const QString &retryLine, const QString &dangerLine)
{
    const AnswerWait w =
        mbusWait(FConnectTries, tag, retryLine, QStringLiteral("NIE ZESTAWIONO POŁĄCZENIA !!!"), dangerLine,
                 leNoConnect, [this] {
                     resumeIn(timeouts::kMBusSetupPause, [this] { MachineState = ms_InitMBusConnection; });
                 });
    awaitAnswer(Heard::Nothing, w, Counter);
}

AnswerWait MBusReadout::mbusWait(int limit, const QString &tag, const QString &retryLine,
                                 const QString &giveUpLine, const QString &dangerLine, int code,
                                 std::function<void()> askAgain)
{
    // Every look past the time-out is reported, whether a try is left or not.
    return {.timeout = qint64(FWatchDogInterval),
            .limit = limit,
            .askAgain =
                [this, tag, retryLine, askAgain = std::move(askAgain)] {
                    statusLine(retryLine, tag);
                    askAgain();
                },
            .giveUp =
                [this, tag, retryLine, giveUpLine, dangerLine, code] {
                    statusLine(retryLine, tag);
                    mbusGiveUp(tag, giveUpLine, dangerLine, code);
                }};
}

void MBusReadout::resendMBusFrame(qint64 pauseMs)
{
    resumeIn(pauseMs, [this] {
        Timer = platform::tickCount();
        t_ansiBuf.clear();
        COMPutString(WrapTransparent(LastCommand));
    });
}

void MBusReadout::stWaitForInitMBusAccept1()
{
    const QString tag = stateTag();
    if (GotACK) {
        statusLine(QStringLiteral("Inicjalizacja MBus: Jest ACK na SND_NKE"), tag);
        t_ansiBuf.clear();
        Timer = platform::tickCount();
        if (FMBusAddr == atExtended) {
            statusLine(QStringLiteral("Inicjalizacja MBus: Adresacja rozszerzona"), tag);
            const std::optional<QByteArray> secondary = mbus::secondaryAddress(FMBusNo);
            const std::optional<QByteArray> frame =
                secondary ? mbus::selectBySecondaryAddress(*secondary) : std::nullopt;
            if (!frame) {
                statusLine(
                    QStringLiteral("Błędny adres rozszerzony MBus: '%1'").arg(QString::fromLatin1(FMBusNo)),
                    tag);
                endWithError(leNoConnect, tag);
                return;
            }
            FMBusNo = *secondary;
            GotACK = false;
            LastCommand = *frame;
            COMPutString(WrapTransparent(LastCommand));
        } else {
            GotACK = true; // nothing to select
        }
        MachineState = ms_WaitForInitMBusAccept2;
        return;
    }
    mbusConnectTimedOut(tag, QStringLiteral("Inicjalizacja MBus: Ponowienie SND_NKE"),
                        QStringLiteral("Status: ConnectionDangerState=False [%1]").arg(tag));
}

void MBusReadout::stWaitForInitMBusAccept2()
{
    const QString tag = stateTag();
    if (GotACK) {
        statusLine(QStringLiteral("Inicjalizacja MBus: Jest ACK na adres"), tag);
        t_ansiBuf.clear();
        Counter = 1;
        // The bus rests a moment before the application reset.
        resumeIn(timeouts::kMBusSetupPause, [this, tag] {
            Timer = platform::tickCount();
            if (!isMBusReadoutMode(FLZQJMode))
                FLZQJMode = lcmRU1;
            quint8 a = 0;
            if (!mbusAddress(tag, &a))
                a = mbus::SecondaryAddressing; // checked when the session began
            quint8 subcode = 0x00;
            if (FLZQJMode == lcmRU2) {
                subcode = 0x09;
                DataLimit = 12;
            } else if (FLZQJMode == lcmRU1) {
                DataLimit = 34;
            } else {
                subcode = 0x41;
                DataLimit = 1;
                Header.clear();
            }
            LastCommand = mbus::applicationReset(a, subcode);
            GotACK = false;
            LastMBusAccess = -1; // a readout starts: its telegrams are numbered afresh
            IleCykli = 0;
            COMPutString(WrapTransparent(LastCommand));
            NextFCB = 1;
            MachineState = ms_WaitForAcceptMBusWorkMode;
        });
        return;
    }
    mbusConnectTimedOut(tag, QStringLiteral("Inicjalizacja MBus: Ponawianie adresu"),
                        QStringLiteral("Status: ConnectionDangerState=False  [%1]").arg(tag));
}

void MBusReadout::stWaitForAcceptMBusWorkMode()
{
    const QString tag = stateTag();
    if (GotACK) {
        if (isMBusReadoutMode(FLZQJMode)) {
            WasLastTelegram = false;
            KMObuff.clear();
            _mbusMeterNo.clear();
            _mbusMeterVer.clear();
            GotHeader = false;
            MachineState = ms_ReadNextMBusTelegram;
        } else {
            IdleStart = platform::tickCount();
            AddToDebug(QStringLiteral("IdleStart 47"));
            MachineState = ms_MBusIdle;
        }
        return;
    }
    awaitAnswer(Heard::Nothing,
                mbusWait(FMaxTries, tag, QStringLiteral("MBus: Ponawianie wyboru tabeli"),
                         QStringLiteral("Brak odpowiedzi na wybór danych"),
                         QStringLiteral("Status: ConnectionDangerState=False [%1]").arg(tag), leTooManyTries,
                         [this] { resendMBusFrame(timeouts::kMBusSetupPause); }),
                Counter);
}

void MBusReadout::stReadNextMBusTelegram()
{
    if (isMBusReadoutMode(FLZQJMode)) {
        statusLine(QStringLiteral("MBus: Odczyt telegramu"), QStringLiteral("ms_ReadNextMBusTelegram"));
        const bool fcb = NextFCB == 1;
        NextFCB = fcb ? 0 : 1;
        quint8 a = 0;
        if (!mbusAddress(QStringLiteral("ms_ReadNextMBusTelegram"), &a))
            a = mbus::SecondaryAddressing;
        LastCommand = mbus::reqUd2(a, fcb);
        GotGoodTelegram = GotBadTelegram = false;
        Counter = 1;
        Timer = platform::tickCount();
        t_ansiBuf.clear();
        COMPutString(WrapTransparent(LastCommand));
    }
    MachineState = ms_WaitForMBusTelegram;
}

void MBusReadout::stWaitForMBusTelegram()
{
    const QString tag = stateTag();
    if (GotGoodTelegram) {
        statusLine(QStringLiteral("MBus: Odebrano poprawny telegram"), tag);
        GotGoodTelegram = false; // handled once
        GotACK = false;
        t_ansiBuf.clear();
        if (!isMBusReadoutMode(FLZQJMode))
            return;
        if (!WasLastTelegram) {
            MachineState = ms_ReadNextMBusTelegram;
            return;
        }
        KMObuff = MakeBCCFrame(KMObuff + "!\r\n");
        FDataList = {Header + KMObuff};
        if (FLZQJMode != lcmRR) {
            MachineState = ms_Disconnect;
            AddToDebug(QString::fromLatin1(Header + KMObuff));
            if (owner()->OnMeterReaded)
                owner()->OnMeterReaded(owner(), dataListText(), true);
            // The session ends a moment after the readout is delivered.
            resumeIn(timeouts::kMBusReadoutEndPause, [this] { applyLinkKeepingRule(); });
            return;
        }
        IdleStart = platform::tickCount();
        if (IsOnlineReaded) {
            AddToDebug(QString::fromLatin1(Header + KMObuff));
            AddToDebug(QStringLiteral("IdleStart 48"));
            MachineState = ms_MBusIdle;
            self().DecodeOnline(Header + KMObuff);
        } else {
            // Also without an identification: the session waits for commands either way.
            AddToDebug(QStringLiteral("IdleStart 49"));
            MachineState = ms_MBusIdle;
        }
        return;
    }
    // The last byte heard (the receive sets Timer on M-Bus): the pause before a new request
    // tells a telegram still arriving by it.
    const qint64 lastHeard = Timer;
    bool over = false;
    const WaitResult r = awaitAnswer(
        Heard::Nothing,
        mbusWait(FMaxTries, tag, QStringLiteral("MBus: Prośba o ponowienie telegramu"),
                 QStringLiteral("BRAK ODPOWIEDZI NA ŻĄDANIE TELEGRAMU !!!"),
                 QStringLiteral("Status: ConnectionDangerState=False [%1]").arg(tag), leTooManyTries,
                 [&] {
                     Timer = lastHeard;
                     const qint64 pauseFrom = platform::tickCount();
                     over = true;
                     resumeIn(timeouts::kMBusResendPause, [this, pauseFrom] {
                         // The telegram asked for came during the pause: it is taken (on the next
                         // step), not asked for again. One still arriving is waited for rather
                         // than cut off; the time-out runs again from its last byte and counts as
                         // this try.
                         if (GotGoodTelegram ||
                             (!GotBadTelegram && Timer >= pauseFrom && !t_ansiBuf.isEmpty()))
                             return;
                         Timer = platform::tickCount();
                         SBuffer.clear();
                         t_ansiBuf.clear(); // a spoilt or refused telegram must not be found again
                         GotGoodTelegram = GotBadTelegram = false;
                         COMPutString(WrapTransparent(LastCommand));
                         if (DataArrived) {
                             DataArrived = false;
                             Timer = platform::tickCount();
                         }
                     });
                 }),
        Counter);
    if (over || r == WaitResult::GaveUp)
        return;
    if (DataArrived) {
        DataArrived = false;
        Timer = platform::tickCount();
    }
}

void MBusReadout::stMBusIdle()
{
    const QString tag = stateTag();
    const qint64 now = platform::tickCount();
    if (now - IdleStart > qint64(IdleTimeout)) {
        BreakOnlyMeter = false;
        statusLine(QStringLiteral("MBus Connection Timeout: %1 [ms]").arg(IdleTimeout), tag);
        FConnected = ModemConnected = ConnectionDangerState = false;
        statusLine(QStringLiteral("FConnected=False"), tag);
        statusLine(QStringLiteral("ModemConnected=False"), tag);
        statusLine(QStringLiteral("ConnectionDangerModemConnected=False"), tag);
        reportError(leIdleWatchDog, tag);
        MachineState = ms_Disconnect;
        return;
    }
    if (now - Timer > 1000) {
        Timer = now;
        AddToDebug(QStringLiteral("."));
    }
}

void MBusReadout::stWaitForAcceptMBusCommand()
{
    const QString tag = stateTag();
    if (GotACK) {
        // Accepted in every mode: a session that waited here for good would never end.
        statusLine(QStringLiteral("Polecenie przyjęte: %1").arg(QString::fromLatin1(LastCommand)), tag);
        GotACK = false;
        fireCommandCompleted(LastCommand);
        IdleStart = platform::tickCount();
        AddToDebug(QStringLiteral("IdleStart 50"));
        MachineState = ms_MBusIdle;
        return;
    }
    awaitAnswer(Heard::Nothing,
                mbusWait(FMaxTries, tag, QStringLiteral("MBus: Ponawianie polecenia"),
                         QStringLiteral("Brak odpowiedzi na polecenie"),
                         QStringLiteral("Status: ConnectionDangerState=False [%1]").arg(tag), leTooManyTries,
                         [this] { resendMBusFrame(timeouts::kMBusResendPause); }),
                Counter);
}

void MBusReadout::stMBusBroadcast(int state)
{
    const bool clock = state == ms_MBusSynchronizeAll;
    statusLine(QStringLiteral("Wysyłanie rozkazu rozgłośnego"),
               clock ? QStringLiteral("ms_MBusSynchronizeAll") : QStringLiteral("ms_MBusSetTelegramTable"));
    if (clock)
        GetDTFrame(platform::now());
    else
        GetTableFrame(MBusTableNo);
    // Nothing answers a broadcast: it is complete once the meters have had time to take it.
    resumeIn(timeouts::kMBusBroadcastPause, [this] {
        fireCommandCompleted(LastCommand);
        MachineState = ms_Disconnect;
    });
}

bool MBusReadout::mbusTelegram(const QByteArray &userData, int lastIndex)
{
    return GetData(userData.left(lastIndex + 1));
}

} // namespace meter
