#include "Selection/Requirement.h"

#include "Base/Text.h"
#include "Selection/SelectionContext.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace velmo {

namespace {

constexpr std::string_view optionPrefix = "option-";

bool isBlankOrTab(const std::string& character) {
    return character == " " || character == "\t";
}

std::string joined(const std::vector<std::string>& characters, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t index = from; index < to; ++index)
        text += characters[index];
    return text;
}

// A written requirement without leading "!"; `characters` are the grapheme clusters of a text
// already trimmed of blanks and tabs.
std::optional<Requirement> parsePlain(const std::vector<std::string>& characters, std::size_t start) {
    const std::string text = joined(characters, start, characters.size());
    const std::string lower = Text::lowercased(text);

    if (Text::hasPrefix(lower, optionPrefix)) {
        const std::size_t idStart = start + optionPrefix.size();
        for (std::size_t index = idStart; index < characters.size(); ++index) {
            if (characters[index] != "=") continue;
            if (index == idStart) return std::nullopt;
            return Requirement::option(joined(characters, idStart, index),
                                       joined(characters, index + 1, characters.size()));
        }
    }

    static const std::array<std::pair<std::string_view, Requirement (*)()>, 14> words = {{
        {"text", &Requirement::text},
        {"copy", &Requirement::copy},
        {"cut", &Requirement::cut},
        {"paste", &Requirement::paste},
        {"url", &Requirement::url},
        {"httpurl", &Requirement::url},
        {"isurl", &Requirement::isurl},
        {"urls", &Requirement::urls},
        {"httpurls", &Requirement::urls},
        {"email", &Requirement::email},
        {"emails", &Requirement::emails},
        {"path", &Requirement::path},
        {"html", &Requirement::html},
        {"formatting", &Requirement::formatting},
    }};
    for (const auto& [word, make] : words) {
        if (lower == word) return make();
    }
    return std::nullopt;
}

// Option identifiers and values compare by canonical equivalence, case kept.
bool optionHolds(const std::map<std::string, std::string>& options, const std::string& id,
                 const std::string& value) {
    if (options.empty()) return false;
    auto entry = options.find(id);
    if (entry == options.end()) {
        entry = std::find_if(options.begin(), options.end(), [&id](const auto& candidate) {
            return Text::canonicallyEqual(candidate.first, id);
        });
    }
    return entry != options.end() && Text::canonicallyEqual(entry->second, value);
}

// A short single line: at most 40 characters once white space and line breaks are trimmed from
// both ends, and no line break inside (blanks and tabs are allowed, so a short phrase counts).
bool isWord(std::string_view text) {
    const std::string trimmed = Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines);
    if (trimmed.empty() || Text::graphemeCount(Text::graphemePrefix(trimmed, 41)) > 40) return false;
    return !Text::holdsLineBreak(trimmed);
}

} // namespace

Requirement Requirement::option(std::string id, std::string value) {
    Requirement requirement(Kind::option);
    requirement.id_ = std::move(id);
    requirement.value_ = std::move(value);
    return requirement;
}

Requirement Requirement::not_(Requirement inner) {
    Requirement requirement(Kind::not_);
    requirement.inner_ = std::make_shared<Requirement>(std::move(inner));
    return requirement;
}

std::optional<Requirement> Requirement::parse(std::string_view text) {
    const auto characters = Text::graphemes(Text::trimmed(text, Text::Whitespace::blanksAndTabs));
    // Each leading "!" negates the rest, which is trimmed again; counted in a loop rather than by
    // recursion so that a long run of "!" cannot exhaust the stack.
    std::size_t start = 0;
    std::size_t negations = 0;
    while (start < characters.size() && characters[start] == "!") {
        ++negations;
        ++start;
        while (start < characters.size() && isBlankOrTab(characters[start]))
            ++start;
    }
    auto result = parsePlain(characters, start);
    if (!result) return std::nullopt;
    for (std::size_t count = 0; count < negations; ++count)
        result = not_(std::move(*result));
    return result;
}

bool Requirement::isSatisfied(const SelectionContext& context,
                              const std::map<std::string, std::string>& options) const {
    // Negations are counted rather than recursed into, like parsing does.
    const Requirement* current = this;
    bool negated = false;
    for (; current->kind_ == Kind::not_; current = current->inner_.get())
        negated = !negated;
    const DetectedContent& detected = context.detected;
    bool holds = false;
    switch (current->kind_) {
    case Kind::option:
        holds = optionHolds(options, current->id_, current->value_);
        break;
    case Kind::not_:
        break; // unwound above
    case Kind::text:
    case Kind::copy:
        holds = context.hasText();
        break;
    case Kind::cut:
        holds = context.hasText() && context.isEditable;
        break;
    case Kind::paste:
        holds = context.isEditable && context.pasteboardHasText;
        break;
    case Kind::url:
        holds = detected.webURLs.size() == 1;
        break;
    case Kind::isurl:
        holds = detected.isURL;
        break;
    case Kind::urls:
        holds = !detected.webURLs.empty();
        break;
    case Kind::email:
        holds = detected.emails.size() == 1;
        break;
    case Kind::emails:
        holds = !detected.emails.empty();
        break;
    case Kind::path:
        holds = detected.path.has_value();
        break;
    case Kind::html:
        holds = context.html.has_value();
        break;
    case Kind::formatting:
        holds = context.isEditable;
        break;
    case Kind::misspelled:
        holds = !context.spellingGuesses.empty();
        break;
    case Kind::word:
        holds = isWord(context.text);
        break;
    case Kind::fileRefs:
        holds = !detected.fileRefs.empty();
        break;
    }
    return holds != negated;
}

Requirement::~Requirement() {
    std::shared_ptr<Requirement> next = std::move(inner_);
    while (next && next.use_count() == 1) {
        std::shared_ptr<Requirement> after = std::move(next->inner_);
        next = std::move(after);
    }
}

bool operator==(const Requirement& a, const Requirement& b) {
    const Requirement* left = &a;
    const Requirement* right = &b;
    while (left != right) {
        if (left->kind_ != right->kind_) return false;
        if (left->kind_ == Requirement::Kind::option) {
            return left->id_ == right->id_ && left->value_ == right->value_;
        }
        if (left->kind_ != Requirement::Kind::not_) return true;
        left = left->inner_.get();
        right = right->inner_.get();
    }
    return true;
}

std::size_t Requirement::hashValue() const {
    std::size_t hash = 0;
    const auto mix = [&hash](std::size_t value) {
        hash ^= value + static_cast<std::size_t>(0x9e3779b97f4a7c15ULL) + (hash << 6) + (hash >> 2);
    };
    for (const Requirement* current = this; current; current = current->inner_.get()) {
        mix(static_cast<std::size_t>(current->kind_));
        if (current->kind_ == Kind::option) {
            mix(std::hash<std::string>{}(current->id_));
            mix(std::hash<std::string>{}(current->value_));
        }
    }
    return hash;
}

} // namespace velmo
