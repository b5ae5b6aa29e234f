#pragma once

// Records every URL the program asks to open and every application it launches, for a test to
// read; with `refusal` set, every opening and launch is recorded and then refused with that reason.
// Main thread only, as the real one.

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

    OpenResult open(const std::string& url, bool activates) override {
        requests.push_back({url, std::nullopt, activates});
        return answer();
    }
    OpenResult open(const std::string& url, const Application& application, bool activates) override {
        requests.push_back({url, application.identifier, activates});
        return answer();
    }

    OpenResult launch(const Application& application) override {
        launches.push_back(application);
        return answer();
    }

    std::vector<Request> requests;
    std::vector<Application> launches;
    std::optional<std::string> refusal;

private:
    OpenResult answer() const {
        if (refusal) return unexpected(OpenFailure{*refusal});
        return {};
    }
};

} // namespace Platform

} // namespace velmo
