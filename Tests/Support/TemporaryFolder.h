#pragma once

// A fresh private folder for one test, removed with everything in it when the test ends (also
// when a test took away its own permissions).

#include "Base/Files.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmo {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "velmo-test-") {
        auto made = Files::makePrivateTemporaryFolder(prefix);
        if (!made) std::abort();
        path_ = *made;
    }
    // A fresh folder inside `parent` instead of the temporary folder.
    TemporaryFolder(const std::string& prefix, const std::filesystem::path& parent) {
        std::string pattern = (parent / (prefix + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace velmo
