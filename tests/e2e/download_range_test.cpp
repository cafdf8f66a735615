// The record range download tools, one row per tool: every row runs the same
// cases against the emulator and is checked byte for byte (data file,
// console, error log, call journal).
#include <string>
#include <vector>

#include "declarations.h"
#include "download_support.h"

namespace e2e {
namespace {

using namespace e2e::download;

using qk::download::RangeMember;
using RangeTool = RangeMember;

// The members that read a range; the one-record member QKRELR has its own
// cases below.
const std::vector<RangeMember> kTools = [] {
    std::vector<RangeMember> v;
    for (const RangeMember& m : declared::kRange) {
        if (m.call != qk::download::Call::Single) v.push_back(m);
    }
    return v;
}();

// The emulator's store of a member's records; bobr's also by table selector.
std::string kind(const RangeTool& t) {
    const std::string store = declared::store_of(t.data_function);
    return store == "bob" ? store + std::to_string(t.constant) : store;
}

// The constant sixth argument, as journalled.
std::string sixth(const RangeTool& t) {
    return t.call == qk::download::Call::SixConst ? " " + std::to_string(t.constant) : "";
}

constexpr int kIngredients = 7;

class RangeDownload : public Scratch {
protected:
    static std::string asc(const RangeTool& t) { return std::string(t.name) + ".ASC"; }

    static std::string call(const RangeTool& t, int type, int number, int i) {
        return std::string(t.data_function) + " " + std::to_string(type) + " " + std::to_string(number) + " " +
               std::to_string(i) + " " + std::to_string(i) + " buf" + sixth(t);
    }
    static Lines calls(const RangeTool& t, int type, int number, int first, int last) {
        Lines l;
        for (int i = first; i <= last; ++i) l.push_back(call(t, type, number, i));
        return l;
    }
    // A record as the scale keeps it: its own line end, different per tool,
    // scale and index.
    static std::string record(const RangeTool& t, int terminal, int i) {
        return kind(t) + " t" + std::to_string(terminal) + " #" + std::to_string(i) + "\r\n";
    }
    static std::string records(const RangeTool& t, int terminal, int first, int last) {
        std::string s;
        for (int i = first; i <= last; ++i) s += record(t, terminal, i);
        return s;
    }
    static Lines opened(const RangeTool& t) { return connection_calls(t.socket_count == qk::SocketCount::Ingredients ? kIngredients : 12); }

