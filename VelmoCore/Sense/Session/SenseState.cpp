#include "Sense/Session/SenseState.h"

#include "Base/Text.h"

#include <array>
#include <cmath>

namespace velmo {

namespace {

struct KindRow {
    std::string_view kind;
    std::vector<std::string_view> prefixes;
};

const std::vector<KindRow>& kindRows() {
    static const std::vector<KindRow> rows = {
        {"email",
         {"com.apple.mail", "com.microsoft.outlook", "com.readdle.smartemail", "com.google.chrome.app.mail",
          "org.mozilla.thunderbird"}},
        {"messaging",
         {"com.apple.mobilesms", "com.apple.messages", "com.tinyspeck.slackmacgap", "ru.keepcoder.telegram",
          "net.whatsapp", "com.hnc.discord", "jp.naver.line", "com.kakao.kakaotalkmac",
          "com.microsoft.teams"}},
        {"browser",
         {"com.apple.safari", "com.google.chrome", "org.mozilla.firefox", "com.microsoft.edgemac",
          "com.brave.browser", "company.thebrowser.browser", "com.operasoftware.opera"}},
        {"notes",
         {"com.apple.notes", "md.obsidian", "notion.id", "com.evernote.evernote", "net.shinyfrog.bear",
          "com.culturedcode.thingsmac", "com.apple.reminders", "com.todoist.mac.todoist"}},
        {"terminal",
         {"com.apple.terminal", "com.googlecode.iterm2", "dev.warp.warp-stable", "net.kovidgoyal.kitty",
          "com.mitchellh.ghostty"}},
        {"code",
         {"com.apple.dt.xcode", "com.microsoft.vscode", "com.jetbrains", "com.sublimetext", "com.panic.nova",
          "dev.zed.zed", "com.todesktop.230313mzl4w4u92"}},
        {"spreadsheet", {"com.apple.iwork.numbers", "com.microsoft.excel", "com.google.sheets"}},
        {"document",
         {"com.apple.iwork.pages", "com.microsoft.word", "com.apple.textedit", "com.apple.preview",
          "com.apple.iwork.keynote", "com.microsoft.powerpoint", "com.adobe.acrobat"}},
        {"design",
         {"com.figma.desktop", "com.bohemiancoding.sketch3", "com.adobe.photoshop", "com.adobe.illustrator"}},
        {"calendar", {"com.apple.ical", "com.flexibits.fantastical2.mac", "com.busymac.busycal"}},
        {"maps", {"com.apple.maps"}},
    };
    return rows;
}

double roundedHalfAway(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Typed readers of a required member; false when it is missing or of another type.
bool read(const JSONValue::Object& object, const char* key, std::string& out) {
    const auto found = object.find(key);
    if (found == object.end() || !found->second.stringPayload()) return false;
    out = *found->second.stringPayload();
    return true;
}
bool read(const JSONValue::Object& object, const char* key, bool& out) {
    const auto found = object.find(key);
    if (found == object.end() || !found->second.boolPayload()) return false;
    out = *found->second.boolPayload();
    return true;
}
bool read(const JSONValue::Object& object, const char* key, double& out) {
    const auto found = object.find(key);
    if (found == object.end() || !found->second.numberPayload()) return false;
    out = *found->second.numberPayload();
    return true;
}
bool read(const JSONValue::Object& object, const char* key, std::int64_t& out) {
    double value = 0;
    if (!read(object, key, value) || value != std::trunc(value) || std::fabs(value) > 9.0e15) return false;
    out = static_cast<std::int64_t>(value);
    return true;
}
bool read(const JSONValue::Object& object, const char* key, std::vector<std::string>& out) {
    const auto found = object.find(key);
    if (found == object.end() || !found->second.arrayPayload()) return false;
    out.clear();
    for (const auto& item : *found->second.arrayPayload()) {
        if (!item.stringPayload()) return false;
        out.push_back(*item.stringPayload());
    }
    return true;
}
const JSONValue::Object* object(const JSONValue::Object& parent, const char* key) {
    const auto found = parent.find(key);
    return found == parent.end() ? nullptr : found->second.objectPayload();
}

} // namespace

std::string SenseAppKind::kind(const std::optional<std::string>& bundleID) {
    const std::string lower = bundleID ? Text::lowercased(*bundleID) : std::string();
    for (const auto& row : kindRows())
        for (std::string_view prefix : row.prefixes)
            if (lower.starts_with(prefix)) return std::string(row.kind);
    return "other";
}

SenseState SenseState::build(std::string_view text, const SenseFacts& facts,
                             const std::optional<std::string>& appName,
                             const std::optional<std::string>& appBundleID, bool editable,
                             const std::string& userLanguage, const std::vector<std::string>& recentActions) {
    SenseState state;
    state.app = {appName.value_or("Unknown"), SenseAppKind::kind(appBundleID)};
    state.field.editable = editable;
    state.selection.text = Text::graphemePrefix(text, maxTextLength);
    state.selection.language = facts.language.value_or("und");
    state.selection.languageConfidence = roundedHalfAway(facts.languageConfidence, 2);
    state.selection.chars = static_cast<std::int64_t>(facts.chars);
    state.selection.words = static_cast<std::int64_t>(facts.words);
    state.selection.lines = static_cast<std::int64_t>(facts.lines);
    for (auto shape : facts.looksLike)
        state.selection.looksLike.emplace_back(rawValue(shape));
    state.detected.dates = facts.dates;
    state.detected.dates.insert(state.detected.dates.end(), facts.datePhrases.begin(),
                                facts.datePhrases.end());
    if (state.detected.dates.size() > 3) state.detected.dates.resize(3);
    state.detected.urls = static_cast<std::int64_t>(facts.urls);
    state.detected.emails = static_cast<std::int64_t>(facts.emails);
    state.detected.phones = static_cast<std::int64_t>(facts.phones);
    state.detected.addresses = static_cast<std::int64_t>(facts.addresses);
    state.detected.amounts = static_cast<std::int64_t>(facts.amounts.size());
    state.detected.units = static_cast<std::int64_t>(facts.quantities.size());
    state.user.language = userLanguage;
    const std::size_t skip = recentActions.size() > 5 ? recentActions.size() - 5 : 0;
    state.user.recentInApp.assign(recentActions.begin() + static_cast<std::ptrdiff_t>(skip),
                                  recentActions.end());
    return state;
}

JSONValue SenseState::json() const {
    return JSONValue::Object{
        {"app", JSONValue::Object{{"name", app.name}, {"kind", app.kind}}},
        {"field", JSONValue::Object{{"editable", field.editable}}},
        {"selection", JSONValue::Object{{"text", selection.text},
                                        {"language", selection.language},
                                        {"chars", static_cast<double>(selection.chars)},
                                        {"words", static_cast<double>(selection.words)},
                                        {"lines", static_cast<double>(selection.lines)},
                                        {"language_confidence", selection.languageConfidence},
                                        {"looks_like", JSONValue::strings(selection.looksLike)}}},
        {"detected", JSONValue::Object{{"dates", JSONValue::strings(detected.dates)},
                                       {"urls", static_cast<double>(detected.urls)},
                                       {"emails", static_cast<double>(detected.emails)},
                                       {"phones", static_cast<double>(detected.phones)},
                                       {"addresses", static_cast<double>(detected.addresses)},
                                       {"amounts", static_cast<double>(detected.amounts)},
                                       {"units", static_cast<double>(detected.units)}}},
        {"user", JSONValue::Object{{"language", user.language},
                                   {"recent_in_app", JSONValue::strings(user.recentInApp)}}},
    };
}

std::optional<SenseState> SenseState::fromJSON(const JSONValue& json) {
    const auto* top = json.objectPayload();
    if (!top) return std::nullopt;
    const auto* app = object(*top, "app");
    const auto* field = object(*top, "field");
    const auto* selection = object(*top, "selection");
    const auto* detected = object(*top, "detected");
    const auto* user = object(*top, "user");
    if (!app || !field || !selection || !detected || !user) return std::nullopt;
    SenseState state;
    const bool complete =
        read(*app, "name", state.app.name) && read(*app, "kind", state.app.kind) &&
        read(*field, "editable", state.field.editable) && read(*selection, "text", state.selection.text) &&
        read(*selection, "language", state.selection.language) &&
        read(*selection, "language_confidence", state.selection.languageConfidence) &&
        read(*selection, "chars", state.selection.chars) &&
        read(*selection, "words", state.selection.words) &&
        read(*selection, "lines", state.selection.lines) &&
        read(*selection, "looks_like", state.selection.looksLike) &&
        read(*detected, "dates", state.detected.dates) && read(*detected, "urls", state.detected.urls) &&
        read(*detected, "emails", state.detected.emails) &&
        read(*detected, "phones", state.detected.phones) &&
        read(*detected, "addresses", state.detected.addresses) &&
        read(*detected, "amounts", state.detected.amounts) &&
        read(*detected, "units", state.detected.units) && read(*user, "language", state.user.language) &&
        read(*user, "recent_in_app", state.user.recentInApp);
    if (!complete) return std::nullopt;
    return state;
}

} // namespace velmo
