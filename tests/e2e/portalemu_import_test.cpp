// portalemu import: the data files the download tools wrote, read back into
// a fresh state, give the same bytes when the same download runs again. One
// case per tool that writes a data file, taken from the tools' declarations;
// what each scale is seeded with is written out here. Then a section's file
// reaching every scale of it, a script of qkrun lines imported whole, the
// relation table registered from a PARGAT.INI, and files the tool cannot
// have written refused.
#include <functional>
#include <string>
#include <vector>

#include "companion.h"
#include "declarations.h"
#include "emulator/defaults.h"
#include "emulator/store.h"
#include "modem/modem.h"
#include "qk/gateway.h"
#include "transfer/dump.h"

namespace e2e {
namespace {

// The declarations the other tests' table leaves out.
#define QK_IMPORT_CONFIG(...) QK_MEMBER_ROW(qk::download::ConfigMember, __VA_ARGS__),
#define QK_IMPORT_DUMP(...) QK_MEMBER_ROW(qk::transfer::DumpMember, __VA_ARGS__),
#define QK_IMPORT_MODEM(...) QK_MEMBER_ROW(qk::modem::ModemMember, __VA_ARGS__),
const qk::download::ConfigMember kConfig[] = {QK_CONFIG_TOOL_LIST(QK_IMPORT_CONFIG)};
const qk::transfer::DumpMember kDump[] = {QK_DUMP_TOOL_LIST(QK_IMPORT_DUMP)};
const qk::modem::ModemMember kModem[] = {QK_MODEM_TOOL_LIST(QK_IMPORT_MODEM)};
#undef QK_IMPORT_CONFIG
#undef QK_IMPORT_DUMP
#undef QK_IMPORT_MODEM

// The store of a data function, as the gateway's table names it.
std::string kind_of(const char* data_function) { return qk::gateway::find(data_function)->kind; }

struct Seed {
    int terminal;
    std::string kind;
    int index;
    std::string bytes;
};

struct Case {
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.tool; }
    std::string tool;
    Lines args;          // the data file is DATA.OUT
    std::vector<Seed> seeds;
};

// A record's text as the record downloads carry it: a header, the tool's
// name, and the line end the scales keep.
std::string record_text(const std::string& tool, int index) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "T 01 %03d %s RECORD %d\r\n", index, tool.c_str(), index);
    return buf;
}

// Fixed-size record bytes: shorter than the record, with a zero byte, a LF
// and a CR LF inside (the text mode's CR must come off again exactly).
std::string fixed_bytes(std::size_t size, int index) {
    std::string s = "F" + std::to_string(index) + std::string(1, '\0') + "A\nB\r\nC";
    while (s.size() + 2 < size) s += static_cast<char>('a' + s.size() % 26);
    return s;
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const auto& m : declared::kRange) {
        std::string kind = kind_of(m.data_function);
        if (kind == "bob") kind = portallib::bob_kind(m.constant);
        Case c{m.name, {"T", "1", "0", "3", "DATA.OUT"}, {}};
        if (m.call == qk::download::Call::Single) c.args = {"T", "1", "DATA.OUT"};
        const int last = m.call == qk::download::Call::Single ? 0 : 3;
        for (int i = 0; i <= last; ++i) c.seeds.push_back({1, kind, i, record_text(m.name, i)});
        out.push_back(c);
    }
    for (const auto& m : declared::kFixed) {
        Case c{m.name, {"T", "1", "0", "3", "DATA.OUT"}, {}};
        const std::string kind = kind_of(m.data_function);
        if (m.reading == qk::download::Reading::Single) {
            c.seeds.push_back({1, kind, 0, fixed_bytes(m.size, 0)});
        } else if (m.reading == qk::download::Reading::HeaderCounted) {
            // The header record is the scale's own answer: records 1.. follow.
            c.args = {"T", "1", "DATA.OUT"};
            for (int i = 1; i <= 3; ++i) c.seeds.push_back({1, kind, i, fixed_bytes(m.size, i)});
        } else {
            for (int i = 0; i <= 3; ++i) c.seeds.push_back({1, kind, i, fixed_bytes(m.size, i)});
        }
        out.push_back(c);
    }
    for (const auto& m : kConfig) {
        const int kind = 3;
        out.push_back({m.name,
                       {"T", "1", std::to_string(kind), "DATA.OUT"},
                       {{1, kind_of(m.data_function), kind, fixed_bytes(qk::download::kConfigBlockSize[kind - 1], kind)}}});
    }
    for (const auto& m : declared::kTicket) {
        Case c{m.name, {"T", "1", "0", "3", "DATA.OUT"}, {}};
        for (int i = 0; i <= 3; ++i)
            c.seeds.push_back({1, kind_of(m.data_function), i, "TOTAL 01 LINE " + std::to_string(i) + " SALES 12,50\r"});
        out.push_back(c);
    }
    for (const auto& m : kDump) {
        std::string memory;
        for (int i = 0; i < 64; ++i) memory += static_cast<char>(i * 7 + 3);  // every kind of byte
        out.push_back({m.name, {"T", "1", "100", "13F", "DATA.OUT"}, {{1, kind_of(m.data_function), 0x100, memory}}});
    }
    for (const auto& m : declared::kFile) {
        const std::string handler = qk::gateway::find(m.data_function)->handler;
        if (handler != "image_to_file" && handler != "label_to_file") continue;  // it writes to the scale
        const std::string image = std::string("BM\0\0\r\n\n\r\x1a\xff", 10) + m.name;
        if (m.has_label) out.push_back({m.name, {"T", "1", "2", "DATA.OUT"}, {{1, kind_of(m.data_function), 2, image}}});
        else out.push_back({m.name, {"T", "1", "DATA.OUT"}, {{1, kind_of(m.data_function), 0, image}}});
    }
    for (const auto& m : kModem) {
        // The reading mode of the office configuration: a text of lines.
        (void)m;
        out.push_back({m.name, {"1", "DATA.OUT"}, {{portallib::kGateway, portallib::modem_kind(1), 0, "OFFICE=12\nNAME=North\n"}}});
    }
    return out;
}

