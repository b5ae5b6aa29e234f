/*
 * Checks how extensions are installed, offered, placed in the bar and removed, with the
 * confirmation, alerts, pasteboard, secrets and selection replaced by doubles from the fixture. A
 * typical test writes a snippet or package, builds the controller with makeUpkeep, acts through
 * installs() or the panel's callbacks, then reads back the questions asked, the saved settings,
 * the log and the staging folder. An install stages the file, asks where needed and commits, so
 * many tests end by checking that nothing is left staged. The doubles keep recording across the
 * steps of a test; where a count must belong to one action, the record is cleared first.
 */
#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Settings/VelmoPaths.h"
#include "Store/StoreEntry.h"
#include "Support/UpkeepFixture.h"

#include <algorithm>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// Builds a snippet that opens a web address and so installs from a drop without a question. The
// comment in its first line carries the word that marks a text as a snippet; the clipboard test
// below uses a similar text without it, which is rejected.
std::string yamlSnippet(const std::string& identifier) {
    return "# #durador\nidentifier: " + identifier + "\nname: " + identifier +
           "\nurl: https://x.org/{text}\n";
}

// The same header written as shell comments, so the text is also a runnable script. Running a
// script needs a permission, which is what makes a drop of this snippet ask first.
std::string shellSnippet(const std::string& identifier) {
    return "#!/bin/sh\n# #durador\n# identifier: " + identifier + "\n# name: " + identifier + "\necho hi\n";
}

// An absent identifier stands for a listing that does not say which package it holds; an install
// from it has nothing to compare with the package's own identifier.
StoreEntry listing(const std::string& shortcode, std::optional<std::string> identifier) {
    StoreEntry::Fields fields;
    fields.shortcode = shortcode;
    fields.identifier = std::move(identifier);
    fields.name = shortcode;
    fields.version = "1";
    return StoreEntry::make(std::move(fields));
}

// Tells whether some line starts with the prefix; rfind with position 0 can match only at the
// start. Matching the beginning is enough because the failure lines go on with an error text that
// the tests do not fix.
bool hasLine(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

} // namespace

// MARK: Installing a package

// The wording follows the store record: a store install over an identifier without a record is a
// reinstall, then an update; a file install over it drops the record and reads reinstall again.
TEST_F(UpkeepFixture, StoreInstallsAskReinstallThenUpdateAndAFileInstallDropsTheRecord) {
    // This package is on disk before the controller starts and has no store record, which is why
    // the first store install reads reinstall and not update.
    writePackage(local, "Tool.zozuvidozi", "com.example.tool", 1);
    auto& app = makeUpkeep();
    const fs::path file = folder.path() / "offer" / "tool.yaml";
    writeFile(file, yamlSnippet("com.example.tool"));
    const auto entry = listing("tool", "com.example.tool");
    struct Step {
        std::optional<StoreEntry> entry;
        const char* message;
        const char* button;
        bool recordAfter;
    };
    // The steps build on each other and must run in this order: the first leaves the record that
    // turns the second into an update, and the third, a file install without an entry, removes it
    // again.
    const Step steps[] = {
        {entry, "install.confirm.reinstall", "common.reinstall", true},
        {entry, "install.confirm.update", "common.update", true},
        {std::nullopt, "install.confirm.reinstall", "common.reinstall", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.message);
        EXPECT_EQ(app.installs().installPackage(file, step.entry), StoreInstallResult::installed());
        ASSERT_FALSE(confirmation.asked.empty());
        // Questions accumulate over the steps, so the last one belongs to the step just run.
        EXPECT_EQ(confirmation.asked.back().message, L10n::f(step.message, {"com.example.tool"}));
        EXPECT_EQ(confirmation.asked.back().confirmTitle, L10n::t(step.button));
        EXPECT_EQ(confirmation.asked.back().cancelTitle, L10n::t("common.cancel"));
        EXPECT_EQ(app.session().settings().storeInstalls.count("com.example.tool") != 0, step.recordAfter);
    }
    // All three installs concern the same identifier, so they must end as one extension and not as
    // copies beside the package that was there first.
    EXPECT_EQ(app.session().extensions().size(), 1u);
    EXPECT_EQ(stagedLeft(), 0u);
}

