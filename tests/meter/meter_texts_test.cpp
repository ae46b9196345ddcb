// The user texts of error and progress codes, states and modes.
#include "meter/lzqj_errors.h"
#include "meter/session/session_states.h"

#include <gtest/gtest.h>

using namespace meter;

TEST(MeterTexts, ResultCodes)
{
    EXPECT_EQ(GetMainResultStr(leNoConnect), QStringLiteral("Błąd: Brak połączenia z licznikiem"));
    EXPECT_EQ(GetMainResultStr(lePortIsBusy), QStringLiteral("Wybrany port szeregowy jest już otwarty !"));
    EXPECT_EQ(GetMainResultStr(leDebrisOnLine), QStringLiteral("Śmieci na linii"));
    EXPECT_EQ(GetMainResultStr(leMachineWatchDogError), QStringLiteral("???"));
    EXPECT_EQ(GetMainResultStr(leSocketError), QStringLiteral("Błąd: Błąd połączenia TCP/IP"));
    EXPECT_EQ(GetMainResultStr(-50), QStringLiteral("???"));
    EXPECT_EQ(GetMainResultStr(9), QStringLiteral("???"));
    EXPECT_EQ(GetMainResultStr(10), GetMainResultStr(0));
    EXPECT_EQ(GetMainResultStr(19), QStringLiteral("Odczyt telegramów MBus"));
    EXPECT_EQ(GetMainResultStr(20), QStringLiteral("???"));
    EXPECT_EQ(errorName(leNoConnect), QStringLiteral("leNoConnect"));
    EXPECT_EQ(errorName(-50), QString());
}

TEST(MeterTexts, States)
{
    int states = 0;
    // The range runs past both ends of a byte, from -5 to 299, so a negative value or one above
    // 255 taken for a state would raise the total.
    for (int s = -5; s < 300; ++s)
        states += isKnownState(s) ? 1 : 0;
    EXPECT_EQ(states, 108);
    EXPECT_EQ(GetMainStatustStr(ms_Done), QStringLiteral("Połączenie zakończone"));
    EXPECT_EQ(GetMainStatustStr(ms_ConnectByETHPacket), QStringLiteral("???"));
    EXPECT_EQ(GetMainStatustStr(ms_Delay), QStringLiteral("???"));
    EXPECT_EQ(GetMainStatustStr(256), QStringLiteral("???"));
    // The blank at the end belongs to the text; trimming it fails here.
    EXPECT_TRUE(GetMainStatustStr(ms_GetNDaDays).endsWith(QLatin1Char(' ')));
}

TEST(MeterTexts, Modes)
{
    EXPECT_EQ(GetModeStr(lcmRR), QStringLiteral("Odczyt rejestrowy"));
    EXPECT_EQ(GetModeStr(lcmSimpleIEC), QString());
    EXPECT_EQ(GetModeStr(lcmLegalProfile), QString());
    EXPECT_EQ(modeName(lcmCRU1), QStringLiteral("lcmCRU1"));
}
