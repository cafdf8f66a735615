// qkini's check on any text: the frame's reader followed through its key
// watch, and the traps found from where it found each key. Nothing may be
// read past the text; the status must follow from the code and the
// warnings; every warning must point into the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qkini/inicheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const qkini::Report r = qkini::check(text, qkini::Source::file);
    const int expected = r.current.code != 0 ? 2 : r.warnings.empty() ? 0 : 1;
    if (r.status != expected) std::abort();
    const int lines = qkini::line_of(text, text.size());
    for (const auto& w : r.warnings) {
        if (w.line < 0 || w.line > lines || w.trap.empty() || w.text.empty()) std::abort();
    }
    for (const auto* reading : {&r.current, &r.earlier}) {
        if (reading->entries.size() > 32) std::abort();
        for (const auto& e : reading->entries) {
            if (e.ip.size() > 15) std::abort();
        }
        for (const auto& l : reading->lookups) {
            if (l.offset >= static_cast<long>(reading->text.size())) std::abort();
        }
    }
    return 0;
}
