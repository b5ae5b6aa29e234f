/*
 * Tests the extensions settings from the wording of a single row up to the whole page, with
 * widgets drawn offscreen over a real settings model. The fixture replaces the model's outside
 * services with lambdas that record saves, secret writes, installs and removals. Background work
 * runs inline, but its replies wait in a manual main queue, so a test can look at a field before
 * and after main.runAll(). Input reaches widgets as hand-made Qt events or hand-emitted signals,
 * and animations follow a fake clock that the tests advance.
 */
#include "Base/Defaults.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Maker/ExtensionMakerModel.h"
#include "Maker/MadeExtensionIdentifier.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Settings/OptionResolver.h"
#include "Storefront/StoreModel.h"
#include "Support/BarModelTesting.h"
#include "Support/OffscreenApplication.h"
#include "Support/StoreTesting.h"
#include "Velmo/Settings/ExtensionDetailPane.h"
#include "Velmo/Settings/ExtensionRowViews.h"
#include "Velmo/Settings/ExtensionsPage.h"
#include "Velmo/Settings/OptionField.h"
#include "Velmo/Settings/QtSettingsDialogs.h"
#include "Velmo/Settings/ShortcutRecorderView.h"
#include "VelmoLogic/Settings/ExtensionListing.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

namespace velmo {
namespace {

using ExtensionListing::Tint;
using testing::LanguageScope;
namespace fs = std::filesystem;

using Kind = ExtensionActionKind;

// The path comes from the name, not the identifier, so tests select a package as "/ext/Tidy"
// whatever its identifier is.
ExtensionPackage package(const std::string& identifier, const std::string& name = "Tidy") {
    return ExtensionPackage(identifier, name, "/ext/" + name);
}

LoadedExtension loaded(ExtensionPackage made, const std::string& folder = "") {
    // The folder is worked out before made is moved from on the next line. An empty folder falls
    // back to the package's name.
    const fs::path directory = "/ext/" + (folder.empty() ? made.name : folder);
    return LoadedExtension(directory, LoadedExtension::Result(std::move(made)), 0, false);
}

// An entry whose configuration could not be found. With syncing set, the same error is shown as a
// folder still arriving instead of a broken one.
LoadedExtension failed(const std::string& folder, bool syncing = false) {
    return LoadedExtension("/ext/" + folder,
                           LoadedExtension::Result(unexpected(ExtensionLoadError::noConfig())), 0, syncing);
}

Kind shellKind() {
    Kind::ShellScript shell;
    shell.script = ScriptSource::inlineScript("echo");
    return shell;
}

Kind appleKind() {
    Kind::AppleScript apple;
    apple.script = ScriptSource::inlineScript("beep");
    return apple;
}

ExtensionAction action(Kind kind) {
    return ExtensionAction("a", std::move(kind));
}

StoreSubmissionRecord submission(StoreSubmissionRecord::ReviewStatus status,
                                 std::optional<std::string> reason = std::nullopt) {
    // The id and kind are filler; the tests vary the status and the reason.
    StoreSubmissionRecord record;
    record.id = "s1";
    record.kind = "new";
    record.status = status;
    record.reason = std::move(reason);
    return record;
}

// Every descendant widget inheriting `className`, in creation order. By class name: this program
// is not position-independent, so Qt's own type tests (findChildren) find nothing here.
std::vector<QWidget*> descendants(QObject* root, const char* className = "QWidget") {
    std::vector<QWidget*> found;
    for (QObject* child : root->children()) {
        // isWidgetType makes the static_cast below valid, and inherits compares class names
        // through the meta-object.
        if (child->isWidgetType() && child->inherits(className))
            found.push_back(static_cast<QWidget*>(child));
        // Recurses into children that did not match as well, so a line edit inside a plain
        // container is found. The root itself is not part of the result.
        for (QWidget* deeper : descendants(child, className))
            found.push_back(deeper);
    }
    return found;
}

// A settings model on a manual main queue, whose vault is a map that can refuse writes.
class ExtensionsFixture : public ::testing::Test {
protected:
    ExtensionsFixture() {
        // Comes first because Qt needs an application object before any widget is made.
        offscreenApplication();
        language =
            std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
        store = StoreModel::make(StoreModel::Environment{});
        maker = ExtensionMakerModel::create(std::make_shared<ManualQueue>());
        SettingsModel::Services services;
        services.main = &main;
        // Runs the job on the spot, so a vault read or write has happened by the time the
        // triggering call returns. Its effect on the model still waits for main.
        services.background = [](std::function<void()> work) { work(); };
        services.readSecret = [this](const std::string& account) -> std::optional<std::string> {
            const auto found = vault.find(account);
            if (found == vault.end()) return std::nullopt;
            return found->second;
        };
        services.writeSecret = [this](const std::string& account, const std::string& secret) {
            // Logged before the refusal check, so writes lists attempts and vault lists what was
            // accepted.
            writes.emplace_back(account, secret);
            if (vaultRefuses) return false;
            // An empty secret means removal: the account disappears from the vault instead of
            // holding an empty value.
            if (secret.empty()) {
                vault.erase(account);
            } else {
                vault[account] = secret;
            }
            return true;
        };
        // The lambda reads the flag at call time, so a test can take the keyring away after the
        // model is built.
        services.secretsUsable = [this] { return keyring; };
        services.confirmation =
            std::make_shared<QtDestructiveConfirmation>(nullptr, [this](QMessageBox& box) {
                // The test's answer acts on the open box. If it leaves the box open, as the
                // default answer does, the box is rejected, so an unanswered question counts as no
                // and the test does not hang.
                answer(box);
                if (box.isVisible()) box.reject();
            });
        services.store = store;
        services.maker = maker;
        // The save callback receives the complete settings, so the entries of saved are successive
        // snapshots rather than single changes.
        model = SettingsModel::make(
            VelmoSettings(), language, [this](const VelmoSettings& settings) { saved.push_back(settings); },
            services);
        model->handlers.install = [this](const fs::path& file) { installs.push_back(file); };
        model->handlers.remove = [this](const fs::path& folder) { removals.push_back(folder); };
    }

    // Gives nullopt when the extension or the option has no entry, which keeps "not stored" apart
    // from a stored empty string.
    std::optional<OptionValue> stored(const std::string& extension, const std::string& option) const {
        const auto& options = model->settings->extensionOptions;
        const auto found = options.find(extension);
        if (found == options.end() || !found->second.count(option)) return std::nullopt;
        return found->second.at(option);
    }

