// qkini: what the tools read from PARGAT.INI, shown without running one, and
// the traps of the format. Its values and codes are proven against real
// tools: each file of a table is run through qkini and through tools on both
// frame revisions, whose journals show what they registered and what the
// connection got.
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "companion.h"
#include "json.h"
#include "store.h"

namespace e2e {
namespace {

// Declared ahead because UnreadableFileMeansTheDefaultText compares a journal line with it before
// its definition further down.
std::string entry_line(const Json& e);

// A qkini run read back as JSON. Every call through report overwrites last_status and fails the
// test if qkini wrote anything to stderr.
class Qkini : public Companion {
public:
    // The arguments default to "--json" alone, so qkini reads PARGAT.INI in the scratch folder.
    // Passing a list replaces them all, and a file name must then be given with "--json" as well.
    Json report(const std::vector<std::string>& args = {"--json"}) {
        const Result r = qkini(args);
        last_status = r.status;
        EXPECT_EQ(r.err, "");
        return parse_json(r.out);
    }
    // Stays -1 until the first report call, so a check made before any run cannot pass by
    // accident.
    int last_status = -1;
};

// The text a tool writes when it finds no PARGAT.INI, here with LF line ends.
// SilentOnTheDefaultText writes it as is and through crlf(), and expects status 0 both times.
// MissingFileIsReportedNotCreated expects its IP_DESTI value.
const std::string kDefaultText =
    "IP_DESTI=192.168.2.5\nPORT_DESTI=2003\nPORT_LOCAL=2003\nREINTENTS=4\nTIMEOUT=2\n"
    "DISPLAY=1\nDEBUG=0\nINGREDIENTS=10\n\n[TABLE]\nNUM_ENTRIES=1\n"
    "SEC1=0 TERM1=0 MASTER1=1 IPASIG1=224.0.0.5\n";

// Each of the four help words must print text that starts with the usage line, exit 0 and write
// nothing to stderr. An unknown option exits 2 instead.
TEST_F(Qkini, HelpAndVersionWords) {
    for (const char* word : {"--help", "-h", "-?", "/?"}) {
        SCOPED_TRACE(word);
        const Result r = qkini({word});
        EXPECT_EQ(r.status, 0);
        // rfind with position 0 matches only at the start, so this is a prefix test on the output.
        EXPECT_EQ(r.out.rfind("usage: qkini [--json] [FILE]\n", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const Result v = qkini({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string("qkini (") + QK_SUITE_NAME + ") " + QK_PROJECT_VERSION + "\n");
    // Neither help nor version may leave a file behind, least of all a PARGAT.INI.
    EXPECT_TRUE(fs::is_empty(dir));
    const Result wrong = qkini({"--bogus"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("unknown option --bogus"), std::string::npos);
}

// The file a tool creates is clean; qkini leaves it as it is.
TEST_F(Qkini, SilentOnTheDefaultText) {
    // Run in an empty folder, so the tool writes its default text. Only the file's presence is
    // checked, not the tool's status.
    const Result created = run("QKCLRCMD", {"T", "0"});  // creates PARGAT.INI
    ASSERT_TRUE(exists("PARGAT.INI"));
    const std::string bytes = read("PARGAT.INI");
    const Result r = qkini();
    EXPECT_EQ(r.status, 0);
    // 174 counts the characters of the file the tool wrote. The last line says this file gives a
    // tool nothing to log.
    EXPECT_EQ(r.out, "PARGAT.INI (174 characters): what the tools read\n"
                     "  IP_DESTI    \"192.168.2.5\"\n"
                     "  PORT_DESTI  2003\n"
                     "  PORT_LOCAL  2003\n"
                     "  REINTENTS   4\n"
                     "  TIMEOUT     2 s\n"
                     "  DISPLAY     1 (records echoed)\n"
                     "  DEBUG       0\n"
                     "  INGREDIENTS 10\n"
                     "Relation table, registered in this order (AddIPRelTableEntry):\n"
                     "  1: section 0, terminal 0, master 1, address \"224.0.0.5\"\n"
                     "A tool logs nothing for this file.\n");
    // qkini only reads: the file's bytes are the same as before it ran.
    EXPECT_EQ(read("PARGAT.INI"), bytes);
    // The same text written by hand, with LF alone, lower-case keys, or
    // under a name of another letter case.
    for (const std::string& text : {kDefaultText, std::string("ip_desti=192.168.2.5\nport_desti=2003\n")}) {
        write("PARGAT.INI", text);
        const Json j = report();
        EXPECT_EQ(last_status, text == kDefaultText ? 0 : 1);
    }
    // The upper-case name is removed first, so the lower-case file written next is the only
    // candidate qkini can find.
    fs::remove(dir / "PARGAT.INI");
    write("pargat.ini", crlf(kDefaultText));
    EXPECT_EQ(qkini().status, 0);
}

TEST_F(Qkini, MissingFileIsReportedNotCreated) {
    Result r = qkini();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("PARGAT.INI does not exist: what the tools read from the default text they create\n", 0), 0u);
    EXPECT_NE(r.out.find("there is no file: the first tool run in this folder creates it"), std::string::npos);
    r = qkini({"--json", "OTHER.INI"});
    EXPECT_EQ(r.status, 1);
    const Json j = parse_json(r.out);
    EXPECT_EQ(j["file"].str(), "OTHER.INI");
    EXPECT_EQ(j["source"].str(), "missing");
    EXPECT_EQ(j["current"]["parameters"]["IP_DESTI"].str(), "192.168.2.5");
    EXPECT_TRUE(fs::is_empty(dir));
}

// A folder named PARGAT.INI: the tools can neither read nor create the file
// and log 55 (QKPASS 45); qkini says so.
TEST_F(Qkini, FolderOfThatName) {
    // A folder holds the name, so a tool can neither read nor create the file. The text report
    // ends in status 2, and the JSON gives both readers' codes, 55 and 45.
    fs::create_directories(dir / "PARGAT.INI");
    const Result text = qkini();
    EXPECT_EQ(text.status, 2);
    EXPECT_EQ(text.out, "PARGAT.INI is not a file: a tool reads nothing\n"
                        "A tool logs 55 \"Unable to find PARGAT.INI\": the name is taken by a folder (or something "
                        "else that is not a file): a tool can neither read the file nor create it, and prints "
                        "\"Can\xB4t create pargat.ini\", and then does nothing else.\n");
    const Json j = report();
    EXPECT_EQ(j["source"].str(), "not_a_file");
    EXPECT_EQ(j["current"]["code"].num(), 55);
    EXPECT_EQ(j["earlier"]["code"].num(), 45);
    run("QKCLRCMD", {"T", "0"});
    // The logged message is taken from qkini's own JSON, so this checks that qkini quotes the tool
    // word for word.
    EXPECT_EQ(log(), "QKCLRCMD|T|Error: 55|" + j["current"]["message"].str() + "\r\n");
    // QKCLRCMD's log is removed before QKPASS runs. QKPASS's ORDENES.ERR is then read alone;
    // masked is applied to it before comparing.
    fs::remove(dir / "ordenes.err");
    run("QKPASS", {"T", "0"});
    EXPECT_EQ(masked(read("ORDENES.ERR")), "|T|" + j["earlier"]["message"].str() + "\r\n");
    // Neither tool replaced the folder with a file.
    EXPECT_TRUE(fs::is_directory(dir / "PARGAT.INI"));
}

// A file the user may not read: the tools go on with the default text (the
// file is there, so they create nothing); qkini shows that text's values.
TEST_F(Qkini, UnreadableFileMeansTheDefaultText) {
    if (windows_build()) GTEST_SKIP() << "file permissions of the Linux build";
    // Root can read a file whatever its mode. Under root the children therefore run as uid 65534,
    // so the owner-only file really is unreadable to them. Otherwise -1 is passed.
    const int uid = geteuid() == 0 ? 65534 : -1;  // root reads anything: run as nobody
    // Opens the folder to every user, so the other uid can still enter it and write its log and
    // state.
    fs::permissions(dir, fs::perms::all);
    write("PARGAT.INI", crlf(test_pargat()));
    fs::permissions(dir / "PARGAT.INI", fs::perms::owner_read | fs::perms::owner_write);
    // Exits 1 with exactly one warning, unreadable_file, and the default text's values, since the
    // file's own contents are never seen.
    const Result r = companion("qkini", {"--json"}, {}, {}, uid);
    EXPECT_EQ(r.status, 1);
    const Json j = parse_json(r.out);
    EXPECT_EQ(j["source"].str(), "unreadable");
    ASSERT_EQ(j["warnings"].arr().size(), 1u);
    EXPECT_EQ(j["warnings"].arr()[0]["trap"].str(), "unreadable_file");
    EXPECT_EQ(j["current"]["parameters"]["IP_DESTI"].str(), "192.168.2.5");
    // What a tool does with it.
    RunOptions as;
    as.uid = uid;
    // The tool runs under the same uid as qkini. Its first journal call must register qkini's
    // first entry. The third must open the default connection, with local port 2003, destination
    // port 2003 and count 12. The second call is not checked here.
    run("QKCLRCMD", {"T", "0"}, as);
    const Lines calls = journal();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], entry_line(j["current"]["entries"].arr()[0]));
    EXPECT_EQ(calls[2], "opensocket \"192.168.2.5\" 2003 2003 12");
    // The file was there, so the tool created nothing over it: the bytes are unchanged.
    EXPECT_EQ(read("PARGAT.INI"), crlf(test_pargat()));
}

// A remark that holds keys and a blank before '=': what the tools read, the
// code they log, and why, line by line.
TEST_F(Qkini, SaysWhatTheToolsReadAndWhy) {
    pargat_text("; old gateway was IP_DESTI=127.0.0.9, set DISPLAY=0\nIP_DESTI=127.0.0.1\nPORT_DESTI=2003\n"
                "PORT_LOCAL=2003\nREINTENTS=4\nTIMEOUT=2\nDISPLAY=1\nDEBUG=0\nINGREDIENTS=10\n\n[TABLE]\n"
                "NUM_ENTRIES = 1\nSEC1=0 TERM1=0 MASTER1=1 IPASIG1=127.0.0.10\n");
    const Result r = qkini();
    // Status 2 because the tool logs 51: NUM_ENTRIES reads as 0, so no entry is registered, and
    // the table shows "(none)".
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "PARGAT.INI (227 characters): what the tools read\n"
              "  IP_DESTI    \"127.0.0.9, SET \"\n"
              "  PORT_DESTI  2003\n"
              "  PORT_LOCAL  2003\n"
              "  REINTENTS   4\n"
              "  TIMEOUT     2 s\n"
              "  DISPLAY     0 (quiet)\n"
              "  DEBUG       0\n"
              "  INGREDIENTS 10\n"
              "Relation table, registered in this order (AddIPRelTableEntry):\n"
              "  (none)\n"
              "A tool logs 51 \"Incorrect number of entries\": NUM_ENTRIES reads as 0 (line 12): a table has 1 to 32 "
              "entries, and then does nothing else.\n"
              "Warnings:\n"
              "  line 1: IP_DESTI is read from a remark, \"; old gateway was IP_DESTI=127.0.0.9, set DISPLAY=0\", as "
              "\"127.0.0.9, SET \": keys are found anywhere in the text, so remarks must go\n"
              "  line 1: the value of IP_DESTI runs to the end of its line, \"127.0.0.9, set DISPLAY=0\" (24 "
              "characters): the tools take the first 15, \"127.0.0.9, SET \"\n"
              "  line 1: DISPLAY is read from a remark, \"; old gateway was IP_DESTI=127.0.0.9, set DISPLAY=0\", as 0: "
              "keys are found anywhere in the text, so remarks must go\n"
              "  line 2: IP_DESTI appears again here (the one read is on line 1): only the first counts\n"
              "  line 7: DISPLAY appears again here (the one read is on line 1): only the first counts\n"
              "  line 12: NUM_ENTRIES is followed by a blank, not '=': the character after a key is skipped whatever "
              "it is, so it reads as 0\n");
    EXPECT_EQ(r.err, "");
}

// The README's samples of PARGAT.INI are files qkini passes.
TEST_F(Qkini, ReadmeSamplesPass) {
    // Read in binary mode, so the samples reach pargat_text with their own line ends.
    std::ifstream f(fs::path(QK_SOURCE_DIR) / "README.md", std::ios::binary);
    ASSERT_TRUE(f) << "README.md";
    std::stringstream all;
    all << f.rdbuf();
    const std::string readme = all.str();
    int samples = 0;
    // Each pass takes the text between an ini opening fence and the next closing fence. The next
    // search starts inside the sample just read, so a closing fence is never taken for an opener.
    for (std::size_t at = readme.find("```ini\n"); at != std::string::npos; at = readme.find("```ini\n", at)) {
        // 7 is the length of the opening fence with its newline.
        at += 7;
        const std::size_t end = readme.find("```", at);
        ASSERT_NE(end, std::string::npos);
        const std::string sample = readme.substr(at, end - at);
        SCOPED_TRACE(sample);
        pargat_text(sample);
        const Result r = qkini();
        EXPECT_EQ(r.status, 0) << r.out;
        ++samples;
    }
    // At least two samples must be found, so a README with its fences renamed cannot pass by
    // finding none.
    EXPECT_GE(samples, 2) << "the set-up section shows the default file and a real one";
}

// Each trap on a file that has it, and only that trap: the warning's line,
// and the status (1 warnings, 2 a tool logs an error).
struct TrapCase {
    // One file and what qkini must say of it. traps maps each trap to the line of its first
    // warning, with 0 for a warning that has no line. code and earlier_code are what the current
    // tools and QKPASS log, with 0 for nothing.
    friend void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string text;  // LF line ends
    std::map<std::string, int> traps;  // trap: line of its first warning (0: the file as a whole)
    int status;
    int code;          // what a current tool logs
    int earlier_code;  // what QKPASS logs
};

// Builds n entries, where entry i has section first_section + i % 4, terminal i, master 1 and
// address 10.0.0.i. For example, table_of(2, 40) gives sections 41 and 42.
std::string table_of(int n, int first_section = 0) {
    std::string t = "[TABLE]\nNUM_ENTRIES=" + std::to_string(n) + "\n";
    for (int i = 1; i <= n; ++i) {
        const std::string k = std::to_string(i);
        t += "SEC" + k + "=" + std::to_string(first_section + i % 4) + " TERM" + k + "=" + k + " MASTER" + k +
             "=1 IPASIG" + k + "=10.0.0." + k + "\n";
    }
    return t;
}

const std::string kHead = "IP_DESTI=127.0.0.1\nPORT_DESTI=2003\nPORT_LOCAL=2003\nREINTENTS=4\nTIMEOUT=2\nDISPLAY=0\nDEBUG=0\n";

const TrapCase kTraps[] = {
    {"clean", kHead + table_of(2), {}, 0, 0, 0},
    {"remark", "; old gateway was IP_DESTI=127.0.0.9, set DISPLAY=0\n" + kHead + table_of(1),
     {{"remark", 1}, {"address_cut", 1}, {"duplicate", 2}}, 1, 0, 0},
    {"key inside another word", "NODEBUG=1\n" + kHead + table_of(1), {{"inside_word", 1}, {"duplicate", 8}}, 1, 0, 0},
    {"key inside another key's value",
     "IP_DESTI=127.0.0.1 DISPLAY=0\nPORT_DESTI=2003\nPORT_LOCAL=2003\nREINTENTS=4\nTIMEOUT=2\nDEBUG=0\n" + table_of(1),
     {{"inside_value", 1}, {"address_cut", 1}}, 1, 0, 0},
    {"entries out of order", kHead + "[TABLE]\nNUM_ENTRIES=12\n" +
                                 [] {
                                     std::string t;
                                     for (int i : {12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1}) {
                                         const std::string k = std::to_string(i);
                                         t += "SEC" + k + "=1 TERM" + k + "=" + k + " MASTER" + k + "=0 IPASIG" + k +
                                              "=10.0.0." + k + "\n";
                                     }
                                     return t;
                                 }(),
     {{"order", 10}, {"duplicate", 21}}, 1, 0, 0},
    {"blanks around =",
     "IP_DESTI= 127.0.0.1\nPORT_DESTI = 2003\nPORT_LOCAL=2003\nREINTENTS=4\nTIMEOUT=2\nDISPLAY=0\nDEBUG=0\n" + table_of(1),
     {{"spaces", 1}, {"range", 2}}, 1, 0, 0},
    {"a key twice", kHead + "DEBUG=1\n" + table_of(1), {{"duplicate", 8}}, 1, 0, 0},
    {"values out of range",
     "IP_DESTI=127.0.0.1\nPORT_DESTI=70000\nPORT_LOCAL=-1\nREINTENTS=-2\nTIMEOUT=0\nDISPLAY=0\nDEBUG=0\n" + table_of(1),
     {{"range", 2}}, 1, 0, 0},
    {"table value out of range", kHead + "[TABLE]\nNUM_ENTRIES=2\nSEC1=0 TERM1=1 MASTER1=1 IPASIG1=10.0.0.1\n"
                                         "SEC2=100 TERM2=2 MASTER2=1 IPASIG2=10.0.0.2\n",
     {}, 2, 52, 52},
    {"address cut at 15", kHead + "[TABLE]\nNUM_ENTRIES=1\nSEC1=0 TERM1=0 MASTER1=1 IPASIG1=192.168.100.101 main\n",
     {{"address_cut", 10}}, 1, 0, 0},
    {"text past 999", kHead + table_of(1) + std::string(900, '\n') + "INGREDIENTS=20\n", {{"past_limit", 855}}, 1, 0, 0},
    {"text past 680", kHead + table_of(16), {{"past_earlier_limit", 22}, {"earlier_refuses", 0}}, 1, 0, 50},
    {"QKPASS refuses sections above 31", kHead + table_of(2, 40), {{"earlier_refuses", 0}}, 1, 0, 52},
    {"QKPASS keeps its own values", "IP_DESTI=127.0.0.1\n" + table_of(1), {{"earlier_differs", 0}}, 1, 0, 0},
    {"a zero byte", kHead + std::string(1, '\0') + table_of(1), {{"zero_byte", 8}}, 1, 0, 0},
    {"entry count", kHead + "[TABLE]\nNUM_ENTRIES=33\n", {}, 2, 51, 51},
    {"entry missing", kHead + "[TABLE]\nNUM_ENTRIES=2\nSEC1=0 TERM1=1 MASTER1=1 IPASIG1=10.0.0.1\n", {}, 2, 50, 50},
};

// Runs each TrapCase through the Qkini fixture.
class QkiniTraps : public Qkini, public ::testing::WithParamInterface<TrapCase> {};

// Both the process status and the status in the JSON must match. The warnings must name exactly
// the expected traps, no more and no fewer.
TEST_P(QkiniTraps, Reported) {
    const TrapCase& c = GetParam();
    pargat_text(c.text);
    const Json j = report();
    EXPECT_EQ(last_status, c.status);
    EXPECT_EQ(j["status"].num(), c.status);
    EXPECT_EQ(j["current"]["code"].num(), c.code);
    EXPECT_EQ(j["earlier"]["code"].num(), c.earlier_code);
    std::map<std::string, int> first_line;
    for (const Json& w : j["warnings"].arr()) {
        // A null line marks a warning about the whole file, and it is kept as 0 to match the
        // table's convention.
        const int line = w["line"].is_null() ? 0 : static_cast<int>(w["line"].num());
        // emplace never overwrites, so a trap warned on several lines keeps the line of its first
        // warning.
        first_line.emplace(w["trap"].str(), line);
    }
    // On a mismatch, the text report of the same file is printed to help see why.
    EXPECT_EQ(first_line, c.traps) << qkini().out;
}

// gtest names must be alphanumeric or '_', so every other character becomes '_'. For example,
// "blanks around =" becomes "blanks_around__".
INSTANTIATE_TEST_SUITE_P(Files, QkiniTraps, ::testing::ValuesIn(kTraps),
                         [](const ::testing::TestParamInfo<TrapCase>& i) {
                             std::string n;
                             for (const char* c = i.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

// ---- What qkini shows is what the tools do ------------------------------------

// The journal line of a registered entry.
std::string entry_line(const Json& e) {
    return "AddIPRelTableEntry " + std::to_string(static_cast<int>(e["terminal"].num())) + " " +
           std::to_string(static_cast<int>(e["section"].num())) + " " +
           std::to_string(static_cast<int>(e["master"].num())) + " \"" + portallib::escape(e["ip"].str()) + "\"";
}

// A JSON number as integer text. The cast drops any fraction, so 3 prints as "3", not "3.000000".
std::string n(const Json& j, const char* key) { return std::to_string(static_cast<long long>(j[key].num())); }

struct ToolRun {
    Lines journal;
    std::string log;
};

// The parameter is a case name, used as the test name, and the PARGAT.INI text, written with CRLF
// ends.
class QkiniAgrees : public Qkini, public ::testing::WithParamInterface<std::pair<const char*, std::string>> {
public:
    // Runs a tool on the folder's PARGAT.INI with a fresh emulator state and
    // log; PARGAT.INI itself is left as it is.
    ToolRun tool(const std::string& name, const std::vector<std::string>& args) {
        fs::remove_all(state());
        fs::remove(dir / "ordenes.err");
        fs::remove(dir / "ORDENES.ERR");
        run(name, args);
        ToolRun t{journal(), log()};
        if (t.log.empty()) t.log = masked(read("ORDENES.ERR"));
        return t;
    }

    // What the journal of a tool must show for a reading of qkini's report:
    // the entries registered, then (when the file is good) tracing, timeouts
    // and the connection, with the values qkini shows.
    static Lines expected_calls(const Json& reading, const std::string& timeout_mode, const std::string& count) {
        Lines calls;
        for (const Json& e : reading["entries"].arr()) calls.push_back(entry_line(e));
        const Json& p = reading["parameters"];
        if (reading["code"].num() != 0) {
            if (p["DEBUG"].num() != 0) calls.push_back("setdebug 0 0 0 0");
            return calls;
        }
        if (p["DEBUG"].num() != 0) calls.push_back("setdebug 1 1 1 1");
        calls.push_back("settimeouts " + std::to_string(static_cast<long long>(p["TIMEOUT"].num()) * 1000) + " " +
                        n(p, "REINTENTS") + " -1 " + timeout_mode);
        calls.push_back("opensocket \"" + portallib::escape(p["IP_DESTI"].str()) + "\" " + n(p, "PORT_LOCAL") + " " +
                        n(p, "PORT_DESTI") + " " + count);
        return calls;
    }

    // The journal as far as the parameter file decides it: up to the
    // connection (the data call and what follows are the tool's own), or the
    // whole journal when the run ended at a parameter file error.
    static Lines head_of(const Lines& journal) {
        Lines head;
        for (const auto& line : journal) {
            head.push_back(line);
            if (line.rfind("opensocket ", 0) == 0) break;
        }
        return head;
    }
};

TEST_P(QkiniAgrees, WithTheTools) {
    const std::string& text = GetParam().second;
    write("PARGAT.INI", crlf(text));
    const Json j = report();
    const Json& now = j["current"];
    const Json& then = j["earlier"];
    const bool good = now["code"].num() == 0;

    // QKPLIR: every value but DISPLAY reaches the gateway (INGREDIENTS as
    // the connection's count).
    const ToolRun plir = tool("QKPLIR", {"T", "0", "0", "0"});
    // QKPLIR uses timeout mode 2 and passes INGREDIENTS as the count. A good file must log no code
    // starting with 5. A bad one must log exactly qkini's code and message.
    EXPECT_EQ(head_of(plir.journal), expected_calls(now, "2", n(now["parameters"], "INGREDIENTS")));
    if (good) {
        EXPECT_EQ(plir.log.find("|Error: 5"), std::string::npos) << plir.log;
    } else {
        const std::string code = n(now, "code");
        EXPECT_EQ(plir.log, "QKPLIR|T|Error: " + code + "|" + now["message"].str() + "\r\n");
    }

    // QKCLRCMD: DISPLAY decides its timeout mode, 11 when it is exactly 1.
    const ToolRun clrcmd = tool("QKCLRCMD", {"T", "0"});
    EXPECT_EQ(head_of(clrcmd.journal),
              expected_calls(now, now["parameters"]["DISPLAY"].num() == 1 ? "11" : "0", "12"));

    // QKPASS: the earlier reader, from its own defaults.
    const ToolRun pass = tool("QKPASS", {"T", "0"});
    EXPECT_EQ(head_of(pass.journal), expected_calls(then, "2", "12"));
    if (then["code"].num() != 0) {
        EXPECT_EQ(pass.log, "|T|" + then["message"].str() + "\r\n");
    } else {
        EXPECT_EQ(pass.log.find("table"), std::string::npos) << pass.log;
    }
    // Three tools have read the file, and none may have rewritten it.
    EXPECT_EQ(read("PARGAT.INI"), crlf(text)) << "no tool rewrote the file";
}

// Entry i gets section (i * section_step) % 100, terminal i - 1, master i % 2 and address
// 127.0.0.i. For example, entries(3, 20) gives sections 20, 40 and 60.
std::string entries(int count, int section_step = 1) {
    std::string t = "[TABLE]\nNUM_ENTRIES=" + std::to_string(count) + "\n";
    for (int i = 1; i <= count; ++i) {
        const std::string k = std::to_string(i);
        t += "SEC" + k + "=" + std::to_string((i * section_step) % 100) + " TERM" + k + "=" + std::to_string(i - 1) +
             " MASTER" + k + "=" + std::to_string(i % 2) + " IPASIG" + k + "=127.0.0." + k + "\n";
    }
    return t;
}

// Every value differs from the default text's (2100, 2200, 7, 3 and 6), so a journal showing them
// proves they were read from the file.
const std::string kGood = "IP_DESTI=127.0.0.1\nPORT_DESTI=2100\nPORT_LOCAL=2200\nREINTENTS=7\nTIMEOUT=3\nDISPLAY=0\nDEBUG=0\n"
                          "INGREDIENTS=6\n\n";

// past_999 adds DEBUG=1 after 24 entries, so whether it is read shows where the text limit falls.
// entry_missing starts with DEBUG=1 to reach the setdebug 0 branch of expected_calls.
const std::pair<const char*, std::string> kFiles[] = {
    {"default_text", kDefaultText},
    {"test_network", test_pargat()},
    {"remark_with_keys", "; old gateway was IP_DESTI=127.0.0.9, set DISPLAY=0\nIP_DESTI=127.0.0.1\nDISPLAY=1\n" + entries(2)},
    {"blanks_around_equals", "IP_DESTI= 127.0.0.1\nPORT_DESTI = 2003\nPORT_LOCAL =2003\nTIMEOUT= 5\n" + entries(1)},
    {"entry_count_with_blank", kGood + "[TABLE]\nNUM_ENTRIES = 1\nSEC1=0 TERM1=0 MASTER1=1 IPASIG1=127.0.0.1\n"},
    {"out_of_order", kGood + "[TABLE]\nNUM_ENTRIES=12\n" + [] {
         std::string t;
         for (int i : {12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1}) {
             const std::string k = std::to_string(i);
             t += "SEC" + k + "=" + k + " TERM" + k + "=" + k + " MASTER" + k + "=1 IPASIG" + k + "=127.0.1." + k + "\n";
         }
         return t;
     }()},
    {"section_40", kGood + entries(3, 20)},
    {"section_100", kGood + "[TABLE]\nNUM_ENTRIES=2\nSEC1=1 TERM1=1 MASTER1=1 IPASIG1=127.0.0.1\n"
                             "SEC2=100 TERM2=2 MASTER2=0 IPASIG2=127.0.0.2\n"},
    {"master_2", kGood + "[TABLE]\nNUM_ENTRIES=1\nSEC1=1 TERM1=1 MASTER1=2 IPASIG1=127.0.0.1\n"},
    {"entry_missing", "DEBUG=1\n" + kGood + "[TABLE]\nNUM_ENTRIES=2\nSEC1=1 TERM1=1 MASTER1=1 IPASIG1=127.0.0.1\n"},
    {"entry_count_33", kGood + "[TABLE]\nNUM_ENTRIES=33\n"},
    {"no_table", "IP_DESTI=127.0.0.3\nTIMEOUT=9\n"},
    {"empty", ""},
    {"lower_case", "ip_desti=127.0.0.4\nreintents=1\ndebug=1\n[table]\nnum_entries=1\nsec1=3 term1=4 master1=0 ipasig1=127.0.0.5\n"},
    {"word_holding_a_key", "NODEBUG=1\nMYTIMEOUT=8\n" + kGood + entries(1)},
    {"address_cut", kGood + "[TABLE]\nNUM_ENTRIES=2\nSEC1=1 TERM1=1 MASTER1=1 IPASIG1=127.0.0.1 SEC2=1 TERM2=2 "
                            "MASTER2=0 IPASIG2=127.0.0.2\n"},
    {"past_680", kGood + entries(16)},
    {"past_999", kGood + entries(24) + "DEBUG=1\n"},
    {"key_twice", kGood + "DEBUG=1\nTIMEOUT=1\n" + entries(1)},
    {"without_timeout", "IP_DESTI=127.0.0.1\nREINTENTS=2\n" + entries(1)},
};

// The case's first member is already a valid test name and is used unchanged.
INSTANTIATE_TEST_SUITE_P(Files, QkiniAgrees, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<std::pair<const char*, std::string>>& i) {
                             return std::string(i.param.first);
                         });

}  // namespace
}  // namespace e2e
