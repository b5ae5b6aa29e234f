#pragma once

// A library over a temporary data root, with its cloud check, download requests, log and clock in
// the test's hands, and helpers that write packages and take exact pictures of folders.

#include "Base/Files.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Library/ExtensionLibrary.h"
#include "Support/FakeJSRuntime.h"
#include "Support/LogFile.h"
#include "Support/TemporaryFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velmo {

namespace fs = std::filesystem;

class LibraryFixture : public ::testing::Test {
protected:
    static constexpr const char* hostID = "0A1B2C3D-1111-4222-8333-444455556666";

    LibraryFixture() { fs::create_directories(root); }

    ExtensionLibrary makeLibrary(std::optional<std::string> host = std::string(hostID)) {
        ExtensionLibrary made(root, staging, std::move(host), runtime);
        made.cloudCheck = [this](const fs::path& item) { return dataless.contains(item); };
        made.requestDownload = [this](const fs::path& item) { requested.push_back(item); };
        made.log = &log;
        made.clock = &clock;
        return made;
    }

    static void writeFile(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        if (!Files::writeAtomically(file, text)) ADD_FAILURE() << "cannot write " << file;
    }

    // A package folder in the root with one URL action (or `body` as the rest of its YAML; the name
    // is the identifier unless `body` begins with a name of its own).
    fs::path writePackage(const std::string& folder, const std::string& identifier,
                          const std::string& body = "", const fs::path& parent = {}) {
        const fs::path directory = (parent.empty() ? root : parent) / folder;
        writeFile(
            directory / "Config.yaml",
            "identifier: " + identifier + "\n" +
                (body.starts_with("name:") ? "" : "name: " + identifier + "\n") +
                (body.empty() ? "actions:\n  - title: Open\n    url: https://example.com/{text}\n" : body));
        return directory;
    }

    // A package whose module the fake runtime evaluates, so loading it makes a script host.
    fs::path writeModulePackage(const std::string& folder, const std::string& identifier) {
        runtime->modules.insert_or_assign("main.js", ConfigValue::Dict{});
        const fs::path directory = writePackage(
            folder, identifier, "module: main.js\nactions:\n  - title: Open\n    url: https://x.org\n");
        writeFile(directory / "main.js", "export default {};\n");
        return directory;
    }

    static void setModified(const fs::path& item, std::chrono::seconds sinceEpoch) {
        fs::last_write_time(item, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(sinceEpoch)));
    }

    // Every item below the folder (hidden ones included) by relative path: "dir", the target of a
    // link, or the file's bytes and mode. Two equal pictures mean byte-for-byte equal trees.
    static std::map<std::string, std::string> picture(const fs::path& folder) {
        std::map<std::string, std::string> items;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const std::string relative = fs::relative(it->path(), folder).string();
            const auto status = it->symlink_status();
            if (fs::is_symlink(status)) {
                items[relative] = "link -> " + fs::read_symlink(it->path()).string();
            } else if (fs::is_directory(status)) {
                items[relative] = "dir";
            } else {
                items[relative] = Files::readAll(it->path()).value_or("<unreadable>") + " mode " +
                                  std::to_string(static_cast<int>(status.permissions()));
            }
        }
        return items;
    }

    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> found;
        for (const fs::path& item : Files::contents(folder).value_or(std::vector<fs::path>{}))
            found.push_back(item.filename().string());
        return found;
    }

    // The hosts that evaluated a module, in order: those of full loads (listings make none that
    // live).
    std::vector<std::shared_ptr<FakeJSRuntime::HostRecord>> evaluatedHosts() const {
        std::vector<std::shared_ptr<FakeJSRuntime::HostRecord>> found;
        for (const auto& host : runtime->hosts)
            if (!host->loadedModules.empty()) found.push_back(host);
        return found;
    }

    std::vector<std::string> logged() const { return logLines(logFile); }

    TemporaryFolder temporary{"velmo-library-"};
    fs::path dataRoot = temporary.path() / "Velmo";
    fs::path root = dataRoot / "Extensions";
    fs::path staging = temporary.path() / "staging";
    fs::path logFile = temporary.path() / "test.log";
    std::shared_ptr<FakeJSRuntime> runtime = std::make_shared<FakeJSRuntime>();
    std::set<fs::path> dataless;
    std::vector<fs::path> requested;
    VelmoLog log{logFile, 1 << 20, true};
    Time::FakeClock clock{Time::SystemTime(std::chrono::milliseconds(1'700'000'000'123))};
    ExtensionLibrary library = makeLibrary();
};

} // namespace velmo
