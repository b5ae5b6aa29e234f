#pragma once

// The system dictionary as extension scripts ask it: the definition of a word or phrase, as
// plain text. Texts are UTF-8.

#include <optional>
#include <string>

namespace velmo {

namespace Platform {

// Implementations say their thread rule; a script host asks from its own queue.
class WordDefinitions {
public:
    virtual ~WordDefinitions() = default;
    // The dictionary's definition of the whole text; nothing when it has none.
    virtual std::optional<std::string> definition(const std::string& text) = 0;
};

} // namespace Platform

} // namespace velmo
