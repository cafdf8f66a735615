// The fault plan: which calls to make fail or misbehave, for tests. Rules
// come as text ("name=ACTION" or "name#N=ACTION", separated by ';' or line
// ends); docs/emulator.md lists the actions. Pure: no file, no environment.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace portallib {

enum class Action { Code, Untouched, Fill, FillFail, Count, Add };

struct Rule {
    std::string name;
    int nth = 0;  // 0: every call
    Action action = Action::Code;
    int value = 0;
    int code = 0;  // FillFail: the code returned after the fill
};

// One rule without its separators; false when it is malformed.
bool parse_rule(std::string_view text, Rule& rule);

class FaultPlan {
public:
    // Adds the rules of a text; returns the malformed ones (trimmed), which
    // are ignored. Blank items and items starting with '#' are skipped.
    std::vector<std::string> add(std::string_view text);

    // Counts a call of the named entry point and returns the rule that
    // answers it, or nullptr. Calls are counted only when the plan has
    // rules: nothing else needs the count.
    const Rule* next_call(const std::string& name);

    // The rule for the nth call: a "name#N" rule wins over a "name" rule;
    // among rules of the same form the later one wins.
    const Rule* rule_for(const std::string& name, int nth) const;

    bool empty() const { return rules_.empty(); }

private:
    std::vector<Rule> rules_;
    std::map<std::string, int> calls_;
};

}  // namespace portallib
