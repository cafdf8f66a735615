// Tools started at the same moment against one state folder, each changing
// something else of the same scales: every change must be there afterwards,
// in every kind of store (records, labels, logos, locks, tickets, commands
// that clear or delete), and every call in the journal. Downloads running
// beside them must never meet a store file they cannot read.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "emulator/store.h"
#include "harness.h"

namespace e2e {
namespace {

// One child of run_together: the tool is found as bin_dir()/exe_name(tool), and command_line puts
// any launcher words in front of it and args after it.
struct Launch {
    std::string tool;
    Lines args;
};

// Starts every program at once: each child waits on a common gate until all
// are forked. Standard output and error of the k-th go to out<k>.txt. Waits
// for all of them (a guard of 300 s against a hang) and returns how many
// exited with status 0.
int run_together(const fs::path& folder, const std::vector<Launch>& launches) {
    // The gate pipe: every child blocks reading its read end, and the parent closes both ends only
    // after the last fork, so all children see end of file at the same moment.
    int gate[2];
    if (pipe(gate) != 0) return -1;
    std::vector<pid_t> pids;
    for (std::size_t k = 0; k < launches.size(); ++k) {
        const std::vector<std::string> words = command_line(bin_dir() / exe_name(launches[k].tool), launches[k].args);
        const std::string out = (folder / ("out" + std::to_string(k) + ".txt")).string();
        const pid_t pid = fork();
        if (pid == 0) {
            // Each child must drop its inherited copy of the write end, or the pipe could never
            // reach end of file and the child would wait forever.
            close(gate[1]);
            char c;
            // read returns 0 only once every write end is closed; a negative result, such as an
            // interrupted read, is simply retried.
            while (read(gate[0], &c, 1) < 0) {}
            close(gate[0]);
            const int null = open("/dev/null", O_RDONLY);
            const int sink = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Standard input comes from /dev/null, so no tool waits on a key; standard output and
            // error share one out<k>.txt.
            dup2(null, 0);
            dup2(sink, 1);
            dup2(sink, 2);
            // The 126 and 127 exit codes are not 0, so a child that cannot enter the folder or
            // start the tool counts as a failure.
            if (chdir(folder.c_str()) != 0) _exit(126);
            std::vector<std::string> argv_s = words;
            std::vector<char*> argv;
            for (auto& a : argv_s) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        pids.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    int ok = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    // Children are reaped with WNOHANG rather than by blocking on one, so the deadline is checked
    // about every 5 ms; a reaped pid becomes 0 so it is never waited on twice.
    for (std::size_t left = pids.size(); left > 0;) {
        for (auto& pid : pids) {
            int status = 0;
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                // Only a normal exit with status 0 counts; death by a signal does not.
                ok += WIFEXITED(status) && WEXITSTATUS(status) == 0;
                pid = 0;
                --left;
            }
        }
        if (left == 0) break;
        // On timeout each child still running is killed and reaped, and only those that ended
        // earlier stay in ok.
        if (std::chrono::steady_clock::now() > deadline) {
            for (auto pid : pids)
                if (pid > 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
            ADD_FAILURE() << left << " processes did not end within 300 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ok;
}

using EmulatorWriters = Scratch;

TEST_F(EmulatorWriters, ThirtyTwoUploadsAndCommandsSideBySideLeaveEveryChange) {
    pargat();
    {
        // The starting state is saved once, in its own scope, before any tool runs.
        portallib::Store s(state());
        s.records(1, "pl")[0] = "T 01 000 KEPT ARTICLE\r\n";
        // Records 50 to 53 are what the four QKDELPLU runs remove; record 0 must outlive them.
        for (int k = 0; k < 4; ++k) s.records(1, "pl")[50 + k] = "T 01 05" + std::to_string(k) + " GONE\r\n";
        for (int k = 0; k < 3; ++k) s.records(1, "ticket")[k] = "TICKET ONE " + std::to_string(k);
        for (int k = 0; k < 2; ++k) s.records(2, "ticket")[k] = "TICKET TWO " + std::to_string(k);
        s.records(1, "cmd")[0] = "T 01 000 COMMAND\r\n";
        s.records(2, "merm")[4] = "T 02 004 WASTE\r\n";
        // No writer touches lot 99, so every reader must get exactly this line, and the final lot
        // check expects it beside 0 to 15.
        s.records(1, "lot")[99] = "T 01 099 ALREADY THERE\r\n";
        ASSERT_TRUE(s.save());
    }
    std::vector<Launch> launches;
    // Sixteen uploads, each to its own index i, so a lost change shows up as a missing or old
    // record.
    for (int i = 0; i < 16; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "T 01 %03d LOT %02d\r\n", i, i);
        write("LOT" + std::to_string(i) + ".ASC", line);
        launches.push_back({"QKLOTW", {"T", "1", std::to_string(i), std::to_string(i), "LOT" + std::to_string(i) + ".ASC"}});
    }
    for (int k = 1; k <= 4; ++k) {
        // The label holds an embedded NUL byte, so the stored value must keep bytes past a zero.
        write("LABEL" + std::to_string(k) + ".BIN", "label bytes " + std::to_string(k) + std::string(1, '\0') + "!");
        launches.push_back({"QKLABELW", {"T", "1", std::to_string(k), "LABEL" + std::to_string(k) + ".BIN"}});
    }
    write("LOGO1.BMP", "BM logo of one");
    write("LOGO2.BMP", "BM logo of two");
    launches.push_back({"QKLOGOW", {"T", "1", "LOGO1.BMP"}});
    launches.push_back({"QKLOGOW", {"T", "2", "LOGO2.BMP"}});
    launches.push_back({"QKBLOQ", {"T", "1"}});
    launches.push_back({"QKBLOQ", {"T", "2"}});
    for (int k = 0; k < 4; ++k) launches.push_back({"QKDELPLU", {"T", "1", std::to_string(50 + k), std::to_string(50 + k)}});
    launches.push_back({"QKTOTIK", {"T", "1", "0", "0", "TICKETS1.ASC", "2"}});
    launches.push_back({"QKTOTIK", {"T", "2", "0", "0", "TICKETS2.ASC", "2"}});
    launches.push_back({"QKCLRCMD", {"T", "1"}});
    launches.push_back({"QKCLRMERM", {"T", "2"}});
    // 16 lot, 4 label, 2 logo, 2 lock, 4 delete, 2 ticket and 2 clear runs make 32 writers.
    ASSERT_EQ(launches.size(), 32u);
    // Readers beside the writers: a store file is always whole.
    for (int r = 0; r < 4; ++r) launches.push_back({"QKLOTR", {"T", "1", "99", "99", "READ" + std::to_string(r) + ".ASC"}});

    // Four readers follow, so all 36 processes must exit with status 0.
    EXPECT_EQ(run_together(dir, launches), static_cast<int>(launches.size()));
    EXPECT_EQ(log(), "") << "nothing failed";
    // No tool's console output may contain "portallib"; on failure the whole output is printed.
    for (std::size_t k = 0; k < launches.size(); ++k)
        EXPECT_EQ(read("out" + std::to_string(k) + ".txt").find("portallib"), std::string::npos)
            << launches[k].tool << ": " << read("out" + std::to_string(k) + ".txt");

    // A fresh Store reads back what the tools left in the state folder.
    portallib::Store s(state());
    portallib::Records lots;
    for (int i = 0; i < 16; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "T 01 %03d LOT %02d\r\n", i, i);
        lots[i] = line;
    }
    lots[99] = "T 01 099 ALREADY THERE\r\n";
    EXPECT_EQ(s.records(1, "lot"), lots);
    portallib::Records labels;
    for (int k = 1; k <= 4; ++k) labels[k] = "label bytes " + std::to_string(k) + std::string(1, '\0') + "!";
    EXPECT_EQ(s.records(1, "label"), labels);
    EXPECT_EQ(s.records(1, "logo"), (portallib::Records{{0, "BM logo of one"}}));
    EXPECT_EQ(s.records(2, "logo"), (portallib::Records{{0, "BM logo of two"}}));
    // Each QKBLOQ leaves "1" at index 0 of its own terminal's lock records.
    EXPECT_EQ(s.records(1, "lock"), (portallib::Records{{0, "1"}}));
    EXPECT_EQ(s.records(2, "lock"), (portallib::Records{{0, "1"}}));
    EXPECT_EQ(s.records(1, "pl"), (portallib::Records{{0, "T 01 000 KEPT ARTICLE\r\n"}}));
    EXPECT_TRUE(s.records(1, "ticket").empty());
    EXPECT_TRUE(s.records(2, "ticket").empty());
    EXPECT_TRUE(s.records(1, "cmd").empty());
    EXPECT_TRUE(s.records(2, "merm").empty());

    // Every call of every process in the journal, each line whole.
    const std::string bytes = read("portallib-state/journal.txt");
    ASSERT_FALSE(bytes.empty());
    // A journal ending without a newline would mean an append was cut short.
    EXPECT_EQ(bytes.back(), '\n');
    std::map<std::string, int> calls;
    std::istringstream in(bytes);
    // Each line is counted under its first word, the call's name.
    for (std::string l; std::getline(in, l);) ++calls[l.substr(0, l.find(' '))];
    // Every process, readers included, closes its sockets exactly once.
    EXPECT_EQ(calls["closesockets"], static_cast<int>(launches.size()));
    // kTestTable's three rows mean three table entries per process: 3 × 36 = 108.
    EXPECT_EQ(calls["AddIPRelTableEntry"], 3 * static_cast<int>(launches.size()));
    EXPECT_EQ(calls["lotw"], 16);
    EXPECT_EQ(calls["labelw"], 4);
    EXPECT_EQ(calls["logow"], 2);
    EXPECT_EQ(calls["bloq"], 2);
    EXPECT_EQ(calls["delplu"], 4);
    EXPECT_EQ(calls["totik"], 2);
    EXPECT_EQ(calls["clrcmd"], 1);
    EXPECT_EQ(calls["clrmerm"], 1);
    EXPECT_EQ(calls["lotr"], 4);
    // A reader that met a half-written store would have downloaded something other than record 99.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(read("READ" + std::to_string(r) + ".ASC"), "T 01 099 ALREADY THERE\r\n");
}

}  // namespace
}  // namespace e2e