// A listing that names another identifier warns in the question, is never an update, logs the
// mismatch and keeps the record under the package's identifier, dropping the shortcode's old one.
TEST_F(UpkeepFixture, AMismatchedListingWarnsAndRecordsUnderThePackageIdentifier) {
    auto& app = makeUpkeep();
    const fs::path file = folder.path() / "offer" / "tool.yaml";
    writeFile(file, yamlSnippet("com.example.tool"));
    // The matching install comes first to leave a record. With that record the next install would
    // read update, so the reinstall wording below shows that the mismatch takes precedence.
    ASSERT_EQ(app.installs().installPackage(file, listing("tool", "com.example.tool")),
              StoreInstallResult::installed());
    ASSERT_EQ(app.installs().installPackage(file, listing("tool", "com.example.other")),
              StoreInstallResult::installed());
    const auto& question = confirmation.asked.back();
    EXPECT_EQ(question.message, L10n::f("install.confirm.reinstall", {"com.example.tool"}));
    const std::string warning = "\n\u26A0\uFE0F " + L10n::f("warn.store.identifierMismatch",
                                                            {"com.example.other", "com.example.tool"});
    // The size is checked first because the subtraction below is unsigned: with a shorter text it
    // would wrap around and substr would throw instead of failing the test cleanly.
    ASSERT_GE(question.informative.size(), warning.size());
    EXPECT_EQ(question.informative.substr(question.informative.size() - warning.size()), warning);
    EXPECT_TRUE(hasLine(
        logged(),
        "[Store] 스토어 목록 식별자(com.example.other)와 패키지 식별자(com.example.tool)가 다릅니다"));
    // The mismatched listing must not add a second record under its own identifier; the one record
    // stays under the identifier found in the package.
    ASSERT_EQ(app.session().settings().storeInstalls.size(), 1u);
    EXPECT_EQ(app.session().settings().storeInstalls.at("com.example.tool").shortcode, "tool");

    // Another listing with the same shortcode under another identifier takes the record over.
    writeFile(folder.path() / "offer" / "second.yaml", yamlSnippet("com.example.second"));
    // The shortcode belongs to one record at a time. Installing com.example.second from the same
    // listing therefore removes the record of com.example.tool, and the count stays at one.
    ASSERT_EQ(
        app.installs().installPackage(folder.path() / "offer" / "second.yaml", listing("tool", std::nullopt)),
        StoreInstallResult::installed());
    ASSERT_EQ(app.session().settings().storeInstalls.size(), 1u);
    EXPECT_EQ(app.session().settings().storeInstalls.count("com.example.second"), 1u);
}

