#pragma once

// The readout through the communication adapter NDa: its meter list, normal, profile, daily and
// online data, packets, and the transparent mode.

#include "meter/session/session_link.h"

namespace meter {

class AdapterReadout : public virtual SessionLink
{
    friend struct SessionStates;

public:
    // A question to the adapter through the command loop that stays unanswered: true when it
    // was asked often enough and the readout has ended.
    bool adapterAskedTooOften(const QString &tag);
    // The adapter's answers to a question through the command loop that end or repeat it (no
    // data, data being updated, no answer at all); true when the step is over.
    bool adapterWaitRules(const QString &tag);

private:
    void fireSetOnConnect(const QString &tag);
    QByteArray adapterQuestion(const char *code) const;
    void askAdapter(const QByteArray &question, const QString &tag);
    void adapterReadoutEnds(int code, const QString &status, const QString &tag, bool keepLink);
    void adapterDailyWindow();
    void adapterUpdating(const QString &tag, const QString &errorTag, bool &answerFlag);
    // A wait for the adapter's answer, asked FConnectTries times in all.
    AnswerWait adapterWait(qint64 timeout, std::function<void()> askAgain,
                           std::function<void()> giveUp) const;
    void askMeterList(const QString &tag);
    void stGetMeterList();
    void stWaitForMeterList();
    void stGetNDaThroughCommandLoop(const QByteArray &question, const QString &tag);
    void stGetNDaNormalData();
    void stGetNDaProfile();
    void stGetNDaLastCycles();
    void stSetPacketMode();
    void stWaitForPacketMode();
    void stGetNDaPacketData();
    void stWaitForNDaPacket();
    void stGetNDaOnline();
    void stGetLastCyclesNDaLZQM();
    void stAskOnline(const QByteArray &question, const QString &tag);
    void stWaitForNDaOnline();
    void stGetNDaDays();
    void stNDaWaitForDays();
    void sendTransparentCommand(char letter);
    void transparentStartFails(int code, const QString &status, const QString &tag);
    void stNDaTransparentStateR();
    void stWaitForRAccept();
    void stWaitForStatus3();
    void stWaitForBAccept();
    int m_adapterRestarts = 0;
    // The packets of the packet mode: the wait for one, the number and body of the last taken.
    quint32 NDaPacketTimeout = 7000;
    quint8 LastPacket = 0;
    QByteArray LastPacketBody;
    qint64 TempTimer = 0;
};

} // namespace meter