    // Declared first so that English is in force before the other members are built, and stays so
    // until they are gone.
    LanguageScope english{AppLanguage::en};
    MemoryDefaults defaults;
    // The model holds this queue's address, so the queue is declared before the model and outlives
    // it.
    ManualQueue main;
    std::shared_ptr<LanguageModel> language;
    std::shared_ptr<StoreModel> store;
    std::shared_ptr<ExtensionMakerModel> maker;
    std::shared_ptr<SettingsModel> model;
    std::map<std::string, std::string> vault;
    // Makes a write fail while the keyring still counts as usable. Together with keyring set to
    // false it stands for a desktop without a secret store, and the field words the two cases
    // differently.
    bool vaultRefuses = false;
    bool keyring = true;
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<VelmoSettings> saved;
    std::vector<fs::path> installs;
    std::vector<fs::path> removals;
    std::function<void(QMessageBox&)> answer = [](QMessageBox&) {};
};

// --- What rows and details show ----------------------------------------------------------------------

TEST(ExtensionListingTest, TheKindTagIsTheHighestRankingKind) {
    LanguageScope english{AppLanguage::en};
    const Kind url = Kind::Url{"https://example.com/{text}"};
    const Kind shell = shellKind();
    const Kind apple = appleKind();
    const Kind none = Kind::NoOp{};
    struct Case {
        std::vector<Kind> kinds;
        bool javaScript;
        std::optional<std::string> label;
    };
    // The expected labels use both names, so the cases would prove nothing about rank if a shell
    // script were also called AppleScript.
    const std::string shellName = Kind(shell).displayName();
    ASSERT_NE(shellName, "AppleScript");
    // AppleScript wins whether it comes before or after the shell action, so rank decides and not
    // position. A URL action with usesJavaScript gives "JavaScript", while no-op actions, like an
    // empty list, give no tag.
    const Case cases[] = {
        {{url, shell}, false, shellName},       {{url, shell, apple}, false, "AppleScript"},
        {{apple, shell}, false, "AppleScript"}, {{url}, true, "JavaScript"},
        {{none, none}, false, std::nullopt},    {{}, false, std::nullopt},
    };
    for (const auto& test : cases) {
        auto made = package("p");
        for (const auto& kind : test.kinds)
            made.actions.push_back(action(kind));
        made.usesJavaScript = test.javaScript;
        EXPECT_EQ(ExtensionListing::kindLabel(made), test.label) << test.kinds.size();
    }
}

TEST(ExtensionListingTest, SubtitlesAndStatusTagsFollowTheirOrder) {
    LanguageScope english{AppLanguage::en};
    auto described = package("p");
    described.description = "Line one\nLine two";
    EXPECT_EQ(ExtensionListing::subtitle(loaded(described)).text, "Line one Line two");
    // A run of white space shrinks to one space and is not trimmed further, so this description
    // yields a single space.
    described.description = " \t ";
    EXPECT_EQ(ExtensionListing::subtitle(loaded(described)).text, " ");
    EXPECT_EQ(ExtensionListing::subtitle(failed("Broken")),
              (ExtensionListing::Subtitle{L10n::t("error.extension.noConfig"), Tint::orange}));
    EXPECT_EQ(ExtensionListing::subtitle(failed("Coming", true)).text, L10n::t("extensions.syncing"));

    const auto rejected = submission(StoreSubmissionRecord::ReviewStatus::rejected, "too big");
    const auto pending = submission(StoreSubmissionRecord::ReviewStatus::pending);
    struct Case {
        LoadedExtension entry;
        bool paused;
        bool update;
        // Null means there is no submission. Otherwise it points at one of the two records above,
        // which outlive the cases.
        const StoreSubmissionRecord* record;
        std::optional<ExtensionListing::Tag> tag;
    };
    // The first row has a pause, an update and a submission at once and shows the pause. Taking
    // them away one at a time brings out the update and then the submission. A broken entry gets
    // an icon without text, and a syncing one gets no tag.
    const Case cases[] = {
        {loaded(package("p")), true, true, &pending,
         ExtensionListing::Tag{"Paused", std::nullopt, Tint::orange}},
        {loaded(package("p")), false, true, &pending,
         ExtensionListing::Tag{"Update", "arrow.up.circle.fill", Tint::accent}},
        {loaded(package("p")), false, false, &rejected,
         ExtensionListing::Tag{L10n::t("extensions.submission.rejectedNoReason"), "xmark.octagon",
                               Tint::orange}},
        {loaded(package("p")), false, false, &pending,
         ExtensionListing::Tag{L10n::t("extensions.submission.pending"), "clock", Tint::none}},
        {failed("Broken"), false, false, nullptr,
         ExtensionListing::Tag{"", "exclamationmark.triangle.fill", Tint::orange}},
        {failed("Coming", true), false, false, nullptr, std::nullopt},
        {loaded(package("p")), false, false, nullptr, std::nullopt},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ExtensionListing::statusTag(test.entry, test.paused, test.update, test.record), test.tag)
            << test.entry.directory;

    // The help text has room for what the tag leaves out: it gives the rejection's reason and
    // names the update as well, one part to a line.
    EXPECT_EQ(ExtensionListing::helpText("Tidy", &rejected, true),
              "Tidy\n" + L10n::f("extensions.submission.rejected", {"too big"}) + "\nUpdate");
    EXPECT_EQ(ExtensionListing::submissionBadge(rejected).tint, Tint::orange);
}

TEST(ExtensionListingTest, StoreVersionAndOrigin) {
    LanguageScope english{AppLanguage::en};
    auto store = StoreModel::make(StoreModel::Environment{});
    const auto at = Time::SystemTime{};
    struct Case {
        std::string fileID;
        std::optional<std::string> version;
    };
    const Case cases[] = {{"x@1.2", "1.2"}, {"x12", "x12"}, {"", std::nullopt}, {"@@", std::nullopt}};
    for (const auto& test : cases) {
        // Replaces the whole map, so no record from the previous case is left.
        store->records.set({{"id.x", StoreInstallRecord("x", test.fileID, at)}});
        EXPECT_EQ(ExtensionListing::storeOrigin("id.x", store.get()).version, test.version) << test.fileID;
    }

    const std::string made = std::string(MadeExtensionIdentifier::prefix) + "tidy-1a2b";
    EXPECT_EQ(ExtensionListing::storeOrigin(made, store.get()).origin, "ChatGPT");
    EXPECT_EQ(ExtensionListing::storeOrigin("org.other", store.get()).origin, std::nullopt);
    auto listed = listedPackage("tidy", "1.0", "bytes");
    listed.identifier = made;
    // The identifier still has the prefix for made extensions, but a listing in the store's index
    // takes precedence over it.
    store->index.set(StoreIndex{at, {listed}});
    EXPECT_EQ(ExtensionListing::storeOrigin(made, store.get()).origin, L10n::t("settings.tab.store"));
}

TEST_F(ExtensionsFixture, ArrowKeysMoveTheSelectionAndStopAtTheEnds) {
    // With an empty list there is nothing to move to, and the return value says so.
    EXPECT_FALSE(ExtensionListing::moveSelection(*model, 1));
    model->listing.extensions.set(
        {loaded(package("a", "A")), loaded(package("b", "B")), loaded(package("c", "C"))});
    struct Case {
        std::optional<fs::path> from;
        int delta;
        fs::path to;
    };
    // Without a selection, down picks the first row and up the last. A selected folder that is no
    // longer listed behaves the same way, and at either end the selection stays put instead of
    // wrapping.
    const Case cases[] = {
        {std::nullopt, 1, "/ext/A"}, {std::nullopt, -1, "/ext/C"}, {"/ext/A", -1, "/ext/A"},
        {"/ext/C", 1, "/ext/C"},     {"/ext/A", 1, "/ext/B"},      {"/ext/gone", 1, "/ext/A"},
        {"/ext/gone", -1, "/ext/C"},
    };
    ExtensionsPage page({model});
    for (const auto& test : cases) {
        model->listing.selected.set(test.from);
        // The test goes through the list's key handling, so delta merely chooses the key here.
        QKeyEvent press(QEvent::KeyPress, test.delta < 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(page.list(), &press);
        // The key counts as handled even at the ends, where the selection does not change.
        EXPECT_TRUE(press.isAccepted());
        EXPECT_EQ(model->listing.selected.get(), test.to) << test.from.value_or("none") << test.delta;
    }
}

// --- Option editor ---------------------------------------------------------------------------------------

ExtensionOption option(ExtensionOption::Kind kind, const std::string& identifier = "o",
                       const std::string& label = "Label") {
    return ExtensionOption(identifier, kind, label);
}

TEST_F(ExtensionsFixture, ChecksAndTextsReadEitherStoredCase) {
    struct Case {
        ExtensionOption::Kind kind;
        std::optional<OptionValue> value;
        std::string shown;
    };
    // An unset check box shows as checked. A stored string counts as on when it is "1", so the
    // word "true" reads as off. In the other direction, a stored boolean true appears in a text
    // field as "1".
    const Case cases[] = {
        {ExtensionOption::Kind::boolean, std::nullopt, "1"},
        {ExtensionOption::Kind::boolean, OptionValue::string("true"), "0"},
        {ExtensionOption::Kind::boolean, OptionValue::string("1"), "1"},
        {ExtensionOption::Kind::string, OptionValue::boolean(true), "1"},
    };
    for (const auto& test : cases) {
        // Stored before the field is built, because the check below reads what the field shows
        // straight after construction.
        if (test.value) model->setOptionValue("p", "o", *test.value);
        OptionField field(model, "p", option(test.kind));
        if (field.checkBox()) {
            EXPECT_EQ(field.checkBox()->isChecked(), test.shown == "1");
        } else {
            ASSERT_NE(field.lineEdit(), nullptr);
            EXPECT_EQ(field.lineEdit()->text().toStdString(), test.shown);
        }
        // Clears the stored value so that a later case, or the field after the loop, starts unset.
        model->settings.set(VelmoSettings());
    }
    OptionField check(model, "p", option(ExtensionOption::Kind::boolean));
    // The box starts checked because nothing is stored, so one click turns it off and stores a
    // real boolean instead of a string.
    check.checkBox()->click();
    EXPECT_EQ(stored("p", "o"), OptionValue::boolean(false));
}

TEST_F(ExtensionsFixture, EveryKeystrokeIsWrittenAtOnce) {
    OptionField field(model, "p", option(ExtensionOption::Kind::string));
    field.show();
    field.lineEdit()->setFocus();
    saved.clear();
    for (const char key : std::string("abc")) {
        // The key code is an offset from Key_A, but the line edit inserts the event's text, so
        // both are given.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (key - 'a'), Qt::NoModifier, QString(QChar(key)));
        QApplication::sendEvent(field.lineEdit(), &press);
    }
    // One save per key: the snapshots hold "a", "ab" and "abc".
    ASSERT_EQ(saved.size(), 3U);
    EXPECT_EQ(saved[0].extensionOptions.at("p").at("o"), OptionValue::string("a"));
    EXPECT_EQ(saved[2].extensionOptions.at("p").at("o"), OptionValue::string("abc"));
}

TEST_F(ExtensionsFixture, ChoiceListsOfferNoneAndFallBackToRawValues) {
    auto choices = option(ExtensionOption::Kind::multiple);
    choices.values = {"a", "b", "c"};
    // Two labels for three values: the third item has no label and shows its raw value "c".
    choices.valueLabels = {"Alpha", "Beta"};
    {
        OptionField field(model, "p", choices);
        // Nothing is stored and no empty choice is allowed, so the first value is displayed.
        EXPECT_EQ(field.picker()->currentText(), "Alpha");
        EXPECT_EQ(field.picker()->itemText(2), "c");
    }
    choices.allowNone = true;
    OptionField field(model, "p", choices);
    EXPECT_EQ(field.picker()->currentText().toStdString(), L10n::t("extensions.optionNone"));
    // The empty choice takes index 0 and shifts the rest, so index 2 is now "b". Qt emits
    // activated for a user's choice and not for setCurrentIndex, so the test emits it.
    field.picker()->setCurrentIndex(2);
    emit field.picker()->activated(2);
    EXPECT_EQ(stored("p", "o"), OptionValue::string("b"));
    field.picker()->setCurrentIndex(0);
    emit field.picker()->activated(0);
    // Choosing none stores an empty string; the entry is not removed.
    EXPECT_EQ(stored("p", "o"), OptionValue::string(""));
}

TEST_F(ExtensionsFixture, AHotKeyOptionSwitchesBetweenRecorderAndTextWithoutTouchingTheValue) {
    model->setOptionValue("p", "key", OptionValue::string("cmd+shift+k"));
    OptionField field(model, "p", option(ExtensionOption::Kind::string, "key", "Hot key"));
    ASSERT_NE(field.recorder(), nullptr);
    EXPECT_EQ(field.lineEdit(), nullptr);
    // Compared after switching to text and back: an equal count proves that neither click saved
    // anything.
    const auto savedBefore = saved.size();
    field.modeButton()->click();
    // The controls are asked for again after each click, because switching replaces one with the
    // other and the absent one is null.
    ASSERT_NE(field.lineEdit(), nullptr);
    EXPECT_EQ(field.recorder(), nullptr);
    EXPECT_EQ(field.lineEdit()->text(), "cmd+shift+k");
    EXPECT_EQ(field.modeButton()->text().toStdString(), L10n::t("extensions.recordShortcut"));
    field.modeButton()->click();
    ASSERT_NE(field.recorder(), nullptr);
    EXPECT_EQ(saved.size(), savedBefore);

    // The same option marked multiline gets the text editor, so multiline takes precedence over
    // the recorder.
    auto multiline = option(ExtensionOption::Kind::string, "key", "Hot key");
    multiline.multiline = true;
    OptionField editor(model, "p", multiline);
    EXPECT_EQ(editor.recorder(), nullptr);
    ASSERT_NE(editor.textEditor(), nullptr);
    EXPECT_EQ(editor.textEditor()->toPlainText(), "cmd+shift+k");
}

TEST_F(ExtensionsFixture, ASecretGoesToTheVaultOnlyOnReturn) {
    const std::string account = OptionResolver::keychainAccount("p", "token");
    vault[account] = "old";
    OptionField field(model, "p", option(ExtensionOption::Kind::secret, "token"));
    // The vault has been read by now, but the reply is still queued on main, so the field is
    // empty.
    EXPECT_EQ(field.secretField()->text(), "");
    main.runAll();
    EXPECT_EQ(field.secretField()->text(), "old");
    EXPECT_EQ(field.secretField()->echoMode(), QLineEdit::Password);

    // setText does not emit textEdited, which Qt keeps for edits by the user, so the test emits it
    // to stand for typing.
    field.secretField()->setText("new");
    emit field.secretField()->textEdited("new");
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(vault[account], "old");
    emit field.secretField()->returnPressed();
    main.runAll();
    EXPECT_EQ(vault[account], "new");
    // After a successful write the draft is gone and the cache holds the new value. The settings
    // stay empty, so the secret is not saved along with the other options.
    EXPECT_FALSE(model->secrets.drafts->count(account));
    EXPECT_EQ(model->secrets.cache->at(account), "new");
    EXPECT_TRUE(model->settings->extensionOptions.empty());

    // Pressing Return on an emptied field removes the account from the vault.
    field.secretField()->setText("");
    emit field.secretField()->textEdited("");
    emit field.secretField()->returnPressed();
    main.runAll();
    EXPECT_FALSE(vault.count(account));
}

TEST_F(ExtensionsFixture, ARefusedSecretStaysADraftAndSaysSo) {
    const std::string account = OptionResolver::keychainAccount("p", "token");
    vault[account] = "old";
    OptionField field(model, "p", option(ExtensionOption::Kind::secret, "token"));
    // The first read has to finish before writes are refused, so that the cache holds "old" for
    // the comparison below.
    main.runAll();
    vaultRefuses = true;
    field.secretField()->setText("new");
    emit field.secretField()->textEdited("new");
    emit field.secretField()->returnPressed();
    main.runAll();
    // The cache keeps what the vault really holds while the draft keeps what was typed, so nothing
    // is lost and a further Return can try again.
    EXPECT_EQ(model->secrets.drafts->at(account), "new");
    EXPECT_EQ(model->secrets.cache->at(account), "old");
    EXPECT_FALSE(field.secretError()->isHidden());
    EXPECT_EQ(field.secretError()->text().toStdString(), L10n::t("extensions.secretNotSaved"));

    // Typing on while the keychain is asked keeps what was typed as the draft.
    vaultRefuses = false;
    // This Return sends "new". The text changes to "newer" before main delivers the reply, so the
    // reply may update the cache but must leave the differing draft alone.
    emit field.secretField()->returnPressed();
    field.secretField()->setText("newer");
    emit field.secretField()->textEdited("newer");
    main.runAll();
    EXPECT_EQ(model->secrets.cache->at(account), "new");
    EXPECT_EQ(model->secrets.drafts->at(account), "newer");
    EXPECT_EQ(field.secretField()->text(), "newer");
    EXPECT_TRUE(field.secretError()->isHidden());
}

// Without a keyring the field must not look as if it held a secret: it is empty, takes no typing
// and says why, whether the first read or a later write found out.
TEST_F(ExtensionsFixture, WithoutAKeyringTheSecretFieldSaysSoAndHoldsNothing) {
    const std::string why = L10n::t("extensions.secretNoKeyring");
    // If the lookup gave back the bare key, the comparisons below would match without any real
    // message being shown.
    ASSERT_NE(why, "extensions.secretNoKeyring");
    ASSERT_NE(why.find("Secret Service"), std::string::npos);
    // The state expected in both blocks: empty, disabled, the reason visible and the usual hint
    // hidden.
    const auto expectRefusing = [&](OptionField& field) {
        EXPECT_EQ(field.secretField()->text(), "");
        EXPECT_FALSE(field.secretField()->isEnabled());
        EXPECT_FALSE(field.secretError()->isHidden());
        EXPECT_EQ(field.secretError()->text().toStdString(), why);
        EXPECT_TRUE(field.secretHint()->isHidden());
    };
    {
        SCOPED_TRACE("found when the field first reads");
        keyring = false;
        OptionField field(model, "p", option(ExtensionOption::Kind::secret, "token"));
        field.show();
        main.runAll();
        expectRefusing(field);
    }
    {
        SCOPED_TRACE("found when a typed secret is refused");
        // The model remembers that secrets are unavailable, and both blocks share it, so the flag
        // is reset before the second field is built.
        model->secrets.unavailable.set(false);
        keyring = true;
        // A different option, so that nothing the model kept for "token" plays a part.
        OptionField field(model, "p", option(ExtensionOption::Kind::secret, "other"));
        field.show();
        main.runAll();
        EXPECT_TRUE(field.secretField()->isEnabled());
        // The keyring vanishes after the field was enabled, so the failed write on Return is what
        // brings it to light. The typed text is then cleared instead of being kept as a draft.
        keyring = false;
        vaultRefuses = true;
        field.secretField()->setText("typed");
        emit field.secretField()->textEdited("typed");
        emit field.secretField()->returnPressed();
        main.runAll();
        expectRefusing(field);
    }
    EXPECT_TRUE(vault.empty());
}

TEST_F(ExtensionsFixture, PasswordsShowNothingAndHeadingsStoreNothing) {
    auto password = option(ExtensionOption::Kind::password);
    // A description would normally add a label; here even that must not produce a child widget.
    password.description = "never shown";
    OptionField hidden(model, "p", password);
    EXPECT_TRUE(hidden.isHidden());
    EXPECT_TRUE(descendants(&hidden).empty());

    auto heading = option(ExtensionOption::Kind::heading);
    heading.description = "<b>about</b>";
    OptionField shown(model, "p", heading);
    const auto labels = descendants(&shown, "QLabel");
    // One label for the title and one for the description. The second is plain text, so an
    // extension's markup appears literally instead of being rendered.
    ASSERT_EQ(labels.size(), 2U);
    EXPECT_EQ(static_cast<QLabel*>(labels[1])->textFormat(), Qt::PlainText);
    EXPECT_TRUE(model->settings->extensionOptions.empty());
}

// --- Rows and the detail pane ----------------------------------------------------------------------------

TEST_F(ExtensionsFixture, RowsShowTheirStatusAndSelectionWinsOverHover) {
    auto tidy = package("id.tidy");
    tidy.description = "Line one\nLine two";
    tidy.usesJavaScript = true;
    // Both flags are set: the tag shows the pause, and the update is still mentioned at the end of
    // the tool tip.
    ExtensionListing::RowState state;
    state.hasUpdate = true;
    state.paused = true;
    ExtensionListRow paused(loaded(tidy), state, nullptr, {});
    EXPECT_EQ(paused.subtitleLabel()->text(), "Line one Line two");
    EXPECT_EQ(paused.kindTag()->tag().text, "JavaScript");
    EXPECT_EQ(paused.statusTag()->tag().text, "Paused");
    EXPECT_TRUE(paused.toolTip().endsWith("\nUpdate"));

    // Cleared first, since a pause left over would take the tag away from the rejection.
    state = {};
    state.submission = submission(StoreSubmissionRecord::ReviewStatus::rejected, "too big");
    ExtensionListRow rejected(loaded(tidy), state, nullptr, {});
    EXPECT_EQ(rejected.statusTag()->tag().text, L10n::t("extensions.submission.rejectedNoReason"));
    EXPECT_EQ(rejected.statusTag()->tag().tint, Tint::orange);
    EXPECT_TRUE(rejected.toolTip().contains("too big"));
    EXPECT_TRUE(rejected.accessibleName().startsWith("Tidy, "));

    int clicks = 0;
    ExtensionListRow row(loaded(tidy), {}, nullptr, [&] { ++clicks; });
    row.resize(280, ExtensionListRow::height);
    // The same point is sampled plain, hovered and selected, so the comparison covers what is
    // painted and not just the reported opacity.
    const QColor plain = row.grab().toImage().pixelColor(140, 3);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&row, &enter);
    EXPECT_DOUBLE_EQ(row.fillOpacity(), 0.07);
    const QColor hovered = row.grab().toImage().pixelColor(140, 3);
    // The pointer is still over the row. The fill becomes 0.16, not 0.07 + 0.16 = 0.23, so the
    // selection replaces the hover fill instead of adding to it.
    row.setSelected(true);
    EXPECT_DOUBLE_EQ(row.fillOpacity(), 0.16);
    const QColor selected = row.grab().toImage().pixelColor(140, 3);
    EXPECT_NE(plain, hovered);
    EXPECT_NE(hovered, selected);
    // The press by itself triggers the callback; no release is sent.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&row, &click);
    EXPECT_EQ(clicks, 1);

    ExtensionListRow broken(failed("Broken"), {}, nullptr, {});
    // Without a package there is no name to show, so the folder's name serves as the title and
    // there is no kind tag.
    EXPECT_EQ(broken.titleText(), "Broken");
    EXPECT_EQ(broken.kindTag(), nullptr);
    EXPECT_EQ(broken.statusTag()->tag().text, "");
}

TEST_F(ExtensionsFixture, TheDetailPaneShowsTagsNotesOptionsAndActions) {
    const std::string made = std::string(MadeExtensionIdentifier::prefix) + "tidy-1a2b";
    auto tidy = package(made);
    tidy.actions.push_back(action(shellKind()));
    tidy.description = "<i>plain</i>";
    // The file id supplies the "v1.2" tag below. The store's index does not list the package, so
    // its origin still comes from the identifier's prefix in spite of this install record.
    store->records.set({{made, StoreInstallRecord("tidy", "tidy@1.2", Time::SystemTime{})}});
    model->listing.paused.set({made});
    model->listing.submissions.set({{made, submission(StoreSubmissionRecord::ReviewStatus::pending)}});
    // Listing the identifier as editable is the precondition for the edit button.
    model->listing.editableIDs.set({made});
    {
        ExtensionDetailPane pane(model, loaded(tidy), nullptr);
        std::vector<std::string> tags;
        for (auto* tag : pane.tags())
            tags.push_back(tag->tag().text);
        EXPECT_EQ(tags, (std::vector<std::string>{shellKind().displayName(), "v1.2", "ChatGPT"}));
        ASSERT_EQ(pane.notes().size(), 2U);
        EXPECT_EQ(pane.notes()[0]->tint(), Tint::orange);
        EXPECT_EQ(pane.notes()[1]->tint(), std::nullopt);
        ASSERT_NE(pane.badge(), nullptr);
        EXPECT_EQ(pane.badge()->tint(), Tint::none);
        // A package that loaded without options says so, whereas the broken entry further down
        // shows no such note, because its options are unknown.
        ASSERT_NE(pane.noOptions(), nullptr);
        EXPECT_EQ(pane.details(), nullptr);
        ASSERT_NE(pane.editButton(), nullptr);
        pane.editButton()->click();
        // The button acts on the maker that the fixture shares with the model, so the change of
        // mode can be seen from here.
        EXPECT_EQ(maker->form.mode.get(), ExtensionMakerModel::Mode::modify);
    }

    ExtensionDetailPane broken(model, failed("Broken"), nullptr);
    EXPECT_EQ(broken.titleLabel()->text(), "Broken");
    EXPECT_TRUE(broken.tags().empty());
    EXPECT_EQ(broken.editButton(), nullptr);
    // An extension that failed to load can still be removed, though not edited.
    EXPECT_NE(broken.removeButton(), nullptr);
    EXPECT_TRUE(broken.optionFields().empty());
    EXPECT_EQ(broken.noOptions(), nullptr);
}

// --- The page -----------------------------------------------------------------------------------------

QList<QUrl> urls(const std::vector<QString>& texts) {
    QList<QUrl> list;
    for (const auto& text : texts)
        list.push_back(QUrl(text));
    return list;
}

bool drop(ExtensionsPage& page, const QList<QUrl>& dropped) {
    // Both events keep a pointer to this data, so it has to outlive them.
    QMimeData data;
    data.setUrls(dropped);
    // Qt hands a drop to the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport, since that is the widget of a scroll area that receives drag events.
    QApplication::sendEvent(page.list()->viewport(), &enter);
    // The list is highlighted exactly when it accepted the drag, so the user sees in advance
    // whether a drop will work.
    EXPECT_EQ(page.list()->isDropTarget(), enter.isAccepted());
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.list()->viewport(), &event);
    // The highlight ends with the drop, whether the items were taken or refused.
    EXPECT_FALSE(page.list()->isDropTarget());
    return event.isAccepted();
}

TEST_F(ExtensionsFixture, DroppedFilesInstallInOrderAfterTheDropAndOtherItemsAreRefused) {
    ExtensionsPage page({model});
    EXPECT_TRUE(drop(page, urls({"file:///tmp/a.zip", "file:///tmp/b", "file:///tmp/c.velmo"})));
    // Accepting the drop merely schedules the installs. They run from the event loop, so the drag
    // source is not kept waiting for them.
    EXPECT_TRUE(installs.empty());
    QApplication::processEvents();
    EXPECT_EQ(installs, (std::vector<fs::path>{"/tmp/a.zip", "/tmp/b", "/tmp/c.velmo"}));

    installs.clear();
    EXPECT_FALSE(drop(page, urls({"https://example.com/x.zip", "ftp://example.com/y"})));
    QApplication::processEvents();
    EXPECT_TRUE(installs.empty());
    // In a mixed drop the local files are kept and the web addresses left out.
    EXPECT_EQ(ExtensionsPage::droppedFiles(urls({"https://example.com/x.zip", "file:///tmp/d"})),
              (std::vector<fs::path>{"/tmp/d"}));
}

TEST_F(ExtensionsFixture, NarrowingCompactsRemoveThenClipboard) {
    ExtensionsPage page({model});
    using enum ExtensionsPage::ButtonID;
    page.fitButtons(100000);
    // Measured while all three buttons still show their text. Taken after a narrower fit, the sum
    // would be too small for the checks below.
    const int full = page.button(install)->sizeHint().width() + page.button(clipboard)->sizeHint().width() +
                     page.button(remove)->sizeHint().width() + 16;
    page.fitButtons(full);
    EXPECT_TRUE(page.compactButtons().empty());
    // One point too few is enough to reduce the remove button to its icon, while the exact width
    // above reduces none.
    page.fitButtons(full - 1);
    EXPECT_EQ(page.compactButtons(), (std::set<ExtensionsPage::ButtonID>{remove}));
    EXPECT_TRUE(page.button(remove)->text().isEmpty());
    // The text is gone, but a screen reader still needs a name for the button.
    EXPECT_FALSE(page.button(remove)->accessibleName().isEmpty());
    // Far too narrow even for the compact form, yet the install button keeps its text: it is not
    // among those that shrink.
    page.fitButtons(10);
    EXPECT_EQ(page.compactButtons(), (std::set<ExtensionsPage::ButtonID>{remove, clipboard}));
    EXPECT_FALSE(page.button(install)->text().isEmpty());
    page.fitButtons(full);
    EXPECT_FALSE(page.button(remove)->text().isEmpty());
}

// A screen reader meets each row as a selectable list item named after its extension.
TEST_F(ExtensionsFixture, ScreenReadersReadARowAsOneSelectableItemOfItsParts) {
    auto wrap = package("id.wrap", "Wrap");
    wrap.usesJavaScript = true;
    wrap.description = "Wraps lines";
    // One bare row and one with a kind, a status and a description, so the spoken name is checked
    // both without and with its extra parts.
    model->listing.extensions.set({loaded(package("id.tidy", "Tidy")), loaded(wrap)});
    model->listing.paused.set({"id.wrap"});
    ExtensionsPage page({model});
    model->listing.selected.set(fs::path("/ext/Wrap"));
    ASSERT_EQ(page.rows().size(), 2U);
    const struct {
        const char* name;
        // Null means that the description is not checked for that row.
        const char* description;
        bool selected;
    } expected[] = {{"Tidy", nullptr, false}, {"Wrap, JavaScript, Paused", "Wraps lines", true}};
    for (std::size_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(expected[index].name);
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(page.rows()[index]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), expected[index].name);
        if (expected[index].description) {
            EXPECT_EQ(row->text(QAccessible::Description), expected[index].description);
        }
        EXPECT_EQ(row->childCount(), 0) << "its parts are read in the row, not one by one";
        EXPECT_TRUE(row->state().selectable);
        EXPECT_EQ(bool(row->state().selected), expected[index].selected);
    }
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(page.rows()[0]);
    ASSERT_NE(first->actionInterface(), nullptr);
    // Pressing through the accessibility interface must select the row just as a click does,
    // moving the selection from Wrap to Tidy.
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->listing.selected.get(), fs::path("/ext/Tidy"));
}

