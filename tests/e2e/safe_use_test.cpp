// What a user's habits must never do to a run: a help or version word runs
// nothing, a script's redirected input is never read as key presses, only
// the Escape key cancels (arrows and function keys do not), a console that
// goes away does not end a tool, a gateway library planted in the working
// folder is never loaded, and a dump never shows leftover memory.
#include <algorithm>
#include <filesystem>

#include "harness.h"
#include "qk/version.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string line(const std::string& tool, const std::string& code_and_text) {
    return tool + "|T|" + code_and_text + "\r\n";
}

const std::string kCancelled = "Error: 27|Application closed by the user";

// Every entry of a folder, folders included.
Lines entries(const fs::path& dir) {
    Lines names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SafeUse : public Scratch {
protected:
    void fresh() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Terminal 0 (section 0) holds lots 0 to count - 1.
    std::string seed_lots(int count, std::size_t size = 20) {
        std::string all;
        for (int i = 0; i < count; ++i) {
            char head[32];
            std::snprintf(head, sizeof head, "S 00 %03d ", i);
            const std::string rec = head + std::string(size, static_cast<char>('a' + i % 26)) + "\r\n";
            seed(0, "lot", i, rec);
            all += rec;
        }
        return all;
    }
    Lines lot_calls() const { return journal_without({"AddIPRelTableEntry", "settimeouts", "opensocket"}); }
};

// ---- --help, -h, -?, /? and --version -------------------------------------------

class AskedAboutItself : public SafeUse, public ::testing::WithParamInterface<std::string> {};

// The words are never a destination, a mode or a command: the tool answers
// and ends with status 0, and nothing happens: no file or folder appears in
// the working folder (no PARGAT.INI, no log, no data file, no emulator
// state, so no gateway call), and a parameter file there is left as it is.
TEST_P(AskedAboutItself, AnswersAndTouchesNothing) {
    const std::string tool = GetParam();
    std::string usage;
    for (const std::string word : {"--help", "-h", "-?", "/?", "--version"}) {
        SCOPED_TRACE(word);
        fresh();
        const Result r = run(tool, {word});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        if (word == "--version") {
            EXPECT_EQ(r.out, tool + " (" + qk::about::kSuite + ") " + qk::about::kVersion + "\n");
        } else {
            EXPECT_EQ(r.out.rfind(tool + " - ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("Usage: " + tool), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("Codes it can log"), std::string::npos) << r.out;
            if (usage.empty()) usage = r.out;
            EXPECT_EQ(r.out, usage) << "every usage word gives the same text";
        }
        EXPECT_EQ(entries(dir), Lines{});

        pargat_text(test_pargat(1, 1));
        const std::string before = read("PARGAT.INI");
        const Result again = run(tool, {word});
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.out, r.out);
        EXPECT_EQ(read("PARGAT.INI"), before);
        EXPECT_EQ(entries(dir), Lines{"PARGAT.INI"});
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, AskedAboutItself, ::testing::ValuesIn(all_tools()),
                         [](const auto& p) { return p.param; });

// Only the first argument asks: elsewhere the words are plain arguments.
TEST_F(SafeUse, AHelpWordAfterTheFirstArgumentIsAnArgument) {
    pargat();
    seed_lots(1);
    const Result r = run("QKLOTR", {"S", "0", "0", "0", "--help"});
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(exists("--help")) << "the fifth argument is the data file name";
}

// ---- A redirected standard input is no keyboard ------------------------------------

struct InputCase {
    friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.what; }
    const char* what;
    InputKind kind;
};

class RedirectedInput : public SafeUse, public ::testing::WithParamInterface<InputCase> {};

// Escape bytes in a script's input file or pipe cancel nothing, and the
// tool leaves every byte of it for the script.
TEST_P(RedirectedInput, IsNeitherReadNorConsumed) {
    const std::string input = "\x1b\x1b\x1b 1\n2\n\x1b";
    RunOptions o;
    o.input = input;
    o.input_kind = GetParam().kind;

    // A download.
    pargat();
    const std::string lots = seed_lots(5);
    Result r = run("QKLOTR", {"S", "0", "0", "4"}, o);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(read("QKLOTR.ASC"), lots);
    EXPECT_EQ(r.input_left, input);

    // An upload.
    fresh();
    pargat();
    write("QKLOTW.ASC", "S 00 000 a\r\nS 00 001 b\r\nS 00 002 c\r\n");
    r = run("QKLOTW", {"S", "0", "0", "4"}, o);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(stored(0, "lot", 2), "S 00 002 c\r\n");
    EXPECT_EQ(r.input_left, input);

    // A ticket read of everything waiting (mode 1), closing call included.
    fresh();
    pargat();
    for (int i = 0; i < 3; ++i) seed(0, "ticket", i, "ticket line " + std::to_string(i));
    r = run("QKTOTIK", {"S", "0", "0", "0", "T.ASC", "1"}, o);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(journal_without({"AddIPRelTableEntry", "settimeouts", "opensocket", "NLinVolcToRead"}),
              Lines({"totik 83 0 0 0 buf 0", "totik 83 0 1 1 buf 0", "totik 83 0 2 2 buf 0", "totik 83 0 0 0 buf 1",
                     "closesockets"}));
    EXPECT_EQ(r.input_left, input);
}

INSTANTIATE_TEST_SUITE_P(Stdin, RedirectedInput,
                         ::testing::Values(InputCase{"Pipe", InputKind::pipe}, InputCase{"File", InputKind::file}),
                         [](const auto& p) { return std::string(p.param.what); });

// The loop that read its sections from the input the tools took as keys.
TEST_F(SafeUse, ALoopReadingItsInputHandlesEverySection) {
    if (windows_build()) GTEST_SKIP() << "a POSIX shell loop";
    pargat();
    seed_lots(5);
    seed(1, "lot", 0, "S 01 000 one\r\n");
    write("sections.txt", "0\n1\n");
    const Result r = run_command(
        {"/bin/sh", "-c", "while read sec; do qkrun QKLOTR S \"$sec\" 0 0 \"L$sec.ASC\"; done < sections.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("L0.ASC"), "S 00 000 aaaaaaaaaaaaaaaaaaaa\r\n");
    EXPECT_EQ(read("L1.ASC"), "S 01 000 one\r\n");
    EXPECT_EQ(log(), "");
}

// ---- Only the Escape key cancels ----------------------------------------------------

struct KeyCase {
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }
    const char* what;
    std::string keys;  // typed on the terminal before the tool starts
    int calls;         // data calls made; -1: all five, no cancel
};

class TypedKeys : public SafeUse, public ::testing::WithParamInterface<KeyCase> {};

// Arrows, Home/End and function keys arrive as escape sequences on a
// terminal: each is one key other than Escape. Escape alone cancels before
// the record whose check reads it.
TEST_P(TypedKeys, OnlyALoneEscapeCancelsADownload) {
    const KeyCase& c = GetParam();
    pargat();
    const std::string lots = seed_lots(5);
    const Result r = run_keys("QKLOTR", {"S", "0", "0", "4"}, c.keys);
    EXPECT_EQ(r.status, 0);
    const Lines j = lot_calls();
    if (c.calls < 0) {
        EXPECT_EQ(log(), "");
        EXPECT_EQ(read("QKLOTR.ASC"), lots);
        EXPECT_EQ(j.size(), 6u);
    } else {
        EXPECT_EQ(log(), line("QKLOTR", kCancelled));
        ASSERT_EQ(j.size(), static_cast<std::size_t>(c.calls) + 1);
        EXPECT_EQ(read("QKLOTR.ASC"), lots.substr(0, static_cast<std::size_t>(c.calls) * 31));
    }
    EXPECT_EQ(j.back(), "closesockets");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedKeys,
    ::testing::Values(KeyCase{"ArrowUp", "\x1b[A", -1}, KeyCase{"LeftThenRight", "\x1b[D\x1b[C", -1},
                      KeyCase{"F1", "\x1bOP", -1}, KeyCase{"F5", "\x1b[15~", -1},
                      KeyCase{"CtrlArrowUp", "\x1b[1;5A", -1}, KeyCase{"Escape", "\x1b", 0},
                      KeyCase{"TwoKeysThenEscape", "ab\x1b", 2}, KeyCase{"ArrowThenEscape", "\x1b[A\x1b", 1}),
    [](const auto& p) { return std::string(p.param.what); });

// A script run from a terminal, its input redirected: the Escape key still
// reaches the tool, from the terminal, and the script's input stays whole.
TEST_F(SafeUse, EscapeFromTheTerminalBesideARedirectedInput) {
    pargat();
    seed_lots(5);
    RunOptions o;
    o.keys = "\x1b";
    o.input = "S 00 000 x\n\x1b";
    const Result r = run("QKLOTR", {"S", "0", "0", "4"}, o);
    EXPECT_EQ(log(), line("QKLOTR", kCancelled));
    EXPECT_EQ(lot_calls(), Lines{"closesockets"});
    EXPECT_EQ(r.input_left, *o.input);
}

// ---- A console that goes away ----------------------------------------------------------

// `QKLOTR ... | head -2`: once the reader of the console has gone, echoing
// fails quietly and the transfer goes on to its end.
TEST_F(SafeUse, AClosedConsoleEndsNoTransfer) {
    pargat(1);
    const std::string lots = seed_lots(200, 200);
    RunOptions o;
    o.console_closed = true;
    Result r = run("QKLOTR", {"S", "0", "0", "199", "P.ASC"}, o);
    EXPECT_EQ(r.status, 0) << "ended by a signal";
    EXPECT_EQ(read("P.ASC"), lots);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(journal().back(), "closesockets");

    // The earlier frame: a title and a text, written at the very end.
    fresh();
    pargat(1);
    r = run("QKINIMODEM", {"2", "SHOP.ASC"}, o);
    EXPECT_EQ(r.status, 0) << "ended by a signal";
    EXPECT_TRUE(exists("SHOP.ASC"));
    EXPECT_EQ(journal_without({"AddIPRelTableEntry"}), Lines{"inimodem 2 buf"});
}

// ---- No library from the working folder -------------------------------------------------

// The working folder is where data files are exchanged: a gateway library
// dropped there is never loaded, on any platform. The tool, alone in its
// folder, finds no library at all.
TEST_F(SafeUse, ALibraryInTheWorkingFolderIsNeverLoaded) {
    const std::string library = windows_build() ? "PortalLib.dll" : "libPortalLib.so";
    const fs::path tool_dir = isolated_tool("QKLOTR");
    fs::copy_file(bin_dir() / library, dir / library);
    pargat();
    RunOptions o;
    o.exe_dir = tool_dir;
    const Result r = run("QKLOTR", {"S", "0", "0", "4"}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), line("QKLOTR", "Error: 43|Unable load PORTALLIB.DLL") +
                         line("QKLOTR", "Error: 44|Unable to load function"));
    EXPECT_FALSE(fs::exists(state())) << "the planted library answered";
    EXPECT_FALSE(exists("QKLOTR.ASC"));
}

// The rest of the system's search path still counts: a library in a folder
// of the library search path (PATH on Windows) is found.
TEST_F(SafeUse, ALibraryOnTheSearchPathIsFound) {
    const std::string library = windows_build() ? "PortalLib.dll" : "libPortalLib.so";
    const fs::path tool_dir = isolated_tool("QKLOTR");
    fs::create_directories(dir / "gateway");
    fs::copy_file(bin_dir() / library, dir / "gateway" / library);
    pargat();
    seed_lots(1);
    RunOptions o;
    o.exe_dir = tool_dir;
    if (windows_build()) {
        std::string folder = "Z:" + (dir / "gateway").string();
        std::replace(folder.begin(), folder.end(), '/', '\\');
        o.env["WINEPATH"] = folder;
    } else {
        o.env["LD_LIBRARY_PATH"] = (dir / "gateway").string();
    }
    run("QKLOTR", {"S", "0", "0", "0"}, o);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(read("QKLOTR.ASC"), "S 00 000 aaaaaaaaaaaaaaaaaaaa\r\n");
}

// ---- A dump holds no leftover memory -----------------------------------------------------

// A range shorter than one block is a single read of the rest; a gateway
// that answers it without filling the buffer gives zero bytes, the same on
// every run.
TEST_F(SafeUse, AnUnfilledShortDumpIsZeroBytes) {
    pargat(1);
    RunOptions o;
    o.env["PORTALLIB_FAULTS"] = "DumpMax=untouched";
    for (int run_number = 0; run_number < 3; ++run_number) {
        const Result r = run("QKDUMP", {"S", "0", "10", "1A"}, o);
        EXPECT_EQ(read("QKDUMP.BIN"), std::string(11, '\0'));
        EXPECT_EQ(r.out, "00 00 00 00 00 00 00 00 00 00 00 ");
    }
    EXPECT_EQ(log(), "");
}

}  // namespace
}  // namespace e2e
