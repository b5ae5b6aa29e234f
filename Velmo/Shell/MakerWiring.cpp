// The maker's and the store page's closures, the maker window, the store page's removal question,
// the sending of a store submission and the "--demo-maker" demonstration.

#include "Base/RawNames.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Settings/KeychainVault.h"
#include "Settings/VelmoInfo.h"
#include "Velmo/Shell/SettingsWiring.h"

#include <algorithm>

namespace velmo {

// The model must exist before this runs, since it is dereferenced unchecked. The closures hold a
// plain `this`, so this object must outlive the maker's use of them. They ask for the controller
// at each call instead of keeping it.
void SettingsWiring::wireMaker() {
    auto& maker = model_->maker();
    maker.chatgpt = env_.chatgpt;
    maker.trialEnvironment.runtime = env_.scriptRuntime;
    maker.openWindow = [this] { openMakerWindow(); };
    maker.install = [this](const std::string& snippet, const std::vector<std::string>& intents) {
        auto installed = env_.controller().maker().installMadeSnippet(snippet, intents);
        // Refreshed after the attempt whatever its outcome, so the settings show what is installed
        // now; the maker still gets the controller's own result.
        refreshSettingsModel();
        return installed;
    };
    maker.saveModified = [this](const std::string& snippet, const EditableExtension& editable,
                                const std::vector<std::string>& intents) {
        auto saved = env_.controller().maker().saveFixedExtension(snippet, editable, intents);
        refreshSettingsModel();
        return saved;
    };
    maker.loadEditables = [this] { return env_.controller().maker().editableExtensions(); };
    maker.newIdentifier = [this](const std::string& snippet) {
        return env_.controller().maker().identifierForMadeSnippet(snippet);
    };
    maker.submit = [this](const std::string& identifier, const std::string& configuration,
                          StoreSubmission::Kind kind, const std::optional<std::string>& baseIdentifier) {
        submitToStore(identifier, configuration, kind, baseIdentifier);
    };
    maker.hasAccountServer = [this] { return StoreAccountServer::baseURL(services_.defaults).has_value(); };
}

// The model is dereferenced unchecked here too. These closures reach the controller when the store
// page calls them, not while they are wired.
void SettingsWiring::wireStore() {
    StorePageHooks hooks;
    hooks.onIndexChanged = [this] { env_.controller().session().refreshStoreNames(); };
    hooks.install = [this](const std::filesystem::path& file, const StoreEntry& entry) {
        auto result = env_.controller().installs().installPackage(file, entry);
        refreshSettingsModel();
        return result;
    };
    // Removal takes the way through the user's question; installing from the store has no such
    // step here.
    hooks.remove = [this](const std::string& identifier) { confirmStoreRemove(identifier); };
    model_->setStoreHooks(std::move(hooks));
}

// Made on first use and then kept, so closing and opening again reaches the same window. When the
// surfaces give none the result is null, and the next call tries again. The window is built over
// the model's maker, so the model must exist by now.
MakerWindowPort* SettingsWiring::takeMakerWindow() {
    if (!makerWindow_) makerWindow_ = env_.surfaces.makeMakerWindow(model_->maker());
    return makerWindow_.get();
}

void SettingsWiring::openMakerWindow() {
    // Without a settings model there is no maker to show, and takeMakerWindow would dereference a
    // null model.
    if (!model_) return;
    auto* window = takeMakerWindow();
    if (!window) return;
    // Theme and title are set at each opening, not just at creation, so a kept window picks up a
    // changed appearance or interface language.
    applyMakerTheme();
    window->setTitle(L10n::t("extensions.make.title"));
    services_.application.activate();
    window->bringForward();
}

// Only touches a window that already exists and never makes one, so it can be called whenever the
// appearance changes.
void SettingsWiring::applyMakerTheme() {
    if (!makerWindow_) return;
    const auto& appearance = env_.controller().session().settings().appearance;
    makerWindow_->applyTheme(appearance.theme, appearance.colorTiles);
}

void SettingsWiring::confirmStoreRemove(const std::string& identifier) {
    const auto* loaded = loadedWithID(identifier);
    if (!loaded) return;
    // Copied before the question: the box runs an event loop while it waits, and a refresh of the
    // loaded extensions in that time could leave `loaded` dangling.
    const auto folder = loaded->directory;
    ModalQuestion question;
    question.style = ModalQuestion::Style::warning;
    question.message = L10n::f("extensions.removeConfirm", {identifier});
    question.informative = L10n::t("extensions.removeInformative");
    // The order matters, because the answer is an index: 0 is Cancel, which Escape also gives, and
    // 1 is Remove. Remove has no key of its own, so it has to be chosen on purpose.
    question.buttons = {{L10n::t("common.cancel"), "\x1b"}, {L10n::t("common.remove"), ""}};
    services_.application.activate();
    // Both 0 and an empty answer differ from 1, so cancelling and closing the box leave the
    // extension in place.
    if (services_.questions.ask(question) != 1) return;
    env_.controller().installs().removeExtension(folder);
    refreshSettingsModel();
}

// The maker's services come before the defaults. If `accountServer` is set but returns nothing,
// the defaults are not tried and the submission ends quietly.
void SettingsWiring::submitToStore(const std::string& identifier, const std::string& configuration,
                                   StoreSubmission::Kind kind,
                                   const std::optional<std::string>& baseIdentifier) {
    auto& maker = env_.controller().maker();
    const auto& services = maker.services();
    // Nothing is sent before an account server is configured.
    auto base =
        services.accountServer ? services.accountServer() : StoreAccountServer::baseURL(services_.defaults);
    if (!base) return;
    auto body = StoreSubmission::body(configuration, kind, baseIdentifier, VelmoInfo::version,
                                      std::string(rawValue(Localizer::shared().language())));
    // The token is optional: without a token service the request is built with an empty bearer.
    auto bearer = services.accountToken ? services.accountToken() : std::nullopt;
    maker.sendStoreSubmissionTask(StoreSubmission::submitRequest(*base, std::move(body), bearer), identifier,
                                  kind);
}

// The first match wins. With name "step", the argument "--step=result" gives "result"; "--step="
// gives an empty string, which differs from nothing, so a caller's value_or does not step in.
std::optional<std::string> SettingsWiring::launchOption(const std::string& name) const {
    const std::string prefix = "--" + name + "=";
    for (const auto& argument : env_.arguments)
        if (argument.rfind(prefix, 0) == 0) return argument.substr(prefix.size());
    return std::nullopt;
}

// Compares whole arguments: "--code" is found, "--code=1" is not.
bool SettingsWiring::hasArgument(const char* argument) const {
    return std::find(env_.arguments.begin(), env_.arguments.end(), argument) != env_.arguments.end();
}

void SettingsWiring::showDemoMaker() {
    // Comes first because the model used below is made along with the settings window.
    makeSettingsWindow();
    auto& maker = model_->maker();
    maker.isDemo = true;
    maker.loginState.set(ChatGPTLoginState::signedIn(std::nullopt));
    // "input" shows the empty form signed in, "login" the same form signed out. Any other value
    // fills in the sample: "working" shows the working phase and the rest the result phase, but
    // only "result" also runs the trial.
    const auto step = launchOption("step").value_or("input");
    if (step == "login") maker.loginState.set(ChatGPTLoginState::signedOut());
    if (step != "input" && step != "login") {
        maker.form.request.set("Change the selected text to uppercase");
        maker.made.snippet.set(demoSnippet);
        maker.made.name.set("Uppercase");
        maker.made.icon.set(std::optional<std::string>("symbol:textformat"));
        maker.made.summary.set("Turns the selected text into capital letters.");
        maker.trial.sample.set("Velmo");
        maker.made.showCode.set(hasArgument("--code"));
        maker.phase.set(step == "working" ? ExtensionMakerModel::Phase::working
                                          : ExtensionMakerModel::Phase::result);
        if (step == "result") {
            // The trial is queued, so it starts after this method's current work. The weak pointer
            // lets the queued call do nothing if the model is gone by then.
            std::weak_ptr<ExtensionMakerModel> weakMaker = maker.shared_from_this();
            services_.main.async([weakMaker] {
                if (auto model = weakMaker.lock()) model->runTrial();
            });
        }
    }
    // An unknown theme name keeps glass, as a missing option does.
    auto theme = BarAppearance::Theme::glass;
    if (auto raw = launchOption("theme"))
        if (auto parsed = barThemeFromRaw(*raw)) theme = *parsed;
    auto* window = takeMakerWindow();
    if (!window) return;
    // Set directly from the launch options; applyMakerTheme would take the user's saved appearance
    // instead.
    window->applyTheme(theme, hasArgument("--tiles"));
    // Places the window 40 units in from the visible frame's corner: a frame at (0, 24) puts it at
    // (40, 64). Without a frame the window keeps its default place.
    if (auto frame = env_.surfaces.mainVisibleFrame())
        window->setTopLeft(Point{frame->x + 40, frame->y + 40});
    window->setTitle(L10n::t("extensions.make.title"));
    services_.application.activate();
    window->bringForward();
}

} // namespace velmo