TEST_F(ExtensionsFixture, ARowsFillEasesOutOverTwelveHundredthsOfASecondUnlessMotionIsReduced) {
    using namespace std::chrono_literals;
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        Time::FakeClock clock;
        Platform::SimDesktopPreferences preferences;
        preferences.reduce = reduce;
        ExtensionListRow row(loaded(package("id.tidy")), {}, nullptr, {});
        // Handed over before any event is sent, so that the fades below run on the fake clock and
        // follow the chosen motion preference.
        row.animateWith(clock, preferences);
        row.resize(280, ExtensionListRow::height);
        const auto pixel = [&row] { return row.grab().toImage().pixelColor(140, 3); };
        const QColor plain = pixel();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&row, &enter);
        if (reduce) {
            EXPECT_DOUBLE_EQ(row.fillOpacity(), 0.07) << "at once";
        } else {
            EXPECT_DOUBLE_EQ(row.fillOpacity(), 0) << "the start";
            // Half of the 120 milliseconds. A straight fade would have reached 0.035 here, so a
            // value above that shows the easing, and one below 0.07 shows that it is still
            // running.
            clock.advance(60ms);
            EXPECT_GT(row.fillOpacity(), 0.07 / 2) << "eased out: past the straight line's midpoint";
            EXPECT_LT(row.fillOpacity(), 0.07);
            const QColor halfway = pixel();
            EXPECT_NE(halfway, plain);
            clock.advance(60ms);
            EXPECT_DOUBLE_EQ(row.fillOpacity(), 0.07) << "the end";
            EXPECT_NE(pixel(), halfway);
        }
        // The second fade begins at the hover fill, so halfway through the value lies between 0.07
        // and 0.16 and does not drop back to zero. The border fades in from nothing alongside it.
        row.setSelected(true);
        if (!reduce) {
            EXPECT_DOUBLE_EQ(row.borderOpacity(), 0);
            clock.advance(60ms);
            EXPECT_GT(row.fillOpacity(), 0.07);
            EXPECT_LT(row.fillOpacity(), 0.16);
            EXPECT_GT(row.borderOpacity(), 0);
            clock.advance(60ms);
        }
        // Reached in both modes: after the second 60 milliseconds with full motion, at once with
        // reduced motion.
        EXPECT_DOUBLE_EQ(row.fillOpacity(), 0.16);
        EXPECT_DOUBLE_EQ(row.borderOpacity(), 0.35);
    }
}

