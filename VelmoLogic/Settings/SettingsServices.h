#pragma once

// What the settings window needs of the system beyond the settings record: the program's login
// item, a destructive confirmation and the application picker of the excluded-applications page.
// Each is a narrow interface so that the window and its model run in tests over doubles; the
// running program binds the real ones.
//
// Thread contract: every call is made on the main thread unless a method says otherwise.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// The entry that starts the program when the user logs in.
class LoginItemService {
public:
    enum class Status { enabled, notRegistered, requiresApproval, notFound };

    virtual ~LoginItemService() = default;
    // Safe from any thread: the model reads it off the main thread when the window opens.
    virtual Status status() = 0;
    // Nothing on success, else the failure's description for the user.
    virtual std::optional<std::string> registerItem() = 0;
    virtual std::optional<std::string> unregisterItem() = 0;
};

// A modal warning with a cancel button (taking Escape) and a destructive button that no key
// confirms: Return confirms nothing.
class DestructiveConfirmation {
public:
    virtual ~DestructiveConfirmation() = default;
    // True only when the destructive button was chosen.
    virtual bool confirm(const std::string& message, const std::string& informative,
                         const std::string& cancelTitle, const std::string& destructiveTitle) = 0;
};

// Lets the user choose installed applications; gives the chosen entries in the order chosen, or
// nothing when the choice was cancelled.
class ApplicationPicker {
public:
    virtual ~ApplicationPicker() = default;
    virtual std::optional<std::vector<std::filesystem::path>> chooseApplications() = 0;
};

} // namespace velmo