class PortalemuImport : public Companion, public ::testing::WithParamInterface<Case> {
protected:
    Result portalemu(const Lines& args) { return companion("portalemu", args); }
    void move(const std::string& from, const std::string& to) const { fs::rename(dir / from, dir / to); }
};

TEST_P(PortalemuImport, ADownloadAfterTheImportGivesTheSameBytes) {
    const Case& c = GetParam();
    pargat();
    for (const Seed& s : c.seeds) seed(s.terminal, s.kind, s.index, s.bytes);
    ASSERT_EQ(run(c.tool, c.args).status, 0);
    ASSERT_EQ(log(), "");
    const std::string downloaded = read("DATA.OUT");
    ASSERT_FALSE(downloaded.empty());

    // A fresh state, the file where the tool left it.
    move("portallib-state", "seeded-state");
    Lines import = {"import", c.tool};
    import.insert(import.end(), c.args.begin(), c.args.end());
    const Result r = portalemu(import);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(c.tool + ": "), std::string::npos) << r.out;

    move("DATA.OUT", "FIRST.OUT");
    ASSERT_EQ(run(c.tool, c.args).status, 0);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(read("DATA.OUT"), downloaded);
}

INSTANTIATE_TEST_SUITE_P(EveryDownload, PortalemuImport, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.tool; });

class Import : public Companion {
protected:
    Result portalemu(const Lines& args) { return companion("portalemu", args); }
};

