#pragma once

// What the sense finder shows: the page, the store entries offered for an intent, the other
// intents and the typed wish, the assistant's state, the install and make progress, and the look.
// The panel owns one model for the whole run; the controller refills it on every opening and sets
// the callbacks, which the panel's controls call. Every observed field notifies only when a write
// changes its value (texts by content, lists element by element, the gate with its flag).
//
// Thread contract: main thread only.

#include "Assistant/ChatGPTTypes.h"
#include "Bar/BarAppearance.h"
#include "Base/Observable.h"
#include "Store/StoreEntry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// An intent offered instead of the one the finder was opened for.
struct IntentChoice {
    std::string id;   // the intent identifier
    std::string name; // short name on its button
    std::string want; // the intent as a sentence
    friend bool operator==(const IntentChoice&, const IntentChoice&) = default;
};

// The last failed install: the entry's shortcode and the line shown under that entry.
struct FinderInstallError {
    std::string id;
    std::string text;
    friend bool operator==(const FinderInstallError&, const FinderInstallError&) = default;
};

class SenseFinderModel {
public:
    enum class Step { store, ask, make, working, review, search };

    Observable<Step> step{Step::ask};
    Observable<std::string> intentName;
    Observable<std::vector<StoreEntry>> storeEntries;
    Observable<std::vector<IntentChoice>> choices;
    Observable<std::string> customText;
    Observable<std::string> wantName;
    Observable<std::optional<std::string>> message;
    Observable<std::optional<std::string>> hint;
    Observable<std::string> site;
    Observable<std::string> snippet;
    Observable<std::string> snippetName;
    Observable<bool> busy{false};
    Observable<ChatGPTGate> gate{ChatGPTGate::off()};
    Observable<BarAppearance::Theme> theme{BarAppearance::Theme::glass};
    Observable<bool> colorTiles{true};
    Observable<std::optional<std::string>> installingID;
    Observable<std::optional<FinderInstallError>> installError;

    std::function<void(const StoreEntry&)> onInstallStore = [](const StoreEntry&) {};
    std::function<void(const IntentChoice&)> onChoose = [](const IntentChoice&) {};
    std::function<void()> onSubmitCustom = [] {};
    std::function<void()> onMake = [] {};
    std::function<void()> onMakeSearch = [] {};
    std::function<void()> onInstallSnippet = [] {};
    std::function<void()> onLogin = [] {};
    std::function<void()> onClose = [] {};
};

} // namespace velmo
