/*
 * Asks the file manager over D-Bus to show files and falls back to opening their folders. reveal()
 * sends the request and returns; showItemsAnswered later receives the outcome together with the
 * folder list prepared for it, and opens those folders if the call failed.
 */
#include "Platform/Linux/LinuxFileRevealer.h"

#include "Platform/Linux/LinuxURLOpener.h"

#include <algorithm>
#include <filesystem>
#include <gio/gio.h>
#include <memory>

namespace velmo {

namespace Platform {

namespace {

constexpr int showItemsTimeoutMs = 5000;

std::string fileURI(const std::filesystem::path& path) {
    std::error_code error;
    // g_filename_to_uri accepts absolute paths only. A failed conversion becomes an empty string,
    // which both list builders leave out.
    auto absolute = std::filesystem::absolute(path, error);
    gchar* uri = g_filename_to_uri((error ? path : absolute).c_str(), nullptr, nullptr);
    std::string result = uri ? uri : std::string();
    g_free(uri);
    return result;
}

void openFolders(const std::vector<std::string>& folders) {
    // The reveal has long returned to its caller; a refusal is in the log, written by the opener.
    for (const auto& folder : folders)
        (void)LinuxURLOpener::openWithDefaultHandler(folder);
}

void showItemsAnswered(GObject* source, GAsyncResult* answer, gpointer data) {
    // Takes over the list allocated by reveal(), so it is freed on success and on failure alike.
    std::unique_ptr<std::vector<std::string>> folders(static_cast<std::vector<std::string>*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), answer, &error);
    if (reply) {
        g_variant_unref(reply);
        return;
    }
    g_error_free(error);
    openFolders(*folders);
}

} // namespace

std::vector<std::string> LinuxFileRevealer::fileURIs(const std::vector<std::string>& paths) {
    std::vector<std::string> uris;
    for (const auto& path : paths) {
        auto uri = fileURI(path);
        if (!uri.empty()) uris.push_back(uri);
    }
    return uris;
}

std::vector<std::string> LinuxFileRevealer::folderURIs(const std::vector<std::string>& paths) {
    std::vector<std::string> uris;
    for (const auto& path : paths) {
        std::error_code error;
        auto absolute = std::filesystem::absolute(path, error).lexically_normal();
        // A trailing slash leaves an empty file name, so one more step up is needed:
        // "/home/a/docs" and "/home/a/docs/" both give "/home/a".
        auto folder = absolute.has_filename() ? absolute.parent_path() : absolute.parent_path().parent_path();
        auto uri = fileURI(folder);
        if (!uri.empty() && std::find(uris.begin(), uris.end(), uri) == uris.end()) uris.push_back(uri);
    }
    return uris;
}

void LinuxFileRevealer::reveal(const std::vector<std::string>& paths) {
    auto uris = fileURIs(paths);
    if (uris.empty()) return;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        openFolders(folderURIs(paths));
        return;
    }
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const auto& uri : uris)
        g_variant_builder_add(&items, "s", uri.c_str());
    // The folder list is worked out now, not in the callback, so relative paths are resolved
    // against the folder current at the request. A time-out counts as a failure and leads to the
    // fallback.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, showItemsTimeoutMs, nullptr, showItemsAnswered,
                           new std::vector<std::string>(folderURIs(paths)));
    // The pending call keeps its own reference to the connection, so this one can go before the
    // answer arrives.
    g_object_unref(bus);
}

} // namespace Platform

} // namespace velmo
