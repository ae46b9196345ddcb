#pragma once

#include <functional>

// Runs the real event loop until done() holds or ms milliseconds have passed; true when done()
// held. For the tests over real sockets and pseudo-terminals.
bool waitUntil(const std::function<bool()> &done, int ms);
