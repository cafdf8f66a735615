// The gateway parameter text and its relation table.
//
// Keys are found by a plain substring search of the upper-cased text, the
// value begins one character after the key (normally '='), numbers are read
// atoi-style and texts run to the end of their line. The relation table is
// handed entry by entry to the gateway library.
//
// The password tool's earlier reader differs only in its data: at most 680
// characters read, its own default text, no INGREDIENTS, sections and
// terminals 0 to 31.
#include <cstdio>
#include <cstring>

#include "qk/parameter_text.h"

namespace qk {

namespace {

constexpr std::size_t kIpSize = 16;  // 15 characters and a zero

const char kCurrentDefault[] =
    "IP_DESTI=192.168.2.5\nPORT_DESTI=2003\nPORT_LOCAL=2003\nREINTENTS=4\nTIMEOUT=2\n"
    "DISPLAY=1\nDEBUG=0\nINGREDIENTS=10\n\n[TABLE]\nNUM_ENTRIES=1\n"
    "SEC1=0 TERM1=0 MASTER1=1 IPASIG1=224.0.0.5\n";
static_assert(sizeof kCurrentDefault - 1 == 174, "the default text is 174 characters");

const char kEarlierDefault[] =
    "IP_DESTI=192.168.2.5\nPORT_DESTI=2003\nPORT_LOCAL=2003\nREINTENTS=2\nTIMEOUT=2\n"
    "DISPLAY=1\nDEBUG=0\nSIZE_BUFF_BALANZA=1024\n[TABLE]\nNUM_ENTRIES=1\n"
    "SEC1=0 TERM1=0 MASTER1=1 IPASIG1=10.0.0.5";
static_assert(sizeof kEarlierDefault - 1 == 179, "the earlier default text is 179 characters");

struct Search {
    KeyWatch watch;
    void* context;
    const char* text;

    const char* find(const char* key) const {
        const char* at = std::strstr(text, key);
        if (watch != nullptr) watch(context, key, text, at);
        return at;
    }
    // The value of a key: one character after the key name, that character
    // skipped whatever it is. A key at the very end of the text has an empty
    // value.
    const char* value(const char* key) const {
        const char* at = find(key);
        if (at == nullptr) return nullptr;
        at += std::strlen(key);
        return *at == '\0' ? at : at + 1;
    }
};

// Copies a text value up to the end of its line; what does not fit the
// 15-character field is cut off (an address never has more than 15
// characters, so what is cut is whatever followed it on the line).
void copy_ip(const char* value, char* field) {
    std::memset(field, 0, kIpSize);
    for (std::size_t i = 0; i < kIpSize - 1 && value[i] != '\0' && value[i] != '\n'; ++i) {
        field[i] = value[i];
    }
}

void read_scalars(const ParameterReader& reader, const Search& s, GatewayParams& p) {
    if (const char* v = s.value("IP_DESTI")) copy_ip(v, p.ip_desti);
    struct {
        const char* key;
        int* field;
    } const numbers[] = {
        {"PORT_DESTI", &p.port_desti}, {"PORT_LOCAL", &p.port_local}, {"REINTENTS", &p.reintents},
        {"TIMEOUT", &p.timeout},       {"DISPLAY", &p.display},       {"DEBUG", &p.debug},
        {"INGREDIENTS", &p.ingredients},
    };
    for (const auto& n : numbers) {
        if (n.field == &p.ingredients && !reader.reads_ingredients) continue;
        if (const char* v = s.value(n.key)) *n.field = read_number(v);
    }
}

int register_table(const ParameterReader& reader, const Search& s, const GatewayParams& p,
                   AddIPRelTableEntryFn add_entry) {
    if (s.find("[TABLE]") == nullptr) {
        return add_entry(100, 100, 2, p.ip_desti) != 0 ? kEntryRefused : 0;
    }
    const char* v = s.value("NUM_ENTRIES");
    if (v == nullptr) return kTableFormat;
    const int entries = read_number(v);
    if (entries < 1 || entries > 32) return kEntryCount;

    for (int i = 1; i <= entries; ++i) {
        char key[16];
        int values[3];
        const char* names[] = {"SEC", "TERM", "MASTER"};
        const int highest[] = {reader.highest_scale, reader.highest_scale, 1};
        for (int k = 0; k < 3; ++k) {
            std::snprintf(key, sizeof key, "%s%d", names[k], i);
            v = s.value(key);
            if (v == nullptr) return kTableFormat;
            values[k] = read_number(v);
            if (values[k] < 0 || values[k] > highest[k]) return kTableRange;
        }
        std::snprintf(key, sizeof key, "IPASIG%d", i);
        v = s.value(key);
        if (v == nullptr) return kTableFormat;
        char ip[kIpSize];
        copy_ip(v, ip);
        if (add_entry(values[1], values[0], values[2], ip) != 0) return kEntryRefused;
    }
    return 0;
}

}  // namespace

const ParameterReader kCurrentReader{kParameterTextSize - 1, 99, true, kCurrentDefault,
                                     sizeof kCurrentDefault - 1};
const ParameterReader kEarlierReader{680, 31, false, kEarlierDefault, sizeof kEarlierDefault - 1};

void upper_case_text(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    }
}

void initial_gateway_parameters(GatewayParams& p) {
    std::memset(p.ip_desti, 0, sizeof p.ip_desti);
    std::strcpy(p.ip_desti, "224.0.0.5");
    p.port_desti = 2003;
    p.port_local = 2003;
    p.reintents = 4;
    p.timeout = 2;
    p.display = 1;
    p.debug = 0;
    p.ingredients = 10;
}

void earlier_gateway_defaults(GatewayParams& p) {
    std::memset(p.ip_desti, 0, sizeof p.ip_desti);
    std::strcpy(p.ip_desti, "192.168.2.2");
    p.port_desti = 2003;
    p.port_local = 2003;
    p.reintents = 3;
    p.timeout = 2000;
    p.display = 0;
    p.debug = 0;
    p.ingredients = 0;
}

int parse_parameter_text(const ParameterReader& reader, const char* data, std::size_t size,
                         GatewayParams& p, AddIPRelTableEntryFn add_entry, KeyWatch watch,
                         void* context) {
    // The text as a read leaves it: what fits the read, zero-filled behind.
    static char text[kParameterTextSize];
    std::memset(text, 0, sizeof text);
    if (size > 0) std::memcpy(text, data, size < reader.read_limit ? size : reader.read_limit);
    upper_case_text(text);
    const Search s{watch, context, text};
    read_scalars(reader, s, p);
    if (add_entry == nullptr) return kFunctionLoad;
    return register_table(reader, s, p, add_entry);
}

}  // namespace qk
