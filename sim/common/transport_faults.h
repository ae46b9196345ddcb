#pragma once

#include <QByteArray>

namespace sim {

// What the line does to a simulated device's replies, the same in every simulator. A device
// numbers its replies from 1 in the order it makes them, whether or not a fault keeps them off
// the line; the switches that name a reply take its number, or Every for all of them, and 0
// for none. The device's own faults (a wrong checksum, a refused write, a wrong password, ...)
// belong to each simulator; these only decide whether, when and how the bytes leave.
struct TransportFaults
{
    static constexpr int Every = -1;
    static bool hits(int which, int n) { return which == Every || (which > 0 && which == n); }

    bool silent = false; // silent: no reply leaves at all
    int silentAfter = 0; // silent-after N: replies after the Nth never leave
    int dropReply = 0;   // drop N: reply N never leaves
    int delayReply = 0;  // delay N: reply N leaves delayMs later than it would
    int delayMs = 0;
    int duplicateReply = 0;   // duplicate N: reply N leaves twice, back to back
    int duplicateAfterMs = 0; // ... or the copy this much after the reply (a late copy)
    int splitReply = 0;       // split N: reply N leaves one byte at a time, each byte a write of its own
    int noiseReply = 0;       // noise N: noiseBytes go just before reply N
    QByteArray noiseBytes;    // (stray bytes that fit the device's line; 13 27 FF 00 when empty)
    int closeAfter = 0;       // close-after N: once reply N has left, the device drops the link
                              // (a pseudo-terminal cannot be closed by the device: it falls silent)
};

} // namespace sim
