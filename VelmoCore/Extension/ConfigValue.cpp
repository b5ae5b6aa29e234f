#include "Extension/ConfigValue.h"

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Extension/AnyValue.h"
#include "Extension/KeyNormalizer.h"

#include <algorithm>
#include <type_traits>

namespace velmo {

namespace {

// The entry under `key`, which may be spelt in another canonically equivalent form than the
// stored key (dicts built by `fromAny` hold NFC keys; dicts built by hand may not).
const ConfigValue* findEntry(const ConfigValue::Dict& dict, const std::string& key) {
    auto found = dict.find(key);
    if (found != dict.end()) return &found->second;
    if (Text::isASCII(key)) {
        // An ASCII key is its own NFC form; only a stored key spelt with other code points that
        // normalise to it could still match.
        for (const auto& [storedKey, value] : dict) {
            if (!Text::isASCII(storedKey) && Text::canonicallyEqual(storedKey, key)) return &value;
        }
        return nullptr;
    }
    found = dict.find(Text::nfc(key));
    if (found != dict.end()) return &found->second;
    for (const auto& [storedKey, value] : dict) {
        if (!Text::isASCII(storedKey) && Text::canonicallyEqual(storedKey, key)) return &value;
    }
    return nullptr;
}

// The canonical dictionary keys that a language code reaches, most specific first: "zh-Hant-TW"
// gives the canonical forms of zh-Hant-TW, zh-Hant and zh; "pt_BR" and "pt-BR" give the same.
std::vector<std::string> languageCandidates(std::string_view language) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= language.size(); ++i) {
        if (i == language.size() || language[i] == '-' || language[i] == '_') {
            if (i > start) parts.push_back(language.substr(start, i - start));
            start = i + 1;
        }
    }
    std::vector<std::string> candidates;
    for (std::size_t count = parts.size(); count > 0; --count) {
        std::string joined;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) joined += '-';
            joined += parts[i];
        }
        candidates.push_back(KeyNormalizer::canonical(joined));
    }
    return candidates;
}

// Converts one node; with a non-const node the texts are moved out instead of copied.
template <typename Node> ConfigValue convert(Node& node) {
    constexpr bool consume = !std::is_const_v<Node>;
    switch (node.kind()) {
    case AnyValue::Kind::text:
        if constexpr (consume) {
            return ConfigValue::string(std::move(*node.textPayload()));
        } else {
            return ConfigValue::string(*node.textPayload());
        }
    case AnyValue::Kind::integer:
        return ConfigValue::integer(*node.integerPayload());
    case AnyValue::Kind::floating:
        return ConfigValue::floating(*node.floatingPayload());
    case AnyValue::Kind::flag:
        return ConfigValue::boolean(*node.flagPayload());
    case AnyValue::Kind::list: {
        ConfigValue::Array elements;
        elements.reserve(node.listPayload()->size());
        for (auto& element : *node.listPayload())
            elements.push_back(convert(element));
        return ConfigValue::array(std::move(elements));
    }
    case AnyValue::Kind::map: {
        auto& entries = *node.mapPayload();
        struct Candidate {
            std::string canonicalKey;
            std::string ownedText;    // the NFC or printed key when the key text cannot serve as is
            std::string_view keyText; // NFC, so that ascending text order is byte order
            bool isCanonical;
        };
        // Reserved up front and never moved afterwards, so views into `ownedText` stay valid.
        std::vector<Candidate> candidates(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const AnyValue& key = entries[i].key;
            Candidate& candidate = candidates[i];
            const std::string* text = key.textPayload();
            if (text && Text::isASCII(*text)) {
                candidate.keyText = *text;
            } else {
                candidate.ownedText = text ? *text : key.description();
                if (!Text::isASCII(candidate.ownedText)) candidate.ownedText = Text::nfc(candidate.ownedText);
                candidate.keyText = candidate.ownedText;
            }
            candidate.canonicalKey = KeyNormalizer::canonical(candidate.keyText);
            candidate.isCanonical = candidate.keyText == candidate.canonicalKey;
        }
        // Entries whose key is not yet canonical come first, then canonical ones; within each
        // group by key text; later ones replace earlier ones with the same canonical key. So per
        // canonical key the last of that order wins: a canonically spelt key over any other
        // spelling, and among other spellings the greatest text. Equal texts keep their order.
        std::vector<std::size_t> order(entries.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
            const Candidate& a = candidates[left];
            const Candidate& b = candidates[right];
            if (int byKey = a.canonicalKey.compare(b.canonicalKey); byKey != 0) return byKey < 0;
            if (a.isCanonical != b.isCanonical) return b.isCanonical;
            if (int byText = a.keyText.compare(b.keyText); byText != 0) return byText < 0;
            return left < right;
        });
        ConfigValue::Dict dict;
        for (std::size_t i = 0; i < order.size(); ++i) {
            Candidate& candidate = candidates[order[i]];
            if (i + 1 < order.size() && candidates[order[i + 1]].canonicalKey == candidate.canonicalKey)
                continue;
            dict.emplace_hint(dict.end(), std::move(candidate.canonicalKey),
                              convert(entries[order[i]].value));
        }
        return ConfigValue::dict(std::move(dict));
    }
    case AnyValue::Kind::null:
        return ConfigValue::null();
    case AnyValue::Kind::other:
        return ConfigValue::string(*node.otherPayload());
    }
    return ConfigValue::null();
}

} // namespace

