#pragma once

// A property a fuzz target must find holding: says which one failed before the fuzzer stops.
#include <cstdio>
#include <cstdlib>

#define check(ok)                                                                                            \
    do {                                                                                                     \
        if (!(ok)) {                                                                                         \
            std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #ok);                      \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
