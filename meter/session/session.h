#pragma once

// A meter session, whole: its core and its parts. The component (meter/lzqj.h) owns one and is
// its face; nothing else in the program reaches it.
//
// Each part is a class of its own over the shared core (session_core.h, on session_events.h): it
// holds the steps of one concern and the state only it keeps. The table of states
// (session_states.cpp) names the step of every state.
//   SessionLink      the port or socket, writing and receiving
//   SessionStartEnd  the start operations, the opening of the link, the delay state, the end
//   LinkStages       IrDA head, modem, WQT and NDa log-ons
//   RadioLink        Elester radio registration and frames
//   SignOn           IEC 62056-21 sign-on, identification, work-mode acceptance
//   Passwords        password seed, passwords, programming mode
//   CommandLoop      the command loop and the online readout through it
//   RegisterSteps    test command, LZM probes, meter number, register tables
//   ProfileSteps     what the profile readouts share; ObisProfile, EmhProfile, LgzProfile and
//                    KmoProfile build on it, one a family's readout
//   AdapterReadout   the adapter's readouts
//   MBusReadout      M-Bus

#include "meter/session/lzqj_adapter.h"
#include "meter/session/lzqj_commands.h"
#include "meter/session/lzqj_mbus.h"
#include "meter/session/lzqj_modem.h"
#include "meter/session/lzqj_password.h"
#include "meter/session/lzqj_profile_emh.h"
#include "meter/session/lzqj_profile_kmo.h"
#include "meter/session/lzqj_profile_lgz.h"
#include "meter/session/lzqj_profile_obis.h"
#include "meter/session/lzqj_radio.h"
#include "meter/session/lzqj_registers.h"
#include "meter/session/lzqj_session.h"
#include "meter/session/lzqj_signon.h"
#include "meter/session/session_link.h"

namespace meter {

class Session final : public SessionStartEnd,
                      public LinkStages,
                      public RadioLink,
                      public SignOn,
                      public Passwords,
                      public CommandLoop,
                      public RegisterSteps,
                      public ObisProfile,
                      public EmhProfile,
                      public LgzProfile,
                      public KmoProfile,
                      public AdapterReadout,
                      public MBusReadout
{
public:
    explicit Session(TCustomLZQJ &owner);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
};

} // namespace meter