TEST_F(ExtensionsFixture, ANewlySelectedRowGlidesIntoViewOverFifteenHundredthsOfASecond) {
    using namespace std::chrono_literals;
    std::vector<LoadedExtension> many;
    for (int index = 0; index < 20; ++index)
        many.push_back(loaded(package("id.e" + std::to_string(index), "E" + std::to_string(index))));
    model->listing.extensions.set(many);
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        // Declared before the page, which receives their addresses, so that both outlive it.
        Time::FakeClock clock;
        Platform::SimDesktopPreferences preferences;
        preferences.reduce = reduce;
        ExtensionsPage page({model, nullptr, {}, {}, &clock, &preferences});
        page.resize(700, 400);
        page.show();
        // The layout has to settle first; until then the scroll bar's range does not reflect the
        // twenty rows.
        QApplication::processEvents();
        QScrollBar* bar = page.list()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), 0);
        model->listing.selected.set(fs::path("/ext/E19"));
        // The test moves the glide on by hand. With reduced motion this one step already lands at
        // the end.
        page.stepScroll();
        if (!reduce) {
            EXPECT_EQ(bar->value(), 0) << "the start";
            // Half of the 150 milliseconds, so an eased glide must be past half of the way but not
            // finished.
            clock.advance(75ms);
            page.stepScroll();
            EXPECT_GT(bar->value(), bar->maximum() / 2) << "eased out: past the straight line's midpoint";
            EXPECT_LT(bar->value(), bar->maximum());
            clock.advance(75ms);
            page.stepScroll();
        }
        // The row's foot at the foot of the list, above the list's own 2 points of margin.
        EXPECT_NEAR(bar->value(), bar->maximum(), 2) << "the end";
        // The model serves both passes, so the selection is cleared to let the next page start at
        // the top.
        model->listing.selected.set(std::nullopt);
    }
}

