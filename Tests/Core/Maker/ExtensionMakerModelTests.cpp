/*
 * Drives ExtensionMakerModel through making, trying, installing and sharing an extension without
 * network, windows or real storage. The fixture replaces the model's callbacks with lambdas that
 * record their calls and return answers a test can change, and a manual queue holds finished work
 * back until the test runs it. This lets a test look at the working state before the result
 * arrives. Most tests set the phase and the snippet directly and then call one method, so the
 * order of those steps is part of each test.
 */
#include "Assistant/ChatGPTService.h"
#include "Base/Defaults.h"
#include "Locale/L10n.h"
#include "Maker/ExtensionMakerModel.h"
#include "Maker/MadeExtensionCheck.h"
#include "Support/AssistantTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Answer = ChatGPTConsentPrompt::Answer;
using Mode = ExtensionMakerModel::Mode;
using Phase = ExtensionMakerModel::Phase;

// Counts the make consent alone. The general consent is always denied, so a test that needed it
// would not get through by accident.
class CountingPrompt : public ChatGPTConsentPrompt {
public:
    Answer askChatGPTConsent() override { return Answer::deny; }
    Answer askMakeConsent() override {
        ++asked;
        return answer;
    }
    Answer answer = Answer::allow;
    int asked = 0;
};

// Has a name, icon, identifier and public address, so neither the problem check nor the sharing
// check stands in the way. Tests about refusals change one condition at a time around it.
const std::string madeSnippet = "#durador\nname: Search\nidentifier: kr.velmo.made.search-000001\nicon: "
                                "S\nurl: https://example.com/?q=***\n";

// Keeps the arguments of one submit call, with a defaulted comparison so that whole lists can be
// compared.
struct Submission {
    std::string identifier;
    std::string snippet;
    StoreSubmission::Kind kind;
    std::optional<std::string> base;
    friend bool operator==(const Submission&, const Submission&) = default;
};

// Members are initialised in the order they are declared. The service takes tokens, prompt and the
// address of defaults, and the model takes the queue, so those must stay above the members that
// use them.
class MakerModelTest : public ::testing::Test {
protected:
    MakerModelTest() {
        model->chatgpt = &service;
        model->hasAccountServer = [] { return true; };
        model->install = [this](const std::string& snippet, const std::vector<std::string>&) {
            installs.push_back(snippet);
            return installAnswer;
        };
        // Answers like a real save: a copy gets a new identifier, a save in place keeps its own.
        model->saveModified = [this](const std::string&, const EditableExtension& editable,
                                     const std::vector<std::string>&) {
            saves.push_back(editable.identifier);
            return std::optional<std::string>(editable.savesAsCopy ? "kr.velmo.made.copy-000002"
                                                                   : editable.identifier);
        };
        model->loadEditables = [this] {
            ++loads;
            return editables;
        };
        model->submit = [this](const std::string& identifier, const std::string& snippet,
                               StoreSubmission::Kind kind, const std::optional<std::string>& base) {
            submissions.push_back({identifier, snippet, kind, base});
        };
        model->openWindow = [this] { ++opened; };
    }

    // Jumps to a finished result without asking the service. Setting the snippet also updates the
    // sharing state.
    void showResult(const std::string& snippet) {
        model->made.snippet.set(snippet);
        model->phase.set(Phase::result);
    }

    // Identifier and title are the same text, so expectations can name an extension by one short
    // word.
    static EditableExtension editable(const std::string& identifier, bool savesAsCopy = false) {
        return {
            identifier, identifier, std::nullopt, "/x/" + identifier, "#durador\nname: " + identifier + "\n",
            savesAsCopy};
    }

    MemoryDefaults defaults;
    std::shared_ptr<CountingPrompt> prompt = std::make_shared<CountingPrompt>();
    std::shared_ptr<MemoryTokenStore> tokens = std::make_shared<MemoryTokenStore>();
    // The transport has no replies to give; the tests here never get as far as a request.
    ChatGPTService service{ChatGPTService::Dependencies{
        tokens, std::make_shared<ScriptedTransport>(std::vector<ScriptedTransport::Reply>{}), prompt,
        &defaults, nullptr, testEndpoints(), HTTPClient()}};
    // Work given to this queue waits for runAll, which makes the time between start and completion
    // visible.
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<ExtensionMakerModel> model = ExtensionMakerModel::create(queue);
    std::vector<std::string> installs;
    std::vector<std::string> saves;
    std::vector<EditableExtension> editables;
    std::vector<Submission> submissions;
    // An empty value plays the part of an install that the user declined.
    std::optional<std::string> installAnswer = "kr.velmo.made.search-000001";
    int loads = 0;
    int opened = 0;
};

