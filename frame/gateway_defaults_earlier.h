// The defaults step of the tools on the earlier revision: IP_DESTI
// 192.168.2.2, ports 2003, REINTENTS 3, TIMEOUT 2000, DISPLAY 0, DEBUG 0. The
// password tool's reader keeps them for every key absent from the file; the
// current reader, which the modem tool has, replaces them all.
#pragma once

#include "qk/frame.h"

namespace qk::revision {

inline void earlier_gateway_defaults(GatewayParams& p) {
    p = GatewayParams{.ip_desti = "192.168.2.2", .port_desti = 2003, .port_local = 2003, .reintents = 3,
                      .timeout = 2000, .display = 0, .debug = 0, .ingredients = 0};
}

}  // namespace qk::revision
