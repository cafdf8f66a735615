// The benchmark variant's mode: with PORTALLIB_ACCEPT_ALL=1 every record
// upload after opensocket is accepted without being journalled or stored.
// The library the tools load has no such mode.
#include "harness.h"

namespace e2e {
namespace {

class UploadAcceptAll : public Scratch {};

// Each of the four upload tools, given records that would otherwise be sent, leaves only its
// opensocket and closesockets in the journal and nothing in the log.
TEST_F(UploadAcceptAll, UploadsAreAcceptedWithoutTraceOrStore) {
    pargat();
    write("QKLOTW.ASC", "S 00 001 a\r\nS 00 002 b\r\n");
    write("QKCATW.ASC", "S 00 001 a\r\n");
    write("QKTARAMW.ASC", "S 00 000 a\r\n");
    write("QKPLIW.ASC", "S 00 001 a\r\n");
    RunOptions o;
    o.env["PORTALLIB_ACCEPT_ALL"] = "1";
    // A fault plan is not consulted either.
    o.env["PORTALLIB_FAULTS"] = "lotw=8;bobw=8;taramw=8;pliw=8";
    for (const char* tool : {"QKLOTW", "QKCATW", "QKTARAMW", "QKPLIW"}) {
        SCOPED_TRACE(tool);
        // Clearing the state before each tool keeps the journal checked below to that one tool's
        // calls.
        std::filesystem::remove_all(state());
        o.exe_dir = isolated_tool(tool, "PortalLib_bench");
        run(tool, {}, o);
        const auto calls = journal_without({"AddIPRelTableEntry", "settimeouts", "setdebug"});
        ASSERT_EQ(calls.size(), 2u);
        // Only the prefix is checked: rfind at position 0 returns 0 just when the line starts with
        // opensocket.
        EXPECT_EQ(calls[0].rfind("opensocket ", 0), 0u);
        EXPECT_EQ(calls[1], "closesockets");
        EXPECT_EQ(log(), "");
    }
    // Record 1 of lot, the first record of QKLOTW.ASC, is still absent after all four runs.
    bool present = true;
    stored(0, "lot", 1, &present);
    EXPECT_FALSE(present);
}

TEST_F(UploadAcceptAll, OtherValuesLeaveTheEmulatorAsItIs) {
    pargat();
    write("QKLOTW.ASC", "S 00 001 a\r\n");
    RunOptions o;
    // A value other than 1, here "yes", leaves the record stored as usual.
    o.env["PORTALLIB_ACCEPT_ALL"] = "yes";
    o.exe_dir = isolated_tool("QKLOTW", "PortalLib_bench");
    run("QKLOTW", {}, o);
    EXPECT_EQ(stored(0, "lot", 1), "S 00 001 a\r\n");
}

TEST_F(UploadAcceptAll, TheToolsLibraryKeepsEveryUpload) {
    pargat();
    write("QKLOTW.ASC", "S 00 001 a\r\n");
    RunOptions o;
    o.env["PORTALLIB_ACCEPT_ALL"] = "1";
    run("QKLOTW", {}, o);
    EXPECT_EQ(stored(0, "lot", 1), "S 00 001 a\r\n");
    // 83 is the type letter S; the record's CR LF appears escaped in the journal line.
    EXPECT_EQ(journal_without({"AddIPRelTableEntry", "settimeouts", "setdebug", "opensocket", "closesockets"}),
              std::vector<std::string>({"lotw 83 0 1 1 \"S 00 001 a\\r\\n\""}));
}

}  // namespace
}  // namespace e2e
