#pragma once

// Files of a data root kept in the cloud drive that are not on this machine yet: placeholder names
// ("." + name + ".icloud"), items whose contents are not on the disk ("dataless"), conflict copies
// and download requests. Every function is safe from any thread.

#include "Base/ProcessWide.h"
#include "Base/VelmoLog.h"
#include "Platform/CloudDrive.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace CloudFiles {

// The name a placeholder stands for: ".settings.json.icloud" gives "settings.json". Nothing for a
// name that is no placeholder, or whose target would be empty or ".".
std::optional<std::string> placeholderTarget(std::string_view name);

// Whether an item's contents are absent from this machine.
using DatalessTest = std::function<bool(const std::filesystem::path&)>;

// True when the item (not following a symbolic link) is a cloud item whose contents are not on the
// disk. Linux file systems carry no such mark, so this is false for every item unless a test put
// its own answer in `datalessTest()`.
bool isDataless(const std::filesystem::path& item);
// The answer of isDataless for the whole process; empty (the default) means the platform's.
ProcessWide<DatalessTest>& datalessTest();

// True when the last component of the path is a placeholder name, or the item is dataless.
bool isPending(const std::filesystem::path& item);

// What still has to be downloaded before the folder may be read: the folder alone when `isDataless`
// answers true for it; otherwise every placeholder inside (its own path) and every item the test
// answers true for (its descendants are not looked at), found by a deep walk that goes on past
// unreadable items. Empty when everything is on the disk or the folder cannot be walked.
std::vector<std::filesystem::path> pendingItems(const std::filesystem::path& folder,
                                                const DatalessTest& isDataless);

// The name a conflict copy ("Foo 2.zozuvidozi", "settings 2.json", "Notes 12") was made from: the
// whole name matched by "(.+) \d+(\.[A-Za-z0-9]+)?" without the blank and the number. Nothing for
// a name of any other form.
std::optional<std::string> conflictOriginal(std::string_view name);

// Logs "iCloud 충돌 사본을 무시합니다: " + name with the source "iCloud", once per name and process.
void logConflictOnce(std::string_view name, VelmoLog& log = VelmoLog::shared());

// Asks the drive to download the item (for a placeholder, the file it stands for in the same
// folder). A refusal is logged (to the shared log unless another is given) and otherwise ignored:
// callers look again later.
void requestDownload(const std::filesystem::path& item, Platform::CloudDrive& drive,
                     VelmoLog& log = VelmoLog::shared());
// The same through the process's drive.
void requestDownload(const std::filesystem::path& item);

// The drive the application uses, put in place at start; without one (the default) every request
// is refused as unavailable.
ProcessWide<std::shared_ptr<Platform::CloudDrive>>& cloudDrive();

} // namespace CloudFiles

} // namespace velmo
