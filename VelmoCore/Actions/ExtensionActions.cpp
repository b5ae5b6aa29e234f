#include "Actions/ExtensionActions.h"

#include "Base/Regex.h"
#include "Base/Text.h"
#include "Extension/ExtensionOption.h"
#include "Extension/JSHost.h"
#include "Run/ScriptVariables.h"

#include <cstdlib>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velmo {

namespace ExtensionActions {

namespace {

bool hasPlaceholder(const std::string& title) {
    return Text::contains(Text::lowercased(title), "{durador ");
}

// Runs nothing, opens nothing and says nothing of its own.
bool isInert(const ExtensionAction& action) {
    return action.kind.is<ExtensionActionKind::NoOp>() && action.submenu.empty() && !action.submenuFunction;
}

bool isShown(const ExtensionAction& action) {
    return !isInert(action) || action.labelOnly || hasPlaceholder(action.title);
}

ActionItem itemOf(std::string id, const std::shared_ptr<const ExtensionPackage>& package,
                  const ExtensionAction& action) {
    std::optional<IconSpec> icon = action.icon ? IconSpec::parse(*action.icon) : std::nullopt;
    return ActionItem(std::move(id), action.title, std::move(icon), {},
                      ActionKind::extensionAction(package, action));
}

// Each shown action of `list` under `prefix` + its index in the whole list.
void appendShown(std::vector<ActionItem>& items, const std::string& prefix,
                 const std::shared_ptr<const ExtensionPackage>& package,
                 const std::vector<ExtensionAction>& list) {
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (isShown(list[index]))
            items.push_back(itemOf(prefix + std::to_string(index), package, list[index]));
    }
}

// Population and submenu functions never see the values of secret options; password options
// are the user's own to hand on and stay.
JSInvocation withoutSecrets(const ExtensionPackage& package, JSInvocation invocation) {
    for (const ExtensionOption& option : package.options) {
        if (option.kind == ExtensionOption::Kind::secret) invocation.options.erase(option.identifier);
    }
    return invocation;
}

// What word segmentation counts as words: segments that hold letters, digits or ideographs,
// never runs of blanks or punctuation.
std::size_t wordCount(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !words) std::abort(); // ICU data missing: nothing can work
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    words->setText(unicode);
    std::size_t count = 0;
    words->first();
    while (words->next() != icu::BreakIterator::DONE) {
        if (words->getRuleStatus() >= UBRK_WORD_NONE_LIMIT) ++count;
    }
    return count;
}

// A title placeholder in any letter case; compiled once and shared, since a Regex is immutable.
const Regex& titlePlaceholder() {
    static const Regex pattern = *Regex::make("\\{durador [^}]*\\}", RegexOptions{.caseInsensitive = true});
    return pattern;
}

} // namespace

bool isDisplayOnly(const ExtensionAction& action) {
    return isInert(action) && (action.labelOnly || hasPlaceholder(action.title));
}

std::vector<ActionItem> items(const std::vector<std::shared_ptr<const ExtensionPackage>>& packages) {
    std::vector<ActionItem> items;
    for (const auto& package : packages)
        appendShown(items, "ext." + package->identifier + ".", package, package->actions);
    return items;
}

std::vector<ActionItem> dynamicItems(const std::shared_ptr<const ExtensionPackage>& package,
                                     const JSInvocation& invocation) {
    if (!package->population || !package->jsHost) return {};
    const std::vector<ExtensionAction> actions =
        package->jsHost->populate(*package->population, 0, std::nullopt, withoutSecrets(*package, invocation),
                                  package->actionDefaults, package->name, package->languages);
    std::vector<ActionItem> items;
    appendShown(items, "ext." + package->identifier + ".dyn.", package, actions);
    return items;
}

std::vector<ActionItem> submenuItems(const ActionItem& item, const std::optional<JSInvocation>& invocation) {
    const auto* extension = item.kind.get<ActionKind::Extension>();
    if (!extension) return {};
    const ExtensionPackage& package = *extension->package;
    const ExtensionAction& action = extension->action;
    std::vector<ExtensionAction> populated;
    const bool fromFunction = action.submenuFunction && package.jsHost && invocation;
    if (fromFunction) {
        const std::int64_t level = (action.dynamic ? action.dynamic->level : 0) + 1;
        const ConfigValue::Dict defaults = {{"title", ConfigValue::string(package.name)}};
        populated = package.jsHost->populate(*action.submenuFunction, level, action.dynamic,
                                             withoutSecrets(package, *invocation), defaults, package.name,
                                             package.languages);
    }
    std::vector<ActionItem> items;
    appendShown(items, item.id + ".", extension->package, fromFunction ? populated : action.submenu);
    return items;
}

std::string displayTitle(std::string_view title, std::string_view text) {
    const ScriptVariables::Values counts = {
        {"charcount", std::to_string(Text::graphemeCount(text))},
        {"wordcount", std::to_string(wordCount(text))},
    };
    return ScriptVariables::substitute(title, counts, [](const std::string& value) { return value; });
}

std::string settingsTitle(const std::string& title, const std::string& packageName) {
    if (!hasPlaceholder(title)) return title;
    auto withoutPlaceholders = titlePlaceholder().replacingAll(title, " ");
    // The replacement holds no group reference, so it cannot fail; keep the title if it ever did.
    if (!withoutPlaceholders) return title;
    const std::vector<std::string> words =
        Text::splitWords(*withoutPlaceholders, Text::Whitespace::whiteSpaceAndNewlines);
    if (words.size() < 2) return packageName;
    return Text::joined(words, " ");
}

} // namespace ExtensionActions

} // namespace velmo
