// The defaults step of the tools on the earlier revision: IP_DESTI
// 192.168.2.2, ports 2003, REINTENTS 3, TIMEOUT 2000, DISPLAY 0, DEBUG 0. The
// password tool's reader keeps them for every key absent from the file; the
// current reader, which the modem tool has, replaces them all.
#pragma once

#include <cstring>

#include "qk/frame.h"

namespace qk::revision {

inline void earlier_gateway_defaults(GatewayParams& p) {
    std::memset(p.ip_desti, 0, sizeof p.ip_desti);
    std::strcpy(p.ip_desti, "192.168.2.2");
    p.port_desti = 2003;
    p.port_local = 2003;
    p.reintents = 3;
    p.timeout = 2000;
    p.display = 0;
    p.debug = 0;
    p.ingredients = 0;
}

}  // namespace qk::revision
