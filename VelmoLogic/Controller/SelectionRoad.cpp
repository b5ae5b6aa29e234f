// The road from a finished selection gesture (or the hot key) to the bar beside the selection, the
// dismissals that tear the bar down again, and the bar's edits of the settings.

#include "VelmoLogic/Controller/SelectionRoad.h"

#include "Extension/JSInvocation.h"
#include "Locale/L10n.h"
#include "Run/ScriptVariables.h"
#include "Settings/OptionResolver.h"
#include "VelmoLogic/Controller/SenseTexts.h"

#include <algorithm>

namespace velmo {

namespace {

const char* const sentenceUndecided =
    "⌥를 누르고 선택했거나 ⌘A 전체 선택, 또는 「항상 바」 앱 → 평소 바 (판단 안 함)";
const char* const sentenceGuard = "민감한 정보(카드·키·주민번호 등)를 찾음, 밖으로 보내지 않음";

} // namespace

SelectionRoad::SelectionRoad(Environment environment, AppState& state)
    : env_(std::move(environment)), state_(state), data_(state.dataRoot()),
      life_(std::make_shared<Life>(Life{this})),
      barAsked_(state.barAsked.subscribe([this] { summonBar(); })) {}

SelectionRoad::~SelectionRoad() {
    life_->road = nullptr;
}

// MARK: Entry

bool SelectionRoad::startMonitoring(bool prompt) {
    if (!env_.road) return false;
    auto& r = road();
    if (!r.desktop.accessibilityTrusted(prompt)) return false;
    if (!r.monitor.start()) return false;
    env_.upkeep.startClipboardWatch();
    std::weak_ptr<Life> weak = life_;
    r.monitor.onSelectionEnded = [weak](std::optional<Point> point, SelectionGesture gesture) {
        auto life = weak.lock();
        if (life && life->road) life->road->selectionEnded(point, gesture);
    };
    r.monitor.onSelectionSettling = [weak](std::optional<Point> point, SelectionGesture gesture) {
        auto life = weak.lock();
        if (life && life->road) life->road->selectionSettling(point, gesture);
    };
    r.monitor.onDismiss = [weak](std::optional<Point> point) {
        auto life = weak.lock();
        if (life && life->road) life->road->dismissForClickOutside(point);
    };
    if (activationObservers_ == 0) {
        r.desktop.observeActivation([weak] {
            auto life = weak.lock();
            if (life && life->road) life->road->dismissForAppActivation();
        });
        ++activationObservers_;
    }
    return true;
}

void SelectionRoad::selectionEnded(std::optional<Point> point, std::optional<SelectionGesture> gesture) {
    if (!env_.road) return;
    // What was read ahead serves this gesture or none.
    auto ahead = std::exchange(readAhead_, std::nullopt);
    if (ahead && (ahead->point != point || ahead->gesture != gesture)) ahead.reset();
    const bool selectAll = gesture == SelectionGesture::selectAll;
    // The press began on the bar or another of the program's surfaces: its release is no selection.
    if (!selectAll && pressStartedOnSelf_) {
        pressStartedOnSelf_ = false;
        return;
    }
    if (env_.panel.isVisible() && env_.panel.occupiedFrame().contains(env_.screens.mouseLocation())) return;
    if (env_.panel.reorderRecentlyActive()) return;
    state_.noteInput();
    env_.upkeep.cancelAutoCopy();
    cancelShowTask();
    if (gesture == SelectionGesture::focusClick || gesture == SelectionGesture::optionClick) {
        if (!point) return;
        const auto serial = showSerial_;
        const bool optionClick = gesture == SelectionGesture::optionClick;
        env_.main.async([weak = std::weak_ptr<Life>(life_), point, optionClick, serial] {
            auto life = weak.lock();
            if (life && life->road && life->road->showSerial_ == serial)
                life->road->offerFocusPaste(*point, optionClick);
        });
        return;
    }
    const auto instant = env_.clock.continuousNow();
    const auto serial = showSerial_;
    std::weak_ptr<Life> weak = life_;
    env_.main.async([weak, point, gesture, instant, serial, ahead = std::move(ahead)]() mutable {
        auto life = weak.lock();
        if (life && life->road)
            life->road->handleSelection(point, gesture, instant, serial, std::move(ahead));
    });
}

void SelectionRoad::selectionSettling(std::optional<Point> point, SelectionGesture gesture) {
    readAhead_.reset();
    if (!env_.road || !data_.settings().enabled) return;
    // A click's paste offer reads nothing; a press on the program's own surfaces is no selection.
    if (gesture == SelectionGesture::focusClick || gesture == SelectionGesture::optionClick) return;
    if (gesture != SelectionGesture::selectAll && pressStartedOnSelf_) return;
    auto& r = road();
    const auto inputEvents = r.monitor.inputEvents();
    const auto front = r.front.frontApplication();
    if (excluded(front)) return;
    const auto pasteboardCount = point ? r.monitor.pasteboardCountAtDown() : std::nullopt;
    const auto primaryCount = point ? r.monitor.primaryCountAtDown() : std::nullopt;
    if (auto read = r.reader.readAhead(point, pasteboardCount, primaryCount, front))
        readAhead_ = HeldRead{point, gesture, inputEvents, std::move(*read)};
}

bool SelectionRoad::excluded(const std::optional<Platform::RunningApplication>& front) const {
    return front && front->identifier && data_.settings().excludedApps.count(*front->identifier) != 0;
}

void SelectionRoad::dismissForClickOutside(std::optional<Point> point) {
    state_.noteInput();
    // A press begins another gesture; a key or a scroll may change what is selected or where.
    readAhead_.reset();
    SenseRoad* sense = env_.road ? road().sense : nullptr;
    if (point) {
        const bool inside = (env_.panel.isVisible() && env_.panel.occupiedFrame().contains(*point)) ||
                            (sense && sense->hitsSurface(*point));
        pressStartedOnSelf_ = inside;
        if (inside) return;
    }
    cancelShowTask();
    env_.runs.noteContextChange("click-outside");
    if (sense) sense->hideSurfaces(true);
    env_.panel.dismiss();
}

void SelectionRoad::dismissForAppActivation() {
    cancelShowTask();
    env_.runs.noteContextChange("app-activated");
    if (env_.road && road().sense) road().sense->hideSurfaces(false);
    env_.panel.dismiss();
}

void SelectionRoad::summonBar() {
    if (!env_.road) return;
    cancelShowTask();
    const auto serial = showSerial_;
    std::weak_ptr<Life> weak = life_;
    env_.main.async([weak, serial] {
        auto life = weak.lock();
        if (!life || !life->road) return;
        auto& self = *life->road;
        self.handleSelection(std::nullopt, std::nullopt, self.env_.clock.continuousNow(), serial,
                             std::nullopt);
    });
}

void SelectionRoad::offerFocusPaste(Point point, bool optionClick) {
    auto offer = env_.upkeep.focusPasteOffer(point, optionClick);
    if (!offer) return;
    auto button = env_.clicks.makeBarItem(offer->item, offer->match, offer->context, false);
    auto& shown = state_.shown();
    shown.summon.reset();
    env_.runs.noteContextChange("focus-paste");
    shown.level = SenseLevel::full;
    shown.fullItems = {button};
    env_.panel.show({std::move(button)}, data_.settings().showLabels, data_.settings().appearance,
                    offer->rect);
}

bool SelectionRoad::setEnabled(bool enabled) {
    auto edited = data_.settings();
    edited.enabled = enabled;
    if (!data_.saveSettings(edited)) return false;
    if (!enabled) {
        cancelShowTask();
        env_.runs.noteContextChange("disabled");
        env_.panel.dismiss();
    }
    return true;
}

// MARK: Handling a selection

void SelectionRoad::handleSelection(std::optional<Point> point, std::optional<SelectionGesture> gesture,
                                    Time::Nanoseconds instant, std::uint64_t serial,
                                    std::optional<HeldRead> ahead) {
    if (serial != showSerial_ || !data_.settings().enabled) return;
    // The checks from here to the bar's show read the desktop as at the settle's end, at one moment.
    road().desktop.atOneMoment([&] { readAndShow(point, gesture, instant, serial, std::move(ahead)); });
}

void SelectionRoad::readAndShow(std::optional<Point> point, std::optional<SelectionGesture> gesture,
                                Time::Nanoseconds instant, std::uint64_t serial,
                                std::optional<HeldRead> ahead) {
    auto& r = road();
    const auto front = r.front.frontApplication();
    if (excluded(front)) return;
    const auto pasteboardCount = point ? r.monitor.pasteboardCountAtDown() : std::nullopt;
    const auto primaryCount = point ? r.monitor.primaryCountAtDown() : std::nullopt;
    std::optional<SelectionReadAhead> held;
    if (ahead && ahead->inputEvents == r.monitor.inputEvents()) held = std::move(ahead->read);
    std::weak_ptr<Life> weak = life_;
    // The one look at the front application serves the exclusion above and the read.
    r.reader.read(point, pasteboardCount, primaryCount, front, std::move(held),
                  [weak, gesture, instant, serial](SelectionRead read) {
                      auto life = weak.lock();
                      if (!life || !life->road) return;
                      auto& self = *life->road;
                      if (serial != self.showSerial_) return;
                      if (read.tooLarge) {
                          // No bar for it, but not silence either: the user would take that for a fault.
                          self.env_.clicks.showNoticeBelowBar(L10n::t("notice.selectionTooLarge"), true,
                                                              std::chrono::milliseconds(4000),
                                                              "exclamationmark.triangle.fill");
                          return;
                      }
                      if (!read.selection) return;
                      auto& selection = read.selection;
                      auto context = selection->context;
                      self.env_.clicks.populateDynamicActions(
                          context, [weak, selection = std::move(*selection), gesture, instant,
                                    serial](std::vector<ActionItem> dynamic) {
                              auto again = weak.lock();
                              if (again && again->road) {
                                  again->road->decideAndShow(selection, std::move(dynamic), gesture, instant,
                                                             serial);
                              }
                          });
                  });
}

SenseLevel SelectionRoad::initialLevel(const SenseSettings& sense, std::optional<SelectionGesture> gesture,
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

void SelectionRoad::decideAndShow(const Selection& selection, std::vector<ActionItem> dynamic,
                                  std::optional<SelectionGesture> gesture, Time::Nanoseconds instant,
                                  std::uint64_t serial) {
    if (serial != showSerial_) return;
    auto& r = road();
    const auto& context = selection.context;

    auto list = BuiltinActions::all();
    for (const auto& item : data_.extensionItems()) {
        const auto* extension = item.kind.get<ActionKind::Extension>();
        if (extension && env_.upkeep.isPaused(extension->package->identifier)) continue;
        list.push_back(item);
    }
    for (auto& item : dynamic)
        list.push_back(std::move(item));
    const auto matches = ActionRegistry::availableMatches(list, context, data_.settings());
    state_.shown().context = context;
    const auto& snippetOffer = env_.installs.offerSnippet(context.text);

    SenseRoad* sense = data_.settings().sense.enabled ? r.sense : nullptr;
    if (matches.empty() && !snippetOffer && !sense) return;

    if (sense) sense->resetForSelection();
    state_.shown().summon.reset();
    const SenseFirstLook look = sense ? sense->look(context) : SenseFirstLook{};
    const bool guarded = look.stage == SenseFirstLook::Stage::guardData;

    std::vector<BarItem> plain;
    plain.reserve(matches.size());
    for (const auto& entry : matches) {
        auto button = env_.clicks.makeBarItem(entry.item, entry.match, context, false);
        if (guarded && sense->isOutbound(entry.item)) button.isEnabled = false;
        plain.push_back(std::move(button));
    }
    if (snippetOffer && data_.settings().snippetInstall == SnippetInstallMode::ghost)
        plain.push_back(env_.installs.snippetGhostItem(*snippetOffer));

    env_.runs.noteContextChange("new-bar");
    setBarCallbacks();

    const BarAppearance appearance = data_.settings().appearance;
    const bool optionHeld = r.desktop.heldModifiers().contains(Modifier::Alt);
    const SenseLevel level =
        sense ? initialLevel(data_.settings().sense, gesture, optionHeld, context.appBundleID, look)
              : SenseLevel::full;
    state_.shown().level = level;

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
    if (env_.debug.enabled()) {
        if (!sense) {
            env_.debug.updateWindow({"결과: 평소 바", "① 센스 모드 꺼짐", "   ■ 평소 바 (판단 안 함)"});
        } else if (level != SenseLevel::none) {
            std::string shown = reason;
            if (look.stage == SenseFirstLook::Stage::chip) {
                shown += level == SenseLevel::chip ? " → 답 칩만 보여 줌" : " → 답 칩 + 평소 바";
            } else if (guarded) {
                shown += " → 「가리기」 칩만 보여 줌";
            }
            env_.debug.updateWindow(
                {"결과: " + shown, "① Mac이 바로 정함 (판별기·ChatGPT까지 가지 않음)", "   ■ " + shown});
        }
    }
    if (sense && level != SenseLevel::none && env_.debug.enabled()) {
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

    // The whole bar is kept for the selection and copied only where a bar is shown: each item's
    // click holds its own copy of the selection, text and all.
    auto& full = state_.shown().fullItems;
    full = std::move(plain);
    if (guarded) full.insert(full.begin(), sense->maskChip(context));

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
            chipBar = full;
        }
        env_.panel.setOnChipExpand([weak] {
            auto life = weak.lock();
            if (life && life->road && life->road->env_.road && life->road->road().sense) {
                life->road->road().sense->expandChip();
            }
        });
        env_.panel.show(std::move(chipBar), true, appearance, rect);
        state_.shown().summon = std::make_pair(rect, appearance);
        if (!guarded && look.hasFacts) sense->offerCircles(context, look, matches, appearance);
        break;
    }
    case SenseLevel::full: {
        if (sense && !guarded && look.hasFacts) sense->restoreQuietSession(context, look);
        auto shown = full;
        if (look.stage == SenseFirstLook::Stage::chip)
            shown.insert(shown.begin(), sense->answerChip(look, context));
        if (shown.empty()) return;
        env_.panel.show(std::move(shown), data_.settings().showLabels, appearance, rect);
        if (sense && !guarded && look.hasFacts) sense->offerCircles(context, look, matches, appearance);
        break;
    }
    case SenseLevel::none: {
        state_.shown().summon = std::make_pair(rect, appearance);
        bool basicBar = false;
        if (gesture == SelectionGesture::multiClick) basicBar = data_.settings().sense.basicBarDoubleClick;
        if (gesture == SelectionGesture::drag) basicBar = data_.settings().sense.basicBar;
        SenseSessionStart start{context, matches, state_.contextToken(),     rect, appearance, basicBar,
                                guarded, look,    env_.clock.continuousNow()};
        env_.main.async([weak, start = std::move(start)] {
            auto life = weak.lock();
            if (life && life->road && life->road->road().sense) {
                life->road->road().sense->startSession(start);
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

void SelectionRoad::afterBarShown(const std::string& text, std::optional<bool> factsSensitive,
                                  std::optional<SelectionGesture> gesture, Time::Nanoseconds instant,
                                  std::uint64_t serial) {
    if (gesture == SelectionGesture::drag)
        env_.upkeep.scheduleAutoCopy(text, factsSensitive, instant, env_.clock.continuousNow());
    if (!env_.installs.snippetOffer() || data_.settings().snippetInstall != SnippetInstallMode::card) return;
    const auto token = state_.contextToken();
    env_.main.asyncAfter(std::chrono::milliseconds(300), [weak = std::weak_ptr<Life>(life_), token, serial,
                                                          preview = env_.installs.snippetOffer()->preview] {
        auto life = weak.lock();
        if (!life || !life->road) return;
        auto& self = *life->road;
        if (self.state_.contextToken() != token || self.showSerial_ != serial) return;
        self.env_.panel.showSnippetCard(preview);
    });
}

// MARK: Bar callbacks

void SelectionRoad::setBarCallbacks() {
    std::weak_ptr<Life> weak = life_;
    auto with = [weak](auto body) {
        return [weak, body](auto&&... args) {
            auto life = weak.lock();
            using Result = decltype(body(*static_cast<SelectionRoad*>(nullptr), args...));
            if (!life || !life->road) return Result();
            return body(*life->road, args...);
        };
    };
    env_.panel.setHandlers({
        .disable =
            with([](SelectionRoad& self, const std::string& id) { return self.disableActionFromBar(id); }),
        .removeFiller =
            with([](SelectionRoad& self, const std::string& id) { return self.removeFillerFromOrder(id); }),
        .poof = with(
            [](SelectionRoad& self, const BarItem& item, Point at) { self.env_.panel.showPoof(item, at); }),
        .cardClose = with([](SelectionRoad& self) { self.env_.panel.dismiss(); }),
        .cardInstall =
            with([](SelectionRoad& self) { self.env_.installs.installSnippetOffer(std::nullopt, true); }),
        .ghostDrop = with([](SelectionRoad& self, std::int64_t index) {
            self.env_.installs.installSnippetOffer(index, false);
        }),
        .reorder = with([](SelectionRoad& self, const std::string& id,
                           const std::vector<std::string>& order) { return self.handleReorder(id, order); }),
        .canReorder = with([](SelectionRoad& self, const std::string& id) { return self.knowsAction(id); }),
    });
}

bool SelectionRoad::editBarSetting(const std::string& id, const std::function<void(VelmoSettings&)>& edit) {
    auto edited = data_.settings();
    edit(edited);
    if (!data_.saveSettings(edited)) return false;
    state_.settingsChanged.notify();
    auto items = env_.panel.items();
    std::erase_if(items, [&id](const BarItem& item) { return item.id == id; });
    for (auto& item : items)
        item.isShining = false;
    env_.panel.replaceItems(std::move(items), !env_.panel.stackEmpty());
    return true;
}

bool SelectionRoad::disableActionFromBar(const std::string& id) {
    return editBarSetting(id, [&id](VelmoSettings& settings) { settings.disabledActionIDs.insert(id); });
}

bool SelectionRoad::removeFillerFromOrder(const std::string& id) {
    return editBarSetting(id, [&id](VelmoSettings& settings) { std::erase(settings.actionOrder, id); });
}

bool SelectionRoad::handleReorder(const std::string& id, const std::vector<std::string>& visibleAfterMove) {
    auto all = BuiltinActions::all();
    all.insert(all.end(), data_.extensionItems().begin(), data_.extensionItems().end());
    std::vector<std::string> fullOrder;
    for (const auto& item : ActionRegistry::ordered(all, data_.settings().actionOrder))
        fullOrder.push_back(item.id);
    auto edited = data_.settings();
    edited.actionOrder = ActionRegistry::reordered(fullOrder, id, visibleAfterMove);
    if (!data_.saveSettings(edited)) return false;
    state_.settingsChanged.notify();
    return true;
}

bool SelectionRoad::knowsAction(const std::string& id) const {
    const auto builtins = BuiltinActions::all();
    auto named = [&id](const ActionItem& item) { return item.id == id; };
    return std::any_of(builtins.begin(), builtins.end(), named) ||
           std::any_of(data_.extensionItems().begin(), data_.extensionItems().end(), named);
}

} // namespace velmo