// Every way an install ends short of a commit leaves nothing staged; only a failed commit reloads.
TEST_F(UpkeepFixture, InstallsThatEndShortLeaveNothingStagedAndOnlyAFailedCommitReloads) {
    struct Case {
        const char* name;
        const char* file;
        // Runs while the question is open, so a row can change the disk between staging and
        // commit.
        std::function<void()> during;
        bool answer;
        StoreInstallResult::Kind result;
        bool alert;
        bool reloads;
        const char* logPrefix;
    };
    // A lambda cannot capture a data member by itself, so the path is copied into a local that the
    // last row takes by value.
    const fs::path drive = this->drive;
    // The rows stop at different points. Declining ends quietly with no alert. The unsupported
    // file fails while staging. Removing the staging folder lets the install reach the commit,
    // which fails and reloads the extensions. Removing the drive is noticed after the answer but
    // before the commit, so there is an alert and no reload.
    const Case cases[] = {
        {"declined", "tool.yaml", {}, false, StoreInstallResult::Kind::cancelled, false, false, nullptr},
        {"unsupported file",
         "picture.pdf",
         {},
         true,
         StoreInstallResult::Kind::failed,
         true,
         false,
         "[picture.pdf] 설치 실패(스테이징): "},
        {"staging gone before the commit", "tool.yaml", [this] { fs::remove_all(stagingFolder()); }, true,
         StoreInstallResult::Kind::failed, true, true, "[com.example.tool] 설치 실패(커밋): "},
        {"drive gone during the question", "tool.yaml", [drive] { fs::remove_all(drive); }, true,
         StoreInstallResult::Kind::failed, true, false, "[iCloud] 편집 차단: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(cloud);
        auto& app = makeUpkeep(cloud);
        // Cleared after the controller is built, so that reloads from its start are not counted as
        // the install's. The log file goes too, or a line from an earlier row could satisfy the
        // check.
        hooks.clear();
        alerts.shown.clear();
        fs::remove(folder.path() / "velmo.log");
        const fs::path file = folder.path() / "offer" / c.file;
        writeFile(file, yamlSnippet("com.example.tool"));
        confirmation.answers = {c.answer};
        confirmation.during = c.during;
        EXPECT_EQ(app.installs().installPackage(file, std::nullopt).kind, c.result);
        confirmation.during = nullptr;
        EXPECT_EQ(!alerts.shown.empty(), c.alert);
        if (c.alert) {
            EXPECT_EQ(alerts.shown.front().first, L10n::t("alert.installFailed"));
        }
        EXPECT_EQ(hookCount("extensions") > 0, c.reloads);
        if (c.logPrefix) {
            EXPECT_TRUE(hasLine(logged(), c.logPrefix)) << c.logPrefix;
        }
        EXPECT_EQ(stagedLeft(), 0u);
        EXPECT_FALSE(fs::exists(VelmoPaths::extensionsURL(cloud) / "com.example.tool.zozuvidozi"));
        controller.reset();
        // Creating an existing folder does nothing, so this has an effect only after the row that
        // removed the drive; the next row would otherwise start without it.
        fs::create_directories(drive);
    }
}

TEST_F(UpkeepFixture, BlockedEditsStageNothing) {
    // The gate reports a sync in progress, so the install must be refused before it stages or
    // asks. The message is compared with that of an equal gate, which keeps the wording out of the
    // test.
    auto& app = makeUpkeep(local, SyncEditGate{true, false});
    const fs::path file = folder.path() / "offer" / "tool.yaml";
    writeFile(file, yamlSnippet("com.example.tool"));
    const auto result = app.installs().installPackage(file, std::nullopt);
    EXPECT_EQ(result.kind, StoreInstallResult::Kind::failed);
    const SyncEditGate busy{true, false};
    EXPECT_EQ(result.message, busy.blockMessage().value_or(""));
    EXPECT_TRUE(confirmation.asked.empty());
    // The staging folder need not exist here, since nothing should have been staged; if it does
    // exist, it must be empty.
    EXPECT_FALSE(fs::exists(stagingFolder()) && stagedLeft() != 0);
}

// MARK: Snippet offer

namespace {

// A snippet padded with a comment of "e" + U+0301 clusters to `characters` characters.
std::string paddedSnippet(const std::string& head, std::size_t characters) {
    std::string text = head + "# ";
    // Each added cluster is two code points and three bytes but one character, so a text of 5000
    // characters is far longer in bytes and shows that the limit counts characters. The loop stops
    // one short, at 4999, because the final newline is the last character. A head already longer
    // than asked for is returned unshortened in length.
    while (Text::graphemeCount(text) + 1 < characters)
        text += "e\u0301";
    return text + "\n";
}

} // namespace

TEST_F(UpkeepFixture, TheOfferTakesValidSnippetsUpToTheLimitAndStagesNothingItKeeps) {
    auto& app = makeUpkeep();
    const std::string head = yamlSnippet("com.example.tool");
    std::string capitals = head;
    capitals.replace(capitals.find("durador"), 7, "DurAdor");
    struct Case {
        const char* name;
        std::string text;
        SnippetInstallMode mode;
        bool offered;
    };
    // The limit is inclusive: 5000 characters are offered and 5001 are not. The marker word is
    // found in any case, but a sentence that merely contains it is no snippet. The last row ends
    // in a complete snippet behind 3 MiB of filler and still must not be offered.
    const Case cases[] = {
        {"exactly at the limit", paddedSnippet(head, 5000), SnippetInstallMode::ghost, true},
        {"one over the limit", paddedSnippet(head, 5001), SnippetInstallMode::ghost, false},
        {"the word in capitals", capitals, SnippetInstallMode::card, true},
        {"only mentions the word", "notes about durador snippets", SnippetInstallMode::ghost, false},
        {"mode off", head, SnippetInstallMode::off, false},
        {"megabytes of text", std::string(3 << 20, 'x') + head, SnippetInstallMode::ghost, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto edited = app.session().settings();
        edited.snippetInstall = c.mode;
        // The mode is part of the saved settings, so it has to be saved before the offer is made;
        // with the mode off even a valid snippet gives none.
        ASSERT_TRUE(app.session().saveSettings(edited));
        const auto offer = app.installs().makeSnippetOffer(c.text);
        EXPECT_EQ(offer.has_value(), c.offered);
        if (offer) {
            EXPECT_EQ(offer->text, c.text);
            EXPECT_EQ(offer->preview.identifier, "com.example.tool");
        }
        EXPECT_EQ(stagedLeft(), 0u);
    }
    // Checks the helper itself: if it missed the length by one, the two rows around the limit
    // would prove nothing.
    EXPECT_EQ(Text::graphemeCount(paddedSnippet(head, 5000)), 5000u);
}

// A harmless snippet dropped into the bar installs without a question, flashes success and shows
// its button at the drop position 0.7 s later; the order keeps it there.
TEST_F(UpkeepFixture, AHarmlessDropInstallsQuietlyAndTheButtonsFollowAtTheDropPosition) {
    auto& app = makeUpkeep();
    ASSERT_TRUE(app.selectionRoad().startMonitoring(false));
    // The reader holds the text that the next selection will return; ending the gesture starts the
    // reading, and settle lets the queued work finish so that the bar is up.
    reader.next = selection(yamlSnippet("com.example.tool"));
    monitor.onSelectionEnded(Point{10, 10}, SelectionGesture::drag);
    settle();
    ASSERT_EQ(panel().shown.size(), 1u);
    const auto shown = barIDs(0);
    // At least two ordinary actions are needed before the ghost, because the drop goes between the
    // first and the second.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.back(), "snippet.ghost");
    EXPECT_TRUE(panel().shown.front().back().isGhost);

    panel().calls.clear();
    // Position 1 means before the action that was second, so the order should become shown[0], the
    // new action, shown[1].
    panel().model().press.onGhostDrop(1);
    EXPECT_TRUE(confirmation.asked.empty());
    EXPECT_EQ(panel().calls, (std::vector<std::string>{"success", "finish current keep"}));
    EXPECT_FALSE(app.installs().snippetOffer().has_value());
    // One millisecond before the 0.7 seconds are over the bar has received no further call; the
    // next one brings the update.
    main.advance(699ms);
    EXPECT_EQ(panel().calls.size(), 2u);
    main.advance(1ms);
    ASSERT_EQ(panel().calls.back(), "update");
    const auto newIDs = app.installs().extensionActionIDs("com.example.tool");
    ASSERT_EQ(newIDs.size(), 1u);
    EXPECT_EQ(panel().updatedNew.back(), (std::set<std::string>{newIDs.front()}));
    const auto& items = panel().model().items.get();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[1].id, newIDs.front());
    EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](const BarItem& item) { return item.isGhost; }));
    const auto& order = app.session().settings().actionOrder;
    const auto placed = std::find(order.begin(), order.end(), newIDs.front());
    ASSERT_NE(placed, order.end());
    // Makes sure the new action is not the last in the order before the entry after it is read.
    ASSERT_NE(std::next(placed), order.end());
    EXPECT_EQ(*std::next(placed), shown[1]);
}

