// Totals tickets: one list of ticket lines per scale, shared by totik and
// totikt. NLinVolcToRead counts the lines beyond the highest one already
// read in this process, so that repeated passes see only new lines.
#include <algorithm>

#include "defaults.h"
#include "handlers.h"
#include "library.h"

namespace portallib::handlers {

namespace {
constexpr State& state = g_library.state;
}

int count_tickets(const Entry& e, int type, int number, int* count) {
    if (!count) return kNoConnection;
    int terminal = 0;
    const Records* tickets = nullptr;
    if (int code = state.read(type, number, e.kind, terminal, tickets)) return code;
    const long long mark = state.ticket_read[terminal];
    long long waiting = 0;
    for (const auto& line : *tickets)
        if (line.first >= mark) ++waiting;
    *count = static_cast<int>(waiting);
    return 0;
}

// Closing flag 0 reads line `first`; 1 releases every line the scale holds.
int ticket(const Entry& e, int type, int number, int first, int, char* buf, int closing) {
    if (closing == 1) {
        int terminal = 0;
        const int rc = state.change(type, number, Reach::Reading, {e.kind}, [&](int t, const char*, Records& lines) {
            lines.clear();
            terminal = t;
        });
        if (rc == 0) state.ticket_read.erase(terminal);
        return rc;
    }
    int terminal = 0;
    const Records* tickets = nullptr;
    if (int code = state.read(type, number, e.kind, terminal, tickets)) return code;
    if (closing != 0) return kBadCommand;
    if (!buf) return kNoConnection;
    auto it = tickets->find(first);
    if (it == tickets->end()) return kNoRecord;
    copy_out(it->second, buf, e.buffer - 1);
    long long& mark = state.ticket_read[terminal];
    mark = std::max(mark, static_cast<long long>(first) + 1);
    return 0;
}

void add_ticket_lines(int type, int number, int lines) {
    state.change(type, number, Reach::Reading, {"ticket"}, [&](int terminal, const char*, Records& tickets) {
        long long next = tickets.empty() ? 0 : static_cast<long long>(tickets.rbegin()->first) + 1;
        for (int k = 0; k < lines && next <= 2147483647LL; ++k, ++next)
            tickets[static_cast<int>(next)] = generated_ticket_line(terminal, static_cast<int>(next));
    });
}

}  // namespace portallib::handlers
