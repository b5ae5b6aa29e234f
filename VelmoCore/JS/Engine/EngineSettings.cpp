/*
 * Gives out copies of the limits and print handler taken under their locks, so callers work on a
 * snapshot that later changes do not touch.
 */
#include "JS/Engine/EngineSettings.h"

namespace velmo {

EngineLimits EngineSettings::limits() const {
    MutexLock guard(limitsLock_);
    return limits_;
}

void EngineSettings::setLimits(EngineLimits limits) {
    MutexLock guard(limitsLock_);
    limits_ = limits;
}

double EngineSettings::limitFor(EnginePhase phase) const {
    EngineLimits current = limits();
    return phase == EnginePhase::populate ? current.populate : current.action;
}

EngineSettings::PrintHandler EngineSettings::onPrint() const {
    MutexLock guard(onPrintLock_);
    return onPrint_;
}

void EngineSettings::setOnPrint(PrintHandler handler) {
    MutexLock guard(onPrintLock_);
    onPrint_ = std::move(handler);
}

void EngineSettings::print(const std::string& text) const {
    // The lock is already released when the handler runs, so a handler may itself call setOnPrint
    // without deadlock.
    PrintHandler handler = onPrint();
    if (handler) handler(text);
}

} // namespace velmo
