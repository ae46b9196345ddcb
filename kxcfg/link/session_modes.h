#pragma once

namespace kxcfg {

// The interface a session goes over: the items of `rgInterface`, in order.
enum class LinkInterface {
    OptoUsb = 0, // "OPTO/USB": a serial line at 4800 baud
    Modem = 1,   // "Modem": a serial line at 9600 baud to a dial-up modem
    Gprs = 2,    // "GPRS": a TCP client
};

// What a session does: the items of `rgMode`, in order.
enum class WorkMode {
    Configuration = 0,  // "Konfiguracja"
    Diagnostics = 1,    // "Diagnostyka"
    Restart = 2,        // "Restart"
    FirmwareUpdate = 3, // "Aktualizacja"
    TestReadout = 4,    // "Odczyt testowy": the test readout, with its own start button
};

// The item index of a radio group as the enum (an index out of range stays as it is, so a
// switch over the enum falls to its default).
template <typename Enum> constexpr Enum fromItemIndex(int index)
{
    return static_cast<Enum>(index);
}
template <typename Enum> constexpr int itemIndexOf(Enum value)
{
    return static_cast<int>(value);
}

} // namespace kxcfg