TEST_F(ExtensionsFixture, RowsAreBuiltAsTheyScrollNearTheListsView) {
    std::vector<LoadedExtension> many;
    for (int index = 0; index < 300; ++index)
        many.push_back(loaded(package("id.e" + std::to_string(index), "E" + std::to_string(index))));
    model->listing.extensions.set(many);
    Time::FakeClock clock;
    Platform::SimDesktopPreferences preferences;
    ExtensionsPage page({model, nullptr, {}, {}, &clock, &preferences});
    page.resize(700, 400);
    page.show();
    QApplication::processEvents();
    // rows() has a slot for every extension, and a slot stays null until its row is built.
    const auto built = [&page] {
        return std::count_if(page.rows().begin(), page.rows().end(),
                             [](auto* row) { return row != nullptr; });
    };
    ASSERT_EQ(page.rows().size(), 300U);
    // The bounds are loose on purpose: they tell a handful of rows from all 300 without depending
    // on the exact row height.
    EXPECT_GT(built(), 5);
    EXPECT_LT(built(), 40) << "only the rows near the view";
    EXPECT_EQ(page.rows().back(), nullptr);
    // The whole list's height is there from the start, so the scroll bar is true.
    EXPECT_EQ(page.rowsArea()->height(), ExtensionsPage::rowSpan(299, 0).bottom() + 1 + 2);

    QScrollBar* bar = page.list()->verticalScrollBar();
    // Moving the bar builds the rows directly: the next check reads them without running the event
    // loop.
    bar->setValue(bar->maximum());
    ASSERT_NE(page.rows().back(), nullptr);
    EXPECT_EQ(page.rows().back()->titleText(), "E299");
    EXPECT_EQ(page.rows().back()->geometry(), ExtensionsPage::rowSpan(299, page.rowsArea()->width()));
    EXPECT_NE(page.rows().front(), nullptr) << "a built row is kept";
    // The jump went from the top straight to the end, so the rows in between did not come near the
    // view and remain unbuilt.
    EXPECT_EQ(page.rows()[150], nullptr);

    // Selecting a row far off builds it as the list glides there.
    model->listing.selected.set(fs::path("/ext/E150"));
    // The whole length of the glide passes at once, so a single step arrives at the row.
    clock.advance(std::chrono::milliseconds(150));
    page.stepScroll();
    ASSERT_NE(page.rows()[150], nullptr);
    EXPECT_TRUE(page.rows()[150]->isSelected());
}

