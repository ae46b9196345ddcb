#pragma once

// The session states as one table: each state's number and name, its user text and the step that
// runs it. The machine's dispatch, the state texts (`GetMainStatustStr`), the check for a known
// state and the log tags all read this table. A new state is an enumerator of `TLZQJState`, its
// step and one row in session_states.cpp.

#include "meter/lzqj_types.h"

#include <QString>

#include <span>

namespace meter {

class Session;

// The step of a state: it runs each time the machine runs while the session is in the state.
using StateStep = void (Session::*)();

struct StateRow
{
    TLZQJState state;
    // The enumerator's name, as the log lines carry it ("ms_WaitForP0").
    const char16_t *name;
    // The user text; nullptr: the state has none ("???").
    const char16_t *text;
    // nullptr only for a state the session never enters.
    StateStep step;
};

// Every state, by ascending number.
std::span<const StateRow> stateRows();
// The row of a state; nullptr for a value that is no state.
const StateRow *findState(int state);
// The name of a state ("ms_Done"); empty for a value that is no state.
QString stateName(TLZQJState state);
// User text of a session state; "???" for states without a text and for values that are no state.
QString GetMainStatustStr(int state);
// Whether the value is one of the session states.
bool isKnownState(int state);

} // namespace meter
