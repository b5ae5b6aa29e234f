#include "Platform/Linux/LinuxURLOpener.h"

#include "Base/Diagnostics.h"

#include <gio/gdesktopappinfo.h>

namespace velmo {

namespace Platform {

namespace {

void reportFailure(const char* what, const std::string& url, GError* error) {
    std::string message =
        std::string(what) + " " + url + ": " + (error && error->message ? error->message : "");
    Diagnostics::report(message, "Workspace");
    if (error) g_error_free(error);
}

} // namespace

void LinuxURLOpener::openWithDefaultHandler(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
        reportFailure("Cannot open", url, error);
}

void LinuxURLOpener::open(const std::string& url, bool) {
    openWithDefaultHandler(url);
}

void LinuxURLOpener::open(const std::string& url, const Application& application, bool) {
    GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(application.location.c_str());
    if (entry) {
        GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
        GError* error = nullptr;
        bool launched = g_app_info_launch_uris(G_APP_INFO(entry), &uris, nullptr, &error);
        g_object_unref(entry);
        if (launched) return;
        reportFailure(("Cannot open with " + application.identifier).c_str(), url, error);
    }
    openWithDefaultHandler(url);
}

} // namespace Platform

} // namespace velmo
