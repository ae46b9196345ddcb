#pragma once

#include <ctime>

// The processor time this thread has used so far, in ms. A bound on the cost of some work is
// checked against it rather than against the clock on the wall, which also counts the time the
// thread waited for a core taken by other programs.
inline long long threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
