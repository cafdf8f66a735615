// The site a state folder copies: the scales of a PARGAT.INI's relation
// table (terminal, section, master flag, IP text), kept in the gateway's
// store "scales" (record = terminal, "<section> <master> <ip>"), so that an
// import addressed to a section reaches its scales and a rehearsal's report
// names each scale's section.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "emulator/store.h"

namespace portalemu {

struct SiteScale {
    int section = 0;
    int master = 0;
    std::string ip;
};
using Site = std::map<int, SiteScale>;  // by terminal

inline constexpr const char* kSiteKind = "scales";

// The relation table of a parameter file, read by the tools' own reader:
// false with *error when the file cannot be read or holds no table.
bool read_table(const std::string& pargat, Site& site, std::string* error);

// The site kept in a store; an empty site when none was registered.
Site site_of(portallib::Store& store);
void keep_site(portallib::Store& store, const Site& site);

// The scales a destination reaches for writing, as the emulator resolves it
// (T n: the terminal; S n: every scale of the section).
std::vector<int> reached(const Site& site, int type, int number);

}  // namespace portalemu
