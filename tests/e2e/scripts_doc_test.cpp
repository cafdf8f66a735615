// The batch scripts of docs/scripts.md, run as they are printed there (only
// the install folder and the office folder are replaced) against the
// emulator: the sh scripts on Linux, the cmd scripts under Wine on the
// Windows build. Each script is found by the marker line
// "<!-- script: NAME -->" before its code block.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The script after its marker, as printed.
std::string script(const std::string& name) {
    std::ifstream f(fs::path(QK_SOURCE_DIR) / "docs" / "scripts.md", std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    const std::string doc = text.str();
    const std::size_t marker = doc.find("<!-- script: " + name + " -->");
    if (marker == std::string::npos) return "";
    const std::size_t fence = doc.find("```", marker);
    const std::size_t body = doc.find('\n', fence) + 1;
    const std::size_t end = doc.find("\n```", body);
    return doc.substr(body, end - body + 1);
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

// A folder as Wine names it: the Unix root is drive Z:.
std::string windows_path(const fs::path& p) {
    std::string s = "Z:" + p.string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// The README's set-up: section 1 with terminals 1 (master) and 2, section 2
// with terminals 3 (master) and 4; `without` leaves one terminal out.
std::string office_table(int without = 0) {
    std::string entries;
    int n = 0;
    for (int t = 1; t <= 4; ++t) {
        if (t == without) continue;
        ++n;
        const std::string i = std::to_string(n);
        entries += "SEC" + i + "=" + (t <= 2 ? "1" : "2") + " TERM" + i + "=" + std::to_string(t) + " MASTER" + i +
                   "=" + (t % 2 == 1 ? "1" : "0") + " IPASIG" + i + "=192.168.1.3" + std::to_string(t) + "\n";
    }
    return "IP_DESTI=192.168.1.20\nPORT_DESTI=2003\nPORT_LOCAL=2003\nREINTENTS=4\nTIMEOUT=2\nDISPLAY=0\nDEBUG=0\n"
           "INGREDIENTS=10\n\n[TABLE]\nNUM_ENTRIES=" + std::to_string(n) + "\n" + entries;
}

std::string ticket_line(int terminal, int i) {
    return "T" + std::to_string(terminal) + " line " + std::to_string(i);
}

// A stored ticket line: 112 bytes of the line buffer, then CR LF.
std::string stored_line(int terminal, int i) {
    std::string s = ticket_line(terminal, i);
    s.resize(112, '\0');
    return s + "\r\n";
}

class DocumentedScripts : public Scratch {
protected:
    // Runs the named script in the scratch folder; false when this build
    // cannot run it (a cmd script natively, an sh script under Wine).
    bool run_script(const std::string& name, Result& r) {
        std::string text = script(name);
        EXPECT_FALSE(text.empty()) << name << " not found in docs/scripts.md";
        const bool cmd = name.size() > 4 && name.compare(name.size() - 4, 4, ".cmd") == 0;
        if (cmd != windows_build()) return false;
        if (!cmd) {
            replace_all(text, "/opt/qktools/bin", bin_dir().string());
            replace_all(text, "/srv/office", dir.string());
            r = run_command({"/bin/sh", "-c", text});
            return true;
        }
        // PowerShell does not come with Wine: a stand-in gives the date.
        fs::create_directories(dir / "stubs");
        write("stubs/powershell.bat", "@echo 20261212\r\n");
        replace_all(text, "C:\\qktools\\bin", windows_path(dir / "stubs") + ";" + windows_path(bin_dir()));
        replace_all(text, "D:\\office", windows_path(dir));
        replace_all(text, "\n", "\r\n");
        write(name, text);
        r = run_command({"wine", "cmd", "/c", windows_path(dir / name)});
        return true;
    }
    std::string dated(const std::string& prefix, const std::string& suffix) const {
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (n.rfind(prefix, 0) == 0 && n.size() == prefix.size() + 8 + suffix.size() &&
                n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
                return n;
            }
        }
        return "";
    }
    void seed_tickets() {
        const int counts[] = {0, 3, 2, 1, 2};
        for (int t = 1; t <= 4; ++t) {
            for (int i = 0; i < counts[t]; ++i) seed(t, "ticket", i, ticket_line(t, i));
        }
    }
    bool tickets_left(int terminal) const {
        bool present = false;
        stored(terminal, "ticket", 0, &present);
        return present;
    }
};

class NightlyTotals : public DocumentedScripts, public ::testing::WithParamInterface<std::string> {};

// Every scale is read with T n (a section read would reach its master
// alone), then released: the file holds every line, the scales none.
TEST_P(NightlyTotals, ReadsEveryScaleThenReleasesIt) {
    pargat_text(office_table());
    seed_tickets();
    Result r;
    if (!run_script(GetParam(), r)) GTEST_SKIP() << "not a script of this platform";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string file = dated("TOT", ".ASC");
    ASSERT_FALSE(file.empty());
    std::string expected;
    for (auto [t, i] : {std::pair{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {3, 0}, {4, 0}, {4, 1}}) {
        expected += stored_line(t, i);
    }
    EXPECT_EQ(read(file), expected);
    for (int t = 1; t <= 4; ++t) EXPECT_FALSE(tickets_left(t)) << "terminal " << t;
    EXPECT_NE(from_text_mode(r.out).find("totals of terminals 1 2 3 4 read into " + file), std::string::npos) << r.out;
    EXPECT_EQ(log(), "");
}

// A scale that cannot be read stops the job there: the scales before it
// are read and released, it and the ones after keep their lines, and the
// failing run's log line is printed.
TEST_P(NightlyTotals, StopsAtTheFirstFailureAndLosesNothing) {
    pargat_text(office_table(3));
    seed_tickets();
    Result r;
    if (!run_script(GetParam(), r)) GTEST_SKIP() << "not a script of this platform";
    EXPECT_EQ(r.status, 1);
    const std::string shown = r.out + r.err;
    EXPECT_NE(shown.find("totals of terminal 3 not read"), std::string::npos) << shown;
    EXPECT_NE(shown.find("QKTOTIK|"), std::string::npos) << shown;
    EXPECT_NE(shown.find("|Error: 30|Dll error: Unable to match IP(NO_IPDEST_REL, 30)"), std::string::npos) << shown;
    EXPECT_FALSE(tickets_left(1));
    EXPECT_FALSE(tickets_left(2));
    EXPECT_TRUE(tickets_left(4)) << "the job stopped before terminal 4";
    EXPECT_EQ(read(dated("TOT", ".ASC")), stored_line(1, 0) + stored_line(1, 1) + stored_line(1, 2) +
                                              stored_line(2, 0) + stored_line(2, 1));
}

INSTANTIATE_TEST_SUITE_P(Docs, NightlyTotals, ::testing::Values("nightly-totals.sh", "nightly-totals.cmd"),
                         [](const auto& p) {
                             std::string n = p.param;
                             std::replace(n.begin(), n.end(), '.', '_');
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

class UploadSections : public DocumentedScripts, public ::testing::WithParamInterface<std::string> {};

const std::string kArticles = "S 01 000 APPLE\r\nS 02 000 PEAR\r\nS 01 001 PLUM\r\n";

TEST_P(UploadSections, SendsEachSectionItsOwnLines) {
    pargat_text(office_table());
    write("ARTICLES.ASC", kArticles);
    Result r;
    if (!run_script(GetParam(), r)) GTEST_SKIP() << "not a script of this platform";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (int t : {1, 2}) {
        EXPECT_EQ(stored(t, "pl", 0), "S 01 000 APPLE\r\n") << t;
        EXPECT_EQ(stored(t, "pl", 1), "S 01 001 PLUM\r\n") << t;
    }
    for (int t : {3, 4}) EXPECT_EQ(stored(t, "pl", 0), "S 02 000 PEAR\r\n") << t;
    EXPECT_NE(from_text_mode(r.out).find("articles sent to sections 1 2"), std::string::npos) << r.out;
}

// Section 1 missing from the table: its upload fails, the job stops there
// and shows why, and section 2 is not touched.
TEST_P(UploadSections, StopsAtTheFirstFailedSection) {
    write("PARGAT.INI", crlf("IP_DESTI=192.168.1.20\nDISPLAY=0\n[TABLE]\nNUM_ENTRIES=2\n"
                             "SEC1=2 TERM1=3 MASTER1=1 IPASIG1=192.168.1.33\n"
                             "SEC2=2 TERM2=4 MASTER2=0 IPASIG2=192.168.1.34\n"));
    write("ARTICLES.ASC", kArticles);
    Result r;
    if (!run_script(GetParam(), r)) GTEST_SKIP() << "not a script of this platform";
    EXPECT_EQ(r.status, 1);
    const std::string shown = r.out + r.err;
    EXPECT_NE(shown.find("article upload to section 1 failed"), std::string::npos) << shown;
    EXPECT_NE(shown.find("QKPLDW|"), std::string::npos) << shown;
    EXPECT_NE(shown.find("|Error: 30|"), std::string::npos) << shown;
    bool present = true;
    stored(3, "pl", 0, &present);
    EXPECT_FALSE(present) << "section 2 was uploaded after section 1 failed";
}

INSTANTIATE_TEST_SUITE_P(Docs, UploadSections, ::testing::Values("upload-sections.sh", "upload-sections.cmd"),
                         [](const auto& p) {
                             std::string n = p.param;
                             std::replace(n.begin(), n.end(), '.', '_');
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// "Everything": the download ends at the first missing article with 08,
// which the script accepts.
TEST_F(DocumentedScripts, DownloadOfEverythingAcceptsTheEndOfTheRecords) {
    pargat_text(office_table());
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        const std::string rec = "S 01 00" + std::to_string(i) + " ARTICLE\r\n";
        seed(1, "pl", i, rec);
        expected += rec;
    }
    Result r;
    if (!run_script("download-all.sh", r)) GTEST_SKIP() << "an sh script";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("ARTICLES.ASC"), expected);
    EXPECT_NE(log().find("QKPLR|T|Error: 08|"), std::string::npos);
}

}  // namespace
}  // namespace e2e
