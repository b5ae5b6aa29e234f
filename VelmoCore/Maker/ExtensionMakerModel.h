#pragma once

// The extension maker's state and operations, which the maker window draws: the user asks in
// words for a new extension (`add`) or a change to an installed one (`modify`); a make asks for
// the maker consent and, since the program keeps the assistant signed out, ends back in the input
// phase in the signed-out state. From the result phase on (reached by the demonstration mode) the
// model tries the made snippet on a sample, installs or saves it through the application's
// closures and, when the user agrees and nothing private is in it, shares it with the store.
//
// Sharing: whenever a result is shown, the snippet is checked for private content; a reason turns
// `share` off with `shareOffReason`, and such a snippet is never submitted. Nothing is submitted in
// the demonstration mode or without a configured account server. A trial is refused while the
// snippet has problems, with those problems as its one line.
//
// Thread contract: main thread only. The making task and trial results are posted to `mainQueue`.

#include "Assistant/ChatGPTService.h"
#include "Assistant/ChatGPTTypes.h"
#include "Bar/BarAppearance.h"
#include "Base/Observable.h"
#include "Base/Queue.h"
#include "Maker/ExtensionEditing.h"
#include "Maker/ExtensionTrial.h"
#include "Maker/StoreSubmission.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class ExtensionMakerModel : public std::enable_shared_from_this<ExtensionMakerModel> {
public:
    enum class Mode { add, modify };
    enum class Phase { input, working, result };

    static constexpr std::chrono::seconds trialTimeout{5};

    using TrialRunner =
        std::function<void(std::string snippet, std::string sample, std::chrono::nanoseconds timeout,
                           ExtensionTrial::Completion completion)>;

    static std::shared_ptr<ExtensionMakerModel> create(std::shared_ptr<TaskQueue> mainQueue);

    // What the user asks for: a new extension, or a change to the installed one `editingID` names
    // (with its current snippet and the lines the change would alter), in the words of `request`.
    struct Form {
        Observable<Mode> mode{Mode::add};
        Observable<std::vector<EditableExtension>> editables;
        Observable<std::optional<std::string>> editingID;
        Observable<std::string> original;
        Observable<std::vector<LineDiff::Line>> diff;
        Observable<std::string> request;
    };

    // The made extension on show: its snippet and what the result card says about it, whether it
    // was installed, and whether it goes to the store (never while `shareOffReason` holds).
    struct Made {
        Observable<std::string> snippet;
        Observable<std::string> name;
        Observable<std::optional<std::string>> icon;
        Observable<std::string> summary;
        Observable<bool> installed{false};
        Observable<bool> showCode{false};
        Observable<bool> share{true};
        Observable<std::optional<std::string>> shareOffReason;
    };

    // A try of the made snippet on `sample`: the lines it gave, and whether one is running.
    struct Trial {
        Observable<std::string> sample;
        Observable<std::vector<TrialLine>> lines;
        Observable<bool> busy{false};
    };

    // --- Observed state ---------------------------------------------------------------------------
    Observable<Phase> phase{Phase::input};
    Form form;
    Made made;
    Trial trial;
    Observable<ChatGPTLoginState> loginState{ChatGPTLoginState::signedOut()};
    Observable<std::optional<std::string>> message;
    Observable<BarAppearance::Theme> theme{BarAppearance::Theme::glass};
    Observable<bool> colorTiles{true};

    // --- Set by the application -------------------------------------------------------------------
    ChatGPTService* chatgpt = nullptr;
    bool isDemo = false;
    std::function<void()> openWindow = [] {};
    std::function<std::optional<std::string>(const std::string& snippet,
                                             const std::vector<std::string>& intents)>
        install =
            [](const std::string&, const std::vector<std::string>&) { return std::optional<std::string>(); };
    std::function<std::optional<std::string>(const std::string& snippet, const EditableExtension& editable,
                                             const std::vector<std::string>& intents)>
        saveModified = [](const std::string&, const EditableExtension&, const std::vector<std::string>&) {
            return std::optional<std::string>();
        };
    std::function<std::vector<EditableExtension>()> loadEditables = [] {
        return std::vector<EditableExtension>();
    };
    std::function<std::string(const std::string& snippet)> newIdentifier = defaultNewIdentifier;
    std::function<void(const std::string& identifier, const std::string& snippet, StoreSubmission::Kind kind,
                       const std::optional<std::string>& baseIdentifier)>
        submit = [](const std::string&, const std::string&, StoreSubmission::Kind,
                    const std::optional<std::string>&) {};
    // Whether an account server is configured; nothing is submitted without one.
    std::function<bool()> hasAccountServer = [] { return false; };
    // Runs a trial; ExtensionTrial::run over `trialEnvironment` unless replaced.
    TrialRunner trialRunner;
    ExtensionTrial::Environment trialEnvironment;
    std::vector<std::string> intents;

    // --- Operations -------------------------------------------------------------------------------
    bool canMake() const;
    void make();
    void cancel();
    void remake();
    void installMade();
    // Starts a trial unless one runs or there is no snippet; `trial.lines` and `trial.busy` change when it
    // ends, on the main queue. `done` (tests, the demonstration) is called then, or at once when
    // nothing was started.
    void runTrial(std::function<void()> done = {});
    void refresh();
    void setMode(Mode chosen);
    void setEditingID(std::optional<std::string> identifier);
    void setRequest(std::string text);
    void startModify(const std::string& identifier);
    void reloadEditables();

    // The request trimmed of white space and line breaks and cut to its first 400 characters.
    std::string questionText() const;
    // The editable whose identifier is `form.editingID`, if any.
    std::optional<EditableExtension> selectedEditable() const;
    // A fresh identifier from the snippet's "name" (empty when it has none), nothing taken.
    static std::string defaultNewIdentifier(const std::string& snippet);

private:
    explicit ExtensionMakerModel(std::shared_ptr<TaskQueue> mainQueue);
    void runMake();
    // The share check of the shown result.
    void checkShare();

    std::shared_ptr<TaskQueue> mainQueue_;
    std::vector<Signal::Token> observers_;
};

} // namespace velmo
