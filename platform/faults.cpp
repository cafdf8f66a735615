// Test builds only: a fault plan in front of the table of system calls, so
// that the error paths of the tools run on real failures of real calls, the
// same way on every platform. Linked into the tools' test twins and the
// platform's test helpers, never into a program that is shipped: a shipped
// tool reads its configuration from PARGAT.INI alone.
//
// The plan is the environment variable QK_FAULTS, read once as the program
// starts: rules separated by ';', each CALL:TEXT, applying to every call of
// that kind on a file whose path contains TEXT, compared ignoring ASCII case:
//
//   open:TEXT         opening the file fails
//   read:TEXT         reading from the file fails
//   write:TEXT        writing to the file fails
//   write-short:TEXT  the first write to each open handle of the file stores
//                     half its bytes and returns that short count; later
//                     writes to it fail, as on a full disk
//   close:TEXT        closing the file closes it but reports a failure
//   dlopen:TEXT       loading a library whose path contains TEXT fails
//   dlclose:TEXT      unloading such a library leaves it loaded and fails
//
// A temporary file named after a file ("PARGAT.INI.1234.tmp") matches the
// rules of the file itself. The programs it serves are single-threaded.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "system_calls.h"

namespace qk::platform::detail {
namespace {

enum class Op { open, read, write, write_short, close, dlopen, dlclose };

struct Rule {
    Op op;
    std::string text;
};

struct OpenFile {
    std::string path;
    bool short_write_done = false;
};

struct Plan {
    SystemCalls real{};
    std::vector<Rule> rules;
    std::map<RawHandle, OpenFile> files;
    std::map<void*, std::string> libraries;
};

Plan& plan() {
    static Plan p;
    return p;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_ignoring_case(const std::string& hay, const std::string& needle) {
    if (needle.size() > hay.size()) return false;
    for (std::size_t at = 0; at + needle.size() <= hay.size(); ++at) {
        std::size_t i = 0;
        while (i < needle.size() && lower(hay[at + i]) == lower(needle[i])) ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

bool hits(Op op, const std::string& path) {
    for (const Rule& r : plan().rules) {
        if (r.op == op && contains_ignoring_case(path, r.text)) return true;
    }
    return false;
}

const std::string& path_of(RawHandle h) {
    static const std::string none;
    const auto it = plan().files.find(h);
    return it == plan().files.end() ? none : it->second.path;
}

std::vector<Rule> parse(const char* text) {
    static const struct {
        const char* name;
        Op op;
    } kOps[] = {{"open", Op::open},   {"read", Op::read},       {"write", Op::write},    {"write-short", Op::write_short},
                {"close", Op::close}, {"dlopen", Op::dlopen},   {"dlclose", Op::dlclose}};
    std::vector<Rule> rules;
    if (text == nullptr) return rules;
    const std::string all(text);
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        const std::string rule = all.substr(at, end - at);
        const std::size_t colon = rule.find(':');
        if (colon != std::string::npos && colon + 1 < rule.size()) {
            for (const auto& o : kOps) {
                if (rule.compare(0, colon, o.name) == 0 && std::strlen(o.name) == colon) {
                    rules.push_back(Rule{o.op, rule.substr(colon + 1)});
                }
            }
        }
        at = end + 1;
    }
    return rules;
}

RawHandle faulty_open(const char* path, OpenFor how) {
    if (hits(Op::open, path)) return kNoHandle;
    const RawHandle h = plan().real.open(path, how);
    if (h != kNoHandle) plan().files[h] = OpenFile{path};
    return h;
}

long faulty_read(RawHandle h, void* data, std::size_t size) {
    if (hits(Op::read, path_of(h))) return -1;
    return plan().real.read(h, data, size);
}

long faulty_write(RawHandle h, const void* data, std::size_t size) {
    const std::string& path = path_of(h);
    if (hits(Op::write, path)) return -1;
    if (size > 0 && hits(Op::write_short, path)) {
        OpenFile& f = plan().files[h];
        if (f.short_write_done || size / 2 == 0) return -1;
        f.short_write_done = true;
        return plan().real.write(h, data, size / 2);
    }
    return plan().real.write(h, data, size);
}

bool faulty_close(RawHandle h) {
    const bool fail = hits(Op::close, path_of(h));
    plan().files.erase(h);
    const bool closed = plan().real.close(h);
    return closed && !fail;
}

void* faulty_load(const char* path) {
    if (hits(Op::dlopen, path)) return nullptr;
    void* library = plan().real.load(path);
    if (library != nullptr) plan().libraries[library] = path;
    return library;
}

bool faulty_unload(void* library) {
    const auto it = plan().libraries.find(library);
    if (it != plan().libraries.end() && hits(Op::dlclose, it->second)) return false;
    return plan().real.unload(library);
}

// Put in front of the system's calls before main runs.
struct Install {
    Install() {
        Plan& p = plan();
        p.real = system_calls;
        p.rules = parse(std::getenv("QK_FAULTS"));
        system_calls.open = faulty_open;
        system_calls.read = faulty_read;
        system_calls.write = faulty_write;
        system_calls.close = faulty_close;
        system_calls.load = faulty_load;
        system_calls.unload = faulty_unload;
    }
} install;

}  // namespace
}  // namespace qk::platform::detail
