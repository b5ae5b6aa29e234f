#pragma once

// The general page's row that tells which application opens the program's documents (zipped
// packages, package folders, one-file snippets) and makes this program their default opener.
// `refresh` reads the current openers; `makeDefault` first installs this program's application
// entry (a default naming an entry the desktop cannot find opens nothing), then registers it for
// every document type, one type after another off the main thread, and reports the failure of
// the install, or else the last failed registration, in `error`.
//
// Without the desktop's openers (or its queues) nothing is known and nothing changes.
//
// Thread contract: main thread only; the registrations run on the work queue and end on the main
// queue, holding the model weakly.

#include "Base/Observable.h"
#include "Base/Queue.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// The desktop's default openers of content types.
class DefaultApplications {
public:
    virtual ~DefaultApplications() = default;
    // The desktop entry that opens the type now, if any.
    virtual std::optional<std::string> defaultFor(const std::string& type) = 0;
    // Makes the entry the type's opener; the failure's text, or nothing. May block.
    virtual std::optional<std::string> setDefault(const std::string& desktopEntry,
                                                  const std::string& type) = 0;
    // The entry's display name (its "Name"), or the entry without ".desktop" when it has none.
    virtual std::string displayName(const std::string& desktopEntry) = 0;
    // Puts the program's own entry and the document types it opens where the desktop finds them;
    // the failure's text, or nothing. May block.
    virtual std::optional<std::string> installEntry(const std::string& desktopEntry) = 0;
};

class DefaultAppModel : public std::enable_shared_from_this<DefaultAppModel> {
public:
    struct Environment {
        std::shared_ptr<DefaultApplications> applications;
        TaskQueue* main = nullptr;
        TaskQueue* work = nullptr;
        // This program's desktop entry.
        std::string ownEntry;
        // The content types of the documents, in the order they are registered.
        std::vector<std::string> documentTypes;
    };

    static std::shared_ptr<DefaultAppModel> create(Environment environment);

    Observable<std::optional<std::string>> currentAppName;
    Observable<bool> isVelmo{false};
    Observable<bool> busy{false};
    Observable<std::optional<std::string>> error;

    void refresh();
    void makeDefault();

private:
    explicit DefaultAppModel(Environment environment) : env_(std::move(environment)) {}
    Environment env_;
};

} // namespace velmo