TEST_F(ExtensionsFixture, TheDropHintShrinksToEightyFivePercentBeforeItIsCut) {
    ExtensionsPage page({model});
    ElidedLabel* hint = page.dropHint();
    // The width the text needs at full size; the cases below are fractions of it.
    const double needed = QFontMetricsF(hint->font()).horizontalAdvance(hint->text());
    const struct {
        double width;
        double scale;
        bool cut;
    } cases[] = {{needed + 2, 1, false}, {needed * 0.92, 0.9, false}, {needed * 0.6, 0.85, true}};
    for (const auto& c : cases) {
        // Widths are rounded up to whole pixels, which is one reason why the scale is compared
        // with a tolerance.
        hint->resize(static_cast<int>(std::ceil(c.width)), hint->height());
        EXPECT_NEAR(hint->drawnScale(), c.scale, 0.03) << c.width;
        EXPECT_EQ(hint->drawnText() != hint->text(), c.cut) << c.width;
        // U+2026 is the ellipsis, expected at the end exactly when the text is cut.
        EXPECT_EQ(hint->drawnText().endsWith(QChar(0x2026)), c.cut) << c.width;
    }
}

// With nothing installed the list says so and the pane says how to install, not what to select;
// once an extension is installed the pane asks for a selection again.
TEST_F(ExtensionsFixture, AnEmptyListSaysSoAndThePaneSaysHowToInstall) {
    ExtensionsPage page({model});
    const auto texts = [&page] {
        std::set<std::string> found;
        for (auto* label : page.findChildren<QLabel*>())
            if (label->isVisibleTo(&page)) found.insert(label->text().toStdString());
        return found;
    };
    const auto empty = texts();
    EXPECT_TRUE(empty.count(L10n::t("extensions.empty.list")));
    EXPECT_TRUE(empty.count(L10n::t("extensions.empty.prompt")));
    EXPECT_FALSE(empty.count(L10n::t("extensions.selectPrompt")));

    model->listing.extensions.set({loaded(package("id.tidy", "Tidy"))});
    QApplication::processEvents();
    const auto filled = texts();
    EXPECT_FALSE(filled.count(L10n::t("extensions.empty.list")));
    EXPECT_TRUE(filled.count(L10n::t("extensions.selectPrompt")));
}

