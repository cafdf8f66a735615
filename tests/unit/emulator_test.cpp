// The scale emulator as the tools meet it: the built PortalLib loaded with
// dlopen, its entry points called as the tools call them, and what it keeps
// checked in the state folder. Every test loads the library afresh, so each
// starts like a new tool process.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/store.h"
#include "qk/gateway.h"
#include "emulator_support.h"

#ifndef PORTALLIB_PATH
#error "PORTALLIB_PATH must name the built library"
#endif

namespace {

using namespace emulator_test;
using portallib::Records;
using portallib::Store;

using Down5 = int(int, int, int, int, char*);
using Up5 = int(int, int, int, int, const char*);
using Down6 = int(int, int, int, int, char*, int);
using Up6 = int(int, int, int, int, const char*, int);
using Down4 = int(int, int, int, char*);
using Up4 = int(int, int, int, const char*);
using FileFn = int(int, int, const char*);
using LabelFn = int(int, int, int, const char*);
using Cmd3 = int(int, int, int);

// S and T are the address type that every data call takes first: 'S' names a section, which reads
// from its master or else its first registered terminal and writes to all of its terminals, and
// 'T' names one terminal. The journal prints them as 83 and 84.
constexpr int S = 'S';
constexpr int T = 'T';

// Every entry point of the gateway's table.
const std::vector<std::string> kEntryPoints = [] {
    // The table's names are copied once, during static initialisation. They are later compared
    // with the library's exported symbols and with each reduced variant, so the table is the
    // single list of what the library must export.
    std::vector<std::string> names;
    for (const qk::gateway::EntryPoint& e : qk::gateway::kEntryPoints) names.emplace_back(e.name);
    return names;
}();

class Emulator : public ::testing::Test {
protected:
    // Each test gets its own state folder through PORTALLIB_STATE. The fault and journal variables
    // are cleared before load(), and Faults::plan() likewise unloads before it sets a variable, so
    // the library sees the environment that is in place when it is loaded.
    void SetUp() override {
        root = fresh_folder("lib");
        state = root / "state";
        setenv("PORTALLIB_STATE", state.c_str(), 1);
        unsetenv("PORTALLIB_FAULTS");
        unsetenv("PORTALLIB_JOURNAL");
        load();
    }

    void TearDown() override {
        // Unloading comes first because closing the library writes its store back, as
        // StateIsWrittenBackWhenTheLibraryIsUnloaded shows. Removing the folder before that could
        // leave files behind from the write-back.
        unload();
        unsetenv("PORTALLIB_STATE");
        unsetenv("PORTALLIB_FAULTS");
        unsetenv("PORTALLIB_JOURNAL");
        fs::remove_all(root);
    }

    void load(const std::string& path = PORTALLIB_PATH) {
        // RTLD_NOW resolves every undefined symbol now, so a library that cannot link fails here
        // rather than at the first call. RTLD_LOCAL keeps its exports out of later lookups. An
        // ASSERT here ends only load(), not the calling test.
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
    }
    void unload() {
        // The handle is nulled so that fn() reports a missing entry point after an unload instead
        // of calling dlsym on a closed handle.
        if (lib) dlclose(lib);
        lib = nullptr;
    }
    // A new tool process, as far as the library can tell.
    void reload() {
        unload();
        load();
    }

    template <class F>
    F* fn(const char* name) {
        // The symbol is cast to whatever signature the caller names, and nothing checks that it
        // matches. Each test therefore names the argument list the tools use for that entry point.
        void* p = lib ? dlsym(lib, name) : nullptr;
        if (!p) ADD_FAILURE() << "no entry point " << name;
        return reinterpret_cast<F*>(p);
    }

    // These fixed address, port and count arguments are the ones JournalHasOneExactLinePerCall
    // expects to see quoted back in the journal.
    int open() { return fn<int(const char*, int, int, int)>("opensocket")("192.168.2.5", 2003, 2003, 12); }
    int close() { return fn<int()>("closesockets")(); }
    // Each entry registers a terminal in a section and marks whether it is that section's master.
    // The address defaults to loopback because the tests only check how calls are routed by
    // terminal and section.
    int add(int terminal, int section, int master, const char* ip = "127.0.0.1") {
        return fn<int(int, int, int, const char*)>("AddIPRelTableEntry")(terminal, section, master, ip);
    }
    // Section 1: terminals 1 (master) and 2. Section 2: terminals 3 and 4,
    // no master.
    void network() {
        // An ASSERT in a helper returns only from the helper, so a caller goes on after a failed
        // registration. The earlier failure still marks the test.
        ASSERT_EQ(add(1, 1, 1), 0);
        ASSERT_EQ(add(2, 1, 0), 0);
        ASSERT_EQ(add(3, 2, 0), 0);
        ASSERT_EQ(add(4, 2, 0), 0);
    }
    void connected() {
        // Most tests start here: the four-terminal table is registered, and then the connection
        // that data calls need is opened.
        network();
        ASSERT_EQ(open(), 0);
    }

    // Reads a record into a 4096-byte buffer; the text or the code.
    std::string down(const char* name, int type, int number, int index, int* rc) {
        // The buffer is zero-filled, and the result is read as a C string, so it stops at the
        // first zero byte. Records holding zeros are checked straight from the buffer instead. The
        // index is passed twice, as both the first and the last of the range.
        std::vector<char> buf(4096, '\0');
        *rc = fn<Down5>(name)(type, number, index, index, buf.data());
        return buf.data();
    }
    int up(const char* name, int type, int number, int index, const std::string& line) {
        return fn<Up5>(name)(type, number, index, index, line.c_str());
    }
    int nlin(int type, int number, int* count) {
        return fn<int(int, int, int*)>("NLinVolcToRead")(type, number, count);
    }

