// The one adapter every entry point goes through: it journals the call (each
// argument in the form its type gives: an int in decimal, a text quoted, a
// buffer as "buf", a count as "count"), lets the fault plan answer it,
// refuses a call that needs the connection while there is none, and only
// then hands the arguments to the entry point's handler. Instantiated once
// per call shape.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <type_traits>

#include "emulator.h"
#include "library.h"

namespace portallib {

template <class... Args>
using Handler = int (*)(const Entry&, Args...);

// One call on its way in: its journal line and what the fault plan may need
// (the destination, the buffer, the count).
class Call {
public:
    explicit Call(const Entry& entry);
    void arg(int v);
    void arg(const char* text);
    void arg(char* buf) { buffer(buf); }
    void arg(unsigned char* buf) { buffer(buf); }
    void arg(int* count);
    // Writes the journal line; true when the fault plan answers the call,
    // with its answer in result.
    bool answered(int& result);

private:
    void buffer(void* p);

    const Entry& entry_;
    bool journal_ = false;
    std::string line_;
    int ints_ = 0;  // ints seen: the first two of an addressed call are its destination
    int type_ = 0, number_ = 0;
    void* buf_ = nullptr;
    int* count_ = nullptr;
};

// Runs body; an exception (a store that cannot be written, memory) is noted
// on standard error and answered -1.
template <class F>
int guarded(F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        warn(e.what());
    } catch (...) {
        warn("unexpected failure");
    }
    return kNoConnection;
}

template <class... Args>
[[gnu::noinline]] int adapt(const Entry& entry, std::type_identity_t<Handler<Args...>> handler, Args... args) {
    return guarded([&] {
        Call call(entry);
        (call.arg(args), ...);
        int rc = 0;
        if (call.answered(rc)) return rc;
        if (entry.addressed && !g_library.state.connected) return kNoConnection;
        return handler(entry, args...);
    });
}

}  // namespace portallib
