// portalemu rehearse: a batch script run against a snapshot of the state,
// with the tools installed beside a real gateway library (a stand-in that
// leaves a marker and aborts when loaded) and portalemu with the emulator in
// a folder of their own. The real library is never loaded, the state the
// rehearsal started from is left byte for byte, and the report names each
// scale's changes and every line an upload passed over, with the reason.
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "companion.h"
#include "emulator/store.h"
#include "json.h"

namespace e2e {
namespace {

// Every file of a folder and its bytes (the lock file aside: any user of
// the folder may create it).
std::map<std::string, std::string> files_of(const fs::path& folder) {
    std::map<std::string, std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename() == ".lock") continue;
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

class Rehearse : public Companion {
protected:
    // A program in a folder of its own: a second name of the same file
    // where the file system allows it (a program's folder is the one it was
    // started from), else a copy.
    static void place(const fs::path& from, const fs::path& to) {
        std::error_code ec;
        fs::create_hard_link(from, to, ec);
        if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }

    fs::path installed, emulator;

    void SetUp() override {
        Companion::SetUp();
        if (windows_build()) GTEST_SKIP() << "the rehearsal's scripts are shell scripts here";
        // The tools as installed for real scales: beside the real library.
        installed = dir / "installed";
        emulator = dir / "emulator";
        fs::create_directories(installed);
        fs::create_directories(emulator);
        for (const std::string& t : all_tools()) place(bin_dir() / t, installed / t);
        place(bin_dir() / "qkrun", installed / "qkrun");
        place(helper_dir() / "real-gateway" / "libPortalLib.so", installed / "libPortalLib.so");
        // The emulator's package: portalemu and the emulator library alone.
        place(bin_dir() / "portalemu", emulator / "portalemu");
        place(bin_dir() / "libPortalLib.so", emulator / "libPortalLib.so");

        // A two-section site: section 1 = terminals 1 and 2, section 2 =
        // terminal 3.
        pargat_text("DISPLAY=0\n\n[TABLE]\nNUM_ENTRIES=3\nSEC1=1 TERM1=1 MASTER1=1 IPASIG1=10.0.0.1\n"
                    "SEC2=1 TERM2=2 MASTER2=0 IPASIG2=10.0.0.2\nSEC3=2 TERM3=3 MASTER3=1 IPASIG3=10.0.0.3\n");
        ASSERT_EQ(portalemu({"import-table"}).status, 0);
        seed(3, "pl", 0, "S 02 000 OLD ARTICLE\r\n");
        seed(3, "pl", 1, "S 02 001 KEPT ARTICLE\r\n");
        seed(1, "pl", 0, "S 01 000 SECTION ONE\r\n");
        seed(3, "totvn", 0, "TOTAL A");
        seed(3, "totvn", 1, "TOTAL B");
        seed(3, "ticket", 0, "TICKET 1");
        seed(3, "ticket", 1, "TICKET 2");
        seed(1, "totvn", 0, "TOTAL OF ONE");
    }