    void seed(int terminal, const char* kind, int index, const std::string& bytes) {
        // Seeds go through Store straight into the state folder, often after the library is
        // loaded. The tests rely on the library seeing files written before its first access to
        // that terminal.
        Store s(state);
        s.records(terminal, kind)[index] = bytes;
        ASSERT_TRUE(s.save());
    }
    Records stored(int terminal, const char* kind) {
        // A fresh Store reads the folder as it is now, so checks made after close() or unload()
        // see what the library wrote back.
        Store s(state);
        return s.records(terminal, kind);
    }
    std::vector<std::string> journal() {
        std::vector<std::string> lines;
        // Each line of journal.txt is one call. A missing file gives an empty list only if slurp
        // returns an empty string for it.
        std::istringstream in(slurp(state / "journal.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    void* lib = nullptr;
    fs::path root, state;
};

// ---- Records -------------------------------------------------------------------------

struct RoundTrip {
    std::string upload;
    std::string download;
    std::string kind;
    int form;  // 5 arguments, 4 arguments, 6 with the selector, or 'p' (pldw/plr)
    // For bob_store uploads the selector runs from 0 to 3 and is appended to the stored kind.
    // Every other trip uses 0.
    int selector;
};

// Every upload of the table that keeps the line as sent, with the download
// that reads the same kind back; bobw and bobr once per table selector.
// Uploads whose kind no download reads: cbw and vnw.
std::vector<RoundTrip> round_trips() {
    using qk::gateway::Shape;
    std::vector<RoundTrip> trips;
    // Each upload whose handler stores the line is paired with every reading entry point of the
    // same kind. One upload can therefore yield several trips, one per reader.
    for (const qk::gateway::EntryPoint& up : qk::gateway::kEntryPoints) {
        const std::string handler = up.handler;
        if (handler != "store" && handler != "bob_store") continue;
        bool read_back = false;
        for (const qk::gateway::EntryPoint& down : qk::gateway::kEntryPoints) {
            const bool reads = down.shape == Shape::ReadRange || down.shape == Shape::ReadRangeWith ||
                               down.shape == Shape::ReadIndex;
            if (!reads || std::string(down.kind) != up.kind) continue;
            read_back = true;
            // bob_store keeps one record set per selector. For kind K with selector 2, the record
            // lands under kind "K2", and that name is what the check at the end of the loop reads
            // from disk.
            if (handler == "bob_store") {
                for (int selector = 0; selector < 4; ++selector)
                    trips.push_back({up.name, down.name, up.kind + std::to_string(selector), 6, selector});
            } else if (up.shape == Shape::WriteIndex) {
                trips.push_back({up.name, down.name, up.kind, 4, 0});
            } else {
                // A ReadRangeWith reader needs an extra trailing argument, so the trip is marked
                // 'p'. The upload still goes through the five-argument form.
                trips.push_back({up.name, down.name, up.kind, down.shape == Shape::ReadRangeWith ? 'p' : 5, 0});
            }
        }
        const std::string name = up.name;
        // Exactly cbw and vnw may lack a reader. Any other upload without one, or either of these
        // gaining one, fails here and names the kind.
        EXPECT_EQ(read_back, name != "cbw" && name != "vnw") << name << " keeps kind " << up.kind;
    }
    return trips;
}

TEST_F(Emulator, UploadedLinesComeBackByteForByteFromTheSameKind) {
    const std::vector<RoundTrip> trips = round_trips();
    ASSERT_FALSE(trips.empty());
    connected();
    // The line mixes bytes above 0x7F, quotes, a tab, printf directives and CRLF. Any re-encoding,
    // trimming or use of the line as a format string would change the bytes read back.
    const std::string line = "T 01 003 caf\xe9 \"q\" \xb4\t%s%n\r\n";
    for (const RoundTrip& r : trips) {
        SCOPED_TRACE(r.upload + "/" + r.download);
        int rc = -99;
        if (r.form == 5) rc = fn<Up5>(r.upload.c_str())(T, 1, 3, 3, line.c_str());
        if (r.form == 'p') rc = fn<Up5>(r.upload.c_str())(T, 1, 3, 3, line.c_str());
        if (r.form == 6) rc = fn<Up6>(r.upload.c_str())(T, 1, 3, 3, line.c_str(), r.selector);
        if (r.form == 4) rc = fn<Up4>(r.upload.c_str())(T, 1, 3, line.c_str());
        ASSERT_EQ(rc, 0);
    }
    ASSERT_EQ(close(), 0);
    reload();  // another process reads what this one stored
    connected();
    for (const RoundTrip& r : trips) {
        SCOPED_TRACE(r.upload + "/" + r.download);
        std::vector<char> buf(4096, '\0');
        int rc = -99;
        if (r.form == 5) rc = fn<Down5>(r.download.c_str())(T, 1, 3, 3, buf.data());
        if (r.form == 'p') rc = fn<Down6>(r.download.c_str())(T, 1, 3, 3, buf.data(), 0);
        if (r.form == 6) rc = fn<Down6>(r.download.c_str())(T, 1, 3, 3, buf.data(), r.selector);
        if (r.form == 4) rc = fn<Down4>(r.download.c_str())(T, 1, 3, buf.data());
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(std::string(buf.data()), line);
        // The on-disk store is checked too: index 3 of terminal 1 under the trip's kind, with the
        // selector suffix for bob_store.
        EXPECT_EQ(stored(1, r.kind.c_str()).at(3), line) << "kind " << r.kind;
        // Nothing went to the other scales, and other indexes stay missing.
        if (r.form == 5) {
            // An answer of 8 means nothing is stored there. Terminal 2 got none of the T 1
            // uploads, and index 4 was never written.
            EXPECT_EQ(fn<Down5>(r.download.c_str())(T, 2, 3, 3, buf.data()), 8);
            EXPECT_EQ(fn<Down5>(r.download.c_str())(T, 1, 4, 4, buf.data()), 8);
        }
    }
}

TEST_F(Emulator, DownloadOnlyAndUploadOnlyKinds) {
    struct Kind {
        const char* function;
        const char* kind;
    };
    const std::string record = "S 01 002 record\r\n";
    // Each record ends with its kind's name, so a reader that answered from the wrong kind would
    // return a different string.
    for (Kind k : {Kind{"acplr", "acpl"}, Kind{"acvnr", "acvn"}, Kind{"fimr", "fim"}, Kind{"cmdr", "cmd"},
                   Kind{"plir", "pli"}})
        seed(1, k.kind, 2, record + k.kind);
    seed(1, "rel", 0, "relation\r\n");
    connected();
    for (Kind k : {Kind{"acplr", "acpl"}, Kind{"acvnr", "acvn"}, Kind{"fimr", "fim"}, Kind{"cmdr", "cmd"},
                   Kind{"plir", "pli"}}) {
        int rc = -99;
        EXPECT_EQ(down(k.function, S, 1, 2, &rc), record + k.kind) << k.function;
        EXPECT_EQ(rc, 0) << k.function;
        // Index 1 was never seeded, so each reader must answer 8 rather than some default text.
        down(k.function, S, 1, 1, &rc);
        EXPECT_EQ(rc, 8) << k.function;
    }
    std::vector<char> buf(4096, '\0');
    // relr takes no index and answers record 0 of kind "rel".
    EXPECT_EQ(fn<int(int, int, char*)>("relr")(S, 1, buf.data()), 0);
    EXPECT_STREQ(buf.data(), "relation\r\n");
    // cbw and vnw have no reader, so their effect is checked only in the files written back after
    // close(). cb is read from terminal 1 and vn from terminal 2.
    EXPECT_EQ(up("cbw", S, 1, 4, "S 01 004 a b\r\n"), 0);
    EXPECT_EQ(up("vnw", S, 1, 5, "S 01 005 sale\r\n"), 0);
    ASSERT_EQ(close(), 0);
    EXPECT_EQ(stored(1, "cb").at(4), "S 01 004 a b\r\n");
    EXPECT_EQ(stored(2, "vn").at(5), "S 01 005 sale\r\n");
}

TEST_F(Emulator, FixedSizeRecordsKeepZeroBytesAndLineFeeds) {
    // The literal holds a zero byte and a line feed, so its length of 17 is given outright. The
    // 100 bytes of 0xFF that follow make the record longer than any text line.
    std::string record("S 01 001 A\0B\nC\r\n", 17);
    record += std::string(100, '\xff');
    seed(1, "totvn", 1, record);
    connected();
    std::vector<char> buf(4096, '\0');
    ASSERT_EQ(fn<Down5>("totvnr")(T, 1, 1, 1, buf.data()), 0);
    EXPECT_EQ(std::string(buf.data(), record.size()), record);
    // The library copies the whole stored record and then one terminating zero. The byte after the
    // record must be that zero and not a leftover.
    EXPECT_EQ(buf[record.size()], '\0');
}

TEST_F(Emulator, NothingIsWrittenPastTheToolsBuffers) {
    // At 6000 bytes the record is longer than every buffer under test, so each read has to
    // truncate.
    const std::string huge(6000, 'L');
    for (const char* kind : {"lot", "merm", "pli", "taram"}) seed(1, kind, 0, huge);
    seed(portallib::kGateway, "office", 0, huge);
    connected();
    struct Case {
        const char* function;
        std::size_t size;
    };
    // Each size is the buffer the tools pass to that entry point. For lotr, 4096 means 4095 'L's
    // plus a zero, and the guard byte at 4096 must still be '#'.
    for (Case c : {Case{"lotr", 4096}, Case{"mermr", 1024}, Case{"plir", 1048}}) {
        std::vector<char> buf(c.size + 8, '#');
        ASSERT_EQ(fn<Down5>(c.function)(T, 1, 0, 0, buf.data()), 0) << c.function;
        EXPECT_EQ(std::string(buf.data()), std::string(c.size - 1, 'L')) << c.function;
        EXPECT_EQ(buf[c.size], '#') << c.function;
    }
    std::vector<char> buf(4096 + 8, '#');
    // taramr takes no range, only an index, and it truncates to a 4096-byte buffer in the same
    // way.
    ASSERT_EQ(fn<Down4>("taramr")(T, 1, 0, buf.data()), 0);
    EXPECT_EQ(buf[4095], '\0');
    EXPECT_EQ(buf[4096], '#');
    std::vector<char> modem(2000 + 8, '#');
    // With the office text seeded too large, selector 1 returns 1999 characters and a zero inside
    // the 2000 bytes the tools hand inimodem.
    ASSERT_EQ(fn<int(int, char*)>("inimodem")(1, modem.data()), 0);
    EXPECT_EQ(std::string(modem.data()).size(), 1999u);
    EXPECT_EQ(modem[2000], '#');
}

TEST_F(Emulator, IngredientTextIsKeptUnderItsOwnIndexWithItsLineEnd) {
    connected();
    auto pliw = fn<Up5>("pliw");
    // pliw takes the record index from the digits after "S 01 " in the line, not from its index
    // arguments. "007" gives 7, "  -3" gives -3, and no digits gives 0. A missing CRLF is
    // appended.
    EXPECT_EQ(pliw(S, 1, 0, 4, "S 01 007 SALT, PEPPER"), 0);
    EXPECT_EQ(pliw(S, 1, 0, 4, "S 01   -3 minus"), 0);
    EXPECT_EQ(pliw(S, 1, 0, 4, "S 01"), 0);  // no index digits: record 0
    int rc = 0;
    EXPECT_EQ(down("plir", S, 1, 7, &rc), "S 01 007 SALT, PEPPER\r\n");
    EXPECT_EQ(down("plir", S, 1, -3, &rc), "S 01   -3 minus\r\n");
    EXPECT_EQ(down("plir", S, 1, 0, &rc), "S 01\r\n");
}

TEST_F(Emulator, TotalsHeaderCountsTheStoredRecords) {
    // Terminal 1 stores records 1 to 12 but no header at index 0, so totvnxr builds one. It is 113
    // characters, starts "T 01 000 ", and holds the count 12 at offset 94.
    for (int i = 1; i <= 12; ++i) seed(1, "totvnx", i, "r");
    seed(2, "totvnx", 0, "stored header");
    connected();
    std::vector<char> buf(4096, '\0');
    ASSERT_EQ(fn<Down5>("totvnxr")(T, 1, 0, 0, buf.data()), 0);
    std::string header(buf.data());
    ASSERT_EQ(header.size(), 113u);
    EXPECT_EQ(header.substr(0, 9), "T 01 000 ");
    EXPECT_EQ(std::atoi(header.c_str() + 94), 12);
    ASSERT_EQ(fn<Down5>("totvnxr")(T, 2, 0, 0, buf.data()), 0);
    // Terminal 2 has a stored header, which comes back verbatim instead of a built one.
    EXPECT_STREQ(buf.data(), "stored header");
    EXPECT_EQ(fn<Down5>("totvnxr")(T, 1, 13, 13, buf.data()), 8);
}

TEST_F(Emulator, ConfigurationBlocksHaveTheSizeOfTheirKind) {
    seed(1, "cfgm", 3, "stored block 3");
    connected();
    auto cfgmr = fn<Down4>("cfgmr");
    // These lengths are the default blocks for cfgm kinds 1 to 11 on terminal 2, where nothing is
    // stored. Kind 3 answers with 35 characters.
    const std::size_t sizes[] = {27, 23, 35, 36, 23, 38, 80, 97, 54, 32, 22};
    for (int kind = 1; kind <= 11; ++kind) {
        std::vector<char> buf(4096, '\0');
        ASSERT_EQ(cfgmr(T, 2, kind, buf.data()), 0);
        EXPECT_EQ(std::strlen(buf.data()), sizes[kind - 1]) << kind;
    }
    std::vector<char> buf(4096, '\0');
    ASSERT_EQ(cfgmr(T, 1, 3, buf.data()), 0);
    EXPECT_STREQ(buf.data(), "stored block 3");
    // Kinds outside 1 to 11 answer 9, unlike a missing record, which answers 8.
    EXPECT_EQ(cfgmr(T, 1, 0, buf.data()), 9);
    EXPECT_EQ(cfgmr(T, 1, 12, buf.data()), 9);
}

// ---- Addressing and connection --------------------------------------------------------

TEST_F(Emulator, SectionReadsComeFromTheMasterAndWritesGoToEveryScale) {
    // Each terminal's record names its own number, so each answer shows which scale was read.
    for (int t = 1; t <= 4; ++t) seed(t, "lot", 0, "scale " + std::to_string(t));
    connected();
    int rc = 0;
    EXPECT_EQ(down("lotr", S, 1, 0, &rc), "scale 1");  // master
    EXPECT_EQ(down("lotr", S, 2, 0, &rc), "scale 3");  // no master: first registered
    EXPECT_EQ(down("lotr", T, 2, 0, &rc), "scale 2");
    EXPECT_EQ(down("lotr", T, 4, 0, &rc), "scale 4");

    // A write to S 2 reaches both of its terminals, 3 and 4. A write to T 1 reaches terminal 1
    // alone, which is why terminal 2 has no index 1.
    ASSERT_EQ(up("lotw", S, 2, 1, "S 02 001 both\r\n"), 0);
    ASSERT_EQ(up("lotw", T, 1, 1, "T 01 001 one\r\n"), 0);
    ASSERT_EQ(close(), 0);
    EXPECT_EQ(stored(3, "lot").at(1), "S 02 001 both\r\n");
    EXPECT_EQ(stored(4, "lot").at(1), "S 02 001 both\r\n");
    EXPECT_EQ(stored(1, "lot").at(1), "T 01 001 one\r\n");
    EXPECT_EQ(stored(2, "lot").count(1), 0u);
}

TEST_F(Emulator, AddressingErrors) {
    connected();
    seed(1, "lot", 0, "x");
    struct Case {
        int type, number, expected;
    };
    // An unregistered number answers 30, and any type but 'S' or 'T' answers 21, including
    // lowercase and 0. T 2 has no lot record, so it reads 8, but a write to it succeeds.
    for (Case c : {Case{T, 9, 30}, Case{S, 9, 30}, Case{'X', 1, 21}, Case{'s', 1, 21}, Case{'t', 1, 21},
                   Case{0, 1, 21}, Case{T, 1, 0}, Case{T, 2, 8}}) {
        int rc = -99;
        down("lotr", c.type, c.number, 0, &rc);
        EXPECT_EQ(rc, c.expected) << c.type << " " << c.number;
        // Errors in the address fail writes with the same code as reads. A missing record is no
        // error for a write, which answers 0.
        EXPECT_EQ(up("lotw", c.type, c.number, 5, "line"), c.expected == 8 ? 0 : c.expected);
    }
}

TEST_F(Emulator, ALaterEntryForATerminalMovesIt) {
    seed(2, "lot", 0, "two");
    connected();
    // Adding terminal 2 again, as master of section 2, moves it out of section 1. S 2 then reads
    // terminal 2's record rather than terminal 3's.
    ASSERT_EQ(add(2, 2, 1), 0);  // now the master of section 2
    int rc = 0;
    EXPECT_EQ(down("lotr", S, 2, 0, &rc), "two");
    ASSERT_EQ(add(100, 100, 2, "224.0.0.5"), 0);  // the entry made when there is no table
    // The section now resolves, so the read answers 8 for a missing record rather than 30 for an
    // unknown address.
    down("lotr", S, 100, 0, &rc);
    EXPECT_EQ(rc, 8);
}

TEST_F(Emulator, DataCallsNeedAnOpenConnection) {
    network();
    seed(1, "lot", 0, "x");
    int rc = 0;
    // Without an open connection, data calls answer -1 and leave their outputs alone. The count
    // keeps its 77.
    down("lotr", T, 1, 0, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(up("lotw", T, 1, 0, "y"), -1);
    int count = 77;
    EXPECT_EQ(nlin(T, 1, &count), -1);
    EXPECT_EQ(count, 77);
    std::vector<char> modem(2000, '\0');
    EXPECT_EQ(fn<int(int, char*)>("inimodem")(2, modem.data()), 0);  // needs no connection
    EXPECT_EQ(close(), 0);                                           // nothing open: still 0
    ASSERT_EQ(open(), 0);
    down("lotr", T, 1, 0, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(close(), 0);
    // After closesockets, calls answer -1 again. The record read earlier stays in the store.
    down("lotr", T, 1, 0, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(stored(1, "lot").at(0), "x");
}

// ---- State folder -----------------------------------------------------------------------

TEST_F(Emulator, StateIsWrittenBackWhenTheLibraryIsUnloaded) {
    connected();
    ASSERT_EQ(up("lotw", T, 1, 2, "kept\r\n"), 0);
    unload();  // no closesockets
    EXPECT_EQ(stored(1, "lot").at(2), "kept\r\n");
}

TEST_F(Emulator, StateFolderDefaultsToTheWorkingDirectory) {
    // Without PORTALLIB_STATE, the library uses a "portallib-state" folder in the working
    // directory. The directory is changed before the load and restored before the checks.
    unload();
    unsetenv("PORTALLIB_STATE");
    fs::path before = fs::current_path();
    fs::current_path(root);
    load();
    connected();
    EXPECT_EQ(up("lotw", T, 1, 0, "here"), 0);
    EXPECT_EQ(close(), 0);
    fs::current_path(before);
    EXPECT_TRUE(fs::exists(root / "portallib-state" / "journal.txt"));
    // The store's file for terminal 1, kind lot, holds one line per record, as the index, a space,
    // then the text.
    EXPECT_EQ(slurp(root / "portallib-state" / "t1.lot").find("0 here\n") != std::string::npos, true);
    EXPECT_FALSE(fs::exists(state));
}

TEST_F(Emulator, AScaleWhoseStoreIsCorruptFailsAloneAndItsFileIsLeftAlone) {
    fs::create_directories(state);
    // The second line is no record, so terminal 1's lot file cannot be parsed.
    const std::string corrupt = "0 fine\nthis is no record\n";
    spit(state / "t1.lot", corrupt);
    seed(3, "lot", 0, "three");
    connected();
    int rc = 0;
    // Only the scale whose file is bad fails. Terminals 2 and 3 read and write as usual.
    EXPECT_EQ(down("lotr", T, 3, 0, &rc), "three");  // scale 1's file is never read
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(up("lotw", T, 2, 0, "two"), 0);
    down("lotr", T, 1, 0, &rc);
    EXPECT_EQ(rc, 3);
    // The section write reaches terminals 1 and 2 or neither. The 3 from terminal 1 leaves
    // terminal 2's earlier "two" untouched, as the final check shows.
    EXPECT_EQ(up("lotw", S, 1, 0, "both"), 3);  // reaches all of the section or none
    ASSERT_EQ(close(), 0);
    // The unreadable file is neither rewritten nor emptied on close.
    EXPECT_EQ(slurp(state / "t1.lot"), corrupt);
    EXPECT_EQ(stored(2, "lot").at(0), "two");
}

// ---- Journal ------------------------------------------------------------------------------

TEST_F(Emulator, JournalHasOneExactLinePerCall) {
    fs::path logo = root / "L.BMP";
    auto setdebug = fn<int(int, int, int, int)>("setdebug");
    auto settimeouts = fn<int(int, int, int, int)>("settimeouts");
    // The return values are ignored and only the journal is checked. Many of these calls address S
    // 0, which has no terminal, and are journaled all the same.
    setdebug(1, 1, 1, 1);
    settimeouts(2000000, 4, -1, 2);
    add(0, 0, 1, "224.0.0.5");
    open();
    std::vector<char> buf(4096, '\0');
    fn<Down5>("lotr")(S, 0, 0, 0, buf.data());
    fn<Down6>("plr")(S, 0, 0, 0, buf.data(), 0);
    fn<Up5>("lotw")(S, 1, 3, 3, "S 01 003 abc\r\n");
    int count = 0;
    nlin(S, 0, &count);
    fn<Down6>("totikt")(S, 0, 0, 0, buf.data(), 1);
    std::vector<unsigned char> block(17, 0);
    fn<int(int, int, int, int, unsigned char*)>("DumpMax")(T, 3, 256, 16, block.data());
    fn<FileFn>("logor")(S, 0, logo.c_str());
    fn<LabelFn>("labelw")(T, 1, 30, "QKLABELW.BIN");
    fn<int(int, int, const char*)>("pass")(S, 0, "590817");
    fn<int(int, int, int, int, int)>("delplu")(S, 0, 2, 2, 0);
    fn<int(int, int)>("bloq")(S, 0);
    fn<Up4>("taramw")(S, 0, 5, "\t\"q\"\\\x01\xb4\x7f");
    fn<Up5>("pliw")(S, 0, 0, 4, "S 00 001 X");
    fn<Down4>("cfgmr")(S, 0, 1, buf.data());
    fn<int(int, int, char*)>("relr")(S, 0, buf.data());
    fn<int(int, char*)>("inimodem")(1, buf.data());
    fn<Cmd3>("clrgt")(S, 0, 2);
    close();
    setdebug(0, 0, 0, 0);
    // Each line is the name followed by the arguments as given. Buffers print as "buf" and the
    // count pointer as "count". Strings are quoted with C escapes: in taramw, a tab becomes \t, a
    // quote \", a backslash \\, and the bytes 0x01, 0xb4 and 0x7f become \x01, \xb4 and \x7f.
    std::vector<std::string> expected = {
        "setdebug 1 1 1 1",
        "settimeouts 2000000 4 -1 2",
        "AddIPRelTableEntry 0 0 1 \"224.0.0.5\"",
        "opensocket \"192.168.2.5\" 2003 2003 12",
        "lotr 83 0 0 0 buf",
        "plr 83 0 0 0 buf 0",
        "lotw 83 1 3 3 \"S 01 003 abc\\r\\n\"",
        "NLinVolcToRead 83 0 count",
        "totikt 83 0 0 0 buf 1",
        "DumpMax 84 3 256 16 buf",
        "logor 83 0 \"" + logo.string() + "\"",
        "labelw 84 1 30 \"QKLABELW.BIN\"",
        "pass 83 0 \"590817\"",
        "delplu 83 0 2 2 0",
        "bloq 83 0",
        "taramw 83 0 5 \"\\t\\\"q\\\"\\\\\\x01\\xb4\\x7f\"",
        "pliw 83 0 0 4 \"S 00 001 X\"",
        "cfgmr 83 0 1 buf",
        "relr 83 0 buf",
        "inimodem 1 buf",
        "clrgt 83 0 2",
        "closesockets",
        "setdebug 0 0 0 0",
    };
    EXPECT_EQ(journal(), expected);

    // A second process appends.
    reload();
    // A second process appends to the same journal, so the earlier lines stay and one closesockets
    // follows them.
    close();
    EXPECT_EQ(journal().size(), expected.size() + 1);
    EXPECT_EQ(journal().back(), "closesockets");
}

TEST_F(Emulator, JournalCanBeSwitchedOff) {
    unload();
    // The value "0" turns the journal off. The store is still written back.
    setenv("PORTALLIB_JOURNAL", "0", 1);
    load();
    connected();
    EXPECT_EQ(up("lotw", T, 1, 0, "x"), 0);
    EXPECT_EQ(close(), 0);
    EXPECT_FALSE(fs::exists(state / "journal.txt"));
    EXPECT_EQ(stored(1, "lot").at(0), "x");
}

// ---- Fault plan -------------------------------------------------------------------------------

class Faults : public Emulator {
protected:
    // Rules are name or name#n, then "=" and an action, separated by ";". They take effect only
    // through a fresh load.
    void plan(const char* rules) {
        unload();
        setenv("PORTALLIB_FAULTS", rules, 1);
        load();
    }
};

TEST_F(Faults, CodesForEveryCallOrForTheNthCall) {
    seed(1, "lot", 0, "x");
    // lotr#2 applies to the second lotr call only, famr applies to every famr call, and
    // opensocket#2 applies to the second open. Calls are counted per entry point from the load.
    plan("lotr#2=3;famr=8;opensocket#2=-1");
    connected();
    int rc = 0;
    std::vector<int> results;
    for (int i = 0; i < 4; ++i) {
        down("lotr", T, 1, 0, &rc);
        results.push_back(rc);
    }
    EXPECT_EQ(results, (std::vector<int>{0, 3, 0, 0}));
    down("famr", T, 1, 0, &rc);
    EXPECT_EQ(rc, 8);
    EXPECT_EQ(open(), -1);  // the second opensocket
    // Faulted calls are journaled like any other.
    auto lines = journal();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "lotr 84 1 0 0 buf"), 4);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "famr 84 1 0 0 buf"), 1);
}

TEST_F(Faults, ACodeHasNoEffect) {
    // A faulted code is returned without the call's effect. The first open leaves the connection
    // closed, lotw stores nothing, and the first close leaves the connection open.
    plan("lotw=9;opensocket#1=46;closesockets#1=46");
    network();
    int rc = 0;
    EXPECT_EQ(open(), 46);
    down("lotr", T, 1, 0, &rc);
    EXPECT_EQ(rc, -1);  // the connection did not open
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(up("lotw", T, 1, 0, "x"), 9);
    EXPECT_EQ(close(), 46);
    down("lotr", T, 1, 0, &rc);
    EXPECT_EQ(rc, 8);  // still open, and nothing was stored
}

TEST_F(Faults, UntouchedAndFill) {
    seed(1, "lot", 0, "real");
    seed(1, "merm", 0, "real");
    // "untouched" answers 0 and writes neither the buffer nor the store. "fill:N" writes N 'X'
    // bytes with no terminating zero.
    plan("lotr#1=untouched;lotr#2=fill:10;mermr=fill:5000;lotw=untouched;DumpMax=fill:40");
    connected();
    std::vector<char> buf(4200, 'Q');
    EXPECT_EQ(fn<Down5>("lotr")(T, 1, 0, 0, buf.data()), 0);
    EXPECT_EQ(std::string(buf.data(), 20), std::string(20, 'Q'));
    EXPECT_EQ(fn<Down5>("lotr")(T, 1, 0, 0, buf.data()), 0);
    EXPECT_EQ(std::string(buf.data(), 12), "XXXXXXXXXXQQ");  // no terminating zero
    EXPECT_EQ(fn<Down5>("lotr")(T, 1, 0, 0, buf.data()), 0);
    EXPECT_STREQ(buf.data(), "real");
    std::fill(buf.begin(), buf.end(), 'Q');
    EXPECT_EQ(fn<Down5>("mermr")(T, 1, 0, 0, buf.data()), 0);
    // Fill stops at mermr's 1024-byte buffer even when 5000 bytes are asked for.
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 'X'), 1024);  // never past mermr's buffer
    std::vector<unsigned char> block(40, 'Q');
    EXPECT_EQ(fn<int(int, int, int, int, unsigned char*)>("DumpMax")(T, 1, 0, 16, block.data()), 0);
    // DumpMax with a length of 16 fills 17 bytes, the size the table gives it.
    EXPECT_EQ(std::count(block.begin(), block.end(), 'X'), 17);  // the dump's 17-byte block
    EXPECT_EQ(up("lotw", T, 1, 5, "dropped"), 0);
    ASSERT_EQ(close(), 0);
    EXPECT_EQ(stored(1, "lot").count(5), 0u);
}

// Every entry point that fills a buffer: fill:N stops at the size its row of
// the table gives, the size of the buffer the tools hand it.
TEST_F(Faults, FillStopsAtEachBufferOfTheTable) {
    using qk::gateway::Shape;
    std::string rules;
    // Every entry point with a buffer gets a fill far larger than any buffer, so each must stop at
    // exactly its table size.
    for (const qk::gateway::EntryPoint& e : qk::gateway::kEntryPoints)
        if (e.buffer > 0) rules += std::string(e.name) + "=fill:100000;";
    plan(rules.c_str());
    int filled_entry_points = 0;
    for (const qk::gateway::EntryPoint& e : qk::gateway::kEntryPoints) {
        if (e.buffer == 0) continue;
        SCOPED_TRACE(e.name);
        std::vector<char> buf(e.buffer + 64, 'Q');
        char* b = buf.data();
        int rc = -99;
        // Each shape is called with the argument list the tools use. Addresses and indexes are
        // fixed at T 1 and 0, because fill answers before any store lookup.
        switch (e.shape) {
        case Shape::ReadRange: rc = fn<Down5>(e.name)(T, 1, 0, 0, b); break;
        case Shape::ReadRangeWith: rc = fn<Down6>(e.name)(T, 1, 0, 0, b, 0); break;
        case Shape::ReadOne: rc = fn<int(int, int, char*)>(e.name)(T, 1, b); break;
        case Shape::ReadIndex: rc = fn<Down4>(e.name)(T, 1, 0, b); break;
        case Shape::Dump:
            rc = fn<int(int, int, int, int, unsigned char*)>(e.name)(T, 1, 0, 16,
                                                                     reinterpret_cast<unsigned char*>(b));
            break;
        case Shape::Modem: rc = fn<int(int, char*)>(e.name)(1, b); break;
        default: ADD_FAILURE() << "a buffer in a shape without one"; continue;
        }
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(std::string(b, e.buffer), std::string(e.buffer, 'X'));
        // The 64 guard bytes after the table size must keep their 'Q', so writing past the size
        // fails here.
        EXPECT_EQ(std::string(b + e.buffer, 64), std::string(64, 'Q'));
        ++filled_entry_points;
    }
    // This guards against an empty table making the loop above pass without checking anything.
    EXPECT_GT(filled_entry_points, 0);
}

TEST_F(Faults, FillFailLeavesBytesAndReturnsTheCode) {
    seed(1, "lot", 0, "real");
    // "fillfail:N:code" fills N bytes and then returns the code, and N of 0 fills nothing. famr
    // has no code and cmdr's count is not a number, so both rules are dropped.
    plan("lotr#1=fillfail:10:8;lotr#2=fillfail:0:-1;mermr=fillfail:5000:3;famr=fillfail:4;cmdr=fillfail:x:8");
    connected();
    std::vector<char> buf(4200, 'Q');
    EXPECT_EQ(fn<Down5>("lotr")(T, 1, 0, 0, buf.data()), 8);
    EXPECT_EQ(std::string(buf.data(), 12), "XXXXXXXXXXQQ");  // no terminating zero
    std::fill(buf.begin(), buf.end(), 'Q');
    EXPECT_EQ(fn<Down5>("lotr")(T, 1, 0, 0, buf.data()), -1);
    EXPECT_EQ(std::string(buf.data(), 4), "QQQQ");  // nothing filled, the code still returned
    // Only the first two lotr calls had rules, so the third answers from the store.
    EXPECT_EQ(fn<Down5>("lotr")(T, 1, 0, 0, buf.data()), 0);
    EXPECT_STREQ(buf.data(), "real");
    std::fill(buf.begin(), buf.end(), 'Q');
    EXPECT_EQ(fn<Down5>("mermr")(T, 1, 0, 0, buf.data()), 3);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 'X'), 1024);  // never past mermr's buffer
    int rc = 0;
    down("famr", T, 1, 0, &rc);  // a rule without its code is ignored
    EXPECT_EQ(rc, 8);            // and the call answered as usual: nothing stored
    down("cmdr", T, 1, 0, &rc);
    EXPECT_EQ(rc, 8);
}

