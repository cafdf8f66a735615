/*
 * Turns fault-rule text into Rule values and picks, for each counted call of an entry point, the
 * rule that answers it. add splits and parses the text, and next_call counts the call and defers
 * to rule_for, which prefers a rule for that exact call over one for every call.
 */
#include "fault_plan.h"

#include "store.h"  // parse_decimal

namespace portallib {

namespace {

std::string_view trim(std::string_view s) {
    const std::size_t b = s.find_first_not_of(" \t\r");
    // Blank or empty input gives an empty view rather than a substring taken with npos.
    if (b == std::string_view::npos) return {};
    const std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool starts_with(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

}  // namespace

bool parse_rule(std::string_view text, Rule& rule) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view head = trim(text.substr(0, eq)), action = trim(text.substr(eq + 1));
    const std::size_t hash = head.find('#');
    rule.nth = 0;
    // Example: "totik#2 = fill:10" gives name totik and nth 2; without '#' the whole head is the
    // name and nth stays 0.
    rule.name = std::string(trim(head.substr(0, hash)));
    if (rule.name.empty()) return false;
    if (hash != std::string_view::npos) {
        if (!parse_decimal(trim(head.substr(hash + 1)), rule.nth) || rule.nth < 1) return false;
    }
    rule.value = 0;
    // A reported line count may be below 0 (a gateway that has no count to
    // give); byte and line counts may not.
    auto with_count = [&](std::string_view word, Action a, bool may_be_negative = false) {
        rule.action = a;
        return parse_decimal(action.substr(word.size()), rule.value) && (may_be_negative || rule.value >= 0);
    };
    if (action == "untouched") {
        rule.action = Action::Untouched;
        return true;
    }
    if (starts_with(action, "fill:")) return with_count("fill:", Action::Fill);
    // Tested after "fill:", which it cannot match, since its fifth character is 'f'.
    if (starts_with(action, "fillfail:")) {
        // fillfail:N:CODE - the buffer is filled as by fill:N, then CODE is
        // returned: what a gateway leaves behind in a call that fails.
        const std::size_t colon = action.find(':', 9);
        if (colon == std::string_view::npos) return false;
        rule.action = Action::FillFail;
        // Example: "fillfail:5:-3" fills 5 bytes and returns -3; the code may be negative, the
        // byte count may not.
        return parse_decimal(action.substr(9, colon - 9), rule.value) && rule.value >= 0 &&
               parse_decimal(action.substr(colon + 1), rule.code);
    }
    if (starts_with(action, "count:")) return with_count("count:", Action::Count, true);
    if (starts_with(action, "add:")) return with_count("add:", Action::Add);
    // Any other action is a plain result code, such as "-1".
    rule.action = Action::Code;
    return parse_decimal(action, rule.value);
}

std::vector<std::string> FaultPlan::add(std::string_view text) {
    std::vector<std::string> ignored;
    std::size_t start = 0;
    // The <= keeps the item after the last separator; start then passes the end and the loop
    // stops.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(";\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = trim(text.substr(start, end - start));
        start = end + 1;
        // Items are trimmed before the '#' test, so an indented comment is skipped too.
        if (item.empty() || item[0] == '#') continue;
        Rule r;
        if (parse_rule(item, r)) rules_.push_back(r);
        else ignored.emplace_back(item);
    }
    return ignored;
}

const Rule* FaultPlan::next_call(const std::string& name) {
    if (rules_.empty()) return nullptr;
    // The counter is per name and is 1 at the first call.
    return rule_for(name, ++calls_[name]);
}

const Rule* FaultPlan::rule_for(const std::string& name, int nth) const {
    const Rule* every = nullptr;
    const Rule* this_one = nullptr;
    for (const Rule& r : rules_) {
        if (r.name != name) continue;
        // Later matches overwrite earlier ones, so the last rule of each form wins.
        if (r.nth == 0) every = &r;
        else if (r.nth == nth) this_one = &r;
    }
    return this_one ? this_one : every;
}

}  // namespace portallib