    // portalemu from the emulator's folder, the installed tools first on
    // the search path, in the scratch folder.
    Result portalemu(const Lines& args) {
        std::string line = "PATH='" + installed.string() + "':/usr/bin:/bin exec '" + (emulator / "portalemu").string() + "'";
        for (const auto& a : args) line += " '" + a + "'";
        Result r = run_command({"/bin/sh", "-c", line});
        return r;
    }
    bool real_library_loaded() const { return exists("REAL-GATEWAY-LOADED"); }
};

TEST_F(Rehearse, TheInstalledToolsWouldLoadTheRealLibrary) {
    // Without a rehearsal, the installed tool loads the library beside it:
    // the stand-in is a real trap.
    run_command({"/bin/sh", "-c", "'" + (installed / "QKBLOQ").string() + "' T 3"});
    EXPECT_TRUE(real_library_loaded());
}

TEST_F(Rehearse, AnUploadAndAClearTotalsReportExactlyTheirChangesAndLeaveTheStateAsItWas) {
    write("ARTICLES.ASC",
          "S 02 000 NEW ARTICLE\r\n"
          "S 01 001 FOR SECTION ONE\r\n"
          "S 02 002 ADDED ARTICLE\r\n"
          "S 02 009 BEYOND THE RANGE\r\n"
          "S 02 003 AFTER THE END\r\n");
    write("batch.sh",
          "set -e\n"
          "QKPLDW S 2 0 4 ARTICLES.ASC\n"
          "qkrun QKCLRGT T 3\n");
    const auto before = files_of(state());

    const Result r = portalemu({"rehearse", "--", "sh", "batch.sh"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(real_library_loaded());
    EXPECT_EQ(r.out,
              "Rehearsal of: sh batch.sh\n"
              "exit status 0; state portallib-state (left as it was)\n"
              "\n"
              "What would change\n"
              "  scale 3 (section 2):\n"
              "    pl 0 changed\n"
              "      was: S 02 000 OLD ARTICLE\\r\\n\n"
              "      now: S 02 000 NEW ARTICLE\\r\\n\n"
              "    pl 2 added\n"
              "      now: S 02 002 ADDED ARTICLE\\r\\n\n"
              "    ticket cleared: 2 records removed\n"
              "    totvn cleared: 2 records removed\n"
              "\n"
              "Tools run\n"
              "  QKPLDW S 2 0 4 ARTICLES.ASC\n"
              "    ARTICLES.ASC: 5 lines read, 2 sent, 2 passed over, 1 not read\n"
              "    line 2 passed over (wrong destination: the line's section or terminal number is not the "
              "command line's): S 01 001 FOR SECTION ONE\\r\\n\n"
              "    line 4 passed over (out of range: the record index lies outside first..last): "
              "S 02 009 BEYOND THE RANGE\\r\\n\n"
              "    line 5 not read (the tool stops reading after a line of the destination above the last "
              "index): S 02 003 AFTER THE END\\r\\n\n"
              "  QKCLRGT T 3\n");
    EXPECT_EQ(files_of(state()), before) << "the state the rehearsal started from is unchanged";
}

TEST_F(Rehearse, AnUploadWhoseLinesAllNameAnotherSectionIsReportedAsSendingNothing) {
    write("LOTS.ASC", "S 01 000 LOT A\r\nS 01 001 LOT B\r\n");
    const Result r = portalemu({"rehearse", "--json", "--", "QKLOTW", "S", "2", "0", "4", "LOTS.ASC"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(real_library_loaded());
    const Json report = parse_json(r.out);
    EXPECT_TRUE(report["scales"].arr().empty()) << r.out;
    ASSERT_EQ(report["runs"].arr().size(), 1u) << r.out;
    const Json& run = report["runs"].arr()[0];
    EXPECT_EQ(run["tool"].str(), "QKLOTW");
    EXPECT_EQ(run["sent"].num(), 0);
    EXPECT_EQ(run["passed_over"].num(), 2);
    ASSERT_EQ(run["lines"].arr().size(), 2u);
    for (const Json& line : run["lines"].arr()) {
        EXPECT_EQ(line["verdict"].str(), "passed over");
        EXPECT_EQ(line["reason"].str(),
                  "wrong destination: the line's section or terminal number is not the command line's");
    }
    EXPECT_EQ(run["lines"].arr()[1]["bytes"].str(), "S 01 001 LOT B\r\n");

    // The text report says it in words.
    const Result text = portalemu({"rehearse", "--", "QKLOTW", "S", "2", "0", "4", "LOTS.ASC"});
    EXPECT_NE(text.out.find("    LOTS.ASC: 2 lines read, 0 sent, 2 passed over\n    no record was sent\n"),
              std::string::npos)
        << text.out;
}

TEST_F(Rehearse, TicketLinesTakenByTheTicketDownloadAreReleasedAndByAClearingCommandCleared) {
    write("batch.sh", "QKTOTIK T 3 0 0 T3.ASC 2\n");
    Result r = portalemu({"rehearse", "--", "sh", "batch.sh"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  scale 3 (section 2):\n    ticket released: 2 lines\n\nTools run\n"), std::string::npos)
        << r.out;
    // Section 2's command clears the same lines: then they are cleared.
    write("batch.sh", "QKTOTIK T 3 0 0 T3.ASC 2\nQKCLRGT S 2\n");
    r = portalemu({"rehearse", "--", "sh", "batch.sh"});
    EXPECT_NE(r.out.find("    ticket cleared: 2 records removed\n"), std::string::npos) << r.out;
    EXPECT_FALSE(real_library_loaded());
}

TEST_F(Rehearse, KeepWritesTheChangesToTheState) {
    write("LOGO.BMP", std::string("BM\0new", 6));
    const Result r = portalemu({"rehearse", "--keep", "--", "qkrun", "QKLOGOW", "T", "1", "LOGO.BMP"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(real_library_loaded());
    EXPECT_NE(r.out.find("(the changes were kept)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  scale 1 (section 1):\n    logo 0 added, now 6 bytes\n"), std::string::npos) << r.out;
    EXPECT_EQ(stored(1, "logo", 0), std::string("BM\0new", 6));
    EXPECT_EQ(stored(3, "pl", 0), "S 02 000 OLD ARTICLE\r\n");
    EXPECT_FALSE(fs::exists(state() / portallib::kRunsFile));
}

TEST_F(Rehearse, AToolStartedByItsFolderIsRefusedAndNothingRuns) {
    write("batch.sh", "QKBLOQ T 1\n" + (installed / "QKBLOQ").string() + " T 3\n");
    const auto before = files_of(state());
    Result r = portalemu({"rehearse", "--", "sh", "batch.sh"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("batch.sh line 2 starts " + (installed / "QKBLOQ").string() + " by its folder"),
              std::string::npos)
        << r.err;
    r = portalemu({"rehearse", "--", (installed / "QKBLOQ").string(), "T", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(real_library_loaded());
    EXPECT_EQ(files_of(state()), before);
}

TEST_F(Rehearse, AnotherLibraryBesidePortalemuIsRefused) {
    fs::remove(emulator / "libPortalLib.so");
    place(helper_dir() / "real-gateway" / "libPortalLib.so", emulator / "libPortalLib.so");
    const Result r = portalemu({"rehearse", "--", "QKBLOQ", "T", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not the scale emulator"), std::string::npos) << r.err;
    EXPECT_FALSE(real_library_loaded());
}

// Headless Chromium, started as the network is closed: no sandbox (the tests
// may run as root), no GPU, nothing fetched in the background, a new empty
// profile. "" when it is not installed.
std::string chromium() {
    for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (fs::exists(p)) return p;
    return "";
}

class RehearsalPage : public Rehearse {
protected:
    Result browse(const std::vector<std::string>& what, const std::string& page) {
        const fs::path profile = dir / ("profile-" + std::to_string(profiles++));
        fs::create_directories(profile);
        Lines argv = {"timeout", "300", chromium(), "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                      "--no-first-run", "--disable-background-networking", "--disable-component-update",
                      "--disable-sync", "--user-data-dir=" + profile.string()};
        argv.insert(argv.end(), what.begin(), what.end());
        argv.push_back("file://" + (dir / page).string());
        return run_command(argv);
    }
    int profiles = 0;
};

TEST_F(RehearsalPage, RendersEveryChangeAndEveryPassedOverLineInHeadlessChromium) {
    if (chromium().empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh)";
    write("ARTICLES.ASC", "S 02 000 NEW <ARTICLE> & CO\r\nS 01 001 FOR SECTION ONE\r\n");
    write("batch.sh", "QKPLDW S 2 0 4 ARTICLES.ASC\nqkrun QKCLRGT T 3\n");
    const Result r = portalemu({"rehearse", "--html", "report.html", "--", "sh", "batch.sh"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read("report.html");
    // One file that fetches nothing and runs nothing.
    for (const char* outside : {"<script", "<link", "src=", "http:", "https:", "url("})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;

    // Content: the DOM as Chromium built it.
    const Result dom = browse({"--dump-dom"}, "report.html");
    ASSERT_EQ(dom.status, 0) << dom.err;
    for (const char* text : {"<h3>scale 3 (section 2)</h3>", "<tr class=\"changed\"><td>pl</td><td>0</td><td>changed</td>",
                             "<code>S 02 000 OLD ARTICLE\\r\\n</code>",
                             "<code>S 02 000 NEW &lt;ARTICLE&gt; &amp; CO\\r\\n</code>",
                             "<td>ticket</td><td>all</td><td>cleared (2 records)</td>",
                             "<td>totvn</td><td>all</td><td>cleared (2 records)</td>",
                             "ARTICLES.ASC: 2 lines read, 1 sent, 1 passed over.",
                             "<tr class=\"passed\"><td>2</td><td>passed over</td><td>wrong destination: the line's "
                             "section or terminal number is not the command line's</td>"})
        EXPECT_NE(dom.out.find(text), std::string::npos) << text << "\n" << dom.out;
    EXPECT_EQ(dom.out.find("scale 1 "), std::string::npos) << "scale 1 did not change";

    // Layout: measured by the browser on a copy of the page with a probe
    // that writes what it found into the DOM.
    std::string probed = page;
    probed.insert(probed.rfind("</body>"),
                  "<script>var d=document.documentElement,t=document.querySelectorAll('table'),ok=t.length;"
                  "for(var i=0;i<t.length;i++){var b=t[i].getBoundingClientRect();if(b.width<=0||b.height<=0"
                  "||b.right>window.innerWidth+1)ok=0;}var p=document.createElement('pre');p.id='probe';"
                  "p.textContent='tables '+t.length+' fit '+ok+' overflow '+(d.scrollWidth>window.innerWidth);"
                  "document.body.appendChild(p);</script>");
    write("probed.html", probed);
    const Result layout = browse({"--window-size=800,600", "--dump-dom"}, "probed.html");
    ASSERT_EQ(layout.status, 0) << layout.err;
    EXPECT_NE(layout.out.find("<pre id=\"probe\">tables 2 fit 2 overflow false</pre>"), std::string::npos)
        << layout.out;

    // A screenshot that is not blank: far larger than one of an empty page.
    write("empty.html", "<!DOCTYPE html><html><body></body></html>");
    ASSERT_EQ(browse({"--window-size=800,600", "--screenshot=" + (dir / "empty.png").string()}, "empty.html").status, 0);
    ASSERT_EQ(browse({"--window-size=800,600", "--screenshot=" + (dir / "page.png").string()}, "report.html").status, 0);
    const std::string shot = read("page.png"), empty = read("empty.png");
    ASSERT_GT(shot.size(), 24u);
    EXPECT_EQ(shot.substr(1, 3), "PNG");
    EXPECT_GT(shot.size(), 4 * empty.size()) << "the page's screenshot is as bare as an empty page's";
}

}  // namespace
}  // namespace e2e
