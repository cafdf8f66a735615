// A small JSON reader for the companions' reports (qkrun --json, qkini
// --json): enough to parse them back and fail on anything that is not one
// well-formed JSON value.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "qk/text.h"

namespace e2e {

struct Json;
using JsonObject = std::map<std::string, Json>;
using JsonArray = std::vector<Json>;

struct Json {
    // null, bool, number, string, array, object
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>, std::shared_ptr<JsonObject>> v;

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(v); }
    double num() const { return std::get<double>(v); }
    bool boolean() const { return std::get<bool>(v); }
    const std::string& str() const { return std::get<std::string>(v); }
    const JsonArray& arr() const { return *std::get<std::shared_ptr<JsonArray>>(v); }
    const JsonObject& obj() const { return *std::get<std::shared_ptr<JsonObject>>(v); }
    const Json& operator[](const std::string& key) const { return obj().at(key); }
};

class JsonReader {
public:
    // The reader keeps only a reference to the text, so the string must outlive the reader;
    // parse_json's argument does, since the reader lives only within that call.
    explicit JsonReader(const std::string& s) : s_(s) {}

    // The whole text must be one value, with white space around it only.
    bool parse(Json& out) {
        if (!value(out)) return false;
        space();
        // Text left after the first value fails the parse, so "1 2" or "{} x" is rejected even
        // though each begins with a valid value.
        return i_ == s_.size();
    }

private:
    const std::string& s_;
    std::size_t i_ = 0;

    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    // Matches the literal at the current position and advances past it only on a match; otherwise
    // i_ stays put, so callers can try several literals in turn.
    bool word(const char* w) {
        const std::size_t n = std::strlen(w);
        if (s_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }
    // Expects the opening quote at the current position, appends the decoded characters to out and
    // stops after the closing quote. Running out of text first returns false.
    bool string(std::string& out) {
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        ++i_;
        while (i_ < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;  // raw control characters are not JSON
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) return false;
            const char e = s_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    // Takes exactly four hex digits, e.g. "00e9" gives cp = 0*4096 + 0*256 + 14*16
                    // + 9 = 233, which append_utf8 then adds to out.
                    if (i_ + 4 > s_.size()) return false;
                    unsigned cp = 0;
                    for (int k = 0; k < 4; ++k) {
                        const char h = s_[i_++];
                        if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
                        cp = cp * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                    }
                    qk::text::append_utf8(out, cp);
                    break;
                }
                default: return false;
            }
        }
        // The text ended before a closing quote.
        return false;
    }
    bool value(Json& out) {
        space();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            auto o = std::make_shared<JsonObject>();
            space();
            if (i_ < s_.size() && s_[i_] == '}') {
                ++i_;
            } else {
                // Each pass reads one "key": value pair, then needs "}" or ",". A trailing comma
                // as in {"a":1,} fails, because string() then finds "}" instead of a quote.
                for (;;) {
                    space();
                    std::string key;
                    if (!string(key)) return false;
                    space();
                    if (!word(":")) return false;
                    Json v;
                    if (!value(v)) return false;
                    // emplace keeps the first entry and reports false on a repeat, so
                    // {"a":1,"a":2} fails the whole parse instead of silently keeping one value.
                    if (!o->emplace(key, v).second) return false;  // no duplicate keys
                    space();
                    if (word("}")) break;
                    if (!word(",")) return false;
                }
            }
            out.v = o;
            return true;
        }
        if (c == '[') {
            ++i_;
            auto a = std::make_shared<JsonArray>();
            space();
            if (i_ < s_.size() && s_[i_] == ']') {
                ++i_;
            } else {
                // Same shape as the object loop. [1,] fails because value() finds "]", which
                // starts none of the value forms.
                for (;;) {
                    Json v;
                    if (!value(v)) return false;
                    a->push_back(v);
                    space();
                    if (word("]")) break;
                    if (!word(",")) return false;
                }
            }
            out.v = a;
            return true;
        }
        if (c == '"') {
            std::string s;
            if (!string(s)) return false;
            out.v = s;
            return true;
        }
        // The comma expression stores the value and then returns true.
        if (word("null")) return out.v = nullptr, true;
        if (word("true")) return out.v = true, true;
        if (word("false")) return out.v = false, true;
        // A number is an optional minus followed by digits and dots, read by strtod. An exponent
        // is not consumed, so "1e5" leaves "e5" behind and the parse fails where it stands.
        const std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
        if (i_ == start) return false;
        out.v = std::strtod(s_.substr(start, i_ - start).c_str(), nullptr);
        return true;
    }
};

inline Json parse_json(const std::string& text) {
    Json j;
    JsonReader r(text);
    // Failure is recorded as a non-fatal test failure and the Json is still returned, so the test
    // goes on with a null or partly filled value.
    if (!r.parse(j)) ADD_FAILURE() << "not one JSON value: " << text;
    return j;
}

}  // namespace e2e
