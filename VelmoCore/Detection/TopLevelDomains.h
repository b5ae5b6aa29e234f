#pragma once

// The top-level domains that make a bare host name ("example.com", "bücher.de") a link. They come
// from the public-suffix list of the system (Debian's publicsuffix package), read at run time so
// that new domains arrive with system updates. Immutable once made; safe from any thread.

#include "Base/Expected.h"
#include "Base/Files.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

namespace velmo {

class TopLevelDomains {
public:
    static constexpr std::string_view installedListPath = "/usr/share/publicsuffix/public_suffix_list.dat";

    // The domains of the installed list, read on first use, once per process. An unreadable list
    // leaves a log line and gives no domains: bare host names are then not links, while links
    // with a scheme and local addresses still are.
    static const TopLevelDomains& shared();

    static Expected<TopLevelDomains, FileError> read(const std::filesystem::path& list);
    // The last label of every rule of a list in the public-suffix format ("co.uk" gives "uk",
    // "*.ck" and "!www.ck" give "ck"); comments and blank lines are skipped.
    static TopLevelDomains parse(std::string_view listText);

    // `label` in any letter case, without dots.
    bool contains(std::string_view label) const;
    std::size_t size() const { return labels_.size(); }

private:
    std::unordered_set<std::string> labels_;
};

} // namespace velmo
