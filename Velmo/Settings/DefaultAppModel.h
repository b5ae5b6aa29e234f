#pragma once

// The row that makes this program the opener of its extension files: which application opens
// them now, whether that is this program for every type, and a change under way with its error.
//
// Thread contract: main thread only. The opener service is called on the main thread.

#include "Base/Observable.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class DefaultOpenerService {
public:
    struct Opener {
        std::string name; // display name of the application
        bool isSelf = false;
    };
    virtual ~DefaultOpenerService() = default;
    // The program's three extension file types, in order.
    static const std::vector<std::string>& documentTypes();
    // The application that opens files of the type, or nothing.
    virtual std::optional<Opener> opener(const std::string& type) = 0;
    // Makes this program the opener; nothing on success, else the failure's description.
    virtual std::optional<std::string> makeSelfDefault(const std::string& type) = 0;
    // This program's display name.
    virtual std::string selfName() = 0;
};

class DefaultAppModel {
public:
    explicit DefaultAppModel(std::shared_ptr<DefaultOpenerService> service = nullptr);

    Observable<std::optional<std::string>> currentAppName;
    Observable<bool> isVelmo{false};
    Observable<bool> busy{false};
    Observable<std::optional<std::string>> error;

    // Reads the openers of every type: this program when every opener found is it, else the first
    // other application, else nothing. Without a service nothing is known.
    void refresh();
    // Makes this program the opener of each type in turn; the first failure stops and is shown.
    // Nothing happens while a change runs.
    void makeDefault();

private:
    std::shared_ptr<DefaultOpenerService> service_;
};

} // namespace velmo
