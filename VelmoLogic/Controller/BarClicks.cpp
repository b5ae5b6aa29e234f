// Bar buttons and what a click on one does: built-ins run here, extension actions go on to a run;
// submenus and the list of search choices open in the bar; dynamic action lists are filled and
// released.

#include "VelmoLogic/Controller/BarClicks.h"

#include "Actions/ExtensionActions.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Extension/JSHost.h"
#include "Locale/L10n.h"
#include "Run/ScriptVariables.h"
#include "Settings/OptionResolver.h"
#include "VelmoLogic/Controller/SenseTexts.h"

#include <algorithm>

namespace velmo {

namespace {

// How long a submenu's filling waits for a release of dynamic state still running.
constexpr std::chrono::milliseconds releaseWait{300};

bool hasAlternates(const ExtensionAction& action) {
    return !action.kind.is<ExtensionActionKind::NoOp>() &&
           (!action.submenu.empty() || action.submenuFunction);
}

} // namespace

BarClicks::BarClicks(Environment environment, AppState& state)
    : env_(std::move(environment)), state_(state), data_(state.dataRoot()),
      life_(std::make_shared<Life>(Life{this})) {
    env_.runs.setBar(this);
}

BarClicks::~BarClicks() {
    env_.runs.setBar(nullptr);
    life_->clicks = nullptr;
}

BarItem BarClicks::makeBarItem(const ActionItem& item, const ActionMatch& match,
                               const SelectionContext& context, bool fromSense) {
    BarItem button;
    button.id = item.id;
    if (item.isFiller()) {
        button.isEnabled = false;
        button.isFiller = true;
        button.isSeparator = item.isSeparator();
        button.perform = [] {};
        return button;
    }
    button.icon = item.icon;
    button.tileID = item.tileID();
    const auto* extension = item.kind.get<ActionKind::Extension>();
    if (extension) button.iconDirectory = extension->package->directory;
    if (extension && ExtensionActions::isDisplayOnly(extension->action)) {
        button.title = ExtensionActions::displayTitle(item.title, match.text());
        button.isEnabled = false;
        button.perform = [] {};
        return button;
    }
    button.title = item.title;
    std::weak_ptr<Life> weak = life_;
    button.perform = [weak, item, match, context, fromSense] {
        auto life = weak.lock();
        if (life && life->clicks) life->clicks->itemClicked(item, match, context, fromSense);
    };
    if (extension && hasAlternates(extension->action)) {
        button.tooltip = L10n::f("bar.holdForAlternates", {item.title});
        button.openAlternates = [weak, item, match, context] {
            auto life = weak.lock();
            if (life && life->clicks) life->clicks->showActionSubmenu(item, match, context);
        };
    }
    return button;
}

void BarClicks::itemClicked(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                            bool fromSense) {
    recordPick(item.id, context);
    if (const auto* builtin = item.kind.get<ActionKind::Builtin>()) {
        runBuiltinAction(builtin->kind, context, fromSense);
    } else if (item.kind.is<ActionKind::Extension>()) {
        env_.runs.runItem(item, match, context, fromSense);
    }
}

void BarClicks::showActionSubmenu(const ActionItem& item, const ActionMatch& match,
                                  const SelectionContext& context) {
    const auto* extension = item.kind.get<ActionKind::Extension>();
    if (!extension || !extension->action.submenuFunction) {
        openSubmenu(ExtensionActions::submenuItems(item, std::nullopt), context);
        return;
    }
    // A list the extension's script makes now: shown only while nothing newer was asked for and
    // the selection is still the one it was made for.
    const auto token = state_.contextToken();
    const auto serial = ++submenuSerial_;
    const auto& package = *extension->package;
    auto invocation = env_.upkeep.invocationInput(package, match, context);
    const std::string identifier = package.identifier;
    std::optional<std::int64_t> discardCount;
    if (auto found = data_.discardCounts().find(package.identifier); found != data_.discardCounts().end()) {
        discardCount = found->second;
    }
    const auto& machinery =
        env_.road && road().population ? *road().population : PopulationMachinery::standard();
    std::weak_ptr<Life> weak = life_;
    TaskQueue& main = env_.main;
    ++releasePolicy_.inflight;
    releasePolicy_.populated = true;
    const auto answer = [weak, &main, serial, token, context,
                         identifier](std::optional<DynamicPopulation::Result> result) {
        main.async([weak, serial, token, context, identifier, result = std::move(result)] {
            auto life = weak.lock();
            if (!life || !life->clicks) return;
            auto& self = *life->clicks;
            if (self.releasePolicy_.inflight > 0) --self.releasePolicy_.inflight;
            if (self.submenuSerial_ != serial || self.state_.contextToken() != token) return;
            if (result && result->unhealthy) self.env_.upkeep.pauseExtension(identifier);
            self.openSubmenu(result ? result->items : std::vector<ActionItem>{}, context);
        });
    };
    // A release of dynamic state still running is given up to 0.3 s to finish, so that it does not
    // throw away the list about to be made; the submenu is asked for either way.
    DynamicPopulation::wait(
        releaseTask_, releaseWait, machinery,
        [item, invocation = std::move(invocation), discardCount, &machinery, answer](bool) {
            DynamicPopulation::submenuItems(item, invocation, discardCount, DynamicPopulation::budget,
                                            machinery, answer);
        });
}

void BarClicks::recordPick(const std::string& id, const SelectionContext& context) {
    if (env_.road && road().sense) road().sense->chose(id);
    if (!context.appBundleID || id.empty()) return;
    state_.recents().record(id, context.appBundleID);
    SenseTexts::storeRecents(env_.defaults, state_.recents());
}

void BarClicks::openSearchMaker(const SelectionContext& context) {
    if (env_.road && road().sense) road().sense->openSearchMaker(context);
}

void BarClicks::openSubmenu(const std::vector<ActionItem>& items, const SelectionContext& context) {
    std::vector<BarItem> buttons;
    for (const auto& entry : items) {
        if (auto match = entry.match(context, data_.settings().extensionOptions)) {
            buttons.push_back(makeBarItem(entry, *match, context, false));
        }
    }
    if (buttons.empty()) {
        feedbackAndClose(true);
        return;
    }
    env_.panel.pushItems(std::move(buttons));
}

void BarClicks::feedbackAndClose(bool failed, const std::optional<std::string>& reason) {
    if (failed && reason) showFailureNotice(*reason);
    const auto generation = env_.panel.generation();
    env_.panel.showFeedback(failed ? BarFeedback::failure : BarFeedback::success);
    env_.panel.finishFeedback(generation, true);
}

void BarClicks::runBuiltinAction(BuiltinKind kind, const SelectionContext& context, bool fromSense) {
    auto& r = road();
    const Modifiers held = r.desktop.heldModifiers();
    const bool shift = held.contains(Modifier::Shift);
    if (kind == BuiltinKind::search) {
        if (held.contains(Modifier::Alt)) {
            searchListContext_ = context;
            env_.panel.pushItems(searchChoices(context));
            return;
        }
        searchAndNotify(r.builtins.search(context.text, data_.settings().searchEngine, shift),
                        data_.settings().searchEngine);
        return;
    }
    if (kind == BuiltinKind::cut) {
        cutAndConfirm(context);
        return;
    }
    const auto result = r.builtins.run(kind, context, shift, data_.settings().searchEngine);
    if (result.kind == BuiltinRunResult::Kind::guesses && !result.guesses.empty()) {
        std::vector<BarItem> buttons;
        for (const auto& guess : result.guesses) {
            BarItem button;
            button.id = "guess." + guess;
            button.title = guess;
            std::weak_ptr<Life> weak = life_;
            button.perform = [weak, guess, fromSense, context] {
                auto life = weak.lock();
                if (life && life->clicks) life->clicks->applySpellingFix(guess, fromSense, context);
            };
            buttons.push_back(std::move(button));
        }
        env_.panel.pushItems(std::move(buttons));
        return;
    }
    const bool failed = result.kind != BuiltinRunResult::Kind::done;
    if (!failed && kind == BuiltinKind::copy) showCopyNotice(false);
    feedbackAndClose(failed, result.reason);
}

void BarClicks::applySpellingFix(const std::string& guess, bool fromSense, const SelectionContext& context) {
    if (!env_.road) return;
    road().keySender.pasteText(guess, true);
    const auto generation = env_.panel.generation();
    env_.panel.showFeedback(BarFeedback::success);
    std::weak_ptr<Life> weak = life_;
    env_.main.async([weak, generation] {
        auto life = weak.lock();
        if (life && life->clicks) life->clicks->env_.panel.finishFeedback(generation, true);
    });
    if (fromSense && guess != context.text && road().sense) road().sense->showFixedNotice();
}

void BarClicks::cutAndConfirm(const SelectionContext& context) {
    // The application cuts, so that the text leaves its field; the bar confirms only once the
    // clipboard holds that text (a refused key or a cut that never came is a failure).
    const auto token = state_.contextToken();
    std::weak_ptr<Life> weak = life_;
    road().reader.cutSelection([weak, token, text = context.text](std::optional<std::string> copied) {
        auto life = weak.lock();
        if (!life || !life->clicks) return;
        auto& self = *life->clicks;
        if (self.state_.contextToken() != token) return;
        self.feedbackAndClose(!copied || !Text::canonicallyEqual(*copied, text));
    });
}

std::vector<BarItem> BarClicks::searchChoices(const SelectionContext& context) {
    std::map<std::string, std::vector<std::string>> intents;
    if (auto index = env_.storeIndex.cachedIndex()) {
        for (const auto& entry : index->entries) {
            if (entry.identifier && entry.intents) intents[*entry.identifier] = *entry.intents;
        }
    }
    for (auto& [identifier, made] : SenseTexts::storedMadeIntents(env_.defaults))
        intents[identifier] = made;
    std::vector<ExtensionPackage> packages;
    for (const auto& loaded : data_.extensions()) {
        const auto* package = loaded.package();
        if (package && !env_.upkeep.isPaused(package->identifier)) packages.push_back(*package);
    }
    std::vector<BarItem> buttons;
    std::weak_ptr<Life> weak = life_;
    for (const auto& choice : SearchChoices::build(packages, intents)) {
        BarItem button;
        button.id = choice.id();
        button.title = choice.title;
        const auto* engine = std::get_if<SearchChoice::Engine>(&choice.source);
        button.colorButton =
            ColorButton{choice.badge, engine && engine->engine == data_.settings().searchEngine};
        button.perform = [weak, choice, context] {
            auto life = weak.lock();
            if (life && life->clicks) life->clicks->pickSearchChoice(choice, context);
        };
        buttons.push_back(std::move(button));
    }
    BarItem more;
    more.id = "search.more";
    more.title = L10n::t("search.more");
    more.colorButton = ColorButton{std::nullopt, false};
    more.perform = [weak, context] {
        auto life = weak.lock();
        if (life && life->clicks) life->clicks->openSearchMaker(context);
    };
    buttons.push_back(std::move(more));
    return buttons;
}

void BarClicks::pickSearchChoice(const SearchChoice& choice, const SelectionContext& context) {
    if (const auto* custom = std::get_if<SearchChoice::Custom>(&choice.source)) {
        runSearchChoiceAction(custom->extensionIdentifier, context);
        return;
    }
    const auto engine = std::get<SearchChoice::Engine>(choice.source).engine;
    const bool shift = road().desktop.heldModifiers().contains(Modifier::Shift);
    searchAndNotify(road().builtins.search(context.text, engine, shift), engine);
}

void BarClicks::searchAndNotify(const BuiltinRunResult& result, SearchEngine engine) {
    const bool failed = result.kind != BuiltinRunResult::Kind::done;
    if (!failed && !SearchEngines::supportsQuery(engine)) {
        showNoticeBelowBar(L10n::t("notice.searchCopied"), false, std::chrono::milliseconds(1600));
    }
    feedbackAndClose(failed, result.reason);
}

void BarClicks::runSearchChoiceAction(const std::string& extensionID, const SelectionContext& context) {
    for (const auto& item : data_.extensionItems()) {
        const auto* extension = item.kind.get<ActionKind::Extension>();
        if (!extension || extension->package->identifier != extensionID) continue;
        if (auto match = item.match(context, data_.settings().extensionOptions)) {
            recordPick(item.id, context);
            env_.runs.runItem(item, *match, context, false);
            return;
        }
        break;
    }
    feedbackAndClose(true);
}

void BarClicks::refreshSearchChoices() {
    if (!env_.panel.isVisible() || !searchListContext_) return;
    const auto& shown = env_.panel.items();
    const bool listed =
        std::any_of(shown.begin(), shown.end(), [](const BarItem& item) { return item.id == "search.more"; });
    if (!listed || !env_.panel.hasAppeared()) return;
    env_.panel.replaceItems(searchChoices(*searchListContext_), !env_.panel.stackEmpty());
}

void BarClicks::showCopyNotice(bool late) {
    showNoticeBelowBar(L10n::t(late ? "notice.copiedLate" : "notice.copied"), late,
                       std::chrono::milliseconds(late ? 4000 : 1600));
}

void BarClicks::showFailureNotice(const std::string& reason) {
    // Long enough to read a sentence of the desktop's; the log keeps it after that.
    showNoticeBelowBar(L10n::f("notice.actionFailed", {reason}), false, std::chrono::milliseconds(5000),
                       "xmark.circle.fill");
}

void BarClicks::showNoticeBelowBar(const std::string& text, bool atPointer,
                                   std::chrono::milliseconds shownFor, const std::string& symbol) {
    const Point mouse = env_.screens.mouseLocation();
    const Rect anchor =
        atPointer ? Rect{mouse.x, mouse.y, 0, 0} : state_.shown().noticeAnchor(env_.panel, mouse);
    env_.notice.show(text, symbol, anchor, env_.screens.visibleFrame({anchor.midX(), anchor.midY()}),
                     shownFor, {}, {});
}

// MARK: Dynamic actions

void BarClicks::populateDynamicActions(const SelectionContext& context,
                                       std::function<void(std::vector<ActionItem>)> done) {
    // An extension whose host went bad since the last look is paused before it is asked.
    env_.upkeep.pauseHungExtensions();
    std::vector<DynamicPopulation::Request> requests;
    for (const auto& loaded : data_.extensions()) {
        const auto* package = loaded.package();
        if (!package || !package->population || env_.upkeep.isPaused(package->identifier)) continue;
        requests.push_back({std::make_shared<const ExtensionPackage>(*package),
                            env_.upkeep.invocationInput(*package, ActionMatch::whole(context), context)});
    }
    if (requests.empty()) {
        done({});
        return;
    }
    std::vector<std::string> identifiers;
    for (const auto& request : requests)
        identifiers.push_back(request.package->identifier);
    ++releasePolicy_.inflight;
    releasePolicy_.populated = true;
    const auto& machinery = road().population ? *road().population : PopulationMachinery::standard();
    std::weak_ptr<Life> weak = life_;
    TaskQueue& main = env_.main;
    DynamicPopulation::dynamicItems(
        std::move(requests), data_.discardCounts(), DynamicPopulation::barBudget, releaseTask_, machinery,
        [weak, &main, identifiers, done = std::move(done)](std::vector<DynamicPopulation::Result> results) {
            main.async([weak, identifiers, done, results = std::move(results)] {
                auto life = weak.lock();
                if (!life || !life->clicks) return;
                auto& self = *life->clicks;
                std::vector<ActionItem> items;
                for (std::size_t index = 0; index < results.size() && index < identifiers.size(); ++index) {
                    const auto& result = results[index];
                    const auto& identifier = identifiers[index];
                    if (result.unhealthy) self.env_.upkeep.pauseExtension(identifier);
                    items.insert(items.end(), result.items.begin(), result.items.end());
                }
                if (self.releasePolicy_.inflight > 0) --self.releasePolicy_.inflight;
                done(std::move(items));
            });
        });
}

void BarClicks::scheduleDynamicRelease() {
    if (!releasePolicy_.shouldReleaseOnClose()) return;
    std::vector<std::pair<std::shared_ptr<JSHost>, std::int64_t>> hosts;
    for (const auto& entry : data_.extensions()) {
        const auto* package = entry.package();
        if (package && package->jsHost && hasDynamicEntitlement(*package))
            hosts.emplace_back(package->jsHost, package->jsHost->populationMark());
    }
    if (hosts.empty()) return;
    auto done = std::make_shared<TaskCompletion>();
    std::shared_ptr<TaskCompletion> previous = std::exchange(releaseTask_, done);
    TaskQueue& background = env_.background;
    auto release = [&background, hosts = std::move(hosts), done] {
        background.async([hosts, done] {
            // A host that populated again since the marks were read keeps its lists.
            for (const auto& [host, mark] : hosts)
                host->releaseDynamic(mark);
            done->finish();
        });
    };
    // Each release starts once the one before it has finished.
    if (previous)
        previous->whenFinished(std::move(release));
    else
        release();
}

} // namespace velmo
