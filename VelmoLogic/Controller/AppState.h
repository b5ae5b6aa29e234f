#pragma once

// The application's state that the controller's services share, handed to each by reference: the
// data root with its settings and loaded extensions (their edits, errors and reloads), the token of
// the selection the bar stands for, and the bar. Observers learn of changed settings and extensions
// from its signals, subscribed with tokens they own.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/DataRootPort.h"

#include <cstdint>

namespace velmo {

class AppState {
public:
    // Both must outlive the state.
    AppState(DataRootPort& dataRoot, BarPanelPort& bar) : dataRoot_(dataRoot), bar_(bar) {}
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    DataRootPort& dataRoot() { return dataRoot_; }
    const DataRootPort& dataRoot() const { return dataRoot_; }
    BarPanelPort& bar() { return bar_; }

    // The token of the selection the bar stands for; raised by every change of context, so that
    // what was begun for an older selection can tell it is stale.
    std::int64_t contextToken() const { return contextToken_; }
    std::int64_t advanceContext() { return ++contextToken_; }

    // Notified after the settings changed (an edit or a reload), and after the loaded extensions did.
    Signal settingsChanged;
    Signal extensionsChanged;

private:
    DataRootPort& dataRoot_;
    BarPanelPort& bar_;
    std::int64_t contextToken_ = 0;
};

} // namespace velmo
