// The sense road's port to the selection road: the first look at a selection, its chips, the
// basic bar and its expansion, the summon dot's tap, and the controller's side of the spelling fix.

#include "VelmoLogic/Controller/SenseSessionRoad.h"

#include "Actions/SensePool.h"
#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Sense/Display/SenseDisplay.h"
#include "Settings/DebugMode.h"
#include "VelmoLogic/Controller/AppController.h"

#include <algorithm>

namespace velmo {

namespace {

SenseChipKind chipKind(SenseChip::Kind kind) {
    switch (kind) {
    case SenseChip::Kind::math:
        return SenseChipKind::math;
    case SenseChip::Kind::color:
        return SenseChipKind::color;
    case SenseChip::Kind::unit:
        return SenseChipKind::unit;
    case SenseChip::Kind::timeZone:
        return SenseChipKind::timeZone;
    case SenseChip::Kind::count:
        return SenseChipKind::count;
    }
    return SenseChipKind::math;
}

} // namespace

SenseSessionRoad::SenseSessionRoad(SenseSessionServices services) : services_(std::move(services)) {}

SenseSessionRoad::~SenseSessionRoad() {
    services_.summonDot.onSummon = nullptr;
    services_.circles.plusFrame = nullptr;
}

void SenseSessionRoad::attach(std::function<AppController*()> controller) {
    controller_ = std::move(controller);
    auto* c = this->controller();
    if (!c) return;
    // The search choices' entry for a new search extension opens the finder at its search step.
    std::weak_ptr<bool> alive = alive_;
    c->onOpenSearchMaker = [this, alive](const SelectionContext& context) {
        if (!alive.expired()) openSearchExtensionMaker(context);
    };
}

AppController* SenseSessionRoad::controller() const {
    return controller_ ? controller_() : nullptr;
}

void SenseSessionRoad::later(std::chrono::nanoseconds delay,
                             std::function<void(SenseSessionRoad&, AppController&)> body) {
    auto* c = controller();
    if (!c) return;
    std::weak_ptr<bool> alive = alive_;
    auto task = [this, alive, body = std::move(body)] {
        if (alive.expired()) return;
        if (auto* now = controller()) body(*this, *now);
    };
    if (delay <= std::chrono::nanoseconds::zero()) {
        c->env_.main.async(std::move(task));
    } else {
        c->env_.main.asyncAfter(delay, std::move(task));
    }
}

std::string SenseSessionRoad::userLanguage() {
    const std::string locale = L10n::locale();
    std::string language = SenseLocal::baseLanguage(locale);
    return language.empty() ? "en" : language;
}

SenseSignatureFacts SenseSessionRoad::signatureFacts(const SenseFacts& facts) {
    SenseSignatureFacts out;
    out.language = facts.language;
    out.chars = static_cast<std::int64_t>(facts.chars);
    out.dates = facts.dates.size();
    out.datePhrases = facts.datePhrases.size();
    out.urls = static_cast<std::int64_t>(facts.urls);
    out.emails = static_cast<std::int64_t>(facts.emails);
    out.phones = static_cast<std::int64_t>(facts.phones);
    out.addresses = static_cast<std::int64_t>(facts.addresses);
    out.amounts = facts.amounts.size();
    out.quantities = facts.quantities.size();
    out.timeZones = facts.timeZones.size();
    out.colors = facts.colors.size();
    out.tracking = facts.tracking.size();
    for (auto shape : facts.looksLike)
        out.looksLike.emplace_back(rawValue(shape));
    return out;
}

void SenseSessionRoad::trace(const std::string& line) {
    if (auto* c = controller()) c->traceSense(line);
}

// MARK: First look and chips

SenseFirstLook SenseSessionRoad::look(const SelectionContext& context) {
    auto* c = controller();
    const auto now = c ? c->env_.clock.now() : Time::SystemTime{};
    FirstLook first{context.text, SenseFacts::analyze(context.text, now), SenseUndecided{}};
    first.s0 = SenseDecider::decide(context.text, first.facts,
                                    SenseOptions{L10n::locale(), services_.timeZone, now});
    SenseFirstLook result;
    result.hasFacts = true;
    if (const auto* chip = std::get_if<SenseChip>(&first.s0)) {
        result.stage = SenseFirstLook::Stage::chip;
        result.chipKind = chipKind(chip->kind);
    } else if (std::holds_alternative<SenseGuardInfo>(first.s0)) {
        result.stage = SenseFirstLook::Stage::guardData;
    }
    look_ = std::move(first);
    return result;
}

const SenseSessionRoad::FirstLook* SenseSessionRoad::firstLook(const SelectionContext& context) const {
    return look_ && look_->text == context.text ? &*look_ : nullptr;
}

bool SenseSessionRoad::isOutbound(const ActionItem& item) {
    return SenseGuard::isOutbound(item.kind);
}

BarItem SenseSessionRoad::maskChip(const SelectionContext& context) {
    const auto* first = firstLook(context);
    const auto* guard = first ? std::get_if<SenseGuardInfo>(&first->s0) : nullptr;
    return maskChipItem(guard ? *guard : SenseGuardInfo{}, context);
}

BarItem SenseSessionRoad::answerChip(const SenseFirstLook&, const SelectionContext& context) {
    const auto* first = firstLook(context);
    const auto* chip = first ? std::get_if<SenseChip>(&first->s0) : nullptr;
    return answerChipItem(chip ? *chip : SenseChip{}, context);
}

BarItem SenseSessionRoad::maskChipItem(const SenseGuardInfo& guard, const SelectionContext& context) {
    const std::string key = guard.kinds.size() == 1
                                ? "sense.guard.mask." + std::string(rawValue(guard.kinds.front()))
                                : std::string("sense.guard.mask.multi");
    BarItem item;
    item.id = "sense.guard";
    item.title = L10n::t(key);
    item.icon = IconSpec::symbol("eye.slash");
    item.isChip = true;
    item.tooltip = L10n::t("sense.guard.tooltip");
    std::weak_ptr<bool> alive = alive_;
    item.perform = [this, alive, context, masked = guard.masked] {
        if (!alive.expired()) useMaskChip(context, masked);
    };
    return item;
}

BarItem SenseSessionRoad::answerChipItem(const SenseChip& chip, const SelectionContext& context) {
    const bool replaces = chip.replacement && context.isEditable;
    BarItem item;
    item.id = "sense.chip";
    item.title = chip.text;
    if (!chip.swatch) item.icon = IconSpec::symbol("sparkles");
    item.isChip = true;
    if (chip.swatch) item.swatch = std::vector<std::int64_t>(chip.swatch->begin(), chip.swatch->end());
    item.tooltip =
        chip.detail + " — " + L10n::t(replaces ? "sense.chip.clickReplace" : "sense.chip.clickCopy");
    std::weak_ptr<bool> alive = alive_;
    item.perform = [this, alive, chip, context] {
        if (!alive.expired()) useAnswerChip(chip, context);
    };
    return item;
}

void SenseSessionRoad::useAnswerChip(const SenseChip& chip, const SelectionContext& context) {
    if (chip.replacement && context.isEditable) {
        runChipEffect(true, *chip.replacement);
    } else {
        runChipEffect(false, chip.copyText);
    }
}

void SenseSessionRoad::useMaskChip(const SelectionContext& context, const std::string& masked) {
    runChipEffect(context.isEditable, masked);
}

void SenseSessionRoad::runChipEffect(bool paste, const std::string& text) {
    auto* c = controller();
    if (!c || !c->env_.road) return;
    auto& road = *c->env_.road;
    if (paste) {
        road.keySender.pasteText(text, true);
    } else {
        road.keySender.restorePasteboardNow();
        c->writePlainText(text);
        c->showCopyNotice(false);
    }
    finishChipFeedback();
}

void SenseSessionRoad::finishChipFeedback() {
    auto* c = controller();
    if (!c) return;
    const auto generation = c->panel_->generation();
    c->panel_->showFeedback(BarFeedback::success);
    later(std::chrono::nanoseconds::zero(), [generation](SenseSessionRoad&, AppController& controller) {
        controller.panel_->finishFeedback(generation, true);
    });
}

// MARK: Basic bar and expansion

std::vector<BarItem> SenseSessionRoad::basicBarItems(const Matches& matches,
                                                     const SelectionContext& context) {
    auto* c = controller();
    if (!c) return {};
    const auto basic =
        SenseBasicBar::items(context.isEditable, context.pasteboardHasText, c->settings().disabledActionIDs);
    std::vector<BarItem> items;
    for (const auto& entry : matches) {
        if (items.size() >= basic.size()) break;
        if (entry.item.isFiller()) continue;
        items.push_back(c->makeBarItem(entry.item, entry.match, context, false));
    }
    if (items.empty()) return {};
    BarItem more;
    more.id = "sense.more";
    more.title = L10n::t("sense.basic.more");
    more.icon = IconSpec::symbol("ellipsis");
    more.expandsOnHover = true;
    more.tooltip = more.title;
    std::weak_ptr<bool> alive = alive_;
    more.perform = [this, alive] {
        if (!alive.expired()) senseMoreItem();
    };
    items.push_back(std::move(more));
    return items;
}

void SenseSessionRoad::senseMoreItem() {
    auto* c = controller();
    if (!c || c->senseDisplay_ == SenseLevel::full) return;
    c->senseDisplay_ = SenseLevel::full;
    auto old = c->panel_->items();
    const bool hadMore =
        std::any_of(old.begin(), old.end(), [](const BarItem& item) { return item.id == "sense.more"; });
    basicShown_ = false;
    c->panel_->updateItems(c->senseFullItems_, {}, c->settings().showLabels);
    if (!hadMore || !c->panel_->isVisible() || c->panel_->isDismissing()) return;
    const bool labels = c->panel_->showsLabels();
    std::weak_ptr<bool> alive = alive_;
    c->panel_->showCollapseButton(
        c->settings().appearance.hoverExpandMore,
        [this, alive, old = std::move(old), labels] {
            if (!alive.expired()) collapseSenseBar(old, labels);
        },
        0.1);
}

void SenseSessionRoad::collapseSenseBar(std::vector<BarItem> items, bool showLabels) {
    auto* c = controller();
    if (!c || !c->panel_->isVisible()) return;
    c->senseDisplay_ = SenseLevel::chip;
    basicShown_ = true;
    c->panel_->collapseToItems(std::move(items), showLabels);
}

void SenseSessionRoad::expandChip() {
    auto* c = controller();
    if (!c || c->senseDisplay_ == SenseLevel::full) return;
    c->senseDisplay_ = SenseLevel::full;
    basicShown_ = false;
    c->panel_->updateItems(c->senseFullItems_, {}, c->settings().showLabels);
}

void SenseSessionRoad::showBarFromSummonDot() {
    services_.summonDot.hide();
    auto* c = controller();
    if (!c || c->senseDisplay_ == SenseLevel::full) return;
    c->senseDisplay_ = SenseLevel::full;
    if (!c->senseSummon_) return;
    c->noteContextChange("summon-bar");
    const auto [rect, appearance] = *c->senseSummon_;
    c->panel_->show(c->senseFullItems_, c->settings().showLabels, appearance, rect);
    runPendingCircles();
}

void SenseSessionRoad::runPendingCircles() {
    auto* c = controller();
    if (!c || !c->panel_->isVisible() || c->panel_->isDismissing() || !pendingCircles_) return;
    auto run = std::exchange(pendingCircles_, nullptr);
    run();
}

// MARK: Surfaces

void SenseSessionRoad::resetForSelection() {
    recordSessionEvent(SenseSessionEvent::dismissed(), std::nullopt);
    session_.reset();
    missing_.reset();
    services_.summonDot.hide();
    services_.finderDot.hide();
    services_.circles.hide(false);
    pendingCircles_ = nullptr;
    circleSession_.reset();
    circlesInfo_.reset();
    basicShown_ = false;
    basicOffered_ = false;
}

void SenseSessionRoad::hideSurfaces(bool dropPending) {
    services_.summonDot.hide();
    services_.finderDot.hide();
    services_.circles.hide(true);
    if (dropPending) pendingCircles_ = nullptr;
}

bool SenseSessionRoad::hitsSurface(Point screenPoint) {
    if (auto frame = services_.finderDot.avoidFrame(); frame && frame->contains(screenPoint)) return true;
    const auto frames = services_.circles.avoidFrames();
    return std::any_of(frames.begin(), frames.end(),
                       [&screenPoint](const Rect& frame) { return frame.contains(screenPoint); });
}

void SenseSessionRoad::logChip(const std::string& appName, const SenseFirstLook& look) {
    auto* c = controller();
    if (!c) return;
    SenseReason reason = SenseReason::of(SenseReason::Kind::guarded);
    if (look.stage == SenseFirstLook::Stage::chip && look_) {
        if (const auto* chip = std::get_if<SenseChip>(&look_->s0))
            reason = SenseReason::s0Chip(std::string(rawValue(chip->kind)));
    }
    c->senseLog.record(appName, SenseOutcome::chip(), reason, std::nullopt, c->env_.clock.now());
}

void SenseSessionRoad::recordCase(const SenseCaseDraft& draft) {
    auto* c = controller();
    if (!c || !services_.cases) return;
    SenseCaseRecord record;
    record.date = c->env_.clock.now();
    record.app = draft.app;
    record.text = draft.text.value_or("");
    record.decision = draft.decision;
    record.reason = draft.reason;
    record.ms = draft.milliseconds;
    if (draft.text && look_ && look_->text == *draft.text) record.sensitive = look_->facts.sensitive;
    services_.cases->record(record, c->debugEnabled());
}

void SenseSessionRoad::showFixedNotice() {
    auto* c = controller();
    if (!c) return;
    const Point mouse = c->env_.screens.mouseLocation();
    const Rect anchor = c->senseSummon_ ? c->senseSummon_->first : Rect{mouse.x, mouse.y, 0, 0};
    const std::string text = L10n::t("sense.fixed.notice");
    const std::string symbol = "checkmark.circle.fill";
    c->senseNotice_->show(text, symbol, anchor, c->env_.screens.visibleFrame({anchor.midX(), anchor.midY()}),
                          std::chrono::milliseconds(1600), {}, {});
}

// MARK: The controller's side

std::function<AppController*()> AppController::handle() {
    std::weak_ptr<Life> weak = life_;
    return [weak]() -> AppController* {
        auto life = weak.lock();
        return life ? life->controller : nullptr;
    };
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
