#pragma once

// The one value that carries a selection into extension JavaScript: what was selected and
// matched, its HTML and Markdown forms, what was detected in it, the front application and
// browser page, what the user may do with the selection, the modifier keys held and the
// extension's option values. The host hands it to scripts as a JSON object whose keys are the
// field names; the durador object builds its input, context, modifiers and options from it.
//
// Thread contract: a plain value; safe to copy to any thread.

#include "Base/Expected.h"
#include "Base/JSONValue.h"
#include "Extension/OptionValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct JSInvocation {
    struct DecodeError {
        std::string description;
    };

    // One object with a key per field; "regexResult" is left out when absent.
    JSONValue toJSON() const;
    // Every key but "regexResult" is required; a missing or mistyped one refuses the whole value.
    static Expected<JSInvocation, DecodeError> fromJSON(const JSONValue& json);

    std::string text;        // the full text the action works on
    std::string matchedText; // what the action's regular expression matched, else the whole text
    // The capture groups; absent when the match has none.
    std::optional<std::vector<std::string>> regexResult;
    std::string html;                // empty when the selection has none
    std::string markdown;            // empty without HTML or when the HTML is too long to convert
    std::vector<std::string> urls;   // web links, in the order found
    std::vector<std::string> emails; // e-mail addresses, in the order found
    std::vector<std::string> paths;  // the detected path, when there is one
    // Links of other schemes than http(s) and mailto that are not also web links.
    std::vector<std::string> nonHttpUrls;
    bool isUrl = false; // the selection is one web link
    std::string appName;
    std::string appIdentifier;
    std::string browserUrl;
    std::string browserTitle;
    bool canPaste = false;
    bool canCopy = false;
    bool canCut = false;
    // Scripts read this as "the selection takes formatting": it follows editability, not whether
    // there is HTML.
    bool hasFormatting = false;
    // The modifier keys held when the action was chosen, in the event flags' bit layout.
    std::uint64_t modifierFlags = 0;
    // By option identifier, secrets filled in. Callers that hand it to a population function
    // first take out the values of secret options.
    std::map<std::string, OptionValue> options;

    friend bool operator==(const JSInvocation&, const JSInvocation&) = default;
};

} // namespace velmo
