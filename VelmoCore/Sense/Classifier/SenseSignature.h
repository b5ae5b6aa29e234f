#pragma once

// The situation in which a text was selected: the application, the language of the text, its rough
// length and the kinds of things found in it. Two selections with equal signatures are the same
// situation for habit learning. A plain value; safe from any thread.

#include "Base/JSONValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// What the signature reads of the facts found in a selected text: the counts and lists it tests
// for emptiness, reduced to numbers, and the ordered "looks like" shapes.
struct SenseSignatureFacts {
    std::optional<std::string> language; // language tag of the text
    std::int64_t chars = 0;              // characters that were analysed
    std::size_t dates = 0;               // parsed dates
    std::size_t datePhrases = 0;         // date phrases, parsed or not
    std::int64_t urls = 0;
    std::int64_t emails = 0;
    std::int64_t phones = 0;
    std::int64_t addresses = 0;
    std::size_t amounts = 0;
    std::size_t quantities = 0;
    std::size_t timeZones = 0;
    std::size_t colors = 0;
    std::size_t tracking = 0;
    std::vector<std::string> looksLike; // "word", "sentence", "list", "code" or "json", best first
};

namespace SenseLocal {
// The base language of a tag: the first piece between "-" and "_" separators, lower-cased; empty
// when no piece remains.
std::string baseLanguage(const std::optional<std::string>& tag);
} // namespace SenseLocal

struct SenseSignature {
    std::string app; // "?" when no application was known
    std::string key; // app|language|length|kinds

    SenseSignature() = default;
    SenseSignature(std::string app, std::string key) : app(std::move(app)), key(std::move(key)) {}
    SenseSignature(const std::optional<std::string>& app, const SenseSignatureFacts& facts);

    // {"app":…,"key":…}; both members are required when read.
    JSONValue json() const;
    static std::optional<SenseSignature> fromJSON(const JSONValue& value);

    friend bool operator==(const SenseSignature&, const SenseSignature&) = default;
};

} // namespace velmo

template <> struct std::hash<velmo::SenseSignature> {
    std::size_t operator()(const velmo::SenseSignature& signature) const noexcept {
        std::size_t seed = std::hash<std::string>()(signature.app);
        return seed ^
               (std::hash<std::string>()(signature.key) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    }
};
