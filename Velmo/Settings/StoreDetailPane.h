#pragma once

// The detail pane of the selected store entry: its tile, name, category and origin badge with a
// close button; the full description (selectable, plain text); version and licence; the
// permissions note; the origin row with the upstream link; the action row (install, update,
// reinstall, or the installed mark, and remove when the installed package is found); the model's
// blocking reason in orange and its install message in red; and the link to the entry's folder in
// the store's public source repository. Links open only through `openStoreLink`, which passes
// http and https addresses with a host and drops every other one.
//
// Thread contract: main thread only.

#include "Store/StoreEntry.h"
#include "Velmo/Bar/BarPainting.h"

#include <QWidget>
#include <string>

class QVBoxLayout;

namespace velmo {

class IconImageStore;
class StoreModel;

namespace Platform {
class URLOpener;
} // namespace Platform

// Opens `url` with the user's default handler when it is an http or https address with a host;
// true when it did, false when the link is refused or the desktop cannot open it (the opener logs
// why). Nothing opens a link it refuses.
bool openStoreLink(Platform::URLOpener* opener, const std::string& url);

// The address of the entry's folder in the store's public source repository, when that makes a
// valid address.
std::optional<std::string> storeWebLink(const std::string& shortcode);

class StoreDetailPane : public QWidget {
public:
    StoreDetailPane(StoreModel& model, const IconImageStore& icons, Platform::URLOpener* opener,
                    QWidget* parent = nullptr);

    // Rebuilds the pane for `entry` from the model's current state.
    void show(const StoreEntry& entry);
    void setEnvironment(const BarEnvironment& environment);

private:
    QWidget* actionRow(const StoreEntry& entry, QWidget* parent);
    QWidget* link(const QString& title, const std::string& url, QWidget* parent);

    StoreModel& model_;
    const IconImageStore& icons_;
    Platform::URLOpener* opener_;
    BarEnvironment environment_;
    QVBoxLayout* stack_ = nullptr;
    QWidget* content_ = nullptr;
};

} // namespace velmo
