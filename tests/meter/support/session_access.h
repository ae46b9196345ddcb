#pragma once

// The session behind a component, for the tests of the session's own steps (a state set from
// outside, a flag the parser reports): everything else reaches the component through its face.
#include "meter/lzqj.h"
#include "meter/session/session.h"

namespace meter {

struct SessionAccess
{
    static Session &of(TCustomLZQJ &c) { return *c.m_s; }
};

} // namespace meter

namespace metertest {

inline meter::Session &session(meter::TCustomLZQJ &c)
{
    return meter::SessionAccess::of(c);
}

} // namespace metertest
