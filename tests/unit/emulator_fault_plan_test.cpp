// The emulator's fault plan on its own: how rules are read, which are
// refused, and which rule answers the nth call of an entry point.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/fault_plan.h"

namespace {

using portallib::Action;
using portallib::FaultPlan;
using portallib::Rule;

// A rule reads name, an optional #nth counted from 1, =, then an action: a bare integer code,
// untouched, fill:N, fillfail:N:code, count:N or add:N. Blanks around each part are trimmed. nth 0
// in the results means the rule applies to every call.
TEST(FaultPlanRule, ReadsEveryActionWithBlanksAroundItsParts) {
    struct Case {
        const char* text;
        const char* name;
        int nth;
        Action action;
        int value;
        int code;
    };
    const Case cases[] = {
        {"lotr=8", "lotr", 0, Action::Code, 8, 0},
        {" lotr # 3 = -1 ", "lotr", 3, Action::Code, -1, 0},
        {"closesockets=46", "closesockets", 0, Action::Code, 46, 0},
        {"relr=untouched", "relr", 0, Action::Untouched, 0, 0},
        {"relr=fill:4096", "relr", 0, Action::Fill, 4096, 0},
        {"taramr#2=fillfail:20:8", "taramr", 2, Action::FillFail, 20, 8},
        {"taramr=fillfail:0:-1", "taramr", 0, Action::FillFail, 0, -1},
        {"NLinVolcToRead=count:-3", "NLinVolcToRead", 0, Action::Count, -3, 0},
        {"NLinVolcToRead#2=add:6", "NLinVolcToRead", 2, Action::Add, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Rule r;
        ASSERT_TRUE(portallib::parse_rule(c.text, r));
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.nth, c.nth);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.value, c.value);
        // code is compared only for fillfail, the one action whose text carries a second number.
        if (c.action == Action::FillFail) {
            EXPECT_EQ(r.code, c.code);
        }
    }
}

// Each refusal: nth must be a positive integer, fill and fillfail sizes must not be negative,
// fillfail needs both numbers, and add:-1 is refused although count:-3 is accepted. A value too
// large for its type is refused, as is any trailing character.
TEST(FaultPlanRule, RefusesWhatIsNotARule) {
    for (const char* text : {"lotr", "=8", "lotr=", "lotr=8x", "lotr=eight", "lotr#0=8", "lotr#-1=8", "lotr#x=8",
                             "lotr=fill:", "lotr=fill:-1", "lotr=fill:1x", "lotr=fillfail:20", "lotr=fillfail:-1:8",
                             "lotr=fillfail:20:", "lotr=add:-1", "lotr=count:", "lotr=99999999999",
                             "lotr=untouched!"}) {
        SCOPED_TRACE(text);
        Rule r;
        EXPECT_FALSE(portallib::parse_rule(text, r));
    }
}

TEST(FaultPlan, ReturnsTheMalformedItemsAndSkipsCommentsAndBlanks) {
    FaultPlan plan;
    // Items split on ';' and newlines, with CR and blanks trimmed. Empty items and items starting
    // with '#' are skipped, so "#x=1" gives x no rule. Only the trimmed malformed item comes back.
    const std::vector<std::string> bad = plan.add("# a comment\r\nlotr=8;; lotw = oops ;\n\n  relr=untouched\r\n#x=1");
    EXPECT_EQ(bad, std::vector<std::string>({"lotw = oops"}));
    ASSERT_NE(plan.rule_for("lotr", 1), nullptr);
    ASSERT_NE(plan.rule_for("relr", 1), nullptr);
    EXPECT_EQ(plan.rule_for("lotw", 1), nullptr);
    EXPECT_EQ(plan.rule_for("x", 1), nullptr);
}

// An nth rule wins over an every-call rule; the later of two rules of one
// form wins (so the environment, read last, overrides the file).
TEST(FaultPlan, PicksTheRuleForEachCall) {
    FaultPlan plan;
    // Call 1 has no #1 rule, so the later every-call rule, 10, wins over 8. Call 2 has #2 rules 9
    // and 11, and 11 from the second add wins. Call 3 falls back to 10.
    plan.add("lotr=8;lotr#2=9;lotr=10");
    plan.add("lotr#2=11");
    const int expected[] = {10, 11, 10};
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call + 1);
        const Rule* r = plan.next_call("lotr");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->value, expected[call]);
    }
    EXPECT_EQ(plan.next_call("lotw"), nullptr);
}

TEST(FaultPlan, CountsEachEntryPointOnItsOwn) {
    FaultPlan plan;
    // Calls to lotr do not advance lotw's counter, so #2 fires on the second lotw call only and
    // the third gets nullptr.
    plan.add("lotw#2=8");
    EXPECT_EQ(plan.next_call("lotr"), nullptr);
    EXPECT_EQ(plan.next_call("lotw"), nullptr);
    EXPECT_EQ(plan.next_call("lotr"), nullptr);
    const Rule* second = plan.next_call("lotw");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 8);
    EXPECT_EQ(plan.next_call("lotw"), nullptr);
}

}  // namespace