    void seed_range(const RangeTool& t, int terminal, int first, int last) const {
        for (int i = first; i <= last; ++i) seed(terminal, kind(t), i, record(t, terminal, i));
    }
    void start(int display = 0) const {
        fresh(*this);
        pargat(display, 0, kIngredients);
    }
};

// One case per tool and behaviour, named after the tool:
// --gtest_filter='*EachRangeTool*/QKLOTR' runs one tool alone.
class EachRangeTool : public RangeDownload, public ::testing::WithParamInterface<RangeMember> {};

TEST_P(EachRangeTool, DefaultsReadRecordsZeroToTheDefaultLastOfSectionZero) {
    const RangeTool& t = GetParam();
    start();
    seed_range(t, 0, 0, t.last_index + 1);
    const Result r = run(t.name);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(journal(), opened(t) + calls(t, 'S', 0, 0, t.last_index) + Lines{"closesockets"});
    EXPECT_EQ(read(asc(t)), records(t, 0, 0, t.last_index));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(log(), "");
}

TEST_P(EachRangeTool, RangeOfATerminalIsEchoedAndWrittenUnchanged) {
    const RangeTool& t = GetParam();
    start(1);
    seed_range(t, 1, -1, 2);
    // Four arguments: the default data file; negative indices as given.
    const Result r = run(t.name, {"t", "1", "-1", "1"});
    EXPECT_EQ(journal(), opened(t) + calls(t, 'T', 1, -1, 1) + Lines{"closesockets"});
    EXPECT_EQ(read(asc(t)), records(t, 1, -1, 1));
    EXPECT_EQ(r.out, t.echo_counter ? "-1\r0\r1\r" : records(t, 1, -1, 1));
    EXPECT_EQ(log(), "");

    // The fifth argument names the data file; surplus arguments are ignored.
    fs::remove(dir / asc(t));
    run(t.name, {"S", "1", "2", "2", "OUT.TXT", "surplus"});
    EXPECT_EQ(read("OUT.TXT"), record(t, 1, 2));  // section 1 reads from its master, terminal 1
    EXPECT_FALSE(exists(asc(t)));
}

TEST_P(EachRangeTool, FirstAboveLastTruncatesTheFileAndCallsNothing) {
    const RangeTool& t = GetParam();
    start(1);
    seed_range(t, 0, 0, 4);
    write(asc(t), "earlier content");
    const Result r = run(t.name, {"S", "0", "3", "2"});
    EXPECT_EQ(journal(), opened(t) + Lines{"closesockets"});
    EXPECT_TRUE(exists(asc(t)));
    EXPECT_EQ(read(asc(t)), "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(log(), "");
}

TEST_P(EachRangeTool, FailureAtTheThirdIndexKeepsTwoRecordsAndLogsOnce) {
    const RangeTool& t = GetParam();
    start(1);
    seed_range(t, 0, 0, 4);
    const Result r = run(t.name, {"S", "0", "0", "4"}, faults(std::string(t.data_function) + "#3=8"));
    EXPECT_EQ(read(asc(t)), records(t, 0, 0, 1));
    EXPECT_EQ(r.out, t.echo_counter ? "0\r1\r" : records(t, 0, 0, 1));
    EXPECT_EQ(log(), missing_record(t.name));
    // QKPLIR leaves the connection open after a failed call.
    EXPECT_EQ(journal(),
              opened(t) + calls(t, 'S', 0, 0, 2) + (t.keep_open_after_failure ? Lines{} : Lines{"closesockets"}));
}

struct EscapeCase {
    const char* keys;
    int records_before;  // records read before the Escape is seen
};

TEST_P(EachRangeTool, EscapeEndsTheLoopExceptInQKPLIR) {
    const RangeTool& t = GetParam();
    const EscapeCase cases[] = {{"\x1b", 0}, {"ab\x1b", 2}};
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(std::string(t.name) + " keys " + testing::PrintToString(c.keys));
        start();
        seed_range(t, 0, 0, 4);
        run_keys(t.name, {"S", "0", "0", "4"}, c.keys);
        const int read_up_to = t.keyboard_cancel ? c.records_before - 1 : 4;
        EXPECT_EQ(journal(), opened(t) + calls(t, 'S', 0, 0, read_up_to) + Lines{"closesockets"});
        EXPECT_EQ(read(asc(t)), records(t, 0, 0, read_up_to));
        EXPECT_EQ(log(), t.keyboard_cancel ? cancelled(t.name) : "");
    }
}

TEST_P(EachRangeTool, EchoIsTheLiteralTextAndDisplayZeroPrintsNothing) {
    const RangeTool& t = GetParam();
    // printf directives in a record are text like any other.
    const std::string text = "%s%n%d %x %%\r\n";
    for (int display : {0, 1}) {
        SCOPED_TRACE(std::string(t.name) + " DISPLAY=" + std::to_string(display));
        start(display);
        seed(0, kind(t), 0, text);
        const Result r = run(t.name, {"S", "0", "0", "0"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read(asc(t)), text);
        EXPECT_EQ(r.out, display == 0 ? "" : t.echo_counter ? "0\r" : text);
        EXPECT_EQ(log(), "");
    }
}

TEST_P(EachRangeTool, UnterminatedBufferIsTakenWholeUpToTheToolsBound) {
    const RangeTool& t = GetParam();
    start(1);
    // The gateway fills the buffer with no zero byte (never past the
    // tool's own buffer size).
    const Result r = run(t.name, {"S", "0", "0", "1"}, faults(std::string(t.data_function) + "=fill:4096"));
    const std::string whole(t.buffer, 'X');
    EXPECT_EQ(read(asc(t)), whole + whole);
    EXPECT_EQ(r.out, t.echo_counter ? "0\r1\r" : whole + whole);
    EXPECT_EQ(log(), "");
}

TEST_P(EachRangeTool, UntouchedBufferRepeatsThePreviousRecordUnlessClearedBeforeEveryCall) {
    const RangeTool& t = GetParam();
    start();
    seed_range(t, 0, 0, 2);
    run(t.name, {"S", "0", "0", "2"}, faults(std::string(t.data_function) + "#2=untouched"));
    EXPECT_EQ(read(asc(t)), record(t, 0, 0) + (t.clear_every_call ? "" : record(t, 0, 0)) + record(t, 0, 2));
    EXPECT_EQ(log(), "");
}

INSTANTIATE_TEST_SUITE_P(Tools, EachRangeTool, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<RangeMember>& p) { return std::string(p.param.name); });

// ---- QKRELR: one record, no range, no keyboard check -----------------------------

TEST_F(RangeDownload, RelrReadsOneRecordIntoTheThirdArgumentsFile) {
    start(1);
    seed(1, "rel", 0, "relation %s\r\n");
    // Escape is waiting but never looked at; the fourth argument is surplus.
    const Result r = run_keys("QKRELR", {"T", "1", "REL.TXT", "9"}, "\x1b");
    EXPECT_EQ(journal(), (connection_calls() + Lines{"relr 84 1 buf", "closesockets"}));
    EXPECT_EQ(read("REL.TXT"), "relation %s\r\n");
    EXPECT_EQ(r.out, "relation %s\r\n");
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(exists("QKRELR.ASC"));
}

TEST_F(RangeDownload, RelrDefaultsFailureAndUnterminatedBuffer) {
    start();
    seed(0, "rel", 0, "rel0\r\n");
    run("QKRELR");
    EXPECT_EQ(journal(), (connection_calls() + Lines{"relr 83 0 buf", "closesockets"}));
    EXPECT_EQ(read("QKRELR.ASC"), "rel0\r\n");

    start(1);
    seed(0, "rel", 0, "rel0\r\n");
    Result r = run("QKRELR", {}, faults("relr=8"));
    EXPECT_EQ(read("QKRELR.ASC"), "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(log(), missing_record("QKRELR"));
    EXPECT_EQ(journal(), (connection_calls() + Lines{"relr 83 0 buf", "closesockets"}));

    start(1);
    r = run("QKRELR", {}, faults("relr=fill:4096"));
    EXPECT_EQ(read("QKRELR.ASC"), std::string(4096, 'X'));
    EXPECT_EQ(r.out, std::string(4096, 'X'));
}

// ---- Data file name ---------------------------------------------------------------

TEST_F(RangeDownload, NameOverFortyNineCharactersIsRefusedAndTheConnectionStillClosed) {
    const std::string too_long = std::string(46, 'n') + ".ASC";  // 50 characters
    struct NameCase {
        const char* tool;
        Lines args;
    };
    const NameCase cases[] = {
        {"QKCOR", {"S", "0", "0", "0", too_long}},
        {"QKPLIR", {"S", "0", "0", "0", too_long}},
        {"QKRELR", {"S", "0", too_long}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.tool);
        start();
        run(c.tool, c.args);
        EXPECT_EQ(log(), file_refused(c.tool));
        EXPECT_EQ(journal(), opened(declared::find(declared::kRange, c.tool)) + Lines{"closesockets"});
        EXPECT_FALSE(exists(too_long));
        EXPECT_FALSE(exists(std::string(c.tool) + ".ASC"));
    }
}

}  // namespace
}  // namespace e2e