// A snippet with a permission asks when dropped or clicked; declining keeps the offer and its
// ghost; the card's completed slide installs without asking and updates the bar at once.
TEST_F(UpkeepFixture, ADangerousSnippetAsksExceptFromTheCard) {
    auto& app = makeUpkeep();
    ASSERT_TRUE(app.selectionRoad().startMonitoring(false));
    reader.next = selection(shellSnippet("com.example.shell"));
    monitor.onSelectionEnded(Point{10, 10}, SelectionGesture::drag);
    settle();
    ASSERT_EQ(barIDs(0).back(), "snippet.ghost");

    // The one prepared answer declines the question that the drop will raise.
    confirmation.answers = {false};
    panel().model().press.onGhostDrop(0);
    EXPECT_EQ(confirmation.asked.size(), 1u);
    EXPECT_TRUE(app.installs().snippetOffer().has_value());
    EXPECT_FALSE(app.installs().snippetInstalling());
    EXPECT_EQ(panel().model().items.get().back().id, "snippet.ghost");
    EXPECT_EQ(stagedLeft(), 0u);

    panel().calls.clear();
    panel().model().snippet.onCardInstall();
    // The count is still the one question from the declined drop, so the card asked nothing of its
    // own.
    EXPECT_EQ(confirmation.asked.size(), 1u);
    EXPECT_EQ(panel().calls, (std::vector<std::string>{"update"}));
    EXPECT_EQ(app.installs().extensionActionIDs("com.example.shell").size(), 1u);
    // The offer is gone: another drop does nothing.
    panel().model().press.onGhostDrop(0);
    EXPECT_EQ(confirmation.asked.size(), 1u);
}

