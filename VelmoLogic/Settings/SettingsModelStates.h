#pragma once

// The groups of observed state the settings model holds for its pages, one record per job. Each
// field is written by the model's operations or by the application pushing its state in, and read
// and observed by the pages; writes follow `Observable`'s rule (a write notifies only on a change)
// unless the field says otherwise.
//
// Thread contract: main thread only, as the model.

#include "Assistant/ChatGPTTypes.h"
#include "Base/Observable.h"
#include "Library/LoadedExtension.h"
#include "Maker/StoreSubmission.h"
#include "Sense/Store/SenseGrowthSnapshot.h"
#include "Sense/Store/SenseLearning.h"
#include "VelmoLogic/Settings/AlwaysObservable.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo {

// What the sense page shows of what the sense learned: the applications it learned in, its growth
// proposals, and the note a proposal's answer left.
struct SenseLearningState {
    Observable<std::vector<SenseLearning::AppSummary>> learned;
    Observable<SenseGrowthSnapshot> growth;
    Observable<std::optional<std::string>> growthMessage;
};

// The assistant service's sign-in as the settings show it: whether it is on, the login state, the
// last message and whether a sign-in step runs.
struct AssistantSignInState {
    Observable<bool> enabled{false};
    Observable<ChatGPTLoginState> state{ChatGPTLoginState::signedOut()};
    Observable<std::optional<std::string>> message;
    Observable<bool> busy{false};
};

// The start-at-login switch: the login item's state and why the last change failed.
struct LoginItemState {
    Observable<bool> launchAtLogin{false};
    Observable<std::optional<std::string>> error;
};

// The sync page: the switch, whether the cloud drive is there, a switch in progress (the page is
// disabled meanwhile), the last failure and the note a finished switch leaves.
struct SyncState {
    Observable<bool> enabled{false};
    Observable<bool> cloudDriveAvailable{false};
    Observable<bool> busy{false};
    Observable<std::optional<std::string>> error;
    Observable<std::optional<std::string>> notice;
};

// The secret option fields, by keychain account: what is typed and not yet stored, what the
// keychain holds, and why the last stored secret was refused. `unavailable` is set once a read or
// write found that no keyring keeps secrets this run: secret fields then say so and hold nothing.
struct SecretFieldsState {
    Observable<std::map<std::string, std::string>> drafts;
    Observable<std::map<std::string, std::string>> cache;
    Observable<std::map<std::string, std::string>> errors;
    Observable<bool> unavailable{false};
};

// The installed extensions as the extensions page lists them: the loaded extensions (every write
// notifies), the paused ones and the store submissions by identifier, the identifiers the maker
// can edit, the chosen extension's folder, and the shortcut options shown as plain text.
struct ExtensionListingState {
    AlwaysObservable<std::vector<LoadedExtension>> extensions;
    Observable<std::set<std::string>> paused;
    Observable<std::map<std::string, StoreSubmissionRecord>> submissions;
    Observable<std::set<std::string>> editableIDs;
    Observable<std::optional<std::filesystem::path>> selected;
    Observable<std::set<std::string>> plainTextShortcuts;
};

} // namespace velmo
