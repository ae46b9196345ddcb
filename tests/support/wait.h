#pragma once

#include <functional>

// The limits of the waits in real time (for a process, a window, bytes over a real socket or
// pseudo-terminal, a thread). A wait ends as soon as its event comes, so a limit only bounds a
// failing test: they are long enough for a loaded 2-core machine, where an event that takes
// milliseconds alone can take seconds.
constexpr int kEventLimitMs = 30000;   // one event: started, shown, connected, bytes back
constexpr int kSessionLimitMs = 60000; // a whole exchange with a simulator over a real link

// Runs the real event loop until done() holds or ms milliseconds have passed; true when done()
// held. For the tests over real sockets and pseudo-terminals.
bool waitUntil(const std::function<bool()> &done, int ms);