// MARK: Placing new actions

TEST_F(UpkeepFixture, NewActionsArePlacedAtTheirPositionAndUnloadedIdentifiersKeepTheirPlace) {
    auto& app = makeUpkeep();
    ASSERT_TRUE(app.selectionRoad().startMonitoring(false));
    reader.next = selection("hello");
    monitor.onSelectionEnded(Point{10, 10}, SelectionGesture::drag);
    settle();
    const auto visible = barIDs(0);
    ASSERT_GE(visible.size(), 3u);
    // The package is written after the bar is shown, so its action is loaded but not among the
    // visible ones; the rows decide whether it is.
    writePackage(local, "New.zozuvidozi", "com.example.new", 1);
    app.session().reloadExtensionsNow();
    const auto newID = app.installs().extensionActionIDs("com.example.new").at(0);

    struct Case {
        const char* name;
        std::optional<std::int64_t> position;
        bool visibleAlready;
        // What follows the new action in the visible order; none: it comes after the last one.
        std::optional<std::string> before;
    };
    // Positions outside the bar are moved to its nearest end: -4 acts like 0, and 99 acts like no
    // position at all. In the last row the new action already stands in front, and the position
    // counts the other actions without it, so 1 means before visible[1] and not before visible[0].
    const Case cases[] = {
        {"at the front", 0, false, visible[0]},
        {"below zero", -4, false, visible[0]},
        {"past the end", 99, false, std::nullopt},
        {"at the end", std::nullopt, false, std::nullopt},
        {"moved when already visible", 1, true, visible[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto edited = app.session().settings();
        // Each row starts from the same saved order, with an identifier that no loaded extension
        // provides and a spacer between two visible actions.
        edited.actionOrder = {visible[0], "ext.com.example.gone.a", "spacer.x1", visible[1]};
        ASSERT_TRUE(app.session().saveSettings(edited));
        auto items = panel().shown.front();
        if (c.visibleAlready) {
            BarItem already;
            already.id = newID;
            items.insert(items.begin(), already);
        }
        panel().model().items.setAlways(items);
        app.installs().placeNewActions("com.example.new", c.position);
        const auto& order = app.session().settings().actionOrder;
        auto at = [&order](const std::string& id) {
            return std::find(order.begin(), order.end(), id) - order.begin();
        };
        // For a missing identifier the lambda gives the size of the order, so this proves that the
        // new action was saved before its position is used as an index.
        ASSERT_LT(at(newID), static_cast<long>(order.size()));
        if (c.before) {
            EXPECT_EQ(order[static_cast<std::size_t>(at(newID)) + 1], *c.before);
        } else {
            EXPECT_GT(at(newID), at(visible.back()));
        }
        // The identifier of an extension that is not loaded stays right after its predecessor.
        EXPECT_EQ(at("ext.com.example.gone.a") - at(visible[0]), at(newID) == at(visible[0]) + 1 ? 2 : 1);
    }
    // Nothing loaded for an identifier: nothing saved.
    const auto before = app.session().settings().actionOrder;
    // With the record empty beforehand, any hook fired by a needless save would show up below.
    hooks.clear();
    app.installs().placeNewActions("com.example.missing", 0);
    EXPECT_EQ(app.session().settings().actionOrder, before);
    EXPECT_TRUE(hooks.empty());
}

// MARK: Clipboard and removal

TEST_F(UpkeepFixture, CopiedPackagesInstallOneByOneAndCopiedTextIsCheckedBeforeStaging) {
    auto& app = makeUpkeep();
    const fs::path offer = folder.path() / "offer";
    writeFile(offer / "one.yaml", yamlSnippet("com.example.one"));
    writeFile(offer / "Two Tools.YML", yamlSnippet("com.example.two"));
    writeFile(offer / "paper.pdf", "%PDF-1.4");
    // The first item lists two files separated by line breaks, one of them a PDF that must be
    // skipped. The second has a percent-encoded blank in its path and an extension in capitals,
    // and both must be understood. The third is a valid snippet as text, which is left alone
    // because files were copied along with it. That makes two questions, one for each package.
    pasteboard.copyFromElsewhere(
        {{{"public.file-url", "file://" + (offer / "one.yaml").string() + "\r\nfile://" +
                                  (offer / "paper.pdf").string() + "\r\n"}},
         {{"public.file-url", "file://" + (offer / "Two%20Tools.YML").string()}},
         {{Platform::PasteboardType::plainText, yamlSnippet("com.example.text")}}});
    app.installs().installSnippetFromClipboard();
    EXPECT_EQ(confirmation.asked.size(), 2u);
    EXPECT_EQ(app.installs().extensionActionIDs("com.example.one").size(), 1u);
    EXPECT_EQ(app.installs().extensionActionIDs("com.example.two").size(), 1u);
    EXPECT_TRUE(app.installs().extensionActionIDs("com.example.text").empty());

    struct Case {
        const char* name;
        std::string text;
        const char* errorKey;
        bool asked;
    };
    // Text that is too long or empty is refused with its own alert. Blanks count as text, so they
    // pass the empty check and fail in staging like the text without the marker; for those two
    // rows the log is checked after the loop instead of the alert's wording. No row may reach the
    // question.
    const Case cases[] = {
        {"too long", std::string(5001, 'a'), "install.snippetTooLong", false},
        {"empty", "", "install.clipboardEmpty", false},
        {"only blanks", "   ", nullptr, false},
        {"not a snippet", "identifier: com.example.plain\nurl: https://x.org\n", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        confirmation.asked.clear();
        alerts.shown.clear();
        pasteboard.copyFromElsewhere({{{Platform::PasteboardType::plainText, c.text}}});
        app.installs().installSnippetFromClipboard();
        EXPECT_EQ(!confirmation.asked.empty(), c.asked);
        if (c.errorKey) {
            ASSERT_EQ(alerts.shown.size(), 1u);
            EXPECT_EQ(alerts.shown.front(),
                      std::make_pair(L10n::t("alert.installFailed"), L10n::t(c.errorKey)));
        }
        EXPECT_EQ(stagedLeft(), 0u);
    }
    const auto lines = logged();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                // The log is not cleared between rows, so a count of exactly two
                                // also shows that the long and the empty text never got as far as
                                // staging.
                                return line.rfind("[클립보드] 설치 실패(스니펫 스테이징): ", 0) == 0;
                            }),
              2);
}

