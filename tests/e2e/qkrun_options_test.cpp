// qkrun's options and conventions: the words that ask about it, --ok, tool
// names in any letter case, and standard error in the terminal's encoding.
#include "companion.h"
#include "json.h"

namespace e2e {
namespace {

class QkrunOptions : public Companion {};

// The five words answer at once, touching nothing; also after --json.
TEST_F(QkrunOptions, HelpAndVersionWords) {
    const std::string version = std::string("qkrun (") + QK_SUITE_NAME + ") " + QK_PROJECT_VERSION + "\n";
    const std::vector<std::vector<std::string>> usage_calls = {
        {"--help"}, {"-h"}, {"-?"}, {"/?"}, {"--json", "--help"}, {"--ok", "8", "-h", "QKLOTR"}};
    for (const auto& args : usage_calls) {
        SCOPED_TRACE(args.back());
        const Result r = qkrun(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: qkrun [--json] [--ok CODES] TOOL [ARGUMENTS...]\n", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"--json", "--version"}}) {
        const Result r = qkrun(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, version);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing is run or written";

    // Words after TOOL are the tool's: QKLOTR gets --help as its first
    // argument and prints its own usage, touching nothing.
    pargat();
    const Result tool = qkrun({"QKLOTR", "--help"}, {{"PORTALLIB_FAULTS", "lotr=8"}});
    EXPECT_EQ(tool.status, 0);
    EXPECT_EQ(tool.out.rfind("QKLOTR - ", 0), 0u) << tool.out;
    EXPECT_EQ(tool.err, "");
    EXPECT_FALSE(exists("QKLOTR.ASC"));
}

TEST_F(QkrunOptions, WrongOptionsExitTwoAndRunNothing) {
    pargat();
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--ok"}, "--ok needs a list of codes"},
        {{"--ok", "eight", "QKLOTR"}, "--ok takes codes separated by commas"},
        {{"--ok", "8,", "QKLOTR"}, "--ok takes codes separated by commas"},
        {{"--ok=", "QKLOTR"}, "--ok takes codes separated by commas"},
        {{"--jsn", "QKLOTR"}, "unknown option --jsn"},
        {{}, "usage: qkrun"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const Result r = qkrun(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(exists("ordenes.err"));
}

// A whole-range download ends at the first index the scale does not hold,
// with 08: --ok 8 makes that a success, and the report still lists it.
TEST_F(QkrunOptions, OkAcceptsTheNamedCodes) {
    pargat();
    for (int i = 0; i <= 4; ++i) seed(1, "pl", i, "S 01 00" + std::to_string(i) + " article\r\n");
    const struct {
        std::vector<std::string> options;
        int status;
        bool accepted;
    } cases[] = {
        {{}, 1, false},
        {{"--ok", "8"}, 0, true},
        {{"--ok=3,8,30"}, 0, true},
        {{"--ok", "30", "--ok", "-1"}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--json", "QKPLR", "S", "1", "0", "999", "A.ASC"});
        const Result r = qkrun(args);
        EXPECT_EQ(r.status, c.status);
        const Json j = parse_json(r.out);
        EXPECT_EQ(j["exit_status"].num(), c.status);
        ASSERT_EQ(j["codes"].arr().size(), 1u);
        EXPECT_EQ(j["codes"].arr()[0]["code"].num(), 8);
        EXPECT_EQ(j["codes"].arr()[0]["accepted"].boolean(), c.accepted);
        EXPECT_EQ(read("A.ASC").size(), 5u * std::string("S 01 000 article\r\n").size());
    }
    // Without --json: the line is still shown, the status is the script's.
    const Result plain = qkrun({"--ok", "8", "QKPLR", "S", "1", "0", "999", "A.ASC"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(masked(plain.err), "QKPLR|T|Error: 08|Dll error: not valid register (ERROR_CMD_NACK, 8)\n");
    // An accepted code beside one that is not: a failure.
    const Result both = qkrun({"--ok", "8", "QKPLR", "S", "1", "0", "999", "A.ASC"},
                              {{"PORTALLIB_FAULTS", "closesockets=1"}});
    EXPECT_EQ(both.status, 1);
}

// The tools' names, like the target's files, ignore letter case.
TEST_F(QkrunOptions, ToolNameInAnyLetterCase) {
    pargat();
    seed(0, "lot", 0, "S 00 000 lot\r\n");
    for (const char* name : {"qklotr", "QkLoTr", "QKLOTR"}) {
        SCOPED_TRACE(name);
        fs::remove(dir / "QKLOTR.ASC");
        const Result r = qkrun({name, "T", "0", "0", "0"}, {{"PORTALLIB_FAULTS", "closesockets=1"}});
        EXPECT_EQ(r.status, 1);
        // The tool's own lines are found under whatever name it was asked by.
        EXPECT_EQ(masked(r.err), "QKLOTR|T|Error: 46|Unable to open port\n"
                                 "qkrun: hint: the connection was tried with gateway address \"127.0.0.1\", gateway "
                                 "port 2003, local port 2003 (IP_DESTI, PORT_DESTI, PORT_LOCAL of PARGAT.INI)\n");
        EXPECT_EQ(read("QKLOTR.ASC"), "S 00 000 lot\r\n");
    }
    // A name with a folder, in other letters than on disk.
    if (!windows_build()) {
        const std::string lower = (bin_dir() / "qkpass").string();
        const Result r = qkrun({lower, "T", "0"}, {{"PORTALLIB_FAULTS", "pass=3"}});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(masked(r.err), "|T|Numero de error: 03\n");
    }
}

// Standard error in the terminal's encoding: UTF-8 where the locale says so,
// the log's Windows-1252 bytes as they are otherwise.
TEST_F(QkrunOptions, StandardErrorInTheLocalesEncoding) {
    if (windows_build()) GTEST_SKIP() << "on Windows the console's code page decides";
    pargat();
    fs::create_directories(dir / "D\xD3.ASC");  // DÓ.ASC in Windows-1252
    const struct {
        std::map<std::string, std::string> env;
        bool utf8;
    } cases[] = {
        {{{"LC_ALL", "C.UTF-8"}}, true},
        {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "de_DE.utf8"}}, true},
        {{{"LC_ALL", ""}, {"LC_CTYPE", "en_US.UTF-8"}, {"LANG", "C"}}, true},
        {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, false},
        {{{"LC_ALL", ""}, {"LC_CTYPE", "POSIX"}, {"LANG", "C.UTF-8"}}, false},
        {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", ""}}, false},
        {{{"LC_ALL", "de_DE.ISO-8859-1"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.env));
        const Result r = qkrun({"QKLOTR", "T", "0", "0", "0", "D\xD3.ASC"}, c.env);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(masked(r.err), c.utf8 ? "QKLOTR|T|Error: 48|Can\xC2\xB4t open file function\n"
                                          "qkrun: hint: D\xC3\x93.ASC is a folder, not a file\n"
                                        : "QKLOTR|T|Error: 48|Can\xB4t open file function\n"
                                          "qkrun: hint: D\xD3.ASC is a folder, not a file\n");
    }
}

}  // namespace
}  // namespace e2e
