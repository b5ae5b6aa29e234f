// The step before a run, and what happens with a run's outcome and with the effects a running
// script asks for: planned, cut down to what is still safe once the user has moved on, logged,
// and applied strictly in order.

#include "Locale/L10n.h"
#include "Run/AfterPlan.h"
#include "VelmoLogic/Controller/RunDirector.h"

#include <algorithm>
#include <cstdio>

namespace velmo {

namespace {

constexpr std::chrono::milliseconds pastePause{100};
constexpr std::chrono::milliseconds reappearDelay{150};

} // namespace

struct RunDirector::EffectRun {
    std::vector<AfterEffect> effects;
    std::size_t next = 0;
    bool stayVisible = false;
    std::int64_t token = 0;
    std::int32_t frontPID = 0;
    bool contextChanged = false;
    std::function<bool()> isCancelled;
    bool result = true;
    // Why the first failed effect failed, for the user; a later success mark then shows failure.
    std::optional<std::string> failure;
    std::function<void(bool)> done;

    void fail(std::string reason) {
        result = false;
        if (!failure) failure = std::move(reason);
    }
};

void RunDirector::writePlainText(const std::string& text) {
    auto& pasteboard = road().pasteboard;
    pasteboard.clearContents();
    pasteboard.writeItems({{{Platform::PasteboardType::plainText, text}}});
}

bool RunDirector::pastePlainNow() {
    auto& r = road();
    r.keySender.restorePasteboardNow();
    // The text alone, without the formatting that came with it.
    const auto types = r.pasteboard.itemTypes();
    const bool holdsText =
        !types.empty() && std::find(types.front().begin(), types.front().end(),
                                    Platform::PasteboardType::plainText) != types.front().end();
    if (holdsText) {
        if (auto text = r.pasteboard.data(0, Platform::PasteboardType::plainText)) writePlainText(*text);
    }
    return r.keySender.pressPaste();
}

void RunDirector::performBeforeStep(BeforeStep step, std::function<void()> done) {
    auto& r = road();
    switch (step) {
    case BeforeStep::cut:
        r.reader.cutSelection([done = std::move(done)](std::optional<std::string>) { done(); });
        return;
    case BeforeStep::copy:
        r.reader.copySelection([done = std::move(done)](std::optional<std::string>) { done(); });
        return;
    case BeforeStep::paste:
        r.keySender.pressPaste();
        env_.main.asyncAfter(pastePause, std::move(done));
        return;
    case BeforeStep::pastePlain:
        // The run starts either way: a step before it has no mark of its own.
        (void)pastePlainNow();
        env_.main.asyncAfter(pastePause, std::move(done));
        return;
    }
}

std::vector<AfterEffect> RunDirector::gateAndLog(const std::vector<AfterEffect>& planned, std::int64_t token,
                                                 std::int32_t startPID, bool& dropped) {
    const auto front = road().front.frontApplication();
    auto delivery =
        AfterPlan::deliver(planned, {token, state_.contextToken(), startPID,
                                     front ? std::optional(front->processIdentifier) : std::nullopt});
    if (delivery.contextChanged || delivery.dropped()) {
        logLine("효과 전달: " + std::to_string(planned.size()) + "개 중 " +
                    std::to_string(delivery.effects.size()) +
                    "개 적용(문맥 변경=" + (delivery.contextChanged ? "true" : "false") +
                    ", 앞 앱 유지=" + (delivery.keysStillValid ? "true" : "false") + ")",
                "Deliver");
    }
    if (delivery.dropped()) std::fputs("Velmo: 결과가 늦게 도착해 일부를 적용하지 않음\n", stderr);
    dropped = delivery.dropped();
    return std::move(delivery.effects);
}

void RunDirector::deliverOutcome(const ActionOutcome& reported, const RunStart& run,
                                 std::function<void()> done) {
    std::optional<std::string> stepFailure;
    if (runFailure_ && runFailure_->first == run.token) {
        stepFailure = runFailure_->second;
        runFailure_.reset();
    }
    const ActionOutcome outcome = AfterPlan::settled(reported, stepFailure);
    if (outcome.get<ActionOutcome::NeedsSettings>()) needsSettings(run.extensionID);
    if (const auto* failed = outcome.get<ActionOutcome::Failed>(); failed && !failed->message.empty() && bar_)
        bar_->showFailureNotice(failed->message);
    const auto planned = AfterPlan::effects(run.action.after, outcome, run.match.fullText(),
                                            run.context.isEditable, run.action.restorePasteboard);
    bool dropped = false;
    auto gated = gateAndLog(planned, run.token, run.frontPID, dropped);
    std::weak_ptr<Life> weak = life_;
    applyEffects(std::move(gated), run.action.stayVisible, run.token, run.frontPID,
                 state_.contextToken() != run.token, nullptr,
                 [weak, token = run.token, done = std::move(done)](bool) {
                     auto life = weak.lock();
                     // A newer run keeps its own mark.
                     if (life && life->director && life->director->runningToken_ == token) {
                         life->director->running_ = false;
                     }
                     done();
                 });
}

void RunDirector::deliverBridgeEffects(std::vector<AfterEffect> effects, std::function<bool()> isCancelled,
                                       std::int64_t token, bool stayVisible, std::int32_t startPID,
                                       std::function<void(bool)> done) {
    bool dropped = false;
    auto gated = gateAndLog(effects, token, startPID, dropped);
    applyEffects(std::move(gated), stayVisible, token, startPID, state_.contextToken() != token,
                 std::move(isCancelled),
                 [dropped, done = std::move(done)](bool applied) { done(applied && !dropped); });
}

void RunDirector::applyEffects(std::vector<AfterEffect> effects, bool stayVisible, std::int64_t token,
                               std::int32_t startPID, bool contextChanged, std::function<bool()> isCancelled,
                               std::function<void(bool)> done) {
    auto run = std::make_shared<EffectRun>();
    run->effects = std::move(effects);
    run->stayVisible = stayVisible;
    run->token = token;
    run->frontPID = startPID;
    run->contextChanged = contextChanged;
    run->isCancelled = std::move(isCancelled);
    run->done = std::move(done);
    applyFrom(std::move(run));
}

void RunDirector::applyFrom(std::shared_ptr<EffectRun> run) {
    auto& r = road();
    std::weak_ptr<Life> weak = life_;
    while (run->next < run->effects.size()) {
        const AfterEffect effect = run->effects[run->next++];
        if (const auto* copy = effect.get<AfterEffect::CopyText>()) {
            r.keySender.restorePasteboardNow();
            writePlainText(copy->text);
            if (bar_) bar_->showCopyNotice(run->contextChanged);
        } else if (const auto* paste = effect.get<AfterEffect::PasteText>()) {
            if (!r.keySender.pasteText(paste->text, paste->restore)) run->fail(L10n::t("bar.failed.keys"));
            pasted(run->token, paste->text);
        } else if (const auto* show = effect.get<AfterEffect::ShowText>()) {
            if (env_.panel.isVisible() && env_.panel.hasAppeared())
                env_.panel.showResult(show->text, nullptr);
        } else if (const auto* preview = effect.get<AfterEffect::PreviewText>()) {
            if (env_.panel.isVisible() && env_.panel.hasAppeared()) {
                std::function<void()> tap;
                if (preview->pasteable) {
                    tap = [weak, full = preview->full, token = run->token] {
                        auto life = weak.lock();
                        if (life && life->director) life->director->pasteResultText(full, token);
                    };
                }
                env_.panel.showResult(preview->display, std::move(tap));
            }
        } else if (const auto* open = effect.get<AfterEffect::OpenURL>()) {
            std::optional<Platform::Application> app;
            if (open->app) app = r.applications.application(*open->app);
            const auto opened = app ? r.opener.open(open->url, *app, open->activate)
                                    : r.opener.open(open->url, open->activate);
            if (!opened) run->fail(opened.error().reason);
        } else if (const auto* keys = effect.get<AfterEffect::PressKeys>()) {
            KeySender::Guard guard;
            guard.expectedProcessIdentifier = run->frontPID;
            guard.contextToken = static_cast<std::uint64_t>(run->token);
            guard.currentContextToken = [weak, token = run->token] {
                auto life = weak.lock();
                // Gone: the run is over, as if the context had moved on.
                return static_cast<std::uint64_t>(
                    life && life->director ? life->director->state_.contextToken() : token + 1);
            };
            guard.shouldStop = run->isCancelled;
            r.keySender.sendKeySteps(keys->steps, keys->target, guard, [weak, run](bool sent) {
                if (!sent) run->fail(L10n::t("run.keyTargetMissing"));
                auto life = weak.lock();
                if (life && life->director) {
                    life->director->applyFrom(run);
                } else {
                    run->done(false);
                }
            });
            return;
        } else if (const auto* settings = effect.get<AfterEffect::ShowSettings>()) {
            needsSettings(settings->text);
        } else if (const auto* simple = effect.get<AfterEffect::Simple>()) {
            switch (*simple) {
            case AfterEffect::Simple::pressCut:
                if (!r.keySender.pressCut()) run->fail(L10n::t("bar.failed.keys"));
                break;
            case AfterEffect::Simple::pressCopy:
                // "Copied" only once the application's copy reached the clipboard; the run goes on
                // when the wait is over.
                r.reader.copySelection([weak, run](std::optional<std::string> copied) {
                    auto life = weak.lock();
                    if (!life || !life->director) return run->done(false);
                    auto* bar = life->director->bar_;
                    if (!copied) {
                        run->fail(L10n::t("bar.failed.copy"));
                    } else if (bar) {
                        bar->showCopyNotice(false);
                    }
                    life->director->applyFrom(run);
                });
                return;
            case AfterEffect::Simple::pressPaste:
                if (!r.keySender.pressPaste()) run->fail(L10n::t("bar.failed.keys"));
                break;
            case AfterEffect::Simple::pastePlain:
                if (!pastePlainNow()) run->fail(L10n::t("bar.failed.keys"));
                break;
            case AfterEffect::Simple::reappear:
                env_.panel.dismiss();
                env_.main.asyncAfter(reappearDelay, [weak] {
                    auto life = weak.lock();
                    if (life && life->director) life->director->state_.barAsked.notify();
                });
                break;
            case AfterEffect::Simple::success:
            case AfterEffect::Simple::failure: {
                // A step of this run that did not happen (a key refused, a copy that never came, an
                // opening refused) turns its success mark into a failure.
                const bool succeeded = *simple == AfterEffect::Simple::success && run->result;
                if (*simple == AfterEffect::Simple::success && run->failure && bar_)
                    bar_->showFailureNotice(*run->failure);
                const auto generation = env_.panel.generation();
                env_.panel.showFeedback(succeeded ? BarFeedback::success : BarFeedback::failure);
                env_.panel.finishFeedback(generation, !run->stayVisible);
                break;
            }
            }
        }
    }
    if (run->failure && (!runFailure_ || runFailure_->first != run->token))
        runFailure_.emplace(run->token, *run->failure);
    run->done(run->result);
}

void RunDirector::pasted(std::int64_t token, const std::string& text) {
    auto& fix = state_.shown().fix;
    if (!fix || fix->token != token || fix->original == text) return;
    fix.reset();
    if (env_.road && road().sense) road().sense->showFixedNotice();
}

void RunDirector::pasteResultText(const std::string& text, std::int64_t token) {
    auto& r = road();
    r.keySender.restorePasteboardNow();
    writePlainText(text);
    if (!r.keySender.pressPaste() && bar_) bar_->showFailureNotice(L10n::t("bar.failed.keys"));
    env_.panel.dismiss();
    pasted(token, text);
}

} // namespace velmo
