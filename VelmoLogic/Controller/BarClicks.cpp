// Bar buttons and what a click on one does: built-ins run here, extension actions go on to a run;
// submenus and the list of search choices open in the bar.

#include "Actions/ExtensionActions.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Run/ScriptVariables.h"
#include "Settings/OptionResolver.h"
#include "VelmoLogic/Controller/AppController.h"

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

BarItem AppController::makeBarItem(const ActionItem& item, const ActionMatch& match,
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
        if (life && life->controller) life->controller->itemClicked(item, match, context, fromSense);
    };
    if (extension && hasAlternates(extension->action)) {
        button.tooltip = L10n::f("bar.holdForAlternates", {item.title});
        button.openAlternates = [weak, item, match, context] {
            auto life = weak.lock();
            if (life && life->controller) life->controller->showActionSubmenu(item, match, context);
        };
    }
    return button;
}

void AppController::recordPick(const std::string& id, const SelectionContext& context) {
    if (env_.road && road().sense) road().sense->chose(id);
    if (!context.appBundleID || id.empty()) return;
    senseRecents_.record(id, context.appBundleID);
    const auto text = JSON::write(senseRecents_.json());
    (void)env_.defaults.set("velmo.sense.recents", JSONValue(text));
}

void AppController::runAction(const ActionItem& item, const ActionMatch& match,
                              const SelectionContext& context) {
    itemClicked(item, match, context, false);
}

void AppController::itemClicked(const ActionItem& item, const ActionMatch& match,
                                const SelectionContext& context, bool fromSense) {
    recordPick(item.id, context);
    if (const auto* builtin = item.kind.get<ActionKind::Builtin>()) {
        runBuiltinAction(builtin->kind, context, fromSense);
    } else if (item.kind.is<ActionKind::Extension>()) {
        runItem(item, match, context, fromSense);
    }
}

