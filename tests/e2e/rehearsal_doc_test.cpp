// The worked example of docs/rehearsal.md, run as it is printed there: the
// site's PARGAT.INI, its download script, tonight's articles and batch, and
// the steps, against scales seeded as the page describes them; the console
// must be the page's output block, byte for byte.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "emulator/store.h"
#include "harness.h"

namespace e2e {
namespace {

// The block after the marker "<!-- rehearsal: NAME -->", as printed.
std::string block(const std::string& name) {
    std::ifstream f(fs::path(QK_SOURCE_DIR) / "docs" / "rehearsal.md", std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    const std::string doc = text.str();
    const std::size_t marker = doc.find("<!-- rehearsal: " + name + " -->");
    if (marker == std::string::npos) return "";
    const std::size_t fence = doc.find("```", marker);
    const std::size_t body = doc.find('\n', fence) + 1;
    const std::size_t end = doc.find("\n```", body);
    return doc.substr(body, end - body + 1);
}

using RehearsalDoc = Scratch;

TEST_F(RehearsalDoc, TheWorkedExampleGivesThePrintedReport) {
    if (windows_build()) GTEST_SKIP() << "the example's scripts are shell scripts";
    for (const char* name : {"PARGAT.INI", "download-all.sh", "ARTICLES.ASC", "tonight.sh", "steps", "output"})
        ASSERT_FALSE(block(name).empty()) << name << " not found in docs/rehearsal.md";
    write("PARGAT.INI", crlf(block("PARGAT.INI")));
    write("download-all.sh", block("download-all.sh"));
    write("ARTICLES.ASC", crlf(block("ARTICLES.ASC")));
    write("tonight.sh", block("tonight.sh"));
    write("steps.sh", block("steps"));
    // The real scales, as the page describes them.
    seed(1, "pl", 0, "S 01 000 APPLES      000199\r\n");
    seed(2, "pl", 0, "S 01 000 APPLES      000199\r\n");
    seed(3, "pl", 0, "S 02 000 PEARS       000249\r\n");
    seed(3, "pl", 1, "S 02 001 PLUMS       000329\r\n");
    seed(3, "totvn", 0, "T03 SALES 0001234,50");
    seed(3, "totvn", 1, "T03 ITEMS 0000412");
    seed(3, "ticket", 0, "TICKET 0001 T03 12,50");
    seed(3, "ticket", 1, "TICKET 0002 T03 7,25");

    const Result r = run_command({"sh", "steps.sh"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, block("output"));

    // The copy is as the import left it: the rehearsal changed nothing.
    portallib::Store copy(dir / "site-copy");
    EXPECT_EQ(copy.records(3, "pl").at(0), "S 02 000 PEARS       000249\r\n");
    EXPECT_EQ(copy.records(3, "ticket").size(), 2u);
    EXPECT_EQ(copy.records(3, "totvn").size(), 2u);
    EXPECT_FALSE(copy.records(3, "pl").count(2));
    const std::string page = read("tonight.html");
    EXPECT_NE(page.find("<code>S 02 002 CHERRIES    000899\\r\\n</code>"), std::string::npos) << page;
    // And the real scales were only read.
    portallib::Store real(state());
    EXPECT_EQ(real.records(3, "pl").size(), 2u);
    EXPECT_EQ(real.records(3, "ticket").size(), 2u);
}

}  // namespace
}  // namespace e2e
