// qkrun's hints in process: the reading of a tool's description for
// programs, and that the tool is asked for it once, and only when a line
// needs it.
#include <gtest/gtest.h>

#include "hints.h"

namespace {

// The shape of a tool's facts (QK_DESCRIBE=facts), cut down: keys qkrun does
// not read, an argument without default, one whose default has a blank, a
// limit given for an argument, and lines that are not facts at all.
const char kFacts[] =
    "tool: QKLOTR\n"
    "summary: Downloads lots (`lotr`) of a range: one record per index.\n"
    "data-function: lotr\n"
    "entry-points: opensocket closesockets lotr settimeouts setdebug AddIPRelTableEntry\n"
    "argument: 1 type S\n"
    "argument: 2 number 0\n"
    "argument: 5 file QKLOTR.ASC\n"
    "argument-limit: 5 49\n"
    "argument: 6 mode\n"
    "argument: 7 password two words\n"
    "argument: x bad\n"
    "not a fact\n"
    "data-file: QKLOTR.ASC\n"
    "data-file-mode: wb\n"
    "data-file-code: 48\n"
    "code: 48 Can\xC2\xB4t open file function\n";

TEST(QkrunHints, ReadsTheFacts) {
    const qkrun::ToolDescription d = qkrun::parse_description(kFacts);
    EXPECT_EQ(d.entry_points, (std::vector<std::string>{"opensocket", "closesockets", "lotr", "settimeouts",
                                                         "setdebug", "AddIPRelTableEntry"}));
    ASSERT_EQ(d.arguments.size(), 5u);
    EXPECT_EQ(d.arguments[0].word, "type");
    EXPECT_EQ(d.arguments[0].default_value, "S");
    EXPECT_EQ(d.arguments[2].position, 5);
    EXPECT_EQ(d.arguments[2].word, "file");
    EXPECT_EQ(d.arguments[2].default_value, "QKLOTR.ASC");
    EXPECT_EQ(d.arguments[2].max_length, 49u);
    EXPECT_EQ(d.arguments[1].max_length, 0u);
    EXPECT_EQ(d.arguments[3].word, "mode");
    EXPECT_EQ(d.arguments[3].default_value, "");
    EXPECT_EQ(d.arguments[4].default_value, "two words");
    EXPECT_EQ(d.data_file_mode, "wb");
    EXPECT_TRUE(d.data_file_code);

    // A tool that opens no data file of its own.
    const qkrun::ToolDescription none = qkrun::parse_description("tool: QKBLOQ\ndata-file-mode: \n");
    EXPECT_EQ(none.data_file_mode, "");
    EXPECT_FALSE(none.data_file_code);
}

qkrun::LogEntry line(int code) {
    qkrun::LogEntry e;
    e.code = code;
    return e;
}

TEST(QkrunHints, ToolAskedOnceAndOnlyWhenALineNeedsIt) {
    int asked = 0;
    qkrun::HintProbes probes;
    probes.describe = [&]() -> std::optional<std::string> {
        ++asked;
        return std::string(kFacts);
    };
    probes.file_problem = [](const std::string& name, bool reading) -> std::optional<std::string> {
        return name + (reading ? " read" : " written");
    };
    probes.parameter_file = [] { return std::optional<std::string>("IP_DESTI=127.0.0.1\n"); };

    // Codes whose hint needs no description: the tool is not asked.
    qkrun::Hints plain(qkrun::LogForm::current, {"T", "0"}, probes);
    EXPECT_FALSE(plain.for_line(line(8), nullptr));
    EXPECT_EQ(plain.for_line(line(46), nullptr),
              "the connection was tried with gateway address \"127.0.0.1\", gateway port 2003, local port 2003 "
              "(IP_DESTI, PORT_DESTI, PORT_LOCAL of PARGAT.INI)");
    EXPECT_EQ(asked, 0);

    // Several lines that need it: asked once.
    qkrun::Hints h(qkrun::LogForm::current, {"S", "7", "0", "0", "OUT.ASC"}, probes);
    EXPECT_EQ(h.for_line(line(48), nullptr), "OUT.ASC written");
    EXPECT_EQ(h.for_line(line(30), nullptr),
              "destination S 7: PARGAT.INI's table has no section 7; its sections are 100 (there is no [TABLE]: "
              "only the gateway address is registered, as section 100, terminal 100)");
    EXPECT_EQ(asked, 1);

    // 44 right after 43 needs nothing more.
    const qkrun::LogEntry l43 = line(43);
    EXPECT_EQ(h.for_line(line(44), &l43), "nothing could be bound: the library itself was not loaded (43 above)");
}

}  // namespace
