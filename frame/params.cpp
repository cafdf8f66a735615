// The gateway parameter file "PARGAT.INI" and its relation table.
//
// Keys are found by a plain substring search of the upper-cased text, the
// value begins one character after the key (normally '='), numbers are read
// atoi-style and texts run to the end of their line. The relation table is
// handed entry by entry to the gateway library. The limits (how much of the
// file one read takes, the highest scale number, whether INGREDIENTS is a
// key) are the linked reader's (params_current.cpp or params_earlier.cpp).
#include "params.h"

#include <cstdio>
#include <cstring>

#include "qk/text.h"
#include "revision.h"

namespace qk {
namespace params {

void upper_case(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    }
}

int create_default_file(const char* text) {
    char stored[2 * kTextSize];
    const std::size_t size = text::crlf(text, strnlen(text, kTextSize), stored);
    return platform::create_file_atomically("PARGAT.INI", stored, size);
}

}  // namespace params

namespace {

constexpr std::size_t kIpSize = 16;  // 15 characters and a zero

// The value of a key: one character after the key name, that character
// skipped whatever it is. A key at the very end of the text has an empty value.
const char* find_value(const char* text, const char* key) {
    const char* at = std::strstr(text, key);
    if (at == nullptr) return nullptr;
    at += std::strlen(key);
    return *at == '\0' ? at : at + 1;
}

// Copies a text value up to the end of its line; what does not fit the
// 15-character field is cut off (an address never has more than 15
// characters, so what is cut is whatever followed it on the line).
void copy_ip(const char* value, char* field) {
    std::memset(field, 0, kIpSize);
    for (std::size_t i = 0; i < kIpSize - 1 && value[i] != '\0' && value[i] != '\n'; ++i) {
        field[i] = value[i];
    }
}

void read_scalars(const char* text, GatewayParams& p) {
    if (const char* v = find_value(text, "IP_DESTI")) copy_ip(v, p.ip_desti);
    struct {
        const char* key;
        int* field;
    } const numbers[] = {
        {"PORT_DESTI", &p.port_desti}, {"PORT_LOCAL", &p.port_local}, {"REINTENTS", &p.reintents},
        {"TIMEOUT", &p.timeout},       {"DISPLAY", &p.display},       {"DEBUG", &p.debug},
        {"INGREDIENTS", &p.ingredients},
    };
    for (const auto& n : numbers) {
        if (n.field == &p.ingredients && !revision::kReader.reads_ingredients) continue;
        if (const char* v = find_value(text, n.key)) *n.field = text::read_number(v);
    }
}

int register_table(const char* text, const GatewayParams& p, AddIPRelTableEntryFn add_entry) {
    if (std::strstr(text, "[TABLE]") == nullptr) {
        return add_entry(100, 100, 2, p.ip_desti) != 0 ? kEntryRefused : 0;
    }
    const char* v = find_value(text, "NUM_ENTRIES");
    if (v == nullptr) return kTableFormat;
    const int entries = text::read_number(v);
    if (entries < 1 || entries > 32) return kEntryCount;

    const int highest_scale = revision::kReader.highest_scale;
    for (int i = 1; i <= entries; ++i) {
        char key[16];
        int values[3];
        const char* names[] = {"SEC", "TERM", "MASTER"};
        const int highest[] = {highest_scale, highest_scale, 1};
        for (int k = 0; k < 3; ++k) {
            std::snprintf(key, sizeof key, "%s%d", names[k], i);
            v = find_value(text, key);
            if (v == nullptr) return kTableFormat;
            values[k] = text::read_number(v);
            if (values[k] < 0 || values[k] > highest[k]) return kTableRange;
        }
        std::snprintf(key, sizeof key, "IPASIG%d", i);
        v = find_value(text, key);
        if (v == nullptr) return kTableFormat;
        char ip[kIpSize];
        copy_ip(v, ip);
        if (add_entry(values[1], values[0], values[2], ip) != 0) return kEntryRefused;
    }
    return 0;
}

}  // namespace

int parse_gateway_parameters(const char* data, std::size_t size, GatewayParams& p,
                             AddIPRelTableEntryFn add_entry) {
    // The text as a read leaves it: what fits the read, zero-filled behind.
    static char text[params::kTextSize];
    std::memset(text, 0, sizeof text);
    const std::size_t limit = revision::kReader.read_limit;
    if (size > 0) std::memcpy(text, data, size < limit ? size : limit);
    params::upper_case(text);
    read_scalars(text, p);
    if (add_entry == nullptr) return kFunctionLoad;
    return register_table(text, p, add_entry);
}

}  // namespace qk