TEST_F(UpkeepFixture, RemovalTakesTheSecretsOptionsAndStoreRecordAlong) {
    // Two secret options and a plain one, because their values are kept in different places:
    // secrets in the vault, the plain value in the settings.
    writePackage(
        local, "Keyed.zozuvidozi", "com.example.keyed", 1,
        "options:\n  - identifier: token\n    type: secret\n  - identifier: other\n    type: secret\n"
        "  - identifier: plain\n    type: string\n");
    auto& app = makeUpkeep();
    auto edited = app.session().settings();
    edited.extensionOptions["com.example.keyed"].insert_or_assign("plain", OptionValue::string("x"));
    edited.storeInstalls.emplace("com.example.keyed", StoreInstallRecord("keyed", "keyed@1", clock.now()));
    ASSERT_TRUE(app.session().saveSettings(edited));
    const std::string prefix = "ext/com.example.keyed/";
    ASSERT_TRUE(vault->write("a", prefix + "token"));
    ASSERT_TRUE(vault->write("b", prefix + "other"));
    // The package declares no option named retired, so this secret is removed only if the removal
    // goes by the account prefix and not by the declared options. The write below it has another
    // extension's prefix and must survive.
    ASSERT_TRUE(vault->write("c", prefix + "retired"));
    ASSERT_TRUE(vault->write("keep", "ext/com.example.kept/token"));
    // Reset after the setup, so that the requests counted below come from the removal alone.
    flushRequests = 0;

    app.installs().removeExtension(VelmoPaths::extensionsURL(local) / "Keyed.zozuvidozi");
    EXPECT_FALSE(fs::exists(VelmoPaths::extensionsURL(local) / "Keyed.zozuvidozi"));
    for (const char* account : {"token", "other", "retired"})
        EXPECT_FALSE(vault->read(prefix + account).has_value()) << account;
    EXPECT_EQ(vault->read("ext/com.example.kept/token"), "keep");
    EXPECT_GE(flushRequests, 2);
    EXPECT_EQ(app.session().settings().extensionOptions.count("com.example.keyed"), 0u);
    EXPECT_EQ(app.session().settings().storeInstalls.count("com.example.keyed"), 0u);
    EXPECT_TRUE(app.session().extensions().empty());

    // A folder outside the extensions folder is refused, and the extensions reload all the same.
    hooks.clear();
    app.installs().removeExtension(folder.path() / "elsewhere.zozuvidozi");
    // The alerts were not cleared after the first removal, so a single one here also shows that
    // the successful removal raised none.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.front().first, L10n::t("alert.removeFailed"));
    EXPECT_EQ(hookCount("extensions"), 1);
}

TEST_F(UpkeepFixture, ARemovalRefusedByTheEditGateChangesNothing) {
    writePackage(local, "Keyed.zozuvidozi", "com.example.keyed", 1);
    // The package is written before the controller is built with the blocking gate, so there is
    // something to remove. The refusal must show one alert, leave the folder in place and, unlike
    // the refused folder above, not reload the extensions.
    auto& app = makeUpkeep(local, SyncEditGate{true, false});
    hooks.clear();
    app.installs().removeExtension(VelmoPaths::extensionsURL(local) / "Keyed.zozuvidozi");
    EXPECT_TRUE(fs::exists(VelmoPaths::extensionsURL(local) / "Keyed.zozuvidozi"));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(hooks.empty());
}

} // namespace velmo
