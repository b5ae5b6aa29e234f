#include "Platform/Linux/LinuxURLOpener.h"

#include "Base/Diagnostics.h"

#include <gio/gdesktopappinfo.h>

namespace velmo {

namespace Platform {

namespace {

OpenFailure reportFailure(const std::string& what, const std::string& url, GError* error) {
    OpenFailure failure{error && error->message ? error->message : "unknown error"};
    Diagnostics::report(what + " " + url + ": " + failure.reason, "Workspace");
    if (error) g_error_free(error);
    return failure;
}

} // namespace

OpenResult LinuxURLOpener::openWithDefaultHandler(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
        return unexpected(reportFailure("Cannot open", url, error));
    return {};
}

OpenResult LinuxURLOpener::open(const std::string& url, bool) {
    return openWithDefaultHandler(url);
}

OpenResult LinuxURLOpener::open(const std::string& url, const Application& application, bool) {
    GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(application.location.c_str());
    if (entry) {
        GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
        GError* error = nullptr;
        bool launched = g_app_info_launch_uris(G_APP_INFO(entry), &uris, nullptr, &error);
        g_object_unref(entry);
        if (launched) return {};
        (void)reportFailure("Cannot open with " + application.identifier, url, error);
    }
    return openWithDefaultHandler(url);
}

OpenResult LinuxURLOpener::launch(const Application& application) {
    GError* error = nullptr;
    // The library reads the entry by its file name, which it needs to start a program that the
    // session bus activates; an unreadable entry, another type or a missing program leave nothing.
    GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(application.location.c_str());
    if (!entry) {
        error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                    "no application entry whose program is installed");
    } else {
        bool launched = g_app_info_launch(G_APP_INFO(entry), nullptr, nullptr, &error);
        g_object_unref(entry);
        if (launched) return {};
    }
    return unexpected(reportFailure("Cannot launch", application.location, error));
}

} // namespace Platform

} // namespace velmo
