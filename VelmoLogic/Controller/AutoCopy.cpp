// The pasteboard watch and the automatic copy: a dragged selection goes to the pasteboard by
// itself shortly after its bar appeared, unless it holds sensitive data or the user copied
// something by hand within the last 30 seconds; contents worth keeping can be brought back from
// the notice for 3 seconds. The watch reads only the change count, when the pasteboard tells of
// another program's change (nothing runs while the pasteboard rests), and the key sender reports the
// end of the program's own pasteboard operations, so that the program's writes are never taken for
// the user's copies.

#include "Capture/FocusPastePolicy.h"
#include "Locale/L10n.h"
#include "VelmoLogic/Controller/Upkeep.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr const char* logSource = "autoCopy";

bool holdsHiddenType(const std::vector<std::vector<std::string>>& itemTypes) {
    for (const auto& types : itemTypes) {
        for (const auto& type : types) {
            if (std::find(FocusPastePolicy::hiddenPasteboardTypes.begin(),
                          FocusPastePolicy::hiddenPasteboardTypes.end(),
                          type) != FocusPastePolicy::hiddenPasteboardTypes.end())
                return true;
        }
    }
    return false;
}

std::optional<std::string> plainText(Platform::Pasteboard& pasteboard,
                                     const std::vector<std::vector<std::string>>& itemTypes) {
    for (std::size_t item = 0; item < itemTypes.size(); ++item) {
        const auto& types = itemTypes[item];
        if (std::find(types.begin(), types.end(), Platform::PasteboardType::plainText) != types.end())
            return pasteboard.data(item, Platform::PasteboardType::plainText);
    }
    return std::nullopt;
}

} // namespace

void Upkeep::startClipboardWatch() {
    if (clipWatching_ || !env_.road) return;
    clipWatching_ = true;
    std::weak_ptr<Life> weak = life_;
    road().keySender.setOnPasteboardOperationEnded([weak](bool own) {
        auto life = weak.lock();
        if (life && life->upkeep) life->upkeep->noteOwnPasteboardWrite(own);
    });
    road().pasteboard.setOnChange([weak] {
        auto life = weak.lock();
        if (life && life->upkeep) life->upkeep->notePasteboardChange();
    });
}

void Upkeep::notePasteboardChange() {
    if (!env_.road) return;
    // While an own paste or synthetic copy runs, its end is reported instead.
    if (road().keySender.pasteboardOperationsInFlight() >= 1) return;
    clipTracker_.observe(road().pasteboard.changeCount(), env_.clock.continuousNow());
}

void Upkeep::noteOwnPasteboardWrite(bool own) {
    if (!env_.road) return;
    // A restore that did not happen leaves the change as it is: the user's, seen now.
    if (!own) {
        notePasteboardChange();
        return;
    }
    clipTracker_.absorb(road().pasteboard.changeCount());
}

void Upkeep::cancelAutoCopy() {
    ++autoCopySerial_;
    cancel(autoCopyTask_);
}

void Upkeep::scheduleAutoCopy(const std::string& text, std::optional<bool> factsSensitive,
                              Time::Nanoseconds endedAt, Time::Nanoseconds barShownAt) {
    if (!env_.road || !data_.settings().autoCopyOnDrag) return;
    if (!AutoCopyPolicy::textToCopy(text)) return;
    // A sensitive selection is armed all the same and skipped, with its line, when it falls due.
    const bool sensitive = factsSensitive ? *factsSensitive : SmartCopy::isSensitive(text, std::nullopt);
    const auto front = road().front.frontApplication();
    AutoCopyPolicy::Ticket ticket{state_.contextToken(), state_.inputSerial(),
                                  front ? std::optional<std::int32_t>(front->processIdentifier)
                                        : std::nullopt};
    cancelAutoCopy();
    const auto serial = autoCopySerial_;
    const auto due = AutoCopyPolicy::fireTime(endedAt, barShownAt);
    const auto wait = std::max<Time::Nanoseconds>(0, due - env_.clock.continuousNow());
    autoCopyTask_ = later(std::chrono::nanoseconds(wait), [serial, text, sensitive, ticket](Upkeep& self) {
        self.autoCopyTask_ = TaskHandle{};
        if (serial != self.autoCopySerial_) return;
        self.autoCopyDue(text, sensitive, ticket);
    });
}