TEST_F(MakerModelTest, MakeEndsSignedOutBackAtTheRequest) {
    // A request of blanks alone stops make before consent is asked.
    model->form.request.set("  \n ");
    model->make();
    EXPECT_EQ(prompt->asked, 0);
    EXPECT_EQ(*model->phase, Phase::input);

    // Only the question is cut to 400 characters. The form keeps all 500, so the user can still
    // shorten the text, as the end of the test confirms.
    model->form.request.set(std::string(500, 'r'));
    EXPECT_EQ(model->questionText(), std::string(400, 'r'));
    model->message.set("earlier");
    // A service that can run asks first; a refusal leaves everything as it was.
    tokens->tokens = ChatGPTTokens{"a", "r", "", "x"};
    prompt->answer = Answer::deny;
    model->make();
    EXPECT_EQ(prompt->asked, 1);
    EXPECT_EQ(*model->phase, Phase::input);
    EXPECT_EQ(*model->message, "earlier");
    tokens->tokens.reset();

    prompt->answer = Answer::allow;
    // The model is told it is signed in while the token store is empty. The service goes by its
    // tokens, so the attempt fails and must correct the state shown.
    model->loginState.set(ChatGPTLoginState::signedIn("me@example.com"));
    model->make();
    EXPECT_EQ(*model->phase, Phase::working);
    EXPECT_EQ(*model->message, std::nullopt);
    model->make(); // already working: nothing more
    EXPECT_EQ(queue->pendingCount(), 1u);
    // Signed out, the service cannot run: nobody was asked to send anything.
    EXPECT_EQ(prompt->asked, 1);
    // Delivers the failure: the phase goes back to input, the login state becomes signed out and
    // the typed request survives.
    queue->runAll();
    EXPECT_EQ(*model->phase, Phase::input);
    EXPECT_EQ(*model->loginState, ChatGPTLoginState::signedOut());
    EXPECT_EQ(model->form.request->size(), 500u);
}

// Without a service make returns before any consent or change of phase.
TEST_F(MakerModelTest, NoServiceNoMake) {
    model->chatgpt = nullptr;
    model->form.request.set("make a timer");
    model->make();
    EXPECT_EQ(*model->phase, Phase::input);
    EXPECT_EQ(prompt->asked, 0);
}

TEST_F(MakerModelTest, ModesAndChoices) {
    model->form.request.set("change it");
    model->message.set("note");
    // Add is already the mode, so this changes nothing and the note stays. A real change of mode
    // clears it.
    model->setMode(Mode::add);
    EXPECT_EQ(*model->message, "note");
    model->setMode(Mode::modify);
    EXPECT_EQ(*model->message, std::nullopt);
    EXPECT_EQ(*model->form.editingID, std::nullopt);
    EXPECT_FALSE(model->canMake()) << "no editable extension";

    editables = {editable("a"), editable("b")};
    // Entering modify mode loads the list again and selects its first entry; leaving and returning
    // is what brings in the new extensions.
    model->setMode(Mode::add);
    model->setMode(Mode::modify);
    EXPECT_EQ(*model->form.editingID, "a");
    model->setEditingID("b");
    model->reloadEditables();
    EXPECT_EQ(*model->form.editingID, "b") << "a choice that still exists is kept";
    EXPECT_TRUE(model->canMake());

    // The chosen "b" is gone from the new list, so the choice moves to the first entry left.
    editables = {editable("c")};
    model->reloadEditables();
    EXPECT_EQ(*model->form.editingID, "c");

    // Starts from an installed result, to show that startModify leaves that result, clears the
    // installed mark and opens the window.
    model->phase.set(Phase::result);
    model->made.installed.set(true);
    editables = {editable("c"), editable("d")};
    model->startModify("d");
    EXPECT_EQ(*model->phase, Phase::input);
    EXPECT_EQ(*model->form.editingID, "d");
    EXPECT_FALSE(*model->made.installed);
    EXPECT_EQ(opened, 1);
    // An identifier that is not in the list leaves the present choice alone.
    model->startModify("unknown");
    EXPECT_EQ(*model->form.editingID, "d");
}

