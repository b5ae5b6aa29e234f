#pragma once

// One thing sense mode could suggest: a built-in everyday task ("do:" keys) or a runnable
// extension action, described in one line for the judge. Plain value.

#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct SenseCandidate {
    std::string key; // built-in tasks begin with "do:"
    std::optional<std::string> actionID;
    std::string category;             // "calendar", "search", "writing", …
    std::string description;          // English, one line
    std::vector<std::string> intents; // the declared intent ids, the main one first

    bool isDoTask() const { return key.starts_with("do:"); }

    friend bool operator==(const SenseCandidate&, const SenseCandidate&) = default;
};

} // namespace velmo
