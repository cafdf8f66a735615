// The library's one piece of process state: the network and its stores, the
// journal and the fault plan. Settings are read at the first call, so a
// process (or a test) can set the environment after loading the library;
// unloading the library (or the process ending) writes back what changed.
#pragma once

#include "fault_plan.h"
#include "journal.h"
#include "state.h"

namespace portallib {

struct Library {
    State state;
    Journal journal;
    FaultPlan plan;

    // Reads the settings, once: PORTALLIB_STATE, PORTALLIB_JOURNAL, the
    // fault plan of "<state>/faults.txt" and then PORTALLIB_FAULTS.
    void start();
    ~Library();
};

extern Library g_library;

}  // namespace portallib