TEST_F(MakerModelTest, InstallMade) {
    struct Case {
        std::string name;
        Mode mode;
        std::optional<EditableExtension> chosen;
        std::optional<std::string> message;
        Submission submission;
    };
    // A new extension is submitted under the identifier that install returned. Saved in place, it
    // keeps its own identifier, needs no base and shows no message. A copy is submitted under its
    // new identifier and names the original, store.one, as its base.
    const std::vector<Case> cases = {
        {"new extension",
         Mode::add,
         std::nullopt,
         L10n::t("extensions.make.placed"),
         {"kr.velmo.made.search-000001", madeSnippet, StoreSubmission::Kind::newExtension, std::nullopt}},
        {"saved in place",
         Mode::modify,
         editable("mine"),
         std::nullopt,
         {"mine", madeSnippet, StoreSubmission::Kind::edit, std::nullopt}},
        {"saved as a copy",
         Mode::modify,
         editable("store.one", true),
         L10n::t("extensions.make.placed"),
         {"kr.velmo.made.copy-000002", madeSnippet, StoreSubmission::Kind::edit, std::string("store.one")}},
    };
    // All rows use the same model, so each round rebuilds its state: list and mode first, then
    // remake to clear the installed mark and message of the round before, then the result.
    for (const auto& c : cases) {
        submissions.clear();
        editables = c.chosen ? std::vector{*c.chosen} : std::vector<EditableExtension>{};
        model->setMode(c.mode);
        model->reloadEditables();
        model->remake();
        showResult(madeSnippet);
        // Taken after the setup, which loads the list itself, so that just the loads made by
        // installMade are counted. Saving a modification reloads once; a new extension does not.
        const int loadsBefore = loads;
        model->installMade();
        EXPECT_TRUE(*model->made.installed) << c.name;
        EXPECT_EQ(*model->message, c.message) << c.name;
        EXPECT_EQ(submissions, std::vector{c.submission}) << c.name;
        EXPECT_EQ(loads, loadsBefore + (c.chosen ? 1 : 0)) << c.name;
        model->installMade();
        EXPECT_EQ(submissions.size(), 1u) << c.name << ": a second install does nothing";
    }
}