void AppController::showActionSubmenu(const ActionItem& item, const ActionMatch& match,
                                      const SelectionContext& context) {
    const auto* extension = item.kind.get<ActionKind::Extension>();
    if (!extension || !extension->action.submenuFunction) {
        openSubmenu(ExtensionActions::submenuItems(item, std::nullopt), context);
        return;
    }
    // A list the extension's script makes now: shown only while nothing newer was asked for and
    // the selection is still the one it was made for.
    const auto token = contextToken_;
    const auto serial = ++submenuSerial_;
    const auto& package = *extension->package;
    auto invocation = upkeep_.invocationInput(package, match, context);
    const std::string identifier = package.identifier;
    std::optional<std::int64_t> discardCount;
    if (auto found = session_.discardCounts().find(package.identifier);
        found != session_.discardCounts().end()) {
        discardCount = found->second;
    }
    const auto& machinery =
        env_.road && road().population ? *road().population : PopulationMachinery::standard();
    std::weak_ptr<Life> weak = life_;
    TaskQueue& main = env_.main;
    ++releasePolicy.inflight;
    releasePolicy.populated = true;
    const auto answer = [weak, &main, serial, token, context,
                         identifier](std::optional<DynamicPopulation::Result> result) {
        main.async([weak, serial, token, context, identifier, result = std::move(result)] {
            auto life = weak.lock();
            if (!life || !life->controller) return;
            auto& self = *life->controller;
            if (self.releasePolicy.inflight > 0) --self.releasePolicy.inflight;
            if (self.submenuSerial_ != serial || self.contextToken_ != token) return;
            if (result && result->unhealthy) self.upkeep_.pauseExtension(identifier);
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

void AppController::openSubmenu(const std::vector<ActionItem>& items, const SelectionContext& context) {
    std::vector<BarItem> buttons;
    for (const auto& entry : items) {
        if (auto match = entry.match(context, settings().extensionOptions)) {
            buttons.push_back(makeBarItem(entry, *match, context, false));
        }
    }
    if (buttons.empty()) {
        feedbackAndClose(true);
        return;
    }
    panel_->pushItems(std::move(buttons));
}

void AppController::feedbackAndClose(bool failed, const std::optional<std::string>& reason) {
    if (failed && reason) showFailureNotice(*reason);
    const auto generation = panel_->generation();
    panel_->showFeedback(failed ? BarFeedback::failure : BarFeedback::success);
    panel_->finishFeedback(generation, true);
}

void AppController::runBuiltinAction(BuiltinKind kind, const SelectionContext& context, bool fromSense) {
    auto& r = road();
    const Modifiers held = r.desktop.heldModifiers();
    const bool shift = held.contains(Modifier::Shift);
    if (kind == BuiltinKind::search) {
        if (held.contains(Modifier::Alt)) {
            searchListContext_ = context;
            panel_->pushItems(searchChoices(context));
            return;
        }
        searchAndNotify(r.builtins.search(context.text, settings().searchEngine, shift),
                        settings().searchEngine);
        return;
    }
    if (kind == BuiltinKind::cut) {
        cutAndConfirm(context);
        return;
    }
    const auto result = r.builtins.run(kind, context, shift, settings().searchEngine);
    if (result.kind == BuiltinRunResult::Kind::guesses && !result.guesses.empty()) {
        std::vector<BarItem> buttons;
        for (const auto& guess : result.guesses) {
            BarItem button;
            button.id = "guess." + guess;
            button.title = guess;
            std::weak_ptr<Life> weak = life_;
            button.perform = [weak, guess, fromSense, context] {
                auto life = weak.lock();
                if (life && life->controller) life->controller->applySpellingFix(guess, fromSense, context);
            };
            buttons.push_back(std::move(button));
        }
        panel_->pushItems(std::move(buttons));
        return;
    }
    const bool failed = result.kind != BuiltinRunResult::Kind::done;
    if (!failed && kind == BuiltinKind::copy) showCopyNotice(false);
    feedbackAndClose(failed, result.reason);
}

void AppController::cutAndConfirm(const SelectionContext& context) {
    // The application cuts, so that the text leaves its field; the bar confirms only once the
    // clipboard holds that text (a refused key or a cut that never came is a failure).
    const auto token = contextToken_;
    std::weak_ptr<Life> weak = life_;
    road().reader.cutSelection([weak, token, text = context.text](std::optional<std::string> copied) {
        auto life = weak.lock();
        if (!life || !life->controller) return;
        auto& self = *life->controller;
        if (self.contextToken_ != token) return;
        self.feedbackAndClose(!copied || !Text::canonicallyEqual(*copied, text));
    });
}

std::vector<BarItem> AppController::searchChoices(const SelectionContext& context) {
    std::map<std::string, std::vector<std::string>> intents;
    if (auto index = env_.storeIndex.cachedIndex()) {
        for (const auto& entry : index->entries) {
            if (entry.identifier && entry.intents) intents[*entry.identifier] = *entry.intents;
        }
    }
    for (auto& [identifier, made] : SenseTexts::storedMadeIntents(env_.defaults))
        intents[identifier] = made;
    std::vector<ExtensionPackage> packages;
    for (const auto& loaded : extensions()) {
        const auto* package = loaded.package();
        if (package && !upkeep_.isPaused(package->identifier)) packages.push_back(*package);
    }
    std::vector<BarItem> buttons;
    std::weak_ptr<Life> weak = life_;
    for (const auto& choice : SearchChoices::build(packages, intents)) {
        BarItem button;
        button.id = choice.id();
        button.title = choice.title;
        const auto* engine = std::get_if<SearchChoice::Engine>(&choice.source);
        button.colorButton = ColorButton{choice.badge, engine && engine->engine == settings().searchEngine};
        button.perform = [weak, choice, context] {
            auto life = weak.lock();
            if (life && life->controller) life->controller->pickSearchChoice(choice, context);
        };
        buttons.push_back(std::move(button));
    }
    BarItem more;
    more.id = "search.more";
    more.title = L10n::t("search.more");
    more.colorButton = ColorButton{std::nullopt, false};
    more.perform = [weak, context] {
        auto life = weak.lock();
        auto* controller = life ? life->controller : nullptr;
        if (controller && controller->env_.road && controller->road().sense)
            controller->road().sense->openSearchMaker(context);
    };
    buttons.push_back(std::move(more));
    return buttons;
}

void AppController::pickSearchChoice(const SearchChoice& choice, const SelectionContext& context) {
    if (const auto* custom = std::get_if<SearchChoice::Custom>(&choice.source)) {
        runSearchChoiceAction(custom->extensionIdentifier, context);
        return;
    }
    const auto engine = std::get<SearchChoice::Engine>(choice.source).engine;
    const bool shift = road().desktop.heldModifiers().contains(Modifier::Shift);
    searchAndNotify(road().builtins.search(context.text, engine, shift), engine);
}

void AppController::searchAndNotify(const BuiltinRunResult& result, SearchEngine engine) {
    const bool failed = result.kind != BuiltinRunResult::Kind::done;
    if (!failed && !SearchEngines::supportsQuery(engine)) {
        showNoticeBelowBar(L10n::t("notice.searchCopied"), false, std::chrono::milliseconds(1600));
    }
    feedbackAndClose(failed, result.reason);
}

void AppController::runSearchChoiceAction(const std::string& extensionID, const SelectionContext& context) {
    for (const auto& item : extensionItems()) {
        const auto* extension = item.kind.get<ActionKind::Extension>();
        if (!extension || extension->package->identifier != extensionID) continue;
        if (auto match = item.match(context, settings().extensionOptions)) {
            recordPick(item.id, context);
            runItem(item, *match, context, false);
            return;
        }
        break;
    }
    feedbackAndClose(true);
}

void AppController::refreshSearchChoices() {
    if (!panel_->isVisible() || !searchListContext_) return;
    const auto& shown = panel_->items();
    const bool listed =
        std::any_of(shown.begin(), shown.end(), [](const BarItem& item) { return item.id == "search.more"; });
    if (!listed || !panel_->hasAppeared()) return;
    panel_->replaceItems(searchChoices(*searchListContext_), !panel_->stackEmpty());
}

void AppController::showCopyNotice(bool late) {
    showNoticeBelowBar(L10n::t(late ? "notice.copiedLate" : "notice.copied"), late,
                       std::chrono::milliseconds(late ? 4000 : 1600));
}

void AppController::showFailureNotice(const std::string& reason) {
    // Long enough to read a sentence of the desktop's; the log keeps it after that.
    showNoticeBelowBar(L10n::f("notice.actionFailed", {reason}), false, std::chrono::milliseconds(5000),
                       "xmark.circle.fill");
}

void AppController::showNoticeBelowBar(const std::string& text, bool atPointer,
                                       std::chrono::milliseconds shownFor, const std::string& symbol) {
    const Point mouse = env_.screens.mouseLocation();
    const Rect anchor = atPointer ? Rect{mouse.x, mouse.y, 0, 0} : barNoticeAnchor();
    senseNotice_->show(text, symbol, anchor, env_.screens.visibleFrame({anchor.midX(), anchor.midY()}),
                       shownFor, {}, {});
}

Rect AppController::barNoticeAnchor() const {
    if (panel_->isVisible()) {
        // The bar and the selection it stands beside, so that a notice under them never covers
        // the selected text, whichever side of it the bar took.
        const Rect bar = panel_->frame();
        const Rect selection = panel_->selection();
        if (selection.width <= 0 && selection.height <= 0) return bar;
        const double left = std::min(bar.minX(), selection.minX());
        const double top = std::min(bar.minY(), selection.minY());
        return {left, top, std::max(bar.maxX(), selection.maxX()) - left,
                std::max(bar.maxY(), selection.maxY()) - top};
    }
    if (senseSummon_) return senseSummon_->first;
    const Point mouse = env_.screens.mouseLocation();
    return Rect{mouse.x, mouse.y, 0, 0};
}

void AppController::applySpellingFix(const std::string& guess, bool fromSense,
                                     const SelectionContext& context) {
    if (!env_.road) return;
    road().keySender.pasteText(guess, true);
    const auto generation = panel_->generation();
    panel_->showFeedback(BarFeedback::success);
    std::weak_ptr<Life> weak = life_;
    env_.main.async([weak, generation] {
        auto life = weak.lock();
        if (life && life->controller) life->controller->panel_->finishFeedback(generation, true);
    });
    if (fromSense && guess != context.text && road().sense) road().sense->showFixedNotice();
}

} // namespace velmo
