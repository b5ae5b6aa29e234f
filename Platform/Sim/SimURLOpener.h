#pragma once

// Records every URL the program asks to open, for a test to read. Main thread only, as the real
// one.

#include "Platform/URLOpener.h"

#include <optional>
#include <vector>

namespace velmo {

namespace Platform {

class SimURLOpener : public URLOpener {
public:
    struct Request {
        std::string url;
        // The application's identifier; nothing for the default handler.
        std::optional<std::string> application;
        bool activates = true;
        friend bool operator==(const Request&, const Request&) = default;
    };

    void open(const std::string& url, bool activates) override {
        requests.push_back({url, std::nullopt, activates});
    }
    void open(const std::string& url, const Application& application, bool activates) override {
        requests.push_back({url, application.identifier, activates});
    }

    std::vector<Request> requests;
};

} // namespace Platform

} // namespace velmo
