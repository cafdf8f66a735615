// The scale commands. Like uploads, a command to `S` n reaches every scale
// of the section; its parameter is journaled and otherwise ignored.
#include <string>

#include "handlers.h"
#include "library.h"

namespace portallib::handlers {

namespace {

constexpr State& state = g_library.state;

int clear_kinds(int type, int number, std::initializer_list<const char*> kinds) {
    return state.change(type, number, Reach::Writing, kinds, [](int terminal, const char* kind, Records& records) {
        records.clear();
        // The ticket lines are gone: none of them has been read.
        if (std::string(kind) == "ticket") state.ticket_read.erase(terminal);
    });
}

}  // namespace

int clear(const Entry& e, int type, int number, int) { return clear_kinds(type, number, {e.kind}); }

// The totals and the ticket lines.
int clear_totals(const Entry&, int type, int number, int) {
    return clear_kinds(type, number, {"totvn", "totvnx", "ticket"});
}

// Erasing a label that is not stored is no error.
int erase_label(const Entry& e, int type, int number, int label) {
    return state.change(type, number, Reach::Writing, {e.kind},
                        [&](int, const char*, Records& labels) { labels.erase(label); });
}

int lock(const Entry& e, int type, int number) {
    const std::string locked = "1";
    return state.change(type, number, Reach::Writing, {e.kind},
                        [&](int, const char*, Records& lock) { lock[0] = locked; });
}

// Deleting an article that is not there is no error: the range tool would
// otherwise stop at the first gap.
int delete_articles(const Entry& e, int type, int number, int first, int last, int) {
    return state.change(type, number, Reach::Writing, {e.kind}, [&](int, const char*, Records& articles) {
        if (first <= last) articles.erase(articles.lower_bound(first), articles.upper_bound(last));
    });
}

int password(const Entry& e, int type, int number, const char* text) {
    if (!text) return kNoConnection;
    const std::string bytes(text);
    return state.change(type, number, Reach::Writing, {e.kind},
                        [&](int, const char*, Records& pass) { pass[0] = bytes; });
}

}  // namespace portallib::handlers
