#pragma once

#include "platform/time_source.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace kxcfg {

class ModuleLink;

// Reaches the module through a dial-up modem: resets and initialises the modem, dials, and
// hands over on "CONNECT". Driven by `ModemTimer` (500 ms) and by the modem's answers.
class ModemDialer : public QObject
{
    Q_OBJECT
public:
    explicit ModemDialer(ModuleLink &link, QObject *parent = nullptr);

    struct Settings
    {
        QString initString; // `edInitString`; "AT" when empty
        QString phoneNumber;
        bool pulse = false; // `rgWybieranie` item 1
    };
    // Starts dialling (`ModemState` 0).
    void start(const Settings &settings);
    void stop();
    // The modem text received so far (the whole buffer, on every receive event).
    void onModemText(const QByteArray &text);

    // The modem has connected: the wake-up word follows.
    std::function<void()> onConnected;
    // Dialling failed with this text of the text table (119 .. 123).
    std::function<void(int textNumber)> onFailed;
    std::function<void(const QString &)> memo;
    // What the dialling waits for, and each re-send, for the status line.
    std::function<void(const QString &)> status;
    // A wait, counted down to its deadline (a tick count): "%1" stands for the seconds left.
    std::function<void(const QString &, qint64)> waitStatus;

    int ModemState = 0;
    bool GotOK = false;
    bool GotNoCarrier = false;
    bool GotBusy = false;
    bool GotNoDialTone = false;
    platform::Timer *ModemTimer;

private:
    void ModemTimerTimer();
    void send(const QString &command);
    void sendInit();
    void fail(int textNumber);
    void say(const QString &text);
    void sayWait(const QString &text, qint64 deadline);

    ModuleLink &m_link;
    Settings m_settings;
    bool InModemLoop = false;
    qint64 Timer = 0;
    int TryNumber = 0;
};

} // namespace kxcfg
