/*
 * Keeps the relation table of registered scales, maps a destination to terminal numbers, and runs
 * every store access through Store. read() loads one scale's store without locking. change() and
 * change_gateway() first take the folder's lock, which stays held across later changes until
 * save() writes the stores and releases it; the next change then locks again and rereads from
 * disk.
 */
#include "state.h"

#include <system_error>
#include <utility>

#include "emulator.h"

namespace portallib {

void State::start(const std::filesystem::path& dir) { store_ = std::make_unique<Store>(dir); }

// Re-registering replaces the entry in place, so its position stays the same; a section read
// without a master falls back to the earliest position.
void State::add_scale(int terminal, int section, int master, const char* ip) {
    for (Scale& s : network_)
        if (s.terminal == terminal) {
            s = Scale{terminal, section, master, ip};
            return;
        }
    network_.push_back(Scale{terminal, section, master, ip});
}

int State::resolve(int type, int number, Reach reach, std::vector<int>& out) const {
    out.clear();
    // add_scale keeps terminals unique, so 'T' reaches at most one scale.
    if (type == 'T') {
        for (const Scale& s : network_)
            if (s.terminal == number) {
                out.push_back(s.terminal);
                break;
            }
    } else if (type == 'S') {
        const Scale* first = nullptr;
        const Scale* master = nullptr;
        for (const Scale& s : network_) {
            if (s.section != number) continue;
            // Example: section 2 holds terminal 5 (master 0), then 7 (master 1); writing gives {5,
            // 7}, reading gives {7}, and without terminal 7 reading gives {5}.
            if (reach == Reach::Writing) out.push_back(s.terminal);
            if (!first) first = &s;
            if (!master && s.master != 0) master = &s;
        }
        if (reach == Reach::Reading && first) out.push_back(master ? master->terminal : first->terminal);
    } else {
        return kBadDestination;
    }
    return out.empty() ? kNoScale : 0;
}

Records* State::load(int terminal, const char* kind) {
    std::string error;
    Records* r = store_->find(terminal, kind, &error);
    if (!r) warn(error);
    return r;
}

int State::read(int type, int number, const char* kind, int& terminal, const Records*& records) {
    std::vector<int> scales;
    if (int rc = resolve(type, number, Reach::Reading, scales)) return rc;
    // Reading always yields exactly one terminal here.
    terminal = scales.front();
    records = load(terminal, kind);
    return records ? 0 : kNoAnswer;
}

const Records* State::read_gateway(const char* kind) { return load(kGateway, kind); }

bool State::hold_lock() {
    // Once held, the lock is kept without forgetting, so stores changed since it was taken stay
    // cached until save().
    if (lock_) return true;
    std::error_code ec;
    std::filesystem::create_directories(store_->dir(), ec);
    lock_ = qk::platform::lock_file(Store::lock_file_for(store_->dir()).string().c_str());
    if (!lock_) {
        warn("cannot lock the state folder " + store_->dir().string());
        return false;
    }
    // What was read before may have been replaced by another process since.
    store_->forget();
    return true;
}

void State::release_lock() {
    qk::platform::unlock_file(lock_);
    lock_ = nullptr;
}

State::~State() { release_lock(); }

// Every change of a scale's store passes here, under the folder's lock, on
// stores read after the lock was taken.
int State::change(int type, int number, Reach reach, std::initializer_list<const char*> kinds, const Change& apply) {
    std::vector<int> scales;
    if (int rc = resolve(type, number, reach, scales)) return rc;
    // Resolving first means a bad destination never takes the lock.
    if (!hold_lock()) return kNoAnswer;
    struct Target {
        int terminal;
        const char* kind;
        Records* records;
    };
    std::vector<Target> targets;
    for (const char* kind : kinds)
        for (int t : scales) {
            Records* r = load(t, kind);
            // Any load failure returns before apply runs, so no store changes; a lock already
            // taken stays held.
            if (!r) return kNoAnswer;
            targets.push_back(Target{t, kind, r});
        }
    // Kinds form the outer loop, so apply sees every scale of the first kind before the next kind.
    for (Target& target : targets) apply(target.terminal, target.kind, *target.records);
    return 0;
}

bool State::change_gateway(const char* kind, const std::function<void(Records&)>& apply) {
    if (!hold_lock()) return false;
    Records* r = load(kGateway, kind);
    if (!r) return false;
    apply(*r);
    return true;
}

bool State::save(std::string* error) {
    // Before start() there is nothing to write; the lock is still released.
    const bool saved = store_ ? store_->save(error) : true;
    release_lock();
    return saved;
}

}  // namespace portallib
