// The table of system calls. Every call the platform layer makes on files
// and libraries goes through detail::system_calls, one entry per call, each
// entry a thin wrapper over one call of the operating system (posix.cpp,
// windows.cpp fill it). A test build replaces entries to make chosen calls
// fail for chosen files (faults.cpp), in process and on every platform; the
// programs that are shipped never replace anything.
//
// The entries speak the platform's neutral terms: a RawHandle for an open
// file, a plain pointer for a library, a system error code (0 for success)
// where a caller needs to tell one failure from another.
#pragma once

#include <cstddef>

#include "file_common.h"

namespace qk::platform::detail {

// What an open file is for.
enum class OpenFor {
    reading,             // an existing file
    writing,             // created, or emptied when it exists
    appending,           // created when missing, every write at the end
    appending_lockable,  // appending, and open for a lock on it (Windows' log lines)
    temporary,           // writing a file no other process opens meanwhile
};

constexpr RawHandle kNoHandle = -1;

struct SystemCalls {
    // The open file, or kNoHandle.
    RawHandle (*open)(const char* path, OpenFor how);
    // Bytes read (0 at the end of the data), or -1 on an error.
    long (*read)(RawHandle h, void* data, std::size_t size);
    // Bytes written (may be fewer than size), or -1 on an error.
    long (*write)(RawHandle h, const void* data, std::size_t size);
    // false when the close failed; the handle is gone either way.
    bool (*close)(RawHandle h);
    // A second name `to` for the file `from`; fails when `to` exists.
    int (*link)(const char* from, const char* to);
    // Moves `from` to `to`; replacing a file there only when `replace`.
    int (*move)(const char* from, const char* to, bool replace);
    bool (*remove)(const char* path);
    // The library at path, or nullptr.
    void* (*load)(const char* path);
    // The library at path loaded only to look its names up (on Windows its
    // start-up code is not run), or nullptr.
    void* (*load_to_look)(const char* path);
    // true when the library was unloaded.
    bool (*unload)(void* library);
};

// The table in use: the operating system's own calls unless a test build
// replaced some of them before main.
extern SystemCalls system_calls;

}  // namespace qk::platform::detail
