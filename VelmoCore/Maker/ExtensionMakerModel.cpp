/*
 * Drives the maker window's state through the input, working and result phases, and hands
 * installing, saving and submitting to closures set by the application. Work that finishes later
 * is posted to the main queue and holds the model weakly, so closing the maker does not keep it
 * alive. `create` has to be used because the share check is hooked up there, on changes of the
 * phase and the snippet. Editing an installed extension depends on a list that `reloadEditables`
 * refreshes together with the selection.
 */
#include "Maker/ExtensionMakerModel.h"

#include "Base/Files.h"
#include "Base/Text.h"
#include "Extension/SnippetParser.h"
#include "Locale/L10n.h"
#include "Maker/ExtensionMakeBuilder.h"
#include "Maker/MadeExtensionCheck.h"
#include "Maker/MadeExtensionIdentifier.h"

namespace velmo {

std::shared_ptr<ExtensionMakerModel> ExtensionMakerModel::create(std::shared_ptr<TaskQueue> mainQueue) {
    std::shared_ptr<ExtensionMakerModel> model(new ExtensionMakerModel(std::move(mainQueue)));
    // The model owns these subscriptions, so a strong pointer in the callback would form a cycle
    // and the model would never be freed. The constructor could not do this, as no shared pointer
    // to the object exists yet there.
    std::weak_ptr<ExtensionMakerModel> weak = model;
    const auto check = [weak] {
        if (auto self = weak.lock()) self->checkShare();
    };
    model->observers_.push_back(model->phase.subscribe(check));
    model->observers_.push_back(model->made.snippet.subscribe(check));
    return model;
}

ExtensionMakerModel::ExtensionMakerModel(std::shared_ptr<TaskQueue> mainQueue)
    : mainQueue_(std::move(mainQueue)) {
    trialEnvironment.temporaryFolder = Files::systemTemporaryFolder();
    trialRunner = [this](std::string snippetText, std::string sampleText, std::chrono::nanoseconds timeout,
                         ExtensionTrial::Completion completion) {
        // Copied for each run, so later changes to `trialEnvironment` apply to the next trial. Its
        // queue is always replaced by the model's own.
        auto environment = trialEnvironment;
        if (environment.languages.empty()) environment.languages = L10n::extensionLanguages();
        environment.queue = mainQueue_;
        ExtensionTrial::run(std::move(snippetText), std::move(sampleText), timeout, std::move(environment),
                            std::move(completion));
    };
}

std::string ExtensionMakerModel::questionText() const {
    return Text::graphemePrefix(Text::trimmed(*form.request, Text::Whitespace::whiteSpaceAndNewlines),
                                ExtensionMakeBuilder::maxRequestLength);
}

// Returns a copy, which stays usable after the list is reloaded; `installMade` relies on that.
std::optional<EditableExtension> ExtensionMakerModel::selectedEditable() const {
    if (!form.editingID.get()) return std::nullopt;
    for (const auto& editable : *form.editables)
        if (editable.identifier == *form.editingID.get()) return editable;
    return std::nullopt;
}

bool ExtensionMakerModel::canMake() const {
    if (questionText().empty()) return false;
    if (*form.mode == Mode::add) return true;
    return selectedEditable().has_value();
}

void ExtensionMakerModel::make() {
    if (!chatgpt || *phase == Phase::working || !canMake()) return;
    // A service that cannot run asks nothing: the make ends at once, saying it is signed out.
    if (chatgpt->canRun() && !chatgpt->askMakeConsent()) return;
    message.set(std::nullopt);
    // Set before the task is posted, so a second `make` in the meantime returns at its first
    // check.
    phase.set(Phase::working);
    std::weak_ptr<ExtensionMakerModel> weak = weak_from_this();
    mainQueue_->async([weak] {
        if (auto self = weak.lock()) self->runMake();
    });
}

void ExtensionMakerModel::runMake() {
    // The program keeps the assistant signed out: every make ends here, back at the request.
    loginState.set(ChatGPTLoginState::signedOut());
    phase.set(Phase::input);
}

// The posted task is not withdrawn; when it runs it sets the input phase again. The message stays,
// unlike in `remake`.
void ExtensionMakerModel::cancel() {
    if (*phase != Phase::input) phase.set(Phase::input);
}

void ExtensionMakerModel::remake() {
    if (*phase != Phase::input) phase.set(Phase::input);
    message.set(std::nullopt);
    made.installed.set(false);
}

void ExtensionMakerModel::installMade() {
    if (made.snippet->empty() || *made.installed) return;
    std::optional<EditableExtension> editable;
    if (*form.mode == Mode::modify) editable = selectedEditable();
    const std::string text = *made.snippet;
    const auto identifier = editable ? saveModified(text, *editable, intents) : install(text, intents);
    // Without an identifier nothing was stored: `installed` stays false and the user can try
    // again.
    if (!identifier) return;
    made.installed.set(true);
    if (!editable || editable->savesAsCopy) {
        message.set(L10n::t("extensions.make.placed"));
    } else {
        message.set(std::nullopt);
    }
    // The text is checked again here instead of relying on `checkShare`, so switching `share` back
    // on does not submit a snippet that has a reason against it.
    const bool mayShare = *made.share && !isDemo && hasAccountServer() && !StoreShareCheck::reason(text);
    if (mayShare) {
        const auto kind = editable ? StoreSubmission::Kind::edit : StoreSubmission::Kind::newExtension;
        std::optional<std::string> base;
        // Only a copy names the extension it came from; an edit saved in place is submitted as an
        // edit with no base.
        if (editable && editable->savesAsCopy) base = editable->identifier;
        submit(*identifier, text, kind, base);
    }
    if (editable) reloadEditables();
}

void ExtensionMakerModel::runTrial(std::function<void()> done) {
    if (made.snippet->empty() || *trial.busy) {
        if (done) done();
        return;
    }
    // A snippet that may not be installed is not run either.
    if (auto problems = MadeExtensionCheck::problems(*made.snippet); !problems.empty()) {
        trial.lines.set({TrialLine{TrialLine::Kind::error, MadeExtensionProblem::message(problems)}});
        if (done) done();
        return;
    }
    // Blocks a second trial until the completion arrives. A replacement `trialRunner` must
    // therefore call its completion, or `busy` stays true and later trials return at once.
    trial.busy.set(true);
    std::weak_ptr<ExtensionMakerModel> weak = weak_from_this();
    auto queue = mainQueue_;
    trialRunner(*made.snippet, *trial.sample, trialTimeout,
                [weak, queue, done = std::move(done)](std::vector<TrialLine> lines) mutable {
                    // The queue is captured by itself because the model may be gone by now; `done`
                    // is called even then. The lines are set before `busy` is cleared, so whoever
                    // watches `busy` finds the new result.
                    queue->async([weak, lines = std::move(lines), done = std::move(done)]() mutable {
                        if (auto self = weak.lock()) {
                            self->trial.lines.set(std::move(lines));
                            self->trial.busy.set(false);
                        }
                        if (done) done();
                    });
                });
}

void ExtensionMakerModel::refresh() {
    if (!isDemo && chatgpt) loginState.set(ChatGPTLoginState::signedOut());
}

void ExtensionMakerModel::setMode(Mode chosen) {
    if (chosen == *form.mode) return;
    form.mode.set(chosen);
    message.set(std::nullopt);
    if (chosen == Mode::modify) reloadEditables();
}

// The identifier is not checked against the list; in modify mode an unknown one makes `canMake`
// false.
void ExtensionMakerModel::setEditingID(std::optional<std::string> identifier) {
    form.editingID.set(std::move(identifier));
}

void ExtensionMakerModel::setRequest(std::string text) {
    form.request.set(std::move(text));
}

// Keeps the selection if it is still listed, otherwise takes the first entry or none. With b
// selected, a new list holding only a selects a.
void ExtensionMakerModel::reloadEditables() {
    form.editables.set(loadEditables());
    if (!selectedEditable()) {
        if (form.editables->empty()) {
            form.editingID.set(std::nullopt);
        } else {
            form.editingID.set(form.editables->front().identifier);
        }
    }
}

void ExtensionMakerModel::startModify(const std::string& identifier) {
    if (*phase == Phase::working) cancel();
    if (*phase == Phase::result) phase.set(Phase::input);
    if (*form.mode != Mode::modify) form.mode.set(Mode::modify);
    // Reloads even if the mode was already modify, which `setMode` would skip, so the search below
    // sees the current list. An identifier not found there leaves the selection made by the
    // reload.
    reloadEditables();
    for (const auto& editable : *form.editables) {
        if (editable.identifier == identifier) {
            form.editingID.set(identifier);
            break;
        }
    }
    message.set(std::nullopt);
    made.installed.set(false);
    openWindow();
}

// Runs on either change, so a result may set its phase and snippet in any order. Without a reason
// only `shareOffReason` is cleared; `share` keeps its value.
void ExtensionMakerModel::checkShare() {
    if (*phase != Phase::result || made.snippet->empty()) return;
    if (auto reason = StoreShareCheck::reason(*made.snippet)) {
        made.share.set(false);
        made.shareOffReason.set(StoreShareCheck::localized(*reason));
    } else {
        made.shareOffReason.set(std::nullopt);
    }
}

// A snippet that does not parse, or whose "name" is not text, counts as having no name.
std::string ExtensionMakerModel::defaultNewIdentifier(const std::string& snippet) {
    std::string name;
    if (auto parsed = SnippetParser::parse(snippet, true)) {
        if (const auto* value = parsed->config["name"]; value && value->stringPayload())
            name = *value->stringPayload();
    }
    return MadeExtensionIdentifier::generate(name, {});
}

} // namespace velmo
