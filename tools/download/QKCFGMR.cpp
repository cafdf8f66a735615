// QKCFGMR: one configuration block, cfgmr(type, number, kind, buf), appended
// to QKCFGMR.ASC as the kind's size in bytes plus a line end. Arguments:
// type, number, kind (1..11, default 1), data file name. Any other kind ends
// the run before the connection, silently; a connection that cannot be
// opened is still closed.
#include "download/fixed.h"

QK_CONFIG_TOOL(QKCFGMR, "cfgmr", .row = 26, .open_failure = qk::OpenFailure::LogThenClose)