void Upkeep::autoCopyDue(std::string text, bool sensitive, AutoCopyPolicy::Ticket ticket) {
    const auto serial = autoCopySerial_;
    auto decide = [weak = std::weak_ptr<Life>(life_), serial, text, sensitive, ticket] {
        auto life = weak.lock();
        if (!life || !life->upkeep) return;
        auto& self = *life->upkeep;
        if (serial != self.autoCopySerial_) return;
        const auto front = self.road().front.frontApplication();
        if (!front) return;
        const AutoCopyPolicy::Ticket now{self.state_.contextToken(), self.state_.inputSerial(),
                                         front->processIdentifier};
        if (!AutoCopyPolicy::shouldFire(ticket, now, self.data_.settings().autoCopyOnDrag)) return;
        // A paste's pending restore must not overwrite the copy later.
        self.road().keySender.restorePasteboardNow();
        self.autoCopy(text, sensitive);
    };
    // A synthetic copy of the reader in flight decides what the pasteboard holds: wait for it.
    if (auto* reader = env_.upkeep.clickReader) {
        reader->whenNoCopyInFlight(std::move(decide));
    } else {
        decide();
    }
}

void Upkeep::autoCopy(const std::string& text, bool sensitive) {
    if (!env_.road) return;
    auto& pasteboard = road().pasteboard;
    const auto count = pasteboard.changeCount();
    const auto itemTypes = pasteboard.itemTypes();
    const auto now = env_.clock.continuousNow();
    const SmartCopy::Clipboard clipboard{itemTypes.empty(), holdsHiddenType(itemTypes), false};
    const auto decision = SmartCopy::decide(clipTracker_, count, now, sensitive, clipboard);
    clipTracker_.observe(count, now);
    if (std::holds_alternative<SmartCopy::SkipSensitive>(decision)) {
        logLine("자동 복사 건너뜀: 선택한 글에 민감 정보", logSource);
        return;
    }
    if (std::holds_alternative<SmartCopy::SkipRecentCopy>(decision)) {
        logLine("자동 복사 건너뜀: 30초 안에 직접 복사한 내용을 지킴", logSource);
        return;
    }
    std::optional<PasteboardSnapshot> replaced;
    if (std::get<SmartCopy::Copy>(decision).keepUndo) {
        // Contents that may be secret, or too long to inspect, are never kept for an undo.
        if (!SmartCopy::isSensitive(plainText(pasteboard, itemTypes), SmartCopy::maxInspectedLength))
            replaced = PasteboardSnapshot(pasteboard);
    }
    road().keySender.restorePasteboardNow();
    pasteboard.clearContents();
    pasteboard.writeItems({{{Platform::PasteboardType::plainText, text}}});
    const auto countAfter = pasteboard.changeCount();
    clipTracker_.markOwn(countAfter);
    if (!replaced) return;

    CopyUndo undo{env_.clock.continuousNow(), countAfter, std::move(*replaced)};
    const Rect anchor = state_.shown().noticeAnchor(env_.panel, env_.screens.mouseLocation());
    const Rect visible = env_.screens.visibleFrame({anchor.midX(), anchor.midY()});
    env_.notice.show(L10n::t("notice.copied"), "doc.on.doc.fill", anchor, visible,
                     std::chrono::duration_cast<std::chrono::milliseconds>(SmartCopy::undoWindow),
                     L10n::t("notice.undo"), [weak = std::weak_ptr<Life>(life_), undo] {
                         auto life = weak.lock();
                         if (life && life->upkeep) life->upkeep->undoAutoCopy(undo);
                     });
}

void Upkeep::undoAutoCopy(const CopyUndo& undo) {
    if (!env_.road) return;
    if (!SmartCopy::canUndo(undo.copiedAt, env_.clock.continuousNow())) return;
    auto& pasteboard = road().pasteboard;
    // Someone wrote to the pasteboard since: what they wrote stays.
    if (pasteboard.changeCount() != undo.countAfterCopy) return;
    undo.replaced.restore(pasteboard);
    clipTracker_.noteUserRestore(pasteboard.changeCount(), env_.clock.continuousNow());
    logLine("자동 복사 되돌림", logSource);
}

} // namespace velmo
