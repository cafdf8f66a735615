// The library's own service functions and the modem configuration.
#include <string>

#include "defaults.h"
#include "handlers.h"
#include "library.h"

namespace portallib::handlers {

namespace {
constexpr State& state = g_library.state;
}

// setdebug and settimeouts: accepted and only journaled.
int accept(const Entry&, int, int, int, int) { return 0; }

// The emulated connection needs no scale.
int open_connection(const Entry&, const char* ip, int, int, int) {
    if (!ip) return kNoConnection;
    state.connected = true;
    return 0;
}

// Also when nothing was open; writes back what changed.
int close_connection(const Entry&) {
    state.connected = false;
    std::string error;
    if (!state.save(&error)) {
        warn("state not saved: " + error);
        return kNoConnection;
    }
    return 0;
}

int register_scale(const Entry&, int terminal, int section, int master, const char* ip) {
    if (!ip) return kNoConnection;
    state.add_scale(terminal, section, master, ip);
    return 0;
}

// Needs no connection. Modes 1, 2 and 5 read the office, shop and modem
// configuration texts of the gateway; 3 and 4 send the modem configuration,
// which the gateway records under "modemsent" by mode.
int modem(const Entry& e, int mode, char* buf) {
    if (const char* kind = modem_kind(mode)) {
        if (!buf) return kNoConnection;
        const Records* texts = state.read_gateway(kind);
        if (!texts) return kNoAnswer;
        auto it = texts->find(0);
        copy_out(it != texts->end() ? it->second : default_modem_text(mode), buf, e.buffer - 1);
        return 0;
    }
    if (mode == 3 || mode == 4) {
        const Records* texts = state.read_gateway(modem_kind(5));
        const Records* sent = state.read_gateway("modemsent");
        if (!texts || !sent) return kNoAnswer;
        auto it = texts->find(0);
        const std::string text = it != texts->end() ? it->second : default_modem_text(5);
        state.change_gateway("modemsent", [&](Records& r) { r[mode] = text; });
        std::string error;
        if (!state.save(&error)) warn("state not saved: " + error);
        return 0;
    }
    return kBadCommand;
}

}  // namespace portallib::handlers