TEST_F(Import, AFileFromASectionReachesEveryScaleOfIt) {
    pargat();  // section 1: terminals 1 (master) and 2
    for (int i = 0; i < 3; ++i) seed(1, "lot", i, record_text("QKLOTR", i));
    ASSERT_EQ(run("QKLOTR", {"S", "1", "0", "2", "LOTS.ASC"}).status, 0);
    fs::rename(state(), dir / "seeded-state");

    const Result r = portalemu({"import", "QKLOTR", "S", "1", "0", "2", "LOTS.ASC"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "QKLOTR: 3 lot records stored on section 1 (scales 1, 2)\n");
    for (int terminal : {1, 2})
        for (int i = 0; i < 3; ++i) EXPECT_EQ(stored(terminal, "lot", i), record_text("QKLOTR", i)) << terminal;
    bool present = true;
    stored(0, "lot", 0, &present);
    EXPECT_FALSE(present) << "section 0 was not named";
}

TEST_F(Import, TheTableOfAParameterFileIsRegisteredAndUsedForSections) {
    // A site whose section 4 has two scales: unknown to the tests' own table.
    pargat_text("[TABLE]\nNUM_ENTRIES=3\nSEC1=4 TERM1=7 MASTER1=1 IPASIG1=10.0.0.7\n"
                "SEC2=4 TERM2=8 MASTER2=0 IPASIG2=10.0.0.8\nSEC3=5 TERM3=9 MASTER3=1 IPASIG3=10.0.0.9\n");
    fs::create_directories(dir / "site");
    fs::rename(dir / "PARGAT.INI", dir / "site" / "PARGAT.INI");
    Result r = portalemu({"import-table", "site/PARGAT.INI"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "scale 7: section 4 (master), 10.0.0.7\n"
              "scale 8: section 4, 10.0.0.8\n"
              "scale 9: section 5 (master), 10.0.0.9\n");

    write("FAM.ASC", "S 04 000 FRUIT\r\nS 04 001 FISH\r\n");
    r = portalemu({"import", "QKFAMR", "S", "4", "0", "1", "FAM.ASC"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(stored(7, "fam", 1), "S 04 001 FISH\r\n");
    EXPECT_EQ(stored(8, "fam", 0), "S 04 000 FRUIT\r\n");
    bool present = true;
    stored(9, "fam", 0, &present);
    EXPECT_FALSE(present);

    // A file that cannot be read is refused, and the registered site stays.
    r = portalemu({"import-table", "MISSING.INI"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "portalemu: cannot read MISSING.INI\n");
    r = portalemu({"import", "QKFAMR", "S", "5", "0", "1", "FAM.ASC"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(stored(9, "fam", 0), "S 04 000 FRUIT\r\n");

    // A file without a table: the one entry the tools register then
    // (terminal and section 100 at IP_DESTI) replaces the site.
    write("NOTABLE.INI", "IP_DESTI=10.1.1.1\r\nDISPLAY=1\r\n");
    r = portalemu({"import-table", "NOTABLE.INI"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "scale 100: section 100 (master), 10.1.1.1\n");
    r = portalemu({"import", "QKFAMR", "S", "4", "0", "1", "FAM.ASC"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("section 4 holds no scale"), std::string::npos) << r.err;
}

TEST_F(Import, AScriptOfDownloadsIsImportedLineByLine) {
    pargat();
    for (int i = 0; i < 2; ++i) seed(1, "lot", i, record_text("QKLOTR", i));
    seed(2, "logo", 0, "BM two");
    seed(1, "ticket", 0, "TOTAL 01");
    const std::string script =
        "#!/bin/sh\n"
        "# copy the site\n"
        "qkrun --ok 8 QKLOTR S 1 0 1 LOTS.ASC\r\n"
        "qkrun --json -- \"QKLOGOR\" T 2 'LOGO 2.BMP'\n"
        "./QKTOTIK T 1 0 0 TICKETS.ASC 0\n"
        "echo done\n"
        "qkrun QKCLRGT T 1\n";
    write("copy.sh", script);
    // The downloads themselves, as the script would have run them.
    ASSERT_EQ(run("QKLOTR", {"S", "1", "0", "1", "LOTS.ASC"}).status, 0);
    ASSERT_EQ(run("QKLOGOR", {"T", "2", "LOGO 2.BMP"}).status, 0);
    ASSERT_EQ(run("QKTOTIK", {"T", "1", "0", "0", "TICKETS.ASC", "0"}).status, 0);
    fs::rename(state(), dir / "seeded-state");

    const Result r = portalemu({"import", "--script", "copy.sh"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "QKLOTR: 2 lot records stored on section 1 (scales 1, 2)\n"
              "QKLOGOR: 1 logo record stored on scale 2\n"
              "QKTOTIK: 1 ticket record stored on scale 1\n"
              "3 files imported\n");
    EXPECT_EQ(stored(2, "lot", 1), record_text("QKLOTR", 1));
    EXPECT_EQ(stored(2, "logo", 0), "BM two");
    EXPECT_EQ(stored(1, "ticket", 0), "TOTAL 01");
}

TEST_F(Import, AFileTheToolCannotHaveWrittenIsRefusedWhole) {
    pargat();
    struct Bad {
        const char* what;
        Lines args;
        std::string file;
        const char* error;
    };
    const std::vector<Bad> bad = {
        {"more records than the indexes", {"QKLOTR", "T", "1", "0", "1", "X.ASC"}, "a\nb\nc\n",
         "QKLOTR: the data file holds more records than the indexes 0 to 1"},
        {"fixed records of the wrong size", {"QKTARAMR", "T", "1", "0", "3", "X.ASC"}, std::string(17, 'x') + "\r\n",
         "QKTARAMR: the data file does not hold whole records of 16 bytes and a line end"},
        {"no file", {"QKLOTR", "T", "1", "0", "1", "MISSING.ASC"}, "", "QKLOTR: cannot read the data file MISSING.ASC"},
        {"an upload", {"QKLOTW", "T", "1", "0", "1", "X.ASC"}, "", "QKLOTW: writes to the scales: it leaves no data file to read back"},
        {"not a tool", {"QKNONE", "T", "1"}, "", "QKNONE: no such tool"},
        {"a section without scales", {"QKLOTR", "S", "9", "0", "1", "X.ASC"}, "a\n",
         "QKLOTR: section 9 holds no scale: register the site's scales first (portalemu import-table PARGAT.INI)"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        if (!b.file.empty()) write("X.ASC", b.file);
        Lines args = {"import"};
        args.insert(args.end(), b.args.begin(), b.args.end());
        const Result r = portalemu(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("portalemu: ") + b.error + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(state() / "t1.lot"));
        EXPECT_FALSE(fs::exists(state() / "t1.taram"));
    }
}

}  // namespace
}  // namespace e2e
