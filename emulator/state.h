// What the emulated network is and holds: the scales registered in this
// process (the relation table), which of them a destination reaches, the
// connection flag, the ticket lines already read, and the scales' stores.
//
// Handlers reach a scale's store only through read() and change(): read()
// gives one scale's records to look at, change() is every read-change-write
// of a store (all the stores it touches are loaded before anything changes,
// so a write reaches all of them or none).
//
// Processes side by side share the state folder. The first change of a
// process takes the folder's lock and reads every store again from disk; the
// lock is held until save() has written the changes (at closesockets, after
// the modem's sending modes, at unloading), so no other process can change
// the same stores in between and no change is lost. Reads take no lock:
// every store file is replaced whole, so a reader sees the old file or the
// new one.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qk/platform.h"
#include "store.h"

namespace portallib {

// A relation-table entry: a scale, known by its terminal number.
struct Scale {
    int terminal;
    int section;
    int master;
    std::string ip;
};

// Which scales of a section a destination `S` n reaches: for reading, its
// master (else the first registered in it); for writing, all of them.
enum class Reach { Reading, Writing };

class State {
public:
    // The state folder, used from the first store access on.
    void start(const std::filesystem::path& dir);
    bool started() const { return store_ != nullptr; }

    // ---- the relation table ----
    // Registering a terminal again moves it to the new section, master flag
    // and IP text.
    void add_scale(int terminal, int section, int master, const char* ip);
    // The terminals a destination reaches: 0, or 21 for a letter other than
    // S or T, 30 when no scale answers to it.
    int resolve(int type, int number, Reach reach, std::vector<int>& out) const;

    // ---- the stores ----
    // The one scale a read reaches, with its store of kind: 0, or the code
    // of resolve(), or 3 when the store cannot be read (noted on standard
    // error).
    int read(int type, int number, const char* kind, int& terminal, const Records*& records);
    // The gateway's own store of kind (office, shop, modem...); nullptr when
    // it cannot be read.
    const Records* read_gateway(const char* kind);

    // Changes the stores of the given kinds of every scale the destination
    // reaches: apply(terminal, kind, records) for each, once all of them are
    // loaded. 0, or the code of resolve(), or 3 (nothing changed then).
    using Change = std::function<void(int terminal, const char* kind, Records& records)>;
    int change(int type, int number, Reach reach, std::initializer_list<const char*> kinds, const Change& apply);
    // The same for the gateway's own store of kind; false when it cannot be read.
    bool change_gateway(const char* kind, const std::function<void(Records&)>& apply);

    // Writes back what changed and lets go of the folder's lock; false with
    // *error when a file failed.
    bool save(std::string* error);
    ~State();

    // ---- this process's connection and reading marks ----
    bool connected = false;
    // Per scale: ticket lines below this index were read in this process.
    std::map<int, long long> ticket_read;

private:
    Records* load(int terminal, const char* kind);
    // The folder's lock, taken at the first change after a save; false when
    // it cannot be had (noted on standard error).
    bool hold_lock();
    void release_lock();

    std::unique_ptr<Store> store_;
    std::vector<Scale> network_;
    qk::platform::FileLock* lock_ = nullptr;
};

}  // namespace portallib