// The file chooser of Install… opens in the home folder and lists the kinds the library installs.
TEST_F(ExtensionsFixture, TheInstallChooserOpensAtHomeFilteredToInstallableKinds) {
    ExtensionsPage page({model});
    QString folder;
    QStringList filters;
    // The click below blocks in the dialog's own event loop. A zero timer set beforehand fires
    // inside that loop, where the dialog can be inspected and closed.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Without a file dialog nothing is recorded, and the checks after the click fail on the
        // empty values.
        if (!dialog || !dialog->inherits("QFileDialog")) return;
        auto* files = static_cast<QFileDialog*>(dialog);
        // Copied out while the dialog is open, since it may no longer exist once the click
        // returns.
        folder = files->directory().absolutePath();
        filters = files->nameFilters();
        files->reject();
    });
    page.button(ExtensionsPage::ButtonID::install)->click();
    EXPECT_EQ(folder, QDir(QDir::homePath()).absolutePath());
    // A single filter holds all the patterns, so the user does not have to switch between kinds.
    ASSERT_EQ(filters.size(), 1);
    for (const char* pattern : {"*.zozuvidozi", "*.vizivaruzov", "*.yaml", "*.js", "*.ts", "*.txt"})
        EXPECT_TRUE(filters.front().contains(pattern)) << pattern;
    EXPECT_TRUE(installs.empty()); // cancelled
}

