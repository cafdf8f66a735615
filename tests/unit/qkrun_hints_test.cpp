// qkrun's hints in process: the reading of a tool's reference entry, and
// that the tool is asked for it once, and only when a line needs it.
#include <gtest/gtest.h>

#include "hints.h"

namespace {

// The shape of a tool's entry (QK_DESCRIBE=1), cut down; one cell holds an
// escaped bar, one default is a dash.
const char kEntry[] =
    "## QKLOTR\n\n`QKLOTR [type] [number] [first] [last] [file]`\n\n"
    "| position | meaning | default |\n|---|---|---|\n"
    "| 1 | type: S (section) or T (terminal) | S |\n"
    "| 2 | number: section or terminal number | 0 |\n"
    "| 5 | file: data file name, at most 49 characters (a longer one is refused: 48) | `QKLOTR.ASC` |\n"
    "| 6 | mode: a \\| b | \xE2\x80\x94 |\n"
    "\nFurther arguments are ignored.\n\n"
    "- **Data function:** `lotr`: lotr(type, number, index, buffer)\n"
    "- **Entry points bound:** `opensocket`, `closesockets`, `lotr`, `settimeouts`, `setdebug`, `AddIPRelTableEntry`\n"
    "- **Data file:** `QKLOTR.ASC` created afresh, binary (\"wb\")\n"
    "\n| code | text logged | when |\n|---|---|---|\n"
    "| 44 | \"Unable to load function\\n\" | an entry point is missing |\n"
    "| 48 | \"Can\xC2\xB4t open file function\\n\" | the data file cannot be opened, or its name is over 49 characters |\n";

TEST(QkrunHints, ReadsTheReferenceEntry) {
    const qkrun::ToolDescription d = qkrun::parse_description(kEntry);
    EXPECT_EQ(d.entry_points, (std::vector<std::string>{"opensocket", "closesockets", "lotr", "settimeouts",
                                                         "setdebug", "AddIPRelTableEntry"}));
    ASSERT_EQ(d.arguments.size(), 4u);
    EXPECT_EQ(d.arguments[2].position, 5);
    EXPECT_EQ(d.arguments[2].default_value, "QKLOTR.ASC");
    EXPECT_EQ(d.arguments[3].meaning, "mode: a | b");
    EXPECT_EQ(d.arguments[3].default_value, "");
    EXPECT_EQ(d.data_file, "`QKLOTR.ASC` created afresh, binary (\"wb\")");
    EXPECT_EQ(d.when_48, "the data file cannot be opened, or its name is over 49 characters");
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
        return std::string(kEntry);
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
