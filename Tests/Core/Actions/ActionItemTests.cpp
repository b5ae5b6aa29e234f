#include "Actions/ActionItem.h"
#include "Locale/L10n.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

std::shared_ptr<const ExtensionPackage> package(std::optional<std::string> icon = std::nullopt) {
    auto made = std::make_shared<ExtensionPackage>("kr.example.tools", "Tools", "/ext/Tools.zozuvidozi");
    made->icon = std::move(icon);
    return made;
}

ActionItem extensionItem(std::string title, std::shared_ptr<const ExtensionPackage> owner = package(),
                         std::optional<IconSpec> icon = std::nullopt) {
    ExtensionAction action(title, ExtensionActionKind(ExtensionActionKind::NoOp{}));
    return ActionItem("ext.kr.example.tools.0", std::move(title), std::move(icon), {},
                      ActionKind::extensionAction(std::move(owner), std::move(action)));
}

TEST(BuiltinKindTest, RawValuesAreExact) {
    const char* names[] = {"cut",      "copy",       "paste",   "search", "openLink", "revealInFinder",
                           "findFile", "dictionary", "spelling"};
    ASSERT_EQ(std::size(names), allBuiltinKinds.size());
    for (std::size_t index = 0; index < allBuiltinKinds.size(); ++index) {
        EXPECT_EQ(rawValue(allBuiltinKinds[index]), names[index]);
        EXPECT_EQ(builtinKindFromRaw(names[index]), allBuiltinKinds[index]);
    }
    for (const char* text : {"Cut", "COPY", "RevealInFinder", "revealinfinder", "", "builtin.cut"})
        EXPECT_EQ(builtinKindFromRaw(text), std::nullopt) << text;
}

TEST(BuiltinActionsTest, NineItemsInKindOrderWithTheirRequirementAndIcon) {
    struct Expected {
        const char* id;
        const char* symbol;
        Requirement requirement;
    };
    const std::vector<Expected> table = {
        {"builtin.cut", "scissors", Requirement::cut()},
        {"builtin.copy", "doc.on.doc", Requirement::copy()},
        {"builtin.paste", "doc.on.clipboard", Requirement::paste()},
        {"builtin.search", "magnifyingglass", Requirement::text()},
        {"builtin.openLink", "link", Requirement::urls()},
        {"builtin.revealInFinder", "folder", Requirement::path()},
        {"builtin.findFile", "doc.text.magnifyingglass", Requirement::fileRefs()},
        {"builtin.dictionary", "character.book.closed", Requirement::word()},
        {"builtin.spelling", nullptr, Requirement::misspelled()},
    };
    std::vector<ActionItem> items = BuiltinActions::all();
    ASSERT_EQ(items.size(), table.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        const ActionItem& item = items[index];
        SCOPED_TRACE(item.id);
        EXPECT_EQ(item.id, table[index].id);
        ASSERT_TRUE(item.kind.get<ActionKind::Builtin>());
        EXPECT_EQ(item.kind.get<ActionKind::Builtin>()->kind, allBuiltinKinds[index]);
        std::string key = "action.builtin." + std::string(rawValue(allBuiltinKinds[index]));
        EXPECT_EQ(item.title, L10n::t(key));
        EXPECT_NE(item.title, key) << "the title has a text in the table";
        EXPECT_EQ(item.requirements, std::vector<Requirement>{table[index].requirement});
        IconSpec expectedIcon = table[index].symbol
                                    ? IconSpec::symbol(table[index].symbol)
                                    : IconSpec(IconSpec::Base::text(L10n::t("action.builtin.spelling.icon")));
        EXPECT_EQ(item.icon, expectedIcon);
        EXPECT_FALSE(item.isDeletable());
        EXPECT_FALSE(item.isFiller());
        EXPECT_EQ(item.tileID(), item.id);
        EXPECT_EQ(item.iconDirectory(), std::nullopt);
    }
}

