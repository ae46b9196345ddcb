#pragma once

// The M-Bus session: the work-mode selection, the telegram readout, the commands to one meter
// and the broadcasts, and the decoder's results.

#include "meter/session/session_link.h"

namespace meter {

class MBusReadout : public virtual SessionLink
{
    friend struct SessionStates;

public:
    // ----- M-Bus commands to the meter of an idle M-Bus session (false: refused, nothing sent:
    // an address MBusNo that is not 0..250 with atBasic, a new primary address above 250, a
    // secondary address outside 0..99,999,999, a speed other than 300..9600).
    bool SetMBusBasicAddress(quint8 _newaddress);
    bool SetMBusExtendedAddress(qint64 _newaddress);
    bool SetMBusSpeed(int _newspeed);
    bool SetMBusDTByAddr(const QDateTime &_newdt);
    // The broadcasts: the clock, and the telegram table.
    void GetDTFrame(const QDateTime &dt);
    void GetTableFrame(quint8 table);
    // Decodes one M-Bus telegram (C field to the last user-data byte) into `KMObuff`; true when
    // it was the meter's last.
    bool GetData(const QByteArray &Data);
    // Starts the online readout of an M-Bus meter.
    bool readOnlineMBus(quint32 co_stany);

    // ----- the M-Bus decoder's results
    int _mbusMeterType = -1;
    QByteArray _mbusMeterVer, _mbusExtAddr, _mbusProducent, _mbusMeterNo;
    // The text one record carries to later ones (a storage's time stamp, a date, the status
    // flags); kept across telegrams and readouts.
    QByteArray _mbustemp;
    // The last M-Bus frame built and its user data (C field to the last data byte).
    QByteArray _mbusFrame, _mbusData;
    // The frame count bit of the next telegram request.
    int NextFCB = 1;

private:
    bool mbusTelegram(const QByteArray &userData, int lastIndex) override;
    bool mbusAddress(const QString &tag, quint8 *address);
    void sendMBusFrame(const QByteArray &frame);
    bool sendMBusCommand(const std::optional<QByteArray> &frame, const QString &tag);
    void mbusGiveUp(const QString &tag, const QString &line, const QString &dangerLine, int code);
    void mbusConnectTimedOut(const QString &tag, const QString &retryLine, const QString &dangerLine);
    // The wait for the answer to an M-Bus frame (FWatchDogInterval, limit tries): retryLine is
    // written at each time-out, askAgain sends again, the give-up ends the session with code.
    AnswerWait mbusWait(int limit, const QString &tag, const QString &retryLine, const QString &giveUpLine,
                        const QString &dangerLine, int code, std::function<void()> askAgain);
    // The frame out sent again after a pause.
    void resendMBusFrame(qint64 pauseMs);
    void stInitMBusConnection();
    void stWaitForInitMBusAccept1();
    void stWaitForInitMBusAccept2();
    void stWaitForAcceptMBusWorkMode();
    void stReadNextMBusTelegram();
    void stWaitForMBusTelegram();
    void stMBusIdle();
    void stWaitForAcceptMBusCommand();
    void stMBusBroadcast(int state);
    template <TLZQJState State> void stMBusBroadcastIn() { stMBusBroadcast(State); }
};

} // namespace meter
