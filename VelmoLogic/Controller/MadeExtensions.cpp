// Extensions the maker makes or fixes: their identifiers, their install, their place on the bar
// right after the search button, the extensions the maker may fix, and the in-place save of a fix.

#include "Actions/ActionRegistry.h"
#include "Base/Text.h"
#include "Extension/SnippetParser.h"
#include "Library/InstallSummary.h"
#include "Locale/L10n.h"
#include "Maker/MadeExtensionIdentifier.h"
#include "VelmoLogic/Controller/MakerFlows.h"
#include "VelmoLogic/Controller/SenseTexts.h"

#include <algorithm>

namespace velmo {

namespace {

std::string snippetName(const std::string& snippet) {
    auto parsed = SnippetParser::parse(snippet, true);
    if (!parsed) return {};
    const auto* value = parsed->config["name"];
    return value && value->stringPayload() ? *value->stringPayload() : std::string();
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

} // namespace

std::string MakerFlows::identifierForMadeSnippet(const std::string& snippet) const {
    std::set<std::string> taken;
    for (const auto& loaded : data_.extensions())
        if (const auto* package = loaded.package()) taken.insert(package->identifier);
    return MadeExtensionIdentifier::generate(snippetName(snippet), taken);
}

void MakerFlows::recordMadeIntents(const std::string& extensionID, const std::vector<std::string>& intents) {
    if (intents.empty()) return;
    auto record = SenseTexts::storedMadeIntents(env_.defaults);
    record[extensionID] = intents;
    JSONValue::Object object;
    for (const auto& [identifier, list] : record) {
        JSONValue::Array array;
        for (const auto& intent : list)
            array.emplace_back(intent);
        object[identifier] = JSONValue(std::move(array));
    }
    (void)env_.defaults.set(SenseTexts::madeIntentsKey, JSONValue(std::move(object)));
}

std::optional<std::string> MakerFlows::installMadeSnippet(const std::string& snippet,
                                                          const std::vector<std::string>& intents) {
    const std::string title = L10n::t("alert.installFailed");
    if (data_.editsBlocked(true, title)) return std::nullopt;
    auto staged = data_.library().stageSnippet(snippet);
    if (!staged) {
        data_.presentError(staged.error(), title);
        return std::nullopt;
    }
    // A made snippet asks only when it wants a permission or replaces an installed extension; new
    // entitlements alone do not make it ask.
    const bool replaces = !staged->replaces.empty();
    const bool ask = SnippetPreview(staged->package, replaces).isDangerous() || replaces;
    auto installed = installs_.confirmAndCommit(*staged, ask);
    if (!installed) return std::nullopt;
    recordMadeIntents(*installed, intents);
    placeMadeAfterSearch(*installed);
    state_.extensionsChanged.notify();
    state_.settingsChanged.notify();
    return installed;
}

void MakerFlows::placeMadeAfterSearch(const std::string& extensionID) {
    auto actionIDs = [&] { return installs_.extensionActionIDs(extensionID); };
    auto newIDs = actionIDs();
    if (newIDs.empty()) {
        data_.reloadExtensionsNow();
        newIDs = actionIDs();
    }
    if (newIDs.empty()) {
        logLine("만든 확장의 액션을 찾지 못해 바에 놓지 못했습니다", extensionID);
        return;
    }
    auto edited = data_.settings();
    auto items = BuiltinActions::all();
    items.insert(items.end(), data_.extensionItems().begin(), data_.extensionItems().end());
    std::vector<std::string> order;
    for (const auto& item : ActionRegistry::ordered(items, edited.actionOrder))
        order.push_back(item.id);
    edited.actionOrder = MadeExtensionPlacement::afterSearch(order, newIDs);
    for (const auto& id : newIDs)
        edited.disabledActionIDs.erase(id);
    if (data_.saveSettings(edited))
        logLine("만든 확장을 바의 검색 버튼 뒤에 놓았습니다: " + joined(newIDs, ", "), extensionID);
}

std::vector<EditableExtension> MakerFlows::editableExtensions() const {
    if (!editableOfLoad_) {
        std::vector<EditableExtension> found;
        for (const auto& loaded : data_.extensions()) {
            const auto* package = loaded.package();
            if (loaded.isSyncing || !package) continue;
            auto snippet = ExtensionEditSource::snippet(loaded.directory);
            if (!snippet) continue;
            EditableExtension editable;
            editable.identifier = package->identifier;
            editable.name = package->name;
            editable.icon = package->icon;
            editable.directory = loaded.directory;
            editable.snippet = std::move(*snippet);
            found.push_back(std::move(editable));
        }
        Text::sortInFileBrowserOrder(
            found, [](const EditableExtension& editable) -> std::string_view { return editable.name; });
        editableOfLoad_ = std::move(found);
    }
    std::set<std::string> storeIDs;
    for (const auto& [identifier, record] : data_.settings().storeInstalls)
        storeIDs.insert(identifier);
    auto result = *editableOfLoad_;
    for (auto& editable : result)
        editable.savesAsCopy = ExtensionEditSource::savesAsCopy(editable.identifier, storeIDs);
    return result;
}

std::optional<std::string> MakerFlows::saveFixedExtension(const std::string& snippet,
                                                          const EditableExtension& editable,
                                                          const std::vector<std::string>& intents) {
    if (editable.savesAsCopy) return installMadeSnippet(snippet, intents);
    if (data_.editsBlocked(true, L10n::t("alert.installFailed"))) return std::nullopt;
    auto replaced = data_.library().replaceContents(editable.directory, snippet, false);
    if (!replaced) {
        logLine("고친 확장 저장 실패(원본으로 되돌림): " + data_.errorText(replaced.error()),
                editable.identifier);
        data_.presentError(replaced.error(), L10n::t("make.saveFailed"));
        data_.reloadExtensionsNow();
        return std::nullopt;
    }
    recordMadeIntents(editable.identifier, intents);
    data_.reloadExtensionsNow();
    logLine("ChatGPT로 고친 확장을 저장했습니다(식별자·바 자리 유지)", editable.identifier);
    state_.extensionsChanged.notify();
    state_.settingsChanged.notify();
    return editable.identifier;
}

} // namespace velmo