TEST_F(Faults, CountReportsWithoutTheStore) {
    // "count:N" reports N and answers 0 even for scale 9, which does not exist. The third call has
    // no rule, so it answers 30 and leaves the count at -5.
    plan("NLinVolcToRead#1=count:4;NLinVolcToRead#2=count:6");
    connected();
    std::vector<int> counts;
    for (int i = 0; i < 3; ++i) {
        int count = -5;
        EXPECT_EQ(nlin(T, 9, &count), i < 2 ? 0 : 30);  // scale 9 does not exist
        counts.push_back(count);
    }
    EXPECT_EQ(counts, (std::vector<int>{4, 6, -5}));
}

TEST_F(Faults, AddBringsTicketLinesForTheNextPass) {
    for (int i = 0; i < 4; ++i) seed(1, "ticket", i, "line " + std::to_string(i));
    // "add:6" on the second count makes six generated lines follow the four stored ones. The
    // second pass then reads indexes 4 to 9.
    plan("NLinVolcToRead#2=add:6");
    connected();
    auto totik = fn<Down6>("totik");
    std::vector<char> buf(4096, '\0');
    int count = 0;
    // The passes of the ticket tool's mode 1.
    ASSERT_EQ(nlin(S, 1, &count), 0);
    EXPECT_EQ(count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(totik(S, 1, i, i, buf.data(), 0), 0);
    ASSERT_EQ(nlin(S, 1, &count), 0);
    EXPECT_EQ(count, 6);
    for (int i = 4; i < 10; ++i) {
        ASSERT_EQ(totik(S, 1, i, i, buf.data(), 0), 0);
        EXPECT_STREQ(buf.data(), ("TICKET T001 LINE 000" + std::to_string(i)).c_str());
    }
    ASSERT_EQ(nlin(S, 1, &count), 0);
    EXPECT_EQ(count, 0);
    // Selector 1 releases the lines read. The store's ticket records are then empty, including the
    // four seeded ones.
    EXPECT_EQ(totik(S, 1, 0, 0, buf.data(), 1), 0);
    ASSERT_EQ(close(), 0);
    EXPECT_TRUE(stored(1, "ticket").empty());
}

TEST_F(Faults, PlanFileAndEnvironmentTogether) {
    fs::create_directories(state);
    // The plan file allows comment lines, blank lines, spaces around "=" and CRLF endings. Its
    // rules load before the environment's.
    spit(state / "faults.txt", "# test plan\nlotr#1 = 30\r\n\nfamr=9\n");
    seed(1, "lot", 0, "x");
    plan("lotr#1=27; cmdr=7");
    connected();
    int rc = 0;
    down("lotr", T, 1, 0, &rc);
    // Both sources set lotr#1, and the environment's rule wins, which is why 27 is returned and
    // not 30.
    EXPECT_EQ(rc, 27);  // the environment's rules come after the file's
    down("famr", T, 1, 0, &rc);
    EXPECT_EQ(rc, 9);
    down("cmdr", T, 1, 0, &rc);
    EXPECT_EQ(rc, 7);
}

TEST_F(Faults, TheNthCallWinsOverEveryCallAndBadRulesAreIgnored) {
    seed(1, "lot", 0, "x");
    // lotr#2 beats lotr=9 for the second call. The bad rules are each dropped on their own, and
    // the rest of the plan still applies.
    plan("lotr#2=5;lotr=9;bogus;lotr#0=1;lotr=fill:-1;lotr=frob;=4;famr=count:3");
    connected();
    int rc = 0;
    std::vector<int> results;
    for (int i = 0; i < 3; ++i) {
        down("lotr", T, 1, 0, &rc);
        results.push_back(rc);
    }
    EXPECT_EQ(results, (std::vector<int>{9, 5, 9}));
    down("famr", T, 1, 0, &rc);  // count: means nothing to famr
    EXPECT_EQ(rc, 8);
}

// ---- Tickets ---------------------------------------------------------------------------------

TEST_F(Emulator, TicketLinesAreCountedReadAndReleased) {
    // Each line holds a zero byte, so reads are compared over 6 bytes rather than as strings.
    for (int i = 0; i < 5; ++i) seed(1, "ticket", i, std::string("line\0", 5) + std::to_string(i));
    connected();
    auto totik = fn<Down6>("totik");
    auto totikt = fn<Down6>("totikt");
    std::vector<char> buf(4096, '\0');
    int count = 0;
    ASSERT_EQ(nlin(S, 1, &count), 0);
    EXPECT_EQ(count, 5);
    ASSERT_EQ(totik(S, 1, 0, 0, buf.data(), 0), 0);
    EXPECT_EQ(std::string(buf.data(), 6), std::string("line\0", 5) + "0");
    ASSERT_EQ(totikt(S, 1, 2, 2, buf.data(), 0), 0);  // one list for both
    EXPECT_EQ(std::string(buf.data(), 6), std::string("line\0", 5) + "2");
    ASSERT_EQ(nlin(S, 1, &count), 0);
    // The count is the lines after the last one read. With 5 lines and index 2 read, 5 − 3 leaves
    // 2.
    EXPECT_EQ(count, 2);  // lines beyond the last one read
    EXPECT_EQ(totik(S, 1, 7, 7, buf.data(), 0), 8);
    // Selector 2 answers 9, while an index beyond the lines answers 8.
    EXPECT_EQ(totik(S, 1, 0, 0, buf.data(), 2), 9);
    ASSERT_EQ(nlin(T, 2, &count), 0);
    EXPECT_EQ(count, 0);
    // Selector 1 releases the list that totik and totikt share. Afterwards the count is 0, and no
    // ticket file is left once the store is written back.
    EXPECT_EQ(totikt(S, 1, 0, 0, buf.data(), 1), 0);
    ASSERT_EQ(nlin(S, 1, &count), 0);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(close(), 0);
    reload();
    connected();
    ASSERT_EQ(nlin(S, 1, &count), 0);
    EXPECT_EQ(count, 0);  // a second run reads nothing again
    EXPECT_FALSE(fs::exists(state / "t1.ticket"));
}

// ---- Commands ----------------------------------------------------------------------------------

TEST_F(Emulator, CommandsChangeWhatTheScalesHold) {
    // Terminals 1 and 2 make up section 1, so S 1 commands reach both and T commands reach one.
    for (int t : {1, 2}) {
        for (const char* kind : {"totvn", "totvnx", "ticket", "merm", "cmd"}) seed(t, kind, 0, kind);
        for (int i = 0; i < 6; ++i) seed(t, "pl", i, "article " + std::to_string(i));
        seed(t, "label", 30, "label 30");
        seed(t, "label", 31, "label 31");
    }
    connected();
    EXPECT_EQ(fn<Cmd3>("clrgt")(S, 1, 2), 0);
    EXPECT_EQ(fn<Cmd3>("clrmerm")(T, 1, 0), 0);
    EXPECT_EQ(fn<Cmd3>("clrcmd")(S, 1, 0), 0);
    EXPECT_EQ(fn<int(int, int)>("bloq")(T, 2), 0);
    EXPECT_EQ(fn<Cmd3>("label_er")(T, 2, 30), 0);
    EXPECT_EQ(fn<Cmd3>("label_er")(T, 2, 99), 0);
    auto delplu = fn<int(int, int, int, int, int)>("delplu");
    // These calls delete pl records 2, 3 and 4 on both terminals, leaving 0, 1 and 5. A range with
    // nothing in it, or one whose first index is above its last, still answers 0.
    EXPECT_EQ(delplu(S, 1, 2, 2, 0), 0);
    EXPECT_EQ(delplu(S, 1, 3, 4, 0), 0);
    EXPECT_EQ(delplu(S, 1, 9, 9, 0), 0);  // nothing to delete is no error
    EXPECT_EQ(delplu(S, 1, 1, 0, 0), 0);  // first above last deletes nothing
    EXPECT_EQ(fn<int(int, int, const char*)>("pass")(S, 1, "590817"), 0);
    // Commands answer 30 for an unknown terminal, as data calls do.
    EXPECT_EQ(fn<Cmd3>("clrgt")(T, 9, 2), 30);
    ASSERT_EQ(close(), 0);
    for (int t : {1, 2}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(stored(t, "totvn").empty());
        EXPECT_TRUE(stored(t, "totvnx").empty());
        EXPECT_TRUE(stored(t, "ticket").empty());
        EXPECT_TRUE(stored(t, "cmd").empty());
        Records pl = stored(t, "pl");
        EXPECT_EQ(pl.size(), 3u);
        EXPECT_EQ(pl.count(0) + pl.count(1) + pl.count(5), 3u);
        EXPECT_EQ(stored(t, "pass").at(0), "590817");
    }
    EXPECT_TRUE(stored(1, "merm").empty());
    EXPECT_EQ(stored(2, "merm").at(0), "merm");
    EXPECT_TRUE(stored(1, "lock").empty());
    // bloq stores "1" under kind lock on terminal 2 only, because it was sent to T 2.
    EXPECT_EQ(stored(2, "lock").at(0), "1");
    EXPECT_EQ(stored(1, "label").size(), 2u);
    EXPECT_EQ(stored(2, "label").count(30), 0u);
    EXPECT_EQ(stored(2, "label").at(31), "label 31");
}

// ---- Files, memory, modem -------------------------------------------------------------------------

TEST_F(Emulator, LogosFormatsAndLabelsMoveWholeFiles) {
    // The image holds zero bytes, CRLF, 0x1a and 0xff, so any text-mode translation of the file
    // would show. Its length of 14 is given outright.
    std::string image("BM\0\0\r\n\x1a\xff image", 14);
    spit(root / "send.bmp", image);
    connected();
    auto logow = fn<FileFn>("logow");
    auto logor = fn<FileFn>("logor");
    auto formr = fn<FileFn>("formr");
    auto labelw = fn<LabelFn>("labelw");
    auto labelr = fn<LabelFn>("labelr");
    auto path = [&](const char* name) { return (root / name).string(); };

    // The logo is written to S 1 and read back from T 2, so it must have reached both terminals of
    // the section.
    EXPECT_EQ(logow(S, 1, path("send.bmp").c_str()), 0);
    EXPECT_EQ(logor(T, 2, path("back.bmp").c_str()), 0);
    EXPECT_EQ(slurp(root / "back.bmp"), image);

    EXPECT_EQ(formr(T, 3, path("form3.bmp").c_str()), 0);  // nothing stored: a small default image
    EXPECT_EQ(logor(T, 3, path("logo3.bmp").c_str()), 0);
    std::string form = slurp(root / "form3.bmp"), logo = slurp(root / "logo3.bmp");
    // With nothing stored, the form read gives a 246-byte image starting "BM". It differs from the
    // default logo and is the same on each call.
    EXPECT_EQ(form.size(), 246u);
    EXPECT_EQ(form.substr(0, 2), "BM");
    EXPECT_NE(form, logo);
    EXPECT_EQ(formr(T, 3, path("again.bmp").c_str()), 0);
    EXPECT_EQ(slurp(root / "again.bmp"), form);

    EXPECT_EQ(labelw(T, 1, 30, path("SEND.BMP").c_str()), 0);  // the name's case does not matter
    EXPECT_EQ(labelr(T, 1, 30, path("label.bin").c_str()), 0);
    EXPECT_EQ(slurp(root / "label.bin"), image);
    // A missing label answers 8 and creates no output file.
    EXPECT_EQ(labelr(T, 1, 31, path("none.bin").c_str()), 8);
    EXPECT_FALSE(fs::exists(root / "none.bin"));
    // A source file that does not exist, or a folder that cannot be written, answers 8.
    EXPECT_EQ(logow(T, 1, path("missing.bmp").c_str()), 8);
    EXPECT_EQ(labelw(T, 1, 1, path("missing.bin").c_str()), 8);
    EXPECT_EQ(logor(T, 1, path("no/such/folder.bmp").c_str()), 8);
    // label_er removes the label that labelw stored, so reading it again answers 8.
    EXPECT_EQ(fn<Cmd3>("label_er")(T, 1, 30), 0);
    EXPECT_EQ(labelr(T, 1, 30, path("gone.bin").c_str()), 8);
}

TEST_F(Emulator, MemoryDumpOfTheDefaultImageAndStoredBlocks) {
    seed(1, "memory", 0x100, "HELLO");
    connected();
    auto dump = fn<int(int, int, int, int, unsigned char*)>("DumpMax");
    std::vector<unsigned char> block(17, 'Q');
    ASSERT_EQ(dump(T, 1, 0xFE, 16, block.data()), 0);
    // (a*7 + (a>>8) + terminal) & 0xFF around the stored "HELLO" at 0x100.
    const unsigned char expected[17] = {0xF3, 0xFA, 'H', 'E', 'L', 'L', 'O', 0x25, 0x2C, 0x33,
                                        0x3A, 0x41, 0x48, 0x4F, 0x56, 0x5D, 'Q'};
    EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.end()),
              std::vector<unsigned char>(expected, expected + 17));
    // A start of -1 is taken as 0xFFFFFFFF, and the dump wraps round to address 0. For that start,
    // 0xFF×7 leaves 0xF9 in its low byte, 0xFF comes from the shift, and the terminal is 3.
    ASSERT_EQ(dump(S, 2, -1, 2, block.data()), 0);  // scale 3, addresses 0xFFFFFFFF and 0
    EXPECT_EQ(block[0], (0xF9 + 0xFF + 3) & 0xFF);
    EXPECT_EQ(block[1], 3);
    // A negative length answers 9 and nothing is dumped.
    EXPECT_EQ(dump(T, 1, 0, -1, block.data()), 9);
}

