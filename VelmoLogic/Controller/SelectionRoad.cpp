// The road from a finished selection gesture (or the hot key) to the bar beside the selection, the
// dismissals that tear the bar down again, and the bar's edits of the settings.

#include "Extension/JSInvocation.h"
#include "Locale/L10n.h"
#include "Run/ScriptVariables.h"
#include "Settings/OptionResolver.h"
#include "VelmoLogic/Controller/AppController.h"

#include <algorithm>

namespace velmo {

namespace {

const char* const sentenceUndecided =
    "⌥를 누르고 선택했거나 ⌘A 전체 선택, 또는 「항상 바」 앱 → 평소 바 (판단 안 함)";
const char* const sentenceGuard = "민감한 정보(카드·키·주민번호 등)를 찾음, 밖으로 보내지 않음";

} // namespace

// MARK: Entry

bool AppController::startMonitoring(bool prompt) {
    if (!env_.road) return false;
    auto& r = road();
    if (!r.desktop.accessibilityTrusted(prompt)) return false;
    if (!r.monitor.start()) return false;
    upkeep_.startClipboardWatch();
    std::weak_ptr<Life> weak = life_;
    r.monitor.onSelectionEnded = [weak](std::optional<Point> point, SelectionGesture gesture) {
        auto life = weak.lock();
        if (life && life->controller) life->controller->selectionEnded(point, gesture);
    };
    r.monitor.onDismiss = [weak](std::optional<Point> point) {
        auto life = weak.lock();
        if (life && life->controller) life->controller->dismissForClickOutside(point);
    };
    if (activationObservers_ == 0) {
        r.desktop.observeActivation([weak] {
            auto life = weak.lock();
            if (life && life->controller) life->controller->dismissForAppActivation();
        });
        ++activationObservers_;
    }
    return true;
}

void AppController::selectionEnded(std::optional<Point> point, std::optional<SelectionGesture> gesture) {
    if (!env_.road) return;
    const bool selectAll = gesture == SelectionGesture::selectAll;
    // The press began on the bar or another of the program's surfaces: its release is no selection.
    if (!selectAll && pressStartedOnSelf_) {
        pressStartedOnSelf_ = false;
        return;
    }
    if (panel_->isVisible() && panel_->occupiedFrame().contains(env_.screens.mouseLocation())) return;
    if (panel_->reorderRecentlyActive()) return;
    ++inputSerial_;
    upkeep_.cancelAutoCopy();
    cancelShowTask();
    if (gesture == SelectionGesture::focusClick || gesture == SelectionGesture::optionClick) {
        if (!point) return;
        const auto serial = showSerial_;
        const bool optionClick = gesture == SelectionGesture::optionClick;
        env_.main.async([weak = std::weak_ptr<Life>(life_), point, optionClick, serial] {
            auto life = weak.lock();
            if (life && life->controller && life->controller->showSerial_ == serial)
                life->controller->upkeep_.offerFocusPaste(*point, optionClick);
        });
        return;
    }
    const auto instant = env_.clock.continuousNow();
    const auto serial = showSerial_;
    std::weak_ptr<Life> weak = life_;
    env_.main.async([weak, point, gesture, instant, serial] {
        auto life = weak.lock();
        if (life && life->controller) life->controller->handleSelection(point, gesture, instant, serial);
    });
}

void AppController::dismissForClickOutside(std::optional<Point> point) {
    ++inputSerial_;
    SenseRoad* sense = env_.road ? road().sense : nullptr;
    if (point) {
        const bool inside = (panel_->isVisible() && panel_->occupiedFrame().contains(*point)) ||
                            (sense && sense->hitsSurface(*point));
        pressStartedOnSelf_ = inside;
        if (inside) return;
    }
    cancelShowTask();
    noteContextChange("click-outside");
    if (sense) sense->hideSurfaces(true);
    panel_->dismiss();
}

void AppController::dismissForAppActivation() {
    cancelShowTask();
    noteContextChange("app-activated");
    if (env_.road && road().sense) road().sense->hideSurfaces(false);
    panel_->dismiss();
}

void AppController::summonBar() {
    if (!env_.road) return;
    cancelShowTask();
    const auto serial = showSerial_;
    std::weak_ptr<Life> weak = life_;
    env_.main.async([weak, serial] {
        auto life = weak.lock();
        if (!life || !life->controller) return;
        auto& self = *life->controller;
        self.handleSelection(std::nullopt, std::nullopt, self.env_.clock.continuousNow(), serial);
    });
}

bool AppController::setEnabled(bool enabled) {
    auto edited = settings();
    edited.enabled = enabled;
    if (!saveSettings(edited)) return false;
    if (!enabled) {
        cancelShowTask();
        noteContextChange("disabled");
        panel_->dismiss();
    }
    return true;
}

void AppController::notifySettingsChanged() {
    if (onSettingsChanged) onSettingsChanged();
}

// MARK: Handling a selection

void AppController::handleSelection(std::optional<Point> point, std::optional<SelectionGesture> gesture,
                                    Time::Nanoseconds instant, std::uint64_t serial) {
    if (serial != showSerial_ || !settings().enabled) return;
    auto& r = road();
    const auto front = r.front.frontApplication();
    if (front && front->identifier && settings().excludedApps.count(*front->identifier) != 0) return;
    const auto pasteboardCount = point ? r.monitor.pasteboardCountAtDown() : std::nullopt;
    const auto primaryCount = point ? r.monitor.primaryCountAtDown() : std::nullopt;
    std::weak_ptr<Life> weak = life_;
    r.reader.read(point, pasteboardCount, primaryCount, [weak, gesture, instant, serial](SelectionRead read) {
        auto life = weak.lock();
        if (!life || !life->controller) return;
        auto& self = *life->controller;
        if (serial != self.showSerial_) return;
        if (read.tooLarge) {
            // No bar for it, but not silence either: the user would take that for a fault.
            self.showNoticeBelowBar(L10n::t("notice.selectionTooLarge"), true,
                                    std::chrono::milliseconds(4000), "exclamationmark.triangle.fill");
            return;
        }
        if (!read.selection) return;
        auto& selection = read.selection;
        auto context = selection->context;
        self.populateDynamicActions(context, [weak, selection = std::move(*selection), gesture, instant,
                                              serial](std::vector<ActionItem> dynamic) {
            auto again = weak.lock();
            if (again && again->controller) {
                again->controller->decideAndShow(selection, std::move(dynamic), gesture, instant, serial);
            }
        });
    });
}

SenseLevel AppController::initialLevel(const SenseSettings& sense, std::optional<SelectionGesture> gesture,
                                       bool optionHeld, const std::optional<std::string>& appBundleID,
                                       const SenseFirstLook& look) {
    if (!sense.enabled) return SenseLevel::full;
    if (optionHeld || !gesture || gesture == SelectionGesture::selectAll) return SenseLevel::full;
    if (appBundleID && sense.alwaysBarApps.count(*appBundleID) != 0) return SenseLevel::full;
    switch (look.stage) {
    case SenseFirstLook::Stage::guardData:
        return SenseLevel::chip;
    case SenseFirstLook::Stage::undecided:
        return SenseLevel::none;
    case SenseFirstLook::Stage::chip:
        if (sense.answerOnly) return SenseLevel::chip;
        return look.chipKind == SenseChipKind::count ? SenseLevel::none : SenseLevel::full;
    }
    return SenseLevel::full;
}

void AppController::decideAndShow(const Selection& selection, std::vector<ActionItem> dynamic,
                                  std::optional<SelectionGesture> gesture, Time::Nanoseconds instant,
                                  std::uint64_t serial) {
    if (serial != showSerial_) return;
    auto& r = road();
    const auto& context = selection.context;

    auto list = BuiltinActions::all();
    for (const auto& item : extensionItems()) {
        const auto* extension = item.kind.get<ActionKind::Extension>();
        if (extension && upkeep_.isPaused(extension->package->identifier)) continue;
        list.push_back(item);
    }
    for (auto& item : dynamic)
        list.push_back(std::move(item));
    const auto matches = ActionRegistry::availableMatches(list, context, settings());
    lastContext_ = context;
    const auto& snippetOffer = installs_.offerSnippet(context.text);

    SenseRoad* sense = settings().sense.enabled ? r.sense : nullptr;
    if (matches.empty() && !snippetOffer && !sense) return;

    if (sense) sense->resetForSelection();
    senseSummon_.reset();
    const SenseFirstLook look = sense ? sense->look(context) : SenseFirstLook{};
    const bool guarded = look.stage == SenseFirstLook::Stage::guardData;

    std::vector<BarItem> plain;
    plain.reserve(matches.size());
    for (const auto& entry : matches) {
        auto button = makeBarItem(entry.item, entry.match, context, false);
        if (guarded && sense->isOutbound(entry.item)) button.isEnabled = false;
        plain.push_back(std::move(button));
    }
    if (snippetOffer && settings().snippetInstall == SnippetInstallMode::ghost)
        plain.push_back(installs_.snippetGhostItem(*snippetOffer));

    noteContextChange("new-bar");
    setBarCallbacks();

    const BarAppearance appearance = settings().appearance;
    const bool optionHeld = r.desktop.heldModifiers().contains(Modifier::Alt);
    const SenseLevel level =
        sense ? initialLevel(settings().sense, gesture, optionHeld, context.appBundleID, look)
              : SenseLevel::full;
    senseDisplay_ = level;

    if (sense && level == SenseLevel::chip) sense->logChip(context.appName.value_or(""), look);

    std::string reason;
    std::string decision;
    switch (look.stage) {
    case SenseFirstLook::Stage::chip:
        decision = "chip";
        reason = SenseTexts::quickAnswerReason(look.chipKind);
        break;
    case SenseFirstLook::Stage::guardData:
        decision = "guard";
        reason = sentenceGuard;
        break;
    case SenseFirstLook::Stage::undecided:
        decision = "fullBar";
        reason = sentenceUndecided;
        break;
    }
    if (debugEnabled()) {
        if (!sense) {
            senseDebug_.updateWindow({"결과: 평소 바", "① 센스 모드 꺼짐", "   ■ 평소 바 (판단 안 함)"});
        } else if (level != SenseLevel::none) {
            std::string shown = reason;
            if (look.stage == SenseFirstLook::Stage::chip) {
                shown += level == SenseLevel::chip ? " → 답 칩만 보여 줌" : " → 답 칩 + 평소 바";
            } else if (guarded) {
                shown += " → 「가리기」 칩만 보여 줌";
            }
            senseDebug_.updateWindow(
                {"결과: " + shown, "① Mac이 바로 정함 (판별기·ChatGPT까지 가지 않음)", "   ■ " + shown});
        }
    }
    if (sense && level != SenseLevel::none && debugEnabled()) {
        // Whole milliseconds, rounded toward zero.
        const auto elapsed = (env_.clock.continuousNow() - instant) / 1000000;
        sense->recordCase(SenseCaseDraft{
            .app = context.appName.value_or("?"),
            // A guarded selection holds what must not be kept: its case names no text.
            .text = guarded ? std::nullopt : std::optional<std::string>(context.text),
            .decision = decision,
            .reason = reason,
            .milliseconds = elapsed,
        });
    }

    senseFullItems_ = plain;
    if (guarded) senseFullItems_.insert(senseFullItems_.begin(), sense->maskChip(context));

    const Rect rect = selection.rect;
    std::weak_ptr<Life> weak = life_;
    switch (level) {
    case SenseLevel::chip: {
        std::vector<BarItem> chipBar;
        if (guarded) {
            chipBar = {sense->maskChip(context)};
        } else if (look.stage == SenseFirstLook::Stage::chip) {
            chipBar = {sense->answerChip(look, context)};
        } else {
            chipBar = senseFullItems_;
        }
        panel_->setOnChipExpand([weak] {
            auto life = weak.lock();
            if (life && life->controller && life->controller->env_.road && life->controller->road().sense) {
                life->controller->road().sense->expandChip();
            }
        });
        panel_->show(std::move(chipBar), true, appearance, rect);
        senseSummon_ = std::make_pair(rect, appearance);
        if (!guarded && look.hasFacts) sense->offerCircles(context, look, matches, appearance);
        break;
    }
    case SenseLevel::full: {
        if (sense && !guarded && look.hasFacts) sense->restoreQuietSession(context, look);
        auto shown = senseFullItems_;
        if (look.stage == SenseFirstLook::Stage::chip)
            shown.insert(shown.begin(), sense->answerChip(look, context));
        if (shown.empty()) return;
        panel_->show(std::move(shown), settings().showLabels, appearance, rect);
        if (sense && !guarded && look.hasFacts) sense->offerCircles(context, look, matches, appearance);
        break;
    }
    case SenseLevel::none: {
        senseSummon_ = std::make_pair(rect, appearance);
        bool basicBar = false;
        if (gesture == SelectionGesture::multiClick) basicBar = settings().sense.basicBarDoubleClick;
        if (gesture == SelectionGesture::drag) basicBar = settings().sense.basicBar;
        SenseSessionStart start{context, matches,    contextToken_,
                                rect,    appearance, basicBar,
                                guarded, look,       env_.clock.continuousNow()};
        env_.main.async([weak, start = std::move(start)] {
            auto life = weak.lock();
            if (life && life->controller && life->controller->road().sense) {
                life->controller->road().sense->startSession(start);
            }
        });
        break;
    }
    }
    afterBarShown(context.text,
                  guarded ? std::optional<bool>(true)
                          : (look.hasFacts ? std::optional<bool>(false) : std::nullopt),
                  gesture, instant, serial);
}

void AppController::afterBarShown(const std::string& text, std::optional<bool> factsSensitive,
                                  std::optional<SelectionGesture> gesture, Time::Nanoseconds instant,
                                  std::uint64_t serial) {
    if (gesture == SelectionGesture::drag)
        upkeep_.scheduleAutoCopy(text, factsSensitive, instant, env_.clock.continuousNow());
    if (!installs_.snippetOffer() || settings().snippetInstall != SnippetInstallMode::card) return;
    const auto token = contextToken_;
    (void)later(std::chrono::milliseconds(300),
                [token, serial, preview = installs_.snippetOffer()->preview](AppController& self) {
                    if (self.contextToken_ != token || self.showSerial_ != serial) return;
                    self.panel_->showSnippetCard(preview);
                });
}

// MARK: Bar callbacks

void AppController::setBarCallbacks() {
    std::weak_ptr<Life> weak = life_;
    auto with = [weak](auto body) {
        return [weak, body](auto&&... args) {
            auto life = weak.lock();
            using Result = decltype(body(*static_cast<AppController*>(nullptr), args...));
            if (!life || !life->controller) return Result();
            return body(*life->controller, args...);
        };
    };
    panel_->setHandlers({
        .disable =
            with([](AppController& self, const std::string& id) { return self.disableActionFromBar(id); }),
        .removeFiller =
            with([](AppController& self, const std::string& id) { return self.removeFillerFromOrder(id); }),
        .poof =
            with([](AppController& self, const BarItem& item, Point at) { self.panel_->showPoof(item, at); }),
        .cardClose = with([](AppController& self) { self.panel_->dismiss(); }),
        .cardInstall =
            with([](AppController& self) { self.installs_.installSnippetOffer(std::nullopt, true); }),
        .ghostDrop = with([](AppController& self, std::int64_t index) {
            self.installs_.installSnippetOffer(index, false);
        }),
        .reorder = with([](AppController& self, const std::string& id,
                           const std::vector<std::string>& order) { return self.handleReorder(id, order); }),
        .canReorder = with([](AppController& self, const std::string& id) { return self.knowsAction(id); }),
    });
}

bool AppController::editBarSetting(const std::string& id, const std::function<void(VelmoSettings&)>& edit) {
    auto edited = settings();
    edit(edited);
    if (!saveSettings(edited)) return false;
    if (onSettingsChanged) onSettingsChanged();
    auto items = panel_->items();
    std::erase_if(items, [&id](const BarItem& item) { return item.id == id; });
    for (auto& item : items)
        item.isShining = false;
    panel_->replaceItems(std::move(items), !panel_->stackEmpty());
    return true;
}

bool AppController::disableActionFromBar(const std::string& id) {
    return editBarSetting(id, [&id](VelmoSettings& settings) { settings.disabledActionIDs.insert(id); });
}

bool AppController::removeFillerFromOrder(const std::string& id) {
    return editBarSetting(id, [&id](VelmoSettings& settings) { std::erase(settings.actionOrder, id); });
}

bool AppController::handleReorder(const std::string& id, const std::vector<std::string>& visibleAfterMove) {
    auto all = BuiltinActions::all();
    all.insert(all.end(), extensionItems().begin(), extensionItems().end());
    std::vector<std::string> fullOrder;
    for (const auto& item : ActionRegistry::ordered(all, settings().actionOrder))
        fullOrder.push_back(item.id);
    auto edited = settings();
    edited.actionOrder = ActionRegistry::reordered(fullOrder, id, visibleAfterMove);
    if (!saveSettings(edited)) return false;
    if (onSettingsChanged) onSettingsChanged();
    return true;
}

bool AppController::knowsAction(const std::string& id) const {
    const auto builtins = BuiltinActions::all();
    auto named = [&id](const ActionItem& item) { return item.id == id; };
    return std::any_of(builtins.begin(), builtins.end(), named) ||
           std::any_of(extensionItems().begin(), extensionItems().end(), named);
}

// MARK: Dynamic actions

void AppController::populateDynamicActions(const SelectionContext& context,
                                           std::function<void(std::vector<ActionItem>)> done) {
    // An extension whose host went bad since the last look is paused before it is asked.
    upkeep_.pauseHungExtensions();
    std::vector<DynamicPopulation::Request> requests;
    for (const auto& loaded : extensions()) {
        const auto* package = loaded.package();
        if (!package || !package->population || upkeep_.isPaused(package->identifier)) continue;
        requests.push_back({std::make_shared<const ExtensionPackage>(*package),
                            upkeep_.invocationInput(*package, ActionMatch::whole(context), context)});
    }
    if (requests.empty()) {
        done({});
        return;
    }
    std::vector<std::string> identifiers;
    for (const auto& request : requests)
        identifiers.push_back(request.package->identifier);
    ++releasePolicy.inflight;
    releasePolicy.populated = true;
    const auto& machinery = road().population ? *road().population : PopulationMachinery::standard();
    std::weak_ptr<Life> weak = life_;
    TaskQueue& main = env_.main;
    DynamicPopulation::dynamicItems(
        std::move(requests), session_.discardCounts(), DynamicPopulation::barBudget, releaseTask_, machinery,
        [weak, &main, identifiers, done = std::move(done)](std::vector<DynamicPopulation::Result> results) {
            main.async([weak, identifiers, done, results = std::move(results)] {
                auto life = weak.lock();
                if (!life || !life->controller) return;
                auto& self = *life->controller;
                std::vector<ActionItem> items;
                for (std::size_t index = 0; index < results.size() && index < identifiers.size(); ++index) {
                    const auto& result = results[index];
                    const auto& identifier = identifiers[index];
                    if (result.unhealthy) self.upkeep_.pauseExtension(identifier);
                    items.insert(items.end(), result.items.begin(), result.items.end());
                }
                if (self.releasePolicy.inflight > 0) --self.releasePolicy.inflight;
                done(std::move(items));
            });
        });
}

} // namespace velmo
