/*
 * Reads a parameter file's relation table by running the tools' own parameter reader and
 * collecting each entry it registers. It also stores that table in a store's gateway records and
 * reads it back. read_table fills a Site from the file, keep_site writes it as one text record per
 * terminal, and site_of parses those records back. reached resolves a write destination against
 * the resulting Site.
 */
#include "site.h"

#include <cstdio>

#include "qk/parameter_text.h"
#include "qk/platform.h"

namespace portalemu {

namespace {

// Collects what the reader registers: a plain function, as the gateway's
// entry point is, so the table goes through a file-scope list.
Site* g_collecting = nullptr;

int QK_STDCALL collect(int terminal, int section, int master, const char* ip) {
    // g_collecting points at a Site only while read_table runs the parser. A later entry for the
    // same terminal replaces an earlier one.
    if (g_collecting) (*g_collecting)[terminal] = SiteScale{section, master, ip ? ip : ""};
    return 0;
}

}  // namespace

bool read_table(const std::string& pargat, Site& site, std::string* error) {
    // Read as the tools read it: in text mode, its first characters up to
    // the reader's limit, upper-cased.
    qk::platform::File* f = qk::platform::open_file(pargat.c_str(), "rt");
    if (!f) {
        if (error) *error = "cannot read " + pargat;
        return false;
    }
    char buffer[qk::kParameterTextSize] = {};
    // The limit stays at least one below the buffer size, so a zero from the initialiser always
    // ends the text that upper_case_text walks.
    const std::size_t limit = qk::kCurrentReader.read_limit < sizeof buffer ? qk::kCurrentReader.read_limit : sizeof buffer - 1;
    const std::size_t n = qk::platform::read_file(f, buffer, limit);
    qk::platform::close_file(f);
    qk::upper_case_text(buffer);
    const std::string text(buffer, n);
    qk::GatewayParams params{};
    qk::initial_gateway_parameters(params);
    Site found;
    g_collecting = &found;
    const int rc = qk::parse_parameter_text(qk::kCurrentReader, text.data(), text.size(), params, collect);
    g_collecting = nullptr;
    // Success is judged by the entries collected, not by rc, so entries registered before the
    // reader failed still make a table.
    if (found.empty()) {
        if (error) *error = pargat + " holds no relation table the tools read (reader's result " + std::to_string(rc) + ")";
        return false;
    }
    site = found;
    return true;
}

Site site_of(portallib::Store& store) {
    Site site;
    std::string error;
    const portallib::Records* r = store.find(portallib::kGateway, kSiteKind, &error);
    if (!r) return site;
    for (const auto& [terminal, text] : *r) {
        SiteScale s;
        char ip[64] = {};
        // A record is kept only if its section and master both parse. When the IP text is absent,
        // ip stays empty.
        if (std::sscanf(text.c_str(), "%d %d %63s", &s.section, &s.master, ip) >= 2) {
            s.ip = ip;
            site[terminal] = s;
        }
    }
    return site;
}

void keep_site(portallib::Store& store, const Site& site) {
    portallib::Records& r = store.records(portallib::kGateway, kSiteKind);
    // The store is cleared first so that terminals no longer in site do not remain.
    r.clear();
    for (const auto& [terminal, s] : site)
        r[terminal] = std::to_string(s.section) + " " + std::to_string(s.master) + " " + s.ip;
}

std::vector<int> reached(const Site& site, int type, int number) {
    std::vector<int> out;
    // With terminals 3 and 5 in section 1, any type other than 'T' with number 1 gives {3, 5} in
    // terminal order. T 9 gives {9} whether or not 9 is in the site.
    if (type == 'T') {
        out.push_back(number);
    } else {
        for (const auto& [terminal, s] : site)
            if (s.section == number) out.push_back(terminal);
    }
    return out;
}

}  // namespace portalemu
