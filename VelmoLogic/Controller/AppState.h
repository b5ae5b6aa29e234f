#pragma once

// The application's state that the controller's services share, handed to each by reference: the
// data root with its settings and loaded extensions (their edits, errors and reloads), the token of
// the selection the bar stands for and of the user's last input, the record of the selection shown
// now, the actions picked lately per application, and the bar. Observers learn of changed settings
// and extensions, and of a run's request for the bar, from its signals, subscribed with tokens they
// own.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Sense/Session/SenseRelay.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/DataRootPort.h"
#include "VelmoLogic/Controller/ShownSelection.h"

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
    // The token of the user's last input (a selection gesture ended, a press, a scroll or a key).
    std::int64_t inputSerial() const { return inputSerial_; }
    void noteInput() { ++inputSerial_; }

    // The selection shown now: the selection road writes it, the sense road, the clicks, the runs,
    // the installs and the upkeep read it.
    ShownSelection& shown() { return shown_; }
    const ShownSelection& shown() const { return shown_; }
    // The actions picked lately per application; who records a pick also stores them
    // (`SenseTexts::storeRecents`).
    SenseRecents& recents() { return recents_; }
    const SenseRecents& recents() const { return recents_; }

    // Notified after the settings changed (an edit or a reload), and after the loaded extensions did.
    Signal settingsChanged;
    Signal extensionsChanged;
    // Notified when a run asks for the bar of the current selection again.
    Signal barAsked;

private:
    DataRootPort& dataRoot_;
    BarPanelPort& bar_;
    std::int64_t contextToken_ = 0;
    std::int64_t inputSerial_ = 0;
    ShownSelection shown_;
    SenseRecents recents_;
};

} // namespace velmo
