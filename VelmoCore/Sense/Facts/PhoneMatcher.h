#pragma once

// The phone-number matcher of the sense facts, over the phone-number module
// (Sense/Facts/PhoneNumberModule.h) loaded with the dynamic loader on first use. A module that
// cannot be loaded is an error value, never the end of the program: the facts are then found
// without phone numbers, and the reason is logged once.
//
// Thread contract: a loaded matcher is immutable and safe from any thread; `shared` loads once.

#include "Base/Expected.h"
#include "Sense/Facts/PhoneNumberModule.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct PhoneMatcherError {
    // The module's path and the loader's own words.
    std::string message;
};

class PhoneMatcher {
public:
    struct Match {
        std::size_t start = 0;  // bytes into the text searched
        std::size_t length = 0; // bytes
        bool operator==(const Match&) const = default;
    };

    // Loads the module at `path` (kept loaded for the life of the process) and finds its entry.
    static Expected<PhoneMatcher, PhoneMatcherError> load(const std::filesystem::path& path);

    // The module beside the running program, loaded on the first call only; a failure is written to
    // the log once and stays the answer.
    static const Expected<PhoneMatcher, PhoneMatcherError>& shared();

    // The phone numbers of `text` for `region`: valid ones, or every possible one when `possible`.
    // Nothing when the library failed on the text.
    std::optional<std::vector<Match>> matches(std::string_view text, const std::string& region,
                                              bool possible) const;

private:
    explicit PhoneMatcher(VelmoPhoneMatchFunction function) : function_(function) {}

    VelmoPhoneMatchFunction function_;
};

} // namespace velmo
