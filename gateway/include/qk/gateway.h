// The gateway library's interface as both sides see it: the call shapes of
// its entry points and the table of the entry points themselves
// (qk/gateway_entry_points.inc). The tools cast what they look up to these
// shapes; the emulator defines its exported functions from them.
//
// Every entry point returns an int (0: done, anything else a code the tools
// log) and takes 32-bit ints, texts the library reads (const char*) and
// buffers it fills (char*, unsigned char*, int*). The library is handed no
// buffer length: the table says how much of each buffer it may fill.
#pragma once

#include <cstddef>
#include <string_view>

#include "qk/platform.h"  // QK_STDCALL

// ---- Call shapes ----------------------------------------------------------------
// QK_GATEWAY_PARAMS_<shape> is the parameter list, QK_GATEWAY_ARGS_<shape>
// the same names as arguments. Where the first two are `type, number` they
// are the destination (the letter 'S' or 'T' as an int, and a section or
// terminal number).

// setdebug (1,1,1,1 on, 0,0,0,0 off); settimeouts (milliseconds, retries, -1, mode).
#define QK_GATEWAY_PARAMS_Settings (int a, int b, int c, int d)
#define QK_GATEWAY_ARGS_Settings (a, b, c, d)
#define QK_GATEWAY_PARAMS_Open (const char* ip, int port_local, int port_desti, int count)
#define QK_GATEWAY_ARGS_Open (ip, port_local, port_desti, count)
#define QK_GATEWAY_PARAMS_Close ()
#define QK_GATEWAY_ARGS_Close ()
#define QK_GATEWAY_PARAMS_Register (int terminal, int section, int master, const char* ip)
#define QK_GATEWAY_ARGS_Register (terminal, section, master, ip)
#define QK_GATEWAY_PARAMS_Modem (int mode, char* buf)
#define QK_GATEWAY_ARGS_Modem (mode, buf)
// The record under `first` (the tools pass the same index twice).
#define QK_GATEWAY_PARAMS_ReadRange (int type, int number, int first, int last, char* buf)
#define QK_GATEWAY_ARGS_ReadRange (type, number, first, last, buf)
// The same with a constant after the buffer (table selector, closing flag, 0).
#define QK_GATEWAY_PARAMS_ReadRangeWith (int type, int number, int first, int last, char* buf, int value)
#define QK_GATEWAY_ARGS_ReadRangeWith (type, number, first, last, buf, value)
#define QK_GATEWAY_PARAMS_ReadOne (int type, int number, char* buf)
#define QK_GATEWAY_ARGS_ReadOne (type, number, buf)
#define QK_GATEWAY_PARAMS_ReadIndex (int type, int number, int index, char* buf)
#define QK_GATEWAY_ARGS_ReadIndex (type, number, index, buf)
#define QK_GATEWAY_PARAMS_WriteRange (int type, int number, int first, int last, const char* line)
#define QK_GATEWAY_ARGS_WriteRange (type, number, first, last, line)
#define QK_GATEWAY_PARAMS_WriteRangeWith (int type, int number, int first, int last, const char* line, int value)
#define QK_GATEWAY_ARGS_WriteRangeWith (type, number, first, last, line, value)
#define QK_GATEWAY_PARAMS_WriteIndex (int type, int number, int index, const char* line)
#define QK_GATEWAY_ARGS_WriteIndex (type, number, index, line)
// A file name (images), a password.
#define QK_GATEWAY_PARAMS_Text (int type, int number, const char* text)
#define QK_GATEWAY_ARGS_Text (type, number, text)
// A label number and a file name.
#define QK_GATEWAY_PARAMS_TextAt (int type, int number, int index, const char* text)
#define QK_GATEWAY_ARGS_TextAt (type, number, index, text)
#define QK_GATEWAY_PARAMS_Dump (int type, int number, int address, int count, unsigned char* buf)
#define QK_GATEWAY_ARGS_Dump (type, number, address, count, buf)
#define QK_GATEWAY_PARAMS_Count (int type, int number, int* count)
#define QK_GATEWAY_ARGS_Count (type, number, count)
#define QK_GATEWAY_PARAMS_Command (int type, int number)
#define QK_GATEWAY_ARGS_Command (type, number)
#define QK_GATEWAY_PARAMS_CommandValue (int type, int number, int value)
#define QK_GATEWAY_ARGS_CommandValue (type, number, value)
#define QK_GATEWAY_PARAMS_CommandRange (int type, int number, int first, int last, int value)
#define QK_GATEWAY_ARGS_CommandRange (type, number, first, last, value)

// Every shape once: X(shape, addressed), addressed when its first two
// arguments are a destination (such a call needs an open connection).
#define QK_GATEWAY_SHAPES(X)                                                                       \
    X(Settings, false) X(Open, false) X(Close, false) X(Register, false) X(Modem, false)          \
    X(ReadRange, true) X(ReadRangeWith, true) X(ReadOne, true) X(ReadIndex, true)                 \
    X(WriteRange, true) X(WriteRangeWith, true) X(WriteIndex, true) X(Text, true) X(TextAt, true) \
    X(Dump, true) X(Count, true) X(Command, true) X(CommandValue, true) X(CommandRange, true)

namespace qk::gateway {

enum class Shape {
#define QK_GATEWAY_ENUM(shape, addressed) shape,
    QK_GATEWAY_SHAPES(QK_GATEWAY_ENUM)
#undef QK_GATEWAY_ENUM
};

// The pointer types the tools call through: gateway::ReadRange and so on.
#define QK_GATEWAY_POINTER(shape, addressed) using shape = int(QK_STDCALL*) QK_GATEWAY_PARAMS_##shape;
QK_GATEWAY_SHAPES(QK_GATEWAY_POINTER)
#undef QK_GATEWAY_POINTER

constexpr bool addressed(Shape shape) {
    switch (shape) {
#define QK_GATEWAY_ADDRESSED(name, yes) \
    case Shape::name: return yes;
        QK_GATEWAY_SHAPES(QK_GATEWAY_ADDRESSED)
#undef QK_GATEWAY_ADDRESSED
    }
    return false;
}

// One row of the table.
struct EntryPoint {
    const char* name;
    Shape shape;
    const char* kind;    // "" when the emulator keeps no records for it
    std::size_t buffer;  // bytes the library may fill, 0 when none
    const char* handler;
};

inline constexpr EntryPoint kEntryPoints[] = {
#define QK_GATEWAY_ENTRY(name, shape, kind, buffer, handler) {#name, Shape::shape, kind, buffer, #handler},
#include "qk/gateway_entry_points.inc"
#undef QK_GATEWAY_ENTRY
};

// The row of an entry point, nullptr for a name the library does not have.
constexpr const EntryPoint* find(std::string_view name) {
    for (const EntryPoint& e : kEntryPoints)
        if (name == e.name) return &e;
    return nullptr;
}

}  // namespace qk::gateway