TEST_F(Emulator, ModemTextsAndSending) {
    seed(portallib::kGateway, "shop", 0, "MY SHOP\n");
    auto inimodem = fn<int(int, char*)>("inimodem");
    std::vector<char> buf(2000, '\0');
    // Selector 1 gives the default office text, because nothing is stored. Selector 2 returns the
    // gateway's shop record as stored.
    ASSERT_EQ(inimodem(1, buf.data()), 0);
    EXPECT_EQ(std::string(buf.data()).rfind("OFFICE CONFIGURATION\n", 0), 0u);
    ASSERT_EQ(inimodem(2, buf.data()), 0);
    EXPECT_STREQ(buf.data(), "MY SHOP\n");
    ASSERT_EQ(inimodem(5, buf.data()), 0);
    EXPECT_EQ(std::string(buf.data()).rfind("MODEM CONFIGURATION\n", 0), 0u);
    std::string modem = buf.data();
    std::fill(buf.begin(), buf.end(), 'Z');  // sending never reads the buffer
    // Selector 3 stores the modem text under kind modemsent at index 3 of the gateway, and that
    // text matches what selector 5 returned. Selectors outside 1 to 5 answer 9.
    EXPECT_EQ(inimodem(3, buf.data()), 0);
    EXPECT_EQ(inimodem(0, buf.data()), 9);
    EXPECT_EQ(inimodem(6, buf.data()), 9);
    EXPECT_EQ(stored(portallib::kGateway, "modemsent").at(3), modem);
}

