/*
 * Turns launch arguments into option structs, then builds fixed demonstration content from such
 * options. Text passes through flag, value and integer first; the readers built on them add each
 * option's default and range, so an unusable argument falls back to a default or is skipped
 * instead of failing. The rest makes bar items, circle specs and a finder model, mostly by index
 * into small constant tables whose lengths the index arithmetic relies on. No state is kept
 * between calls, but ids such as "demo1" have to agree between the functions that use them.
 */
#include "VelmoLogic/Controller/DemoModes.h"

#include "Base/RawNames.h"
#include "Locale/L10n.h"
#include "Sense/Classifier/IntentName.h"
#include "Sense/Display/IntentCircles.h"

#include <algorithm>
#include <limits>

namespace velmo {

namespace DemoOptions {

// The whole argument has to match, so "--circles=3" does not raise the flag "--circles"; a caller
// that accepts both forms asks value as well.
bool flag(const Arguments& arguments, std::string_view name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

// The first match wins even when its text later proves unusable: given "--count=x" and then
// "--count=4", the caller gets "x". A bare "--count=" gives an empty string rather than nullopt,
// which keeps empty apart from absent.
std::optional<std::string> value(const Arguments& arguments, std::string_view prefix) {
    for (const auto& argument : arguments)
        if (argument.size() >= prefix.size() && std::string_view(argument).substr(0, prefix.size()) == prefix)
            return argument.substr(prefix.size());
    return std::nullopt;
}

std::optional<std::int64_t> integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Checked after the sign is gone, so a lone "-" ends here too. Eighteen nines still fit in 64
    // signed bits, so neither the loop below nor the negation can overflow. Leading zeros count
    // towards the eighteen.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return negative ? -number : number;
}

std::int64_t barCount(const Arguments& arguments) {
    auto raw = value(arguments, "--count=");
    auto count = raw ? integer(*raw) : std::nullopt;
    // "--count=0" and "--count=-3" both give 1, while "--count=abc" gives 7.
    return count ? std::max<std::int64_t>(*count, 1) : 7;
}

std::int64_t circleCount(const Arguments& arguments) {
    auto raw = value(arguments, "--circles=");
    auto count = raw ? integer(*raw) : std::nullopt;
    // An integer outside the range is pulled to the nearer end, 0 to 1 and 9 to 5; text that is no
    // integer gives 5.
    return count ? std::clamp<std::int64_t>(*count, 1, 5) : 5;
}

std::set<std::int64_t> installedCircles(const Arguments& arguments) {
    auto raw = value(arguments, "--installed=");
    if (!raw) return {0};
    std::set<std::int64_t> installed;
    std::size_t start = 0;
    // Each pass takes the piece up to the next comma, and the last piece moves start past the
    // size, which ends the loop. "1,,x,3" gives {1, 3}, as the empty piece and "x" are dropped. An
    // empty list gives an empty set, unlike an absent option, which gives {0}. Negative or large
    // indices are kept; specs just never asks for them.
    while (start <= raw->size()) {
        auto end = raw->find(',', start);
        if (end == std::string::npos) end = raw->size();
        if (auto index = integer(std::string_view(*raw).substr(start, end - start))) installed.insert(*index);
        start = end + 1;
    }
    return installed;
}

BarAppearance barAppearance(const Arguments& arguments) {
    BarAppearance appearance;
    // A name that is not known leaves the default of the struct in place; the same holds for
    // motion and hover.
    if (auto raw = value(arguments, "--theme="))
        if (auto theme = barThemeFromRaw(*raw)) appearance.theme = *theme;
    appearance.colorTiles = flag(arguments, "--tiles");
    if (auto raw = value(arguments, "--motion="))
        if (auto motion = barMotionFromRaw(*raw)) appearance.motion = *motion;
    if (auto raw = value(arguments, "--hover="))
        if (auto hover = barHoverFromRaw(*raw)) appearance.hover = *hover;
    if (flag(arguments, "--grid")) appearance.layout = BarAppearance::Layout::grid;
    // Has to come after "--hover=", since it writes the same field and is meant to win when both
    // are given.
    if (flag(arguments, "--no-magnify")) appearance.hover = BarAppearance::Hover::none;
    if (flag(arguments, "--no-ripple")) appearance.clickRipple = false;
    if (flag(arguments, "--click-shine")) appearance.clickShine = true;
    if (flag(arguments, "--no-shrink")) appearance.shrinkOnDismiss = false;
    return appearance;
}

Circles circles(const Arguments& arguments) {
    Circles options;
    options.count = circleCount(arguments);
    options.installed = installedCircles(arguments);
    if (auto raw = value(arguments, "--layout="))
        if (auto layout = intentCircleLayoutFromRaw(*raw)) options.layout = *layout;
    if (auto raw = value(arguments, "--tip=")) {
        if (*raw == "plus")
            options.tip = CircleTip{CircleTip::Target::finderDot, 0};
        else if (auto index = integer(*raw))
            options.tip = CircleTip{CircleTip::Target::circle, *index};
    }
    return options;
}

namespace {

// The steps "--step=" names; every other value shows the store step.
constexpr RawNameTable<SenseFinderModel::Step, 3> demoStepNames = {{
    {SenseFinderModel::Step::ask, "ask"},
    {SenseFinderModel::Step::make, "make"},
    {SenseFinderModel::Step::review, "review"},
}};

} // namespace

Finder finder(const Arguments& arguments) {
    Finder options;
    if (auto raw = value(arguments, "--theme="))
        if (auto theme = barThemeFromRaw(*raw)) options.theme = *theme;
    options.tiles = flag(arguments, "--tiles");
    // "store" is not in the table; it reaches the store step through the default, as any unknown
    // name does.
    if (auto raw = value(arguments, "--step="))
        if (auto step = RawNames::valueOf(demoStepNames, *raw)) options.step = *step;
    options.installing = flag(arguments, "--installing");
    options.error = flag(arguments, "--error");
    return options;
}

} // namespace DemoOptions

namespace DemoBar {

// Expects capital letters A to Z. Each letter becomes one four-byte symbol, and a pair of them is
// drawn as a flag.
std::string flag(std::string_view region) {
    std::string text;
    for (char letter : region) {
        // Regional indicator symbols U+1F1E6...U+1F1FF in UTF-8: F0 9F 87 A6+.
        const unsigned offset = static_cast<unsigned>(letter - 'A');
        text += "\xF0\x9F\x87";
        // Only the last byte varies: "US" has offsets 20 and 18, giving BA and B8. Z, at offset
        // 25, gives BF, the highest continuation byte UTF-8 allows, so no carry into the byte
        // before is needed.
        text += static_cast<char>(0xA6 + offset);
    }
    return text;
}

bool isLanguageItem(std::int64_t index) {
    // True for 6, 13, 20 and so on, the positions that fall on the last of the seven symbols. Keep
    // the 7 equal to the length of that table.
    return index % 7 == 6;
}

namespace {

BarItem plainItem(std::string id, std::int64_t number, std::optional<IconSpec> icon) {
    BarItem item;
    item.id = std::move(id);
    item.title = L10n::f("demo.item", {static_cast<long>(number)});
    item.icon = std::move(icon);
    return item;
}

} // namespace

// A count of zero or less gives an empty list. The two factories are called here, once per item
// they apply to, and it is the closures they return that run later; an empty factory leaves that
// action unset.
std::vector<BarItem> items(std::int64_t count, const std::function<std::function<void()>(std::int64_t)>& tap,
                           const std::function<std::function<void()>(std::int64_t)>& openAlternates) {
    std::vector<BarItem> result;
    for (std::int64_t index = 0; index < count; ++index) {
        const auto symbol = symbols[index % 7];
        auto item = plainItem("demo" + std::to_string(index), index, IconSpec::symbol(std::string(symbol)));
        if (isLanguageItem(index)) {
            // Replaces the symbol set just above, so the last symbol in the table is not shown by
            // these items.
            item.icon = IconSpec::parse(flag("US"));
            item.tooltip = L10n::f("bar.holdForAlternates", {item.title});
            if (openAlternates) item.openAlternates = openAlternates(index);
        }
        if (tap) item.perform = tap(index);
        result.push_back(std::move(item));
    }
    return result;
}

std::vector<BarItem> alternates(std::int64_t index, const std::function<void()>& tap) {
    std::vector<BarItem> result;
    for (std::int64_t k = 0; k < 6; ++k) {
        // The parent's id is the prefix, which keeps ids distinct between language items. The
        // numbers follow the parent too: item 6 gets "demo6.alt0" to "demo6.alt5", numbered 70 to
        // 75.
        auto item = plainItem("demo" + std::to_string(index) + ".alt" + std::to_string(k),
                              (index + 1) * 10 + k, IconSpec::parse(flag(alternateFlags[k])));
        item.perform = tap;
        result.push_back(std::move(item));
    }
    return result;
}

} // namespace DemoBar

namespace DemoCircles {

std::vector<IntentCircleSpec> specs(const DemoOptions::Circles& options) {
    static constexpr SenseCertainty certainties[] = {SenseCertainty::certain, SenseCertainty::certain,
                                                     SenseCertainty::candidate, SenseCertainty::candidate,
                                                     SenseCertainty::needsMeaning};
    // Clamped again although circleCount did so, because a caller can fill the struct itself and
    // certainties has just five entries to index.
    const auto count = std::clamp<std::int64_t>(options.count, 1, 5);
    std::vector<IntentCircleSpec> result;
    for (std::int64_t index = 0; index < count; ++index) {
        const std::string id(intents[index]);
        // With the default {0} and a count of 3, the first circle gets the installed action and
        // the other two get none.
        const bool installed = options.installed.contains(index);
        const auto action = installed ? std::optional<std::string>(installedAction) : std::nullopt;
        result.push_back(IntentCircleSpec::forIntent(id, action, certainties[index]));
    }
    return result;
}

} // namespace DemoCircles

namespace DemoFinder {

std::vector<StoreEntry> storeEntries() {
    struct Row {
        const char* shortcode;
        const char* identifier;
        const char* name;
        const char* description;
        std::optional<std::string> icon;
    };
    // The rows differ on purpose in what they exercise: the second has a description long enough
    // to wrap, the third has no icon.
    const Row rows[] = {
        {"demo1", "demo.one", "Polish Text", "Rewrite the selected text in a clearer, friendlier tone.",
         "symbol:wand.and.stars"},
        {"demo2", "demo.two", "Grammar Fix",
         "Fix spelling and grammar mistakes while keeping your voice. A longer description that wraps onto "
         "a second line.",
         "symbol:textformat"},
        {"demo3", "demo.three", "Shorten", "Make it shorter.", std::nullopt},
    };
    std::vector<StoreEntry> entries;
    for (const auto& row : rows) {
        StoreEntry::Fields fields;
        fields.shortcode = row.shortcode;
        fields.identifier = std::string(row.identifier);
        fields.name = row.name;
        fields.description = row.description;
        fields.version = "1.0";
        fields.icon = row.icon;
        // ".invalid" never resolves, so nothing is ever fetched from these.
        fields.downloadURL =
            std::string("https://store.velmo.invalid/demo/") + row.shortcode + ".vizivaruzov";
        fields.sha256 = std::string(64, '0');
        fields.size = 1;
        fields.license = "MIT";
        entries.push_back(StoreEntry::make(std::move(fields)));
    }
    return entries;
}

// Every field written here is set on each call, including the empty optionals, so filling the same
// model again with other options clears an earlier install or error.
void fill(SenseFinderModel& model, const DemoOptions::Finder& options) {
    model.intentName.set(IntentName::shortName("rewrite"));
    model.storeEntries.set(storeEntries());
    std::vector<IntentChoice> choices;
    for (const char* id : {"translate", "define", "cleanup"})
        choices.push_back(IntentChoice{id, IntentName::shortName(id), IntentName::sentence(id)});
    model.choices.set(std::move(choices));
    model.wantName.set(IntentName::sentence("rewrite"));
    model.snippet.set(std::string(snippet));
    model.snippetName.set("Demo");
    model.step.set(options.step);
    // The make step shows the assistant ready: with it never signed in, nothing else shows that.
    model.gate.set(ChatGPTGate::ready());
    // The id is the shortcode of the first row in storeEntries, and the error below uses that of
    // the second. Change them together, or the state no longer points at an entry. Both options
    // may be on at once, as they concern different entries.
    model.installingID.set(options.installing ? std::optional<std::string>("demo1") : std::nullopt);
    model.busy.set(options.installing);
    model.installError.set(options.error ? std::optional<FinderInstallError>(
                                               FinderInstallError{"demo2", std::string(installError)})
                                         : std::nullopt);
}

} // namespace DemoFinder

} // namespace velmo