TEST_F(ExtensionsFixture, RemovalAsksAndOnlyTheRemoveButtonRemoves) {
    // The broken entry is the one removed below, so removal must not depend on a package having
    // loaded.
    model->listing.extensions.set({loaded(package("id.tidy")), failed("Broken")});
    ExtensionsPage page({model});
    EXPECT_TRUE(page.showsPrompt());
    EXPECT_FALSE(page.button(ExtensionsPage::ButtonID::remove)->isEnabled());
    model->listing.selected.set(fs::path("/ext/Broken"));
    EXPECT_FALSE(page.showsPrompt());
    EXPECT_TRUE(page.rows()[1]->isSelected());
    std::string asked;
    // Escape and Return must both leave the extension in place: Return goes to the default choice,
    // which therefore must not be the removal.
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        // Captures key by reference, which is valid because the answer runs during the click below
        // and is replaced before the remove button is clicked again after the loop.
        answer = [&](QMessageBox& box) {
            asked = box.text().toStdString();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // Keys go to the focused child when there is one, as with real typing, and otherwise
            // to the box itself.
            QApplication::sendEvent(box.focusWidget() ? box.focusWidget() : &box, &press);
        };
        page.button(ExtensionsPage::ButtonID::remove)->click();
        EXPECT_TRUE(removals.empty()) << key;
    }
    EXPECT_EQ(asked, L10n::f("extensions.removeConfirm", {"Broken"}));
    answer = [](QMessageBox& box) {
        // Finds the button by its translated label, so the test does not depend on the order of
        // the buttons.
        for (auto* button : box.buttons())
            if (button->text().toStdString() == L10n::t("common.remove")) button->click();
    };
    page.button(ExtensionsPage::ButtonID::remove)->click();
    EXPECT_EQ(removals, (std::vector<fs::path>{"/ext/Broken"}));
    // The recording handler leaves the list as it was, so it is the page or its model that clears
    // the selection after a removal.
    EXPECT_EQ(model->listing.selected.get(), std::nullopt);
    EXPECT_TRUE(page.showsPrompt());

    // A selection no longer listed shows the prompt and removes nothing.
    model->listing.selected.set(fs::path("/ext/gone"));
    EXPECT_TRUE(page.showsPrompt());
    page.button(ExtensionsPage::ButtonID::remove)->click();
    EXPECT_EQ(removals.size(), 1U);

    page.storeLink()->click();
    EXPECT_EQ(model->page.get(), SettingsPage::store);
}

TEST_F(ExtensionsFixture, ARebuiltDetailPaneKeepsTheFocusWhereItWas) {
    auto tidy = package("id.tidy");
    tidy.options = {option(ExtensionOption::Kind::string, "first", "First"),
                    option(ExtensionOption::Kind::string, "second", "Second")};
    model->listing.extensions.set({loaded(tidy), loaded(package("id.wrap", "Wrap"))});
    model->listing.selected.set(fs::path("/ext/Tidy"));
    ExtensionsPage page({model});
    page.resize(820, 560);
    page.show();
    // Qt reports a focus widget for the active window, so the page must be made active for the
    // focus checks to mean anything.
    QApplication::setActiveWindow(&page);
    QApplication::processEvents();
    // Looks the fields up anew on each call, because a rebuilt pane has new line edits and
    // pointers kept from the old one would dangle.
    const auto fields = [&page] {
        std::vector<QLineEdit*> found;
        for (QWidget* widget : descendants(page.detail(), "QLineEdit"))
            found.push_back(static_cast<QLineEdit*>(widget));
        return found;
    };
    ASSERT_EQ(fields().size(), 2U);
    fields()[1]->setFocus();
    for (const char key : std::string("abcd")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (key - 'a'), Qt::NoModifier, QString(QChar(key)));
        QApplication::sendEvent(fields()[1], &press);
    }
    // Between the ends of "abcd", so a restored position of 2 cannot be mistaken for a cursor
    // reset to the start or the end.
    fields()[1]->setCursorPosition(2);
    QWidget* before = page.detail();

    // The list is refreshed: the pane is built anew for the same folder.
    model->listing.paused.set({"id.tidy"});
    // The old address is compared and not followed, since the pane it names may already be
    // deleted.
    ASSERT_NE(page.detail(), before);
    ASSERT_EQ(fields().size(), 2U);
    EXPECT_EQ(QApplication::focusWidget(), fields()[1]);
    EXPECT_EQ(fields()[1]->text(), "abcd");
    EXPECT_EQ(fields()[1]->cursorPosition(), 2);

    // Another folder's pane does not inherit it.
    model->listing.selected.set(fs::path("/ext/Wrap"));
    // The new pane belongs to another extension, so the focus must not land in one of its
    // controls.
    EXPECT_FALSE(page.detail()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(ExtensionsFixture, TabVisitsEveryEnabledControlAndEachHasAName) {
    auto tidy = package("id.tidy");
    // The options cover text, check box, secret, hot key and choice list, so the walk meets a
    // control for each of them.
    tidy.options = {option(ExtensionOption::Kind::string, "name", "Name"),
                    option(ExtensionOption::Kind::boolean, "on", "On"),
                    option(ExtensionOption::Kind::secret, "token", "Token"),
                    option(ExtensionOption::Kind::string, "key", "Hot key")};
    tidy.options.back().kind = ExtensionOption::Kind::string;
    auto choices = option(ExtensionOption::Kind::multiple, "pick", "Pick");
    choices.values = {"a"};
    tidy.options.push_back(choices);
    model->listing.extensions.set({loaded(tidy)});
    model->listing.selected.set(fs::path("/ext/Tidy"));
    ExtensionsPage page({model});
    page.resize(820, 560);
    page.show();
    QApplication::processEvents();
    std::vector<QWidget*> focusable;
    for (auto* widget : descendants(&page)) {
        // The walk below applies the same three conditions, so both sides agree on what counts as
        // a stop for Tab.
        if (widget->isEnabled() && widget->isVisibleTo(&page) && (widget->focusPolicy() & Qt::TabFocus))
            focusable.push_back(widget);
    }
    // Guards the checks that follow, which would pass on an empty list.
    ASSERT_GE(focusable.size(), 8U);
    std::set<QWidget*> visited;
    QWidget* first = page.list();
    QWidget* current = first;
    // The walk normally ends on returning to the list. The bound stops a focus chain that loops
    // without passing the start again.
    for (std::size_t step = 0; step < focusable.size() * 4 && current; ++step) {
        visited.insert(current);
        current = current->nextInFocusChain();
        // The focus chain also holds widgets that Tab passes over, so these are skipped until a
        // real stop or the starting point comes up.
        while (
            current && current != first &&
            !(current->isEnabled() && current->isVisibleTo(&page) && (current->focusPolicy() & Qt::TabFocus)))
            current = current->nextInFocusChain();
        if (current == first) break;
    }
    for (auto* widget : focusable) {
        EXPECT_TRUE(visited.count(widget)) << widget->metaObject()->className();
        // A button's own text serves as its name. A control without such text needs an explicit
        // accessible name.
        const bool titled =
            widget->inherits("QAbstractButton") && !static_cast<QAbstractButton*>(widget)->text().isEmpty();
        EXPECT_TRUE(!widget->accessibleName().isEmpty() || titled) << widget->metaObject()->className();
    }
}

} // namespace
} // namespace velmo
