#include "Run/TemporaryItems.h"

#include "Base/Files.h"

#include <string>
#include <system_error>

namespace velmo {

void TemporaryItems::remove(const std::filesystem::path& item) {
    std::error_code ignored;
    std::filesystem::remove_all(item, ignored);
}

void TemporaryItems::removeScriptFile(const OsaInvocation::Prepared& prepared) {
    if (prepared.temporaryFile) TemporaryItems::remove(*prepared.temporaryFile);
}

void TemporaryItems::removeLeftovers(const std::filesystem::path& folder) {
    TemporaryItems::remove(folder / std::string(OsaInvocation::temporaryFolderName));
    auto items = Files::contents(folder);
    if (!items) return;
    for (const std::filesystem::path& item : *items)
        if (item.filename().string().starts_with(shortcutFolderPrefix)) TemporaryItems::remove(item);
}

} // namespace velmo
