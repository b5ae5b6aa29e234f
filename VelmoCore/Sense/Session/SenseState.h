#pragma once
// The compact description of a selection that the remote judge gets: the kind of application,
// the field, the text (at most 600 characters) with its shape, counts of what was found in it, and
// the user's language and latest actions there. Pure values.
#include "Base/JSONValue.h"
#include "Sense/Facts/SenseFacts.h"

#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct SenseState {
    struct App {
        std::string name;
        std::string kind;
        friend bool operator==(const App&, const App&) = default;
    };
    struct Field {
        bool editable = false;
        friend bool operator==(const Field&, const Field&) = default;
    };
    struct Selection {
        std::string text;
        std::string language;
        double languageConfidence = 0;
        std::int64_t chars = 0;
        std::int64_t words = 0;
        std::int64_t lines = 0;
        std::vector<std::string> looksLike;
        friend bool operator==(const Selection&, const Selection&) = default;
    };
    struct Detected {
        std::vector<std::string> dates;
        std::int64_t urls = 0;
        std::int64_t emails = 0;
        std::int64_t phones = 0;
        std::int64_t addresses = 0;
        std::int64_t amounts = 0;
        std::int64_t units = 0;
        friend bool operator==(const Detected&, const Detected&) = default;
    };
    struct User {
        std::string language;
        std::vector<std::string> recentInApp;
        friend bool operator==(const User&, const User&) = default;
    };

    static constexpr std::size_t maxTextLength = 600;

    App app;
    Field field;
    Selection selection;
    Detected detected;
    User user;
    friend bool operator==(const SenseState&, const SenseState&) = default;

    static SenseState build(std::string_view text, const SenseFacts& facts,
                            const std::optional<std::string>& appName,
                            const std::optional<std::string>& appBundleID, bool editable,
                            const std::string& userLanguage, const std::vector<std::string>& recentActions);

    JSONValue json() const;
    // Every key is required and typed; anything missing or mistyped fails the whole value.
    static std::optional<SenseState> fromJSON(const JSONValue& json);
};

namespace SenseAppKind {
// One of "email", "messaging", "browser", "notes", "terminal", "code", "spreadsheet", "document",
// "design", "calendar", "maps", "other": the first listed identifier prefix of the lower-cased
// bundle identifier decides.
std::string kind(const std::optional<std::string>& bundleID);
} // namespace SenseAppKind

} // namespace velmo