TEST_F(MakerModelTest, WhatIsNeverSubmitted) {
    struct Case {
        std::string name;
        std::string snippet;
        bool share;
        bool demo;
        bool server;
        std::optional<std::string> installed;
    };
    // A localhost address works on the user's own machine alone, which makes the snippet personal
    // even with sharing switched on.
    const std::string personal =
        "#durador\nname: S\nidentifier: kr.velmo.made.s-000001\nicon: S\nurl: https://localhost/?q=***\n";
    // Each row breaks one condition for sharing and leaves the others met, so a missing check
    // shows up under its own name.
    const std::vector<Case> cases = {
        {"sharing off", madeSnippet, false, false, true, "a"},
        {"demonstration", madeSnippet, true, true, true, "a"},
        {"no account server", madeSnippet, true, false, false, "a"},
        {"personal address", personal, true, false, true, "a"},
        {"install declined", madeSnippet, true, false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        submissions.clear();
        model->remake();
        model->made.share.set(c.share);
        model->isDemo = c.demo;
        // The lambda refers to c, which lives for one round; every round sets a new one before
        // installMade asks it.
        model->hasAccountServer = [&c] { return c.server; };
        installAnswer = c.installed;
        showResult(c.snippet);
        model->installMade();
        EXPECT_TRUE(submissions.empty()) << c.name;
        // Holding back the submission must not stop the installation, which depends solely on
        // whether install returned an identifier.
        EXPECT_EQ(*model->made.installed, c.installed.has_value()) << c.name;
    }
}

TEST_F(MakerModelTest, ShownResultsThatMustStayPrivateTurnSharingOff) {
    // The token parameter in the address makes it personal, although the host is public. Sharing
    // it would hand the value to others.
    showResult("#durador\nname: S\nidentifier: a.b\nicon: S\nurl: https://example.com/?q=***&token=abc\n");
    EXPECT_FALSE(*model->made.share);
    EXPECT_EQ(*model->made.shareOffReason, StoreShareCheck::localized(StoreShareCheck::Reason::personalURL));
    // A new snippet is judged afresh, so the old reason disappears. Whether sharing turns itself
    // on again is not checked here.
    model->made.snippet.set(madeSnippet);
    EXPECT_EQ(*model->made.shareOffReason, std::nullopt);
}

TEST_F(MakerModelTest, Trials) {
    // The fake runner keeps each completion instead of calling it, so a trial stays busy until the
    // test ends it.
    std::vector<ExtensionTrial::Completion> pending;
    model->trialRunner = [&](std::string, std::string, std::chrono::nanoseconds timeout,
                             ExtensionTrial::Completion completion) {
        EXPECT_EQ(timeout, std::chrono::seconds(5));
        pending.push_back(std::move(completion));
    };
    model->runTrial();
    EXPECT_TRUE(pending.empty()) << "no snippet";

    model->made.snippet.set(madeSnippet);
    // Lines of an earlier trial stay visible while the next one runs and are replaced when it
    // completes.
    model->trial.lines.set({{TrialLine::Kind::shows, "earlier"}});
    model->runTrial();
    EXPECT_TRUE(*model->trial.busy);
    model->runTrial();
    EXPECT_EQ(pending.size(), 1u) << "a second trial returns at once";
    EXPECT_EQ(model->trial.lines->front().text, "earlier");
    pending.front()({{TrialLine::Kind::opens, "https://example.com/?q=x"}});
    queue->runAll();
    EXPECT_FALSE(*model->trial.busy);
    EXPECT_EQ(*model->trial.lines,
              (std::vector<TrialLine>{{TrialLine::Kind::opens, "https://example.com/?q=x"}}));

    // Shell scripts are refused, so the runner is never called. The problems appear as a single
    // error line, and busy must not stay set, since no completion will come to clear it.
    const std::string script = "#!/bin/sh\n# #durador\n# name: S\necho hi\n";
    model->made.snippet.set(script);
    model->runTrial();
    EXPECT_EQ(pending.size(), 1u) << "a snippet with problems is not run";
    EXPECT_EQ(*model->trial.lines,
              (std::vector<TrialLine>{{TrialLine::Kind::error, MadeExtensionProblem::message(
                                                                   MadeExtensionCheck::problems(script))}}));
    EXPECT_FALSE(*model->trial.busy);
}

TEST_F(MakerModelTest, RefreshRemakeCancelAndIdentifiers) {
    model->loginState.set(ChatGPTLoginState::signedIn(std::nullopt));
    model->isDemo = true;
    // A demonstration keeps the login state it was given. Outside it, refresh asks the service,
    // which has no tokens here, and the state becomes signed out.
    model->refresh();
    EXPECT_EQ(*model->loginState, ChatGPTLoginState::signedIn(std::nullopt));
    model->isDemo = false;
    model->refresh();
    EXPECT_EQ(*model->loginState, ChatGPTLoginState::signedOut());

    showResult(madeSnippet);
    model->form.request.set("keep");
    model->installMade();
    // Going back keeps what the user can build on, the request and the last snippet, and clears
    // the installed mark and the message.
    model->remake();
    EXPECT_EQ(*model->phase, Phase::input);
    EXPECT_FALSE(*model->made.installed);
    EXPECT_EQ(*model->message, std::nullopt);
    EXPECT_EQ(*model->form.request, "keep");
    EXPECT_EQ(*model->made.snippet, madeSnippet);
    // With nothing running, cancel must leave the phase at input.
    model->cancel();
    EXPECT_EQ(*model->phase, Phase::input);

    // The middle part comes from the name in lower case, "Search" giving "search-", with "ext"
    // when no name can be read. What follows is left open, so the test checks the beginning alone.
    EXPECT_TRUE(model->newIdentifier(madeSnippet).starts_with("kr.velmo.made.search-"));
    EXPECT_TRUE(model->newIdentifier("no snippet").starts_with("kr.velmo.made.ext-"));
}

} // namespace

} // namespace velmo
