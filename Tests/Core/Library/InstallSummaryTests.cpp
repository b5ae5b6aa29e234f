/*
 * Checks two views of an extension package: SnippetPreview, with its action count, permissions and
 * danger flag, and the text that installSummary builds line by line. Small builders make the
 * actions and a package called "Tool" around them, and a case sets just the parts it is about.
 * Expected texts are built through L10n too, so the tests compare lines and their order rather
 * than the wording of one language.
 */
#include "Library/ExtensionLibrary.h"
#include "Library/InstallSummary.h"
#include "Locale/L10n.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using K = ExtensionActionKind;
using P = SnippetPreview::Permission;

ExtensionAction action(ExtensionActionKind kind, std::vector<ExtensionAction> submenu = {}) {
    ExtensionAction made("Action", std::move(kind));
    made.submenu = std::move(submenu);
    return made;
}

ExtensionAction url() {
    return action(K::Url{"https://example.com/{text}"});
}
ExtensionAction shell() {
    return action(
        K::ShellScript{ScriptSource::inlineScript("echo"), std::nullopt, std::nullopt, ShellMode::login});
}
ExtensionAction apple() {
    return action(K::AppleScript{ScriptSource::inlineScript("beep"), std::nullopt, {}});
}
ExtensionAction keys() {
    return action(K::KeyStrokes{});
}
ExtensionAction script() {
    return action(K::JavaScript{ScriptSource::inlineScript("x")});
}

// usesJavaScript is set by hand and not worked out from the actions, so a case can combine the two
// freely.
ExtensionPackage package(std::vector<ExtensionAction> actions, std::vector<std::string> entitlements = {},
                         bool usesJavaScript = false) {
    ExtensionPackage made("com.example.tool", "Tool", "/x/Tool.zozuvidozi");
    made.actions = std::move(actions);
    made.entitlements = std::move(entitlements);
    made.usesJavaScript = usesJavaScript;
    return made;
}

// Joins one part per pair with ", " in the order given, so the caller has to pass the counts in
// the order that the summary uses.
std::string actionsLine(const std::vector<std::pair<std::string, std::int64_t>>& counts) {
    std::string parts;
    for (const auto& [label, count] : counts)
        parts += (parts.empty() ? "" : ", ") + L10n::f("install.summary.actionCount", {label, count});
    return L10n::f("install.summary.actions", {parts});
}

TEST(SnippetPreviewTest, CountsRunnableActionsAndListsPermissionsInTheirOrder) {
    struct Case {
        const char* name;
        ExtensionPackage package;
        std::int64_t count;
        std::vector<P> permissions;
    };
    // Has no actions, so its count is 0, yet a population of 3 with JavaScript on is enough for
    // the dynamic permission.
    auto withPopulation = package({}, {}, true);
    withPopulation.population = 3;
    // A submenu holder is not counted itself: a NoOp over two shell actions gives 2, and the shell
    // permission appears once. Entitlements match in any letter case but as whole words, so
    // "dynamic-lists" gives no permission, and they give none while usesJavaScript is false.
    const std::vector<Case> cases = {
        {"one url", package({url()}), 1, {}},
        {"submenu holder", package({action(K::NoOp{}, {shell(), shell()})}), 2, {P::shell}},
        {"order", package({keys(), apple(), shell(), url()}), 4, {P::shell, P::appleScript, P::keyPress}},
        {"javascript",
         package({script()}, {"Network", "SCRIPT", "dynamic"}, true),
         1,
         {P::network, P::script, P::dynamic}},
        {"no javascript", package({url()}, {"network", "dynamic"}), 1, {}},
        {"population", withPopulation, 0, {P::dynamic}},
        {"dynamic-lists", package({script()}, {"dynamic-lists"}, true), 1, {}},
    };
    for (const auto& c : cases) {
        SnippetPreview preview(c.package, false);
        EXPECT_EQ(preview.actionCount, c.count) << c.name;
        EXPECT_EQ(preview.permissions, c.permissions) << c.name;
        EXPECT_EQ(preview.isDangerous(), !c.permissions.empty()) << c.name;
    }
    SnippetPreview replacing(package({url()}), true);
    EXPECT_TRUE(replacing.replacesExisting);
    EXPECT_EQ(replacing.identifier, "com.example.tool");
    EXPECT_EQ(replacing.name, "Tool");
}

TEST(SnippetPreviewTest, PermissionRawValuesReadBack) {
    for (P permission : SnippetPreview::allPermissions())
        EXPECT_EQ(SnippetPreview::permissionFromRaw(SnippetPreview::rawValue(permission)), permission);
    // The round trip above would still hold if a raw value changed in both directions, so two are
    // pinned as text. Reading is case-sensitive: "Shell" gives nothing.
    EXPECT_EQ(SnippetPreview::rawValue(P::appleScript), "appleScript");
    EXPECT_EQ(SnippetPreview::rawValue(P::keyPress), "keyPress");
    EXPECT_EQ(SnippetPreview::permissionFromRaw("Shell"), std::nullopt);
}

TEST(InstallSummaryTest, LinesFollowTheActionsEntitlementsAndModule) {
    const std::string identifier = L10n::f("install.summary.identifier", {std::string("com.example.tool")});

    EXPECT_EQ(installSummary(package({url()})),
              identifier + "\n" + actionsLine({{L10n::t("action.kind.url"), 1}}));

    // The two URL actions merge into one count of 2 and the NoOp appears in no count. Entitlements
    // are shown as written, "Network, Dynamic", although matching ignores their case.
    auto mixed = package({url(), script(), url(), shell(), action(K::NoOp{})}, {"Network", "Dynamic"}, true);
    std::vector<std::pair<std::string, std::int64_t>> counts = {
        {L10n::t("action.kind.url"), 2}, {"JavaScript", 1}, {L10n::t("action.kind.shellScript"), 1}};
    // Sorts by label, the first half of each pair. The labels come from L10n, so their order is
    // not known before the test runs.
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(installSummary(mixed),
              identifier + "\n" + actionsLine(counts) + "\n" + L10n::t("install.summary.shell") + "\n" +
                  L10n::f("install.summary.entitlements", {std::string("Network, Dynamic")}) + "\n" +
                  L10n::t("install.summary.network") + "\n" + L10n::t("install.summary.dynamic"));

    // A module without actions brings an extra "pending" line. Once one action is there, as below,
    // that line goes and the module line stays.
    auto moduleOnly = package({}, {}, true);
    moduleOnly.module = "main.js";
    EXPECT_EQ(installSummary(moduleOnly), identifier + "\n" +
                                              L10n::f("install.summary.jsModule", {std::string("main.js")}) +
                                              "\n" + L10n::t("install.summary.jsModulePending"));
    moduleOnly.actions = {script()};
    EXPECT_EQ(installSummary(moduleOnly), identifier + "\n" + actionsLine({{"JavaScript", 1}}) + "\n" +
                                              L10n::f("install.summary.jsModule", {std::string("main.js")}));

    // usesJavaScript stays false here, so the entitlement is listed but brings no network line.
    auto notScript = package({apple()}, {"network"});
    EXPECT_EQ(installSummary(notScript),
              identifier + "\n" + actionsLine({{"AppleScript", 1}}) + "\n" +
                  L10n::t("install.summary.appleScript") + "\n" +
                  L10n::f("install.summary.entitlements", {std::string("network")}));
}

} // namespace

} // namespace velmo
