// The controller's debug mode, its texts and its store names.

#include "Base/Format.h"
#include "Locale/L10n.h"
#include "Settings/DebugMode.h"
#include "Settings/VelmoInfo.h"
#include "VelmoLogic/Controller/AppController.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr std::chrono::hours storeNamesFreshness{24};

void titlesOf(const ExtensionAction& action, std::vector<std::string>& into) {
    into.push_back(action.title);
    for (const auto& child : action.submenu)
        titlesOf(child, into);
}

// Per entry: the package's name and its action titles depth first; nothing for a failed entry.
std::vector<std::vector<std::string>> titleLists(const std::vector<LoadedExtension>& list) {
    std::vector<std::vector<std::string>> lists;
    for (const auto& entry : list) {
        std::vector<std::string> titles;
        if (const auto* package = entry.package()) {
            titles.push_back(package->name);
            for (const auto& action : package->actions)
                titlesOf(action, titles);
        }
        lists.push_back(std::move(titles));
    }
    return lists;
}

} // namespace

// MARK: Store names

const ExtensionNames& AppController::cachedStoreNames() {
    if (!storeNames_) {
        auto index = env_.storeIndex.cachedIndex();
        storeNames_.emplace(index ? index->entries : std::vector<StoreEntry>{});
    }
    return *storeNames_;
}

void AppController::refreshStoreNames() {
    storeNames_.reset();
    if (!extensionsLoadedOnce_) return;
    const auto before = titleLists(extensions_);
    const auto after = titleLists(localizedExtensions(rawLoaded_));
    if (before != after) applyLoadedExtensions(rawLoaded_, true);
}

void AppController::startStoreNamesWarmUp() {
    StoreIndexSource* source = &env_.storeIndex;
    const Time::Clock* clock = &env_.clock;
    TaskQueue* main = &env_.main;
    std::weak_ptr<Life> weak = life_;
    env_.background.async([source, clock, main, weak] {
        if (auto cached = source->cachedIndex()) {
            const bool fresh = clock->now() - cached->fetchedAt < storeNamesFreshness;
            const bool named =
                std::any_of(cached->entries.begin(), cached->entries.end(),
                            [](const StoreEntry& entry) { return entry.names && !entry.names->empty(); });
            if (fresh && named) return;
        }
        source->fetchIndex();
        main->async([weak] {
            auto life = weak.lock();
            if (life && life->controller) life->controller->refreshStoreNames();
        });
    });
}

// MARK: Debug mode

void AppController::showSenseDebugGreeting() {
    if (!debugEnabled()) return;
    const std::string text = "Velmo " + std::string(VelmoInfo::version) +
                             " · 센스 디버그\n\n센스 모드: " + (settings_.sense.enabled ? "켜짐" : "꺼짐") +
                             "\n글을 드래그하면 여기에 판단 과정이 나옵니다.";
    senseDebugWindow_->showTrace(text);
}

void AppController::observeDebugMode(NotificationCenter& center) {
    debugWasOn_ = debugEnabled();
    if (!debugObservers_.empty()) return;
    std::weak_ptr<Life> weak = life_;
    TaskQueue* main = &env_.main;
    auto changed = [weak, main] {
        main->async([weak] {
            auto life = weak.lock();
            if (life && life->controller) life->controller->debugModeChanged();
        });
    };
    debugObservers_.push_back(center.addObserver(DebugMode::didChange, changed));
}

void AppController::debugModeChanged() {
    const bool on = debugEnabled();
    if (on == debugWasOn_) return;
    debugWasOn_ = on;
    if (on) {
        showSenseDebugGreeting();
        return;
    }
    senseDebugWindow_->orderOut();
    senseTrace_.clear();
    lastDebugLines_.clear();
    lastDebugToken_ = -1;
}

void AppController::toggleDebugMode(NotificationCenter& center) {
    const bool on = !debugEnabled();
    (void)DebugMode::setEnabled(on, env_.defaults, center);
    // Through "--debug-sense" the mode may stay on although the stored switch went off.
    if (on) {
        showPointerNotice(L10n::t("debug.toggle.on"), "wrench.and.screwdriver.fill");
    } else {
        showPointerNotice(L10n::t("debug.toggle.off"), "wrench.and.screwdriver");
    }
}

Rect AppController::pointerNoticeAnchor(Point mouse) {
    return Rect{mouse.x, mouse.y + 40, 0, 0};
}

void AppController::showPointerNotice(const std::string& text, const std::string& symbol) {
    const Point mouse = env_.screens.mouseLocation();
    senseNotice_->show(text, symbol, pointerNoticeAnchor(mouse), env_.screens.visibleFrame(mouse),
                       std::chrono::milliseconds(1600), {}, {});
}

void AppController::updateSenseDebugWindow(const std::vector<std::string>& lines) {
    lastDebugLines_ = lines;
    lastDebugToken_ = contextToken_;
    std::string text = Format::mediumTime(env_.clock.now(), L10n::locale()) + " · " +
                       env_.screens.frontApplicationName().value_or("?") + "\n\n";
    for (std::size_t index = 0; index < lines.size(); ++index)
        text += (index ? "\n" : "") + lines[index];
    senseDebugWindow_->showTrace(text);
}

void AppController::logSenseOutcome(const SenseTexts::Outcome& outcome) {
    updateSenseDebugWindow(SenseTexts::outcomeLines(outcome, senseTrace_));
}

// MARK: Store submissions

// MARK: Errors

std::string AppController::errorMessage(const ErrorValue& error) {
    if (const auto* load = std::get_if<ExtensionLoadError>(&error)) {
        if (load->kind == ExtensionLoadError::Kind::noConfig)
            return L10n::logText("error.extension.noConfig");
        return load->description();
    }
    const auto& save = std::get<SettingsSaveError>(error);
    if (const auto* file = std::get_if<FileError>(&save)) return file->description;
    switch (std::get<SettingsStoreError>(save)) {
    case SettingsStoreError::pendingCloudDownload:
        return L10n::t("error.settings.pendingDownload");
    case SettingsStoreError::corruptOriginalPreserved:
        return L10n::t("error.settings.corruptPreserved");
    case SettingsStoreError::unreadableOriginal:
        return L10n::t("error.settings.unreadable");
    }
    return {};
}

void AppController::presentError(const ErrorValue& error, const std::string& title) {
    std::string informative;
    if (const auto* load = std::get_if<ExtensionLoadError>(&error)) {
        informative = load->description();
    } else {
        informative = errorMessage(error);
    }
    env_.alerts.present(title, informative);
}

void AppController::presentError(const ExtensionLoadError& error, const std::string& title) {
    presentError(ErrorValue(error), title);
}

std::string AppController::errorText(const ExtensionLoadError& error) const {
    return errorMessage(error);
}

} // namespace velmo
