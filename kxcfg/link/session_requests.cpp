/*
 * Translates a state number of the session machine into the block it concerns, its Polish label
 * and the request to send. The block states lie in separate runs of numbers, so requestName and
 * requestForState first ask the two range helpers and switch over the single states only when both
 * answer -1. Nothing is kept between calls: whatever a request carries comes in through
 * RequestContents.
 */
#include "session_requests.h"

#include "module_frame.h"

#include "platform/status_countdown.h"

#include <algorithm>

namespace kxcfg {

// States 0 to 3 are their own block numbers; the second run is shifted, so state 16 gives block 4
// and state 24 gives block 12 (0C).
int readBlockOfState(int s)
{
    if (s >= state::ReadBlock00 && s <= state::ReadBlock03)
        return s;
    if (s >= state::ReadBlock04 && s <= state::ReadBlock0C)
        return s - state::ReadBlock04 + 4;
    return -1;
}

// Both runs are shifted: state 5 gives block 1, state 7 block 3, state 26 block 4 and state 34
// block 12.
int writeBlockOfState(int s)
{
    if (s >= state::WriteBlock01 && s <= state::WriteBlock03)
        return s - state::WriteBlock01 + 1;
    if (s >= state::WriteBlock04 && s <= state::WriteBlock0C)
        return s - state::WriteBlock04 + 4;
    return -1;
}

int blockSize(int block)
{
    if (block >= 1 && block <= 4)
        return 128;
    if (block >= 5 && block <= 12)
        return 1024;
    // Block 00 ends here too: it has a read state but no write state.
    return 0;
}

QString waitSeconds(qint64 ms)
{
    return platform::StatusCountdown::seconds(ms);
}

QString requestName(int s)
{
    // Two hexadecimal digits, zero-filled and in capitals: block 12 becomes "0C".
    const auto hex = [](int block) {
        return QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper();
    };
    // The test is >= 0 because block 0 is a valid answer and -1 means no block.
    if (const int block = readBlockOfState(s); block >= 0)
        return QStringLiteral("Odczyt bloku %1").arg(hex(block));
    if (const int block = writeBlockOfState(s); block >= 0)
        return QStringLiteral("Zapis bloku %1").arg(hex(block));
    switch (s) {
    case state::KeepAlive: return QStringLiteral("Podtrzymanie połączenia");
    case state::SaveAndRestart: return QStringLiteral("Zapamiętanie konfiguracji i restart modułu");
    case state::EndConfig: return QStringLiteral("Zakończenie trybu konfiguracji");
    case state::ReadDateTime: return QStringLiteral("Odczyt daty i czasu");
    case state::SetDateTime: return QStringLiteral("Ustawienie daty i czasu");
    case state::SignalQuality: return QStringLiteral("Odczyt poziomu sygnału");
    case state::OpenMeterChannel: return QStringLiteral("Otwarcie kanału do licznika");
    case state::Restart: return QStringLiteral("Restart modułu");
    case state::EraseFirmware: return QStringLiteral("Kasowanie firmware");
    case state::WriteFirmware: return QStringLiteral("Zapis fragmentu firmware");
    case state::BaseStations: return QStringLiteral("Odczyt stacji bazowych");
    default: return {};
    }
}

std::optional<ModuleRequest> requestForState(int s, const RequestContents &c)
{
    const QString plain = QStringLiteral(">");
    const QString programming = QStringLiteral("Programowanie >");
    // The command code becomes the first data byte and the arguments follow it, so a command
    // without arguments is a single byte.
    auto command = [](quint8 code, const QString &prefix, const QByteArray &args = {}) {
        return ModuleRequest{frame::Command, QByteArray(1, char(code)) + args, prefix};
    };

    if (const int block = readBlockOfState(s); block >= 0)
        return ModuleRequest{frame::Read, QByteArray(1, char(block)), plain};
    if (const int block = writeBlockOfState(s); block >= 0)
        return ModuleRequest{frame::Write, QByteArray(1, char(block)) + c.blockContents, programming};

    switch (s) {
    case state::KeepAlive: return ModuleRequest{frame::KeepAlive, {}, plain};
    case state::SaveAndRestart: return command(command::SaveAndRestart, QStringLiteral("Save & Restart >"));
    case state::EndConfig: return command(command::EndConfig, QStringLiteral("Disconnect >"));
    case state::ReadDateTime: return command(command::DateTime, plain);
    // Shares its command code with the reading of the clock; the appended date bytes are what make
    // it a setting.
    case state::SetDateTime: return command(command::DateTime, programming, c.dateTime);
    case state::SignalQuality: return command(command::SignalQuality, QStringLiteral("Pobieranie CSQ >"));
    case state::OpenMeterChannel:
        return command(command::MeterChannel, QStringLiteral("Transparent dla PORT >"));
    case state::Restart: return command(command::Restart, QStringLiteral("Restart >"));
    case state::EraseFirmware: return command(command::EraseFirmware, QStringLiteral("ERASEFIRMWARE >"));
    case state::WriteFirmware: {
        QByteArray args(4, '\0');
        // The address goes out highest byte first, with shifts of 24, 16, 8 and 0: 0x00012345
        // becomes 00 01 23 45, followed by the firmware piece.
        for (int i = 0; i < 4; ++i)
            args[i] = char((c.firmwareAddress >> (24 - 8 * i)) & 0xFF);
        return command(command::WriteFirmware, QStringLiteral("WRITEFIRMWARE >"), args + c.firmwarePiece);
    }
    case state::BaseStations: return command(command::BaseStations, QStringLiteral("GETBTSINFO >"));
    // The waiting states 98 and 99 end up here, as do unassigned numbers.
    default: return std::nullopt;
    }
}

} // namespace kxcfg