// ---- The library itself --------------------------------------------------------------------------

std::string command_output(const std::string& command) {
    std::string out;
    // The command runs through the shell and all of its standard output is read. If popen fails,
    // the result is an empty string.
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
    pclose(p);
    return out;
}

std::set<std::string> symbols(const std::string& library, const char* which) {
    // The library path is single-quoted for the shell. Both defined lines ("address T name") and
    // undefined lines ("U name") end with the symbol, and a version suffix after '@' is cut off.
    std::istringstream in(command_output("nm -D " + std::string(which) + " '" + library + "' 2>/dev/null"));
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string field, last;
        while (fields >> field) last = field;
        std::size_t at = last.find('@');
        names.insert(last.substr(0, at));
    }
    return names;
}

TEST(EmulatorLibrary, ExportsEveryEntryPointAndNeverUsesASocket) {
    // An empty answer from nm --version is taken to mean nm is missing, so the test is skipped
    // rather than failed.
    if (command_output("nm --version 2>/dev/null").empty()) GTEST_SKIP() << "nm not installed";
    std::set<std::string> exported = symbols(PORTALLIB_PATH, "--defined-only");
    // The exports must equal the table exactly: no entry point may be missing and no extra symbol
    // exported.
    EXPECT_EQ(exported, std::set<std::string>(kEntryPoints.begin(), kEntryPoints.end()));
    std::set<std::string> imported = symbols(PORTALLIB_PATH, "--undefined-only");
    ASSERT_FALSE(imported.empty());
    // None of these networking functions may be imported, so the emulator cannot reach a real
    // scale.
    for (const char* net : {"socket", "connect", "bind", "listen", "accept", "send", "sendto", "sendmsg", "recv",
                            "recvfrom", "recvmsg", "getaddrinfo", "gethostbyname", "socketpair"})
        EXPECT_EQ(imported.count(net), 0u) << net;
}

TEST(EmulatorLibrary, ReducedVariantsLackExactlyTheirEntryPoint) {
    for (const char* omitted : {"lotr", "AddIPRelTableEntry", "NLinVolcToRead", "inimodem", "pass"}) {
        // Each variant is built without one entry point. It must lack exactly that one, while
        // every other name in the table still resolves.
        std::string path = std::string(PORTALLIB_VARIANTS_DIR) + "/PortalLib_no_" + omitted + "/libPortalLib.so";
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        for (const std::string& name : kEntryPoints)
            EXPECT_EQ(dlsym(lib, name.c_str()) == nullptr, name == omitted) << path << " " << name;
        dlclose(lib);
    }
}

}  // namespace