ConfigValue ConfigValue::fromAny(const AnyValue& node) {
    return convert(node);
}

ConfigValue ConfigValue::fromAny(AnyValue&& node) {
    return convert(node);
}

std::optional<std::string> ConfigValue::stringValue() const {
    switch (kind()) {
    case Kind::string:
        return *stringPayload();
    case Kind::integer:
        return Numbers::decimalText(*intPayload());
    case Kind::floating: {
        double value = *doublePayload();
        if (auto integral = Numbers::integralText(value, 1e15)) return integral;
        return Numbers::shortestText(value);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::int64_t> ConfigValue::intValue() const {
    switch (kind()) {
    case Kind::integer:
        return *intPayload();
    case Kind::floating:
        return Numbers::roundedInt64(*doublePayload());
    case Kind::string: {
        std::string text = Text::lowercased(Text::trimmed(*stringPayload(), Text::Whitespace::spacesAndTabs));
        std::string_view view = text;
        if (view.substr(0, 2) == "0x") return Numbers::parseHexInt64(view.substr(2));
        return Numbers::parseDecimalInt64(view);
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> ConfigValue::boolValue() const {
    switch (kind()) {
    case Kind::boolean:
        return *boolPayload();
    case Kind::integer:
        return *intPayload() != 0;
    case Kind::string: {
        std::string text = Text::lowercased(*stringPayload());
        if (text == "true" || text == "yes" || text == "1") return true;
        if (text == "false" || text == "no" || text == "0") return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> ConfigValue::stringList() const {
    if (auto text = stringValue()) return std::vector<std::string>{std::move(*text)};
    const Array* elements = arrayValue();
    if (!elements) return std::nullopt;
    std::vector<std::string> texts;
    for (const ConfigValue& element : *elements) {
        if (auto text = element.stringValue()) texts.push_back(std::move(*text));
    }
    return texts;
}

bool ConfigValue::isNullish() const {
    if (kind() == Kind::null) return true;
    const bool* flag = boolPayload();
    return flag && !*flag;
}

const ConfigValue* ConfigValue::operator[](const std::string& key) const {
    const Dict* dict = dictValue();
    return dict ? findEntry(*dict, key) : nullptr;
}

std::optional<std::string> ConfigValue::localized(const std::vector<std::string>& languages) const {
    if (auto text = stringValue()) return text;
    const Dict* dict = dictValue();
    if (!dict || dict->empty()) return std::nullopt;
    for (const std::string& language : languages) {
        for (const std::string& candidate : languageCandidates(language)) {
            if (const ConfigValue* entry = findEntry(*dict, candidate)) {
                if (auto text = entry->stringValue()) return text;
            }
        }
    }
    if (const ConfigValue* english = findEntry(*dict, "en")) {
        if (auto text = english->stringValue()) return text;
    }
    // Map order is byte order, which for UTF-8 is code-point order.
    for (const auto& [key, value] : *dict) {
        if (auto text = value.stringValue()) return text;
    }
    return std::nullopt;
}

bool ConfigValue::hasLocalizedEntry(const std::vector<std::string>& languages) const {
    const Dict* dict = dictValue();
    if (!dict) return false;
    for (const std::string& language : languages) {
        for (const std::string& candidate : languageCandidates(language)) {
            if (candidate == "en") continue;
            const ConfigValue* entry = findEntry(*dict, candidate);
            if (entry && entry->stringValue()) return true;
        }
    }
    return false;
}

bool operator==(const ConfigValue& a, const ConfigValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case ConfigValue::Kind::string:
        return Text::canonicallyEqual(*a.stringPayload(), *b.stringPayload());
    case ConfigValue::Kind::integer:
        return *a.intPayload() == *b.intPayload();
    case ConfigValue::Kind::floating:
        return *a.doublePayload() == *b.doublePayload(); // NaN equals nothing
    case ConfigValue::Kind::boolean:
        return *a.boolPayload() == *b.boolPayload();
    case ConfigValue::Kind::array:
        return *a.arrayValue() == *b.arrayValue();
    case ConfigValue::Kind::dict: {
        const ConfigValue::Dict& left = *a.dictValue();
        const ConfigValue::Dict& right = *b.dictValue();
        if (left.size() != right.size()) return false;
        // Keys spelt alike (always so for dicts from `fromAny`) compare in step; otherwise each
        // key is looked up by canonical equivalence.
        bool sameSpelling = std::equal(left.begin(), left.end(), right.begin(),
                                       [](const auto& x, const auto& y) { return x.first == y.first; });
        if (sameSpelling) {
            return std::equal(left.begin(), left.end(), right.begin(),
                              [](const auto& x, const auto& y) { return x.second == y.second; });
        }
        for (const auto& [key, value] : left) {
            const ConfigValue* other = findEntry(right, key);
            if (!other || !(value == *other)) return false;
        }
        return true;
    }
    case ConfigValue::Kind::null:
        return true;
    }
    return false;
}

} // namespace velmo
