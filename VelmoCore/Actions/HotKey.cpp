/*
 * Keeps one key combination registered with the platform and passes its presses to a handler.
 * Whether a registration is held decides everything: registering does nothing when there is one,
 * and pausing gives it back.
 */
#include "Actions/HotKey.h"

#include "Base/Diagnostics.h"
#include "Extension/ShortcutCombo.h"

#include <string>

namespace velmo {

namespace {

void reportFailure(int status) {
    Diagnostics::report("Velmo: 전역 단축키 등록 실패 " + std::to_string(status), "HotKey");
}

} // namespace

HotKey::HotKey(Platform::GlobalHotKeys& hotKeys, std::uint32_t keyCode, Modifiers modifiers,
               std::function<void()> handler)
    : hotKeys_(hotKeys), keyCode_(keyCode), modifiers_(modifiers), handler_(std::move(handler)) {
    // The platform calls every press of the program's hot keys here; which one was pressed does
    // not matter, since there is only one.
    int status = hotKeys_.installPressHandler([this] {
        if (handler_) handler_();
    });
    if (status != 0) reportFailure(status);
    registerKey();
}

std::string HotKey::launchText() {
    return ModifierNames::combination(
        launchModifiers, ShortcutCombo::keyName(static_cast<std::uint16_t>(launchKeyCode), false));
}

HotKey::~HotKey() {
    // The key goes first, then the handler, which captures this object and must not outlive it.
    setPaused(true);
    static_cast<void>(hotKeys_.installPressHandler(nullptr));
}

void HotKey::setPaused(bool paused) {
    if (!paused) {
        registerKey();
        return;
    }
    if (registration_) hotKeys_.unregisterHotKey(*registration_);
    registration_.reset();
}

void HotKey::registerKey() {
    if (registration_) return;
    auto registration = hotKeys_.registerHotKey(keyCode_, modifiers_);
    // The registration stays empty, so a later resume tries again.
    if (!registration) {
        reportFailure(registration.error());
        return;
    }
    registration_ = *registration;
}

} // namespace velmo
