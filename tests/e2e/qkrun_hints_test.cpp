// qkrun's hints: the line after a log line that says the cause, where qkrun
// can see it (the data file, the library, the table, the gateway address),
// and no line where it cannot. Each case is a real tool run that logs the
// code for that cause.
#include <unistd.h>

#include <fstream>

#include "companion.h"
#include "json.h"

namespace e2e {
namespace {

// Serves as both the file name and the password in the table below; at 60 characters it passes the
// 49 that the expected hints name as the limit, so those hints report 60.
const std::string kLong(60, 'x');  // a data file name of 60 characters

// The library's file name on each build, used both to plant a junk library and to build the path
// that the missing-entry-point hint must show.
std::string library_file() { return windows_build() ? "PortalLib.dll" : "libPortalLib.so"; }

// Puts a backslash before every regex metacharacter, so literal expected text matches only itself;
// for example "a.b" becomes "a\.b". In the replacement, "$&" stands for the whole match.
std::string regex_escaped(const std::string& s) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

// Matches qkrun's standard error against the expected lines, in which {dir}
// stands for the tool's own folder (the folder's form differs on Windows).
void expect_lines(const std::string& err, std::string expected, const fs::path& folder) {
    // Off Windows, each {dir} becomes the canonical form of the folder and the text must match
    // exactly; an empty folder turns {dir} into nothing.
    if (!windows_build()) {
        const std::string f = folder.empty() ? std::string() : fs::canonical(folder).string();
        // The search restarts from the front after each replacement; 5 is the length of "{dir}".
        for (std::size_t at; (at = expected.find("{dir}")) != std::string::npos;) expected.replace(at, 5, f);
        EXPECT_EQ(err, expected);
        return;
    }
    // On Windows, each {dir} becomes ".*" and the text around it is escaped, so any spelling of
    // the folder matches; for example "a{dir}b" becomes "a.*b".
    std::string pattern;
    std::size_t from = 0;
    // from moves past the 5-character placeholder, so the next search starts after it.
    for (std::size_t at; (at = expected.find("{dir}", from)) != std::string::npos; from = at + 5) {
        pattern += regex_escaped(expected.substr(from, at - from)) + ".*";
    }
    pattern += regex_escaped(expected.substr(from));
    // regex_match needs the whole of err to match, so an extra or missing line still fails.
    EXPECT_TRUE(std::regex_match(err, std::regex(pattern))) << err << "\ndoes not match\n" << expected;
}

// Adds nothing to Companion; the tests use its dir, pargat, write, qkrun and masked.
class QkrunHints : public Companion {};

// One table-driven run. PrintTo makes gtest print only the name when a case fails, not the raw
// bytes of the expected text.
struct HintCase {
    friend void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::vector<std::string> args;          // qkrun's arguments
    std::map<std::string, std::string> env;  // PORTALLIB_FAULTS etc.
    // Because an empty value means "use pargat()", no case can run with an empty PARGAT.INI.
    std::string pargat;                      // PARGAT.INI (LF), empty: test_pargat()
    std::string folder;                      // made before the run ("D.ASC")
    std::string expected;                    // standard error, time masked, LF line ends
};

// The code-46 hint for the default PARGAT.INI. It is shared by two cases below, and JsonHintField
// slices it to get the bare sentence.
const std::string kTried =
    "qkrun: hint: the connection was tried with gateway address \"127.0.0.1\", gateway port 2003, local port 2003 "
    "(IP_DESTI, PORT_DESTI, PORT_LOCAL of PARGAT.INI)\n";

const HintCase kHintCases[] = {
    // 48: the data file, seen from outside.
    {"name over 49 characters", {"QKLOTR", "T", "0", "0", "0", kLong}, {}, "", "",
     "QKLOTR|T|Error: 48|Can\xB4t open file function\n"
     "qkrun: hint: argument 5 (file) has 60 characters: the tool takes at most 49 and refuses a longer one\n"},
    {"password over 49 characters", {"QKPASS", "T", "0", kLong}, {}, "", "",
     "|T|No puede abrir el fichero\n"
     "qkrun: hint: argument 3 (password) has 60 characters: the tool takes at most 49 and refuses a longer one\n"},
    {"a folder of that name", {"QKLOTR", "T", "0", "0", "0", "D.ASC"}, {}, "", "D.ASC",
     "QKLOTR|T|Error: 48|Can\xB4t open file function\nqkrun: hint: D.ASC is a folder, not a file\n"},
    {"the default name a folder, another letter case", {"qklotr", "T", "0"}, {}, "", "qklotr.asc",
     "QKLOTR|T|Error: 48|Can\xB4t open file function\nqkrun: hint: QKLOTR.ASC is a folder, not a file\n"},
    {"folder missing", {"QKLOTR", "T", "0", "0", "0", "out/LOTS.ASC"}, {}, "", "",
     "QKLOTR|T|Error: 48|Can\xB4t open file function\n"
     "qkrun: hint: the folder out of out/LOTS.ASC does not exist\n"},
    {"file to upload missing", {"QKLOTW", "T", "0", "0", "0", "NOPE.ASC"}, {}, "", "",
     "QKLOTW|T|Error: 48|Can\xB4t open file function\nqkrun: hint: NOPE.ASC does not exist\n"},
    // 30: the destination against the table the tool registered.
    {"section not in the table", {"QKLOTR", "S", "5", "0", "0"}, {}, "", "",
     "QKLOTR|T|Error: 30|Dll error: Unable to match IP(NO_IPDEST_REL, 30)\n"
     "qkrun: hint: destination S 5: PARGAT.INI's table has no section 5; its sections are 0, 1\n"},
    {"terminal not in the table, read as the tool reads it", {"QKLOTR", "t7x", "7abc", "0", "0"}, {}, "", "",
     "QKLOTR|T|Error: 30|Dll error: Unable to match IP(NO_IPDEST_REL, 30)\n"
     "qkrun: hint: destination T 7: PARGAT.INI's table has no terminal 7; its terminals are 0, 1, 2\n"},
    {"no table at all", {"QKLOTR", "S", "1", "0", "0"}, {}, "IP_DESTI=127.0.0.1\nDISPLAY=0\n", "",
     "QKLOTR|T|Error: 30|Dll error: Unable to match IP(NO_IPDEST_REL, 30)\n"
     "qkrun: hint: destination S 1: PARGAT.INI's table has no section 1; its sections are 100 (there is no "
     "[TABLE]: only the gateway address is registered, as section 100, terminal 100)\n"},
    {"QKPASS, its earlier reader", {"QKPASS", "T", "9"}, {}, "", "",
     "|T|Numero de error: 30\n"
     "qkrun: hint: destination T 9: PARGAT.INI's table has no terminal 9; its terminals are 0, 1, 2\n"},
    // 46: the gateway address and ports tried, as the tool read them.
    {"connection refused", {"QKLOTR", "T", "0", "0", "0"}, {{"PORTALLIB_FAULTS", "opensocket=1"}}, "", "",
     "QKLOTR|T|Error: 46|Unable to open port\n" + kTried},
    {"an address taken from a remark", {"QKLOTR", "T", "0", "0", "0"}, {{"PORTALLIB_FAULTS", "opensocket=1"}},
     "; old gateway was IP_DESTI=127.0.0.9, set DISPLAY=0\nIP_DESTI=127.0.0.1\nPORT_DESTI=2003\n", "",
     "QKLOTR|T|Error: 46|Unable to open port\n"
     "qkrun: hint: the connection was tried with gateway address \"127.0.0.9, SET \", gateway port 2003, "
     "local port 2003 (IP_DESTI, PORT_DESTI, PORT_LOCAL of PARGAT.INI)\n"},
    {"closing fails", {"QKLOTR", "T", "0", "0", "0"}, {{"PORTALLIB_FAULTS", "closesockets=1"}}, "", "",
     "QKLOTR|T|Error: 08|Dll error: not valid register (ERROR_CMD_NACK, 8)\n"
     "QKLOTR|T|Error: 46|Unable to open port\n" + kTried},
    // No hint where the cause is the gateway's own or nothing shows.
    {"record not valid", {"QKLOTR", "T", "0", "0", "0"}, {{"PORTALLIB_FAULTS", "lotr=8"}}, "", "",
     "QKLOTR|T|Error: 08|Dll error: not valid register (ERROR_CMD_NACK, 8)\n"},
    {"30 for a destination the table holds", {"QKLOTR", "T", "1", "0", "0"}, {{"PORTALLIB_FAULTS", "lotr=30"}}, "", "",
     "QKLOTR|T|Error: 30|Dll error: Unable to match IP(NO_IPDEST_REL, 30)\n"},
    {"48 from the gateway, the file fine", {"QKLOTR", "T", "0", "0", "0"}, {{"PORTALLIB_FAULTS", "lotr=48"}}, "", "",
     "QKLOTR|T|Error: 48|Can\xB4t open file function\n"},
    {"44 from the gateway, every entry point there", {"QKLOTR", "T", "0", "0", "0"}, {{"PORTALLIB_FAULTS", "lotr=44"}},
     "", "", "QKLOTR|T|Error: 44|Unable to load function\n"},
    {"QKINIMODEM's 48 for the parameter file", {"QKINIMODEM", "1"}, {}, "[TABLE]\nNUM_ENTRIES=0\n", "",
     "|QINIMODEM|T|Can\xB4t open file function\n"},
};

// Joins the fixture with gtest's parameter interface, so that each HintCase runs as its own test.
class QkrunHintCases : public QkrunHints, public ::testing::WithParamInterface<HintCase> {};

// Writes PARGAT.INI first and makes any folder next, so the tool finds both in place when it
// starts.
TEST_P(QkrunHintCases, HintAfterTheLine) {
    const HintCase& c = GetParam();
    if (c.pargat.empty()) pargat();
    else pargat_text(c.pargat);
    // The folder is made inside dir, so a name the tool opens as a data file resolves to a
    // directory there.
    if (!c.folder.empty()) fs::create_directories(dir / c.folder);
    const Result r = qkrun(c.args, c.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(masked(r.err), c.expected);
    EXPECT_EQ(r.out, "");
}

// gtest test names take only letters, digits and '_', so every other character becomes '_'; for
// example "QKPASS, its earlier reader" becomes "QKPASS__its_earlier_reader". Case names must stay
// distinct after this mapping.
INSTANTIATE_TEST_SUITE_P(Codes, QkrunHintCases, ::testing::ValuesIn(kHintCases),
                         [](const ::testing::TestParamInfo<HintCase>& i) {
                             std::string n;
                             // The cast to unsigned char keeps isalnum defined for bytes above
                             // 127.
                             for (const char* c = i.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

// 43 and 44: where the library was looked for, and the entry points it lacks.
TEST_F(QkrunHints, LibraryMissingOrLacking) {
    pargat();
    // The expected hint comes in a head, which carries {dir}, and a tail that names the later
    // places searched; the wording differs on each build.
    const std::string places_tail =
        windows_build()
            ? " (the tool's folder): not there; then along the system's search path (the system folders, the Windows "
              "folder and PATH; the working folder is not searched): not found\n"
            : " (the tool's folder): not there; then as libPortalLib.so along the system's library search path "
              "(LD_LIBRARY_PATH not set, then the system's library folders): not found\n";
    const std::string places_head = windows_build() ? "qkrun: hint: PortalLib.dll was looked for in {dir}"
                                                    : "qkrun: hint: PortalLib was looked for as {dir}/libPortalLib.so";
    // This folder stands for {dir} and is passed to qkrun as the place to run from.
    fs::path where = tool_with_qkrun("QKLOTR", "nolib");
    // LD_LIBRARY_PATH is emptied so the caller's environment cannot lead the search to a library,
    // which the expected tail depends on.
    Result r = qkrun({"QKLOTR"}, {{"LD_LIBRARY_PATH", ""}}, where);
    EXPECT_EQ(r.status, 1);
    // The missing library gives 43 and then a 44, and the 44 hint points back to the 43 line
    // instead of naming entry points.
    expect_lines(masked(r.err),
                 "QKLOTR|T|Error: 43|Unable load PORTALLIB.DLL\n" + places_head + places_tail +
                     "QKLOTR|T|Error: 44|Unable to load function\n"
                     "qkrun: hint: nothing could be bound: the library itself was not loaded (43 above)\n",
                 where);

    // A library that is there but is no library: what the loader says.
    {
        // The inner scope closes the stream, so the bytes are on disk before the tool tries to
        // load them.
        std::ofstream junk(where / library_file(), std::ios::binary);
        junk << "not a library";
    }
    fs::remove(dir / "ordenes.err");
    r = qkrun({"QKLOTR"}, {{"LD_LIBRARY_PATH", ""}}, where);
    EXPECT_EQ(r.status, 1);
    // Only a fragment is checked, because the loader's own message that follows differs by
    // platform.
    EXPECT_NE(r.err.find(" (the tool's folder): there, but it cannot be loaded ("), std::string::npos) << r.err;

    // Each variant lacks one entry point of its tool. QKINIMODEM needs its "1" argument, and
    // QKINIMODEM and QKPASS log without a code.
    struct Lacking {
        const char* tool;
        std::vector<std::string> args;
        const char* variant;
        std::string lines;
    } const lacking[] = {
        {"QKLOTR", {}, "no_lotr", "QKLOTR|T|Error: 44|Unable to load function\n"},
        {"QKTOTIK", {}, "no_NLinVolcToRead", "QKTOTIK|T|Error: 44|Unable to load function\n"},
        {"QKINIMODEM", {"1"}, "no_inimodem", "|QINIMODEM|T|Unable load Function\n"},
        {"QKPASS", {}, "no_pass", "|T|No puede cargar la funci\xF3n\n"},
    };
    // Kept parallel to lacking: names[i] is the entry point missing for lacking[i], so the two
    // arrays must keep the same order.
    const char* names[] = {"lotr", "NLinVolcToRead", "inimodem", "pass"};
    for (std::size_t i = 0; i < std::size(lacking); ++i) {
        const Lacking& l = lacking[i];
        SCOPED_TRACE(l.tool);
        where = tool_with_qkrun(l.tool, l.variant);
        // The tool's name comes first, then its own arguments.
        std::vector<std::string> args{l.tool};
        args.insert(args.end(), l.args.begin(), l.args.end());
        r = qkrun(args, {}, where);
        EXPECT_EQ(r.status, 1);
        // The hint joins the folder and the library file with the platform's separator.
        expect_lines(masked(r.err),
                     l.lines + "qkrun: hint: the library {dir}" + (windows_build() ? "\\" : "/") + library_file() +
                         " lacks the tool's entry point " + names[i] + "\n",
                     where);
    }
}

// No permission: the data file cannot be written, the folder not written to.
// Run as a user other than root, which permissions do not stop.
TEST_F(QkrunHints, NoPermission) {
    if (windows_build()) GTEST_SKIP() << "file permissions of the Linux build";
    int uid = -1;
    // Root passes permission checks, so the runs go as uid 65534; otherwise uid stays -1 and is
    // passed as such.
    if (geteuid() == 0) {
        uid = 65534;  // nobody
        // nobody must reach the programs and the scratch folder.
        if (access(bin_dir().c_str(), X_OK) != 0) GTEST_SKIP() << "the build folder is not open to other users";
    }
    pargat();
    // The scratch folder is opened to everyone, PARGAT.INI is readable by others, and ordenes.err
    // is writable by all, so the other user can still run and log.
    fs::permissions(dir, fs::perms::all);
    fs::permissions(dir / "PARGAT.INI", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                                            fs::perms::group_read);
    write("ordenes.err", "");
    fs::permissions(dir / "ordenes.err", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                             ~fs::perms::others_exec);
    write("LOCKED.ASC", "old\n");
    // LOCKED.ASC is read-only for everyone, so it cannot be written.
    fs::permissions(dir / "LOCKED.ASC", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(dir / "shut");
    // Only the owner may write in shut, so another user cannot create a file there.
    fs::permissions(dir / "shut", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    write("SECRET.ASC", "S 00 000 lot\n");
    // Only the owner may read SECRET.ASC, so another user cannot read it for QKLOTW to upload.
    fs::permissions(dir / "SECRET.ASC", fs::perms::owner_read | fs::perms::owner_write);

    struct Case {
        std::vector<std::string> args;
        std::string lines;
    } const cases[] = {
        {{"QKLOTR", "T", "0", "0", "0", "LOCKED.ASC"},
         "QKLOTR|T|Error: 48|Can\xB4t open file function\nqkrun: hint: no permission to write LOCKED.ASC\n"},
        {{"QKLOTR", "T", "0", "0", "0", "shut/NEW.ASC"},
         "QKLOTR|T|Error: 48|Can\xB4t open file function\n"
         "qkrun: hint: no permission to create shut/NEW.ASC in the folder shut\n"},
        {{"QKLOTW", "T", "0", "0", "0", "SECRET.ASC"},
         "QKLOTW|T|Error: 48|Can\xB4t open file function\nqkrun: hint: no permission to read SECRET.ASC\n"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the file the case is about.
        SCOPED_TRACE(c.args.back());
        const Result r = qkrun(c.args, {}, {}, uid);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(masked(r.err), c.lines);
    }
}

// The JSON report carries the hint of each line, null where there is none.
TEST_F(QkrunHints, JsonHintField) {
    pargat();
    // Section 5 is not in the table and the closing fault is set, so two codes are reported, 30
    // and then 46, each with its own hint.
    const Result r = qkrun({"--json", "QKLOTR", "S", "5", "0", "0"}, {{"PORTALLIB_FAULTS", "closesockets=1"}});
    EXPECT_EQ(r.status, 1);
    const Json j = parse_json(r.out);
    // ASSERT stops the test before the indexing below could go out of range.
    ASSERT_EQ(j["codes"].arr().size(), 2u);
    EXPECT_EQ(j["codes"].arr()[0]["code"].num(), 30);
    EXPECT_EQ(j["codes"].arr()[0]["hint"].str(),
              "destination S 5: PARGAT.INI's table has no section 5; its sections are 0, 1");
    EXPECT_EQ(j["codes"].arr()[1]["code"].num(), 46);
    // Drops "qkrun: hint: " (13 characters) and the final newline (1 more), leaving the bare
    // sentence that the JSON carries.
    EXPECT_EQ(j["codes"].arr()[1]["hint"].str(), kTried.substr(13, kTried.size() - 14));

    // A NACK (code 8) comes from the gateway, so its hint must be null, not an empty string.
    const Result nack = qkrun({"--json", "QKLOTR", "T", "0", "0", "0"}, {{"PORTALLIB_FAULTS", "lotr=8"}});
    const Json n = parse_json(nack.out);
    ASSERT_EQ(n["codes"].arr().size(), 1u);
    EXPECT_TRUE(n["codes"].arr()[0]["hint"].is_null());
}

}  // namespace
}  // namespace e2e