TEST(ActionItemTest, SettingsTitleTakesOutPlaceholdersOfExtensionTitles) {
    struct Case {
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        {"Translate {durador text}", "Tools"},              // one word left: the package name
        {"{durador text}", "Tools"},                        // none left
        {"Look up {DURADOR Full Text} now", "Look up now"}, // any letter case, words rejoined
        {"Count\t{durador charcount}\n characters", "Count characters"},
        {"Two  words", "Two  words"},                 // no placeholder: unchanged
        {"Send {durador text", "Send {durador text"}, // unfinished: no placeholder match, two words
        {"{duradortext} x", "{duradortext} x"},       // no blank after the word: not a placeholder
    };
    for (const Case& c : cases)
        EXPECT_EQ(extensionItem(c.title).settingsTitle(), c.expected) << c.title;

    ActionItem builtin = BuiltinActions::all()[0];
    builtin.title = "Cut {durador text}";
    EXPECT_EQ(builtin.settingsTitle(), "Cut {durador text}");
}

TEST(ActionItemTest, IconsFallBackToPackageIconThenFirstCharacter) {
    ActionItem spacer("spacer.1", {}, std::nullopt, {}, ActionKind::spacer());
    EXPECT_EQ(spacer.imageIcon(), std::nullopt);
    EXPECT_EQ(spacer.settingsIcon(), IconSpec(IconSpec::Base::text("?")));

    ActionItem ownIcon = extensionItem("Éclair", package("star"), IconSpec::symbol("bolt"));
    EXPECT_EQ(ownIcon.imageIcon(), IconSpec::symbol("bolt"));
    EXPECT_EQ(ownIcon.settingsIcon(), IconSpec::symbol("bolt"));

    ActionItem packageIcon = extensionItem("Éclair", package("square star"));
    EXPECT_EQ(packageIcon.imageIcon(), IconSpec::parse("square star"));

    // The first character is a whole grapheme: "e" with a combining accent.
    ActionItem unusableIcon = extensionItem("e\u0301clair", package(""));
    EXPECT_EQ(unusableIcon.imageIcon(), std::nullopt);
    EXPECT_EQ(unusableIcon.settingsIcon(), IconSpec(IconSpec::Base::text("e\u0301")));

    ActionItem placeholderOnly = extensionItem("{durador text}", package());
    EXPECT_EQ(placeholderOnly.imageIcon(), std::nullopt);
    EXPECT_EQ(placeholderOnly.settingsIcon(), IconSpec(IconSpec::Base::text("T"))); // of the package name
}

TEST(ActionItemTest, ExtensionItemsShareTheirPackageTileAndFolder) {
    auto owner = package();
    ActionItem first = extensionItem("One", owner);
    ActionItem second = extensionItem("Two", owner);
    second.id = "ext.kr.example.tools.1";
    EXPECT_EQ(first.tileID(), "kr.example.tools");
    EXPECT_EQ(second.tileID(), first.tileID());
    EXPECT_EQ(first.iconDirectory(), std::filesystem::path("/ext/Tools.zozuvidozi"));
    EXPECT_TRUE(first.isDeletable());

    ActionItem separator("separator.a", {}, std::nullopt, {}, ActionKind::separator());
    EXPECT_TRUE(separator.isFiller());
    EXPECT_TRUE(separator.isSeparator());
    EXPECT_FALSE(separator.isSpacer());
    EXPECT_TRUE(separator.isDeletable());
}

TEST(BarEmphasisTest, OnlyTheExactCopyIdentifier) {
    EXPECT_TRUE(BarEmphasis::isEmphasized("builtin.copy"));
    for (const char* id : {"builtin.paste", "builtin.Copy", "BUILTIN.COPY", "builtin.copy ", "copy", ""})
        EXPECT_FALSE(BarEmphasis::isEmphasized(id)) << id;
}

} // namespace

} // namespace velmo
