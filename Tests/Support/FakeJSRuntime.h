#pragma once

// A JavaScript runtime for tests of the extension readers: module exports are set per module path,
// and the module test looks at the script's identifiers the way the real tokenizer's test does
// (comments and string literals skipped). It runs no JavaScript. Its hosts keep the health marks
// of a real host: retiring marks a host at once and queues its tear-down, which a test runs with
// `tearDownRetired` (the host's queue, played by hand); a test can poison a host or make it throw
// its context away.

#include "Base/Mutex.h"
#include "JS/JSHost.h"

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

class FakeJSRuntime : public JSRuntime {
public:
    // One host made by the runtime. Thread contract: the health marks are guarded by lock, the
    // rest is written when the host is made and by loadModule, on the loading thread only.
    struct HostRecord {
        std::filesystem::path directory;
        std::string identifier;
        std::vector<std::string> entitlements;
        std::vector<std::string> loadedModules;

        mutable Mutex lock;
        bool poisoned GUARDED_BY(lock) = false;
        bool retired GUARDED_BY(lock) = false;
        bool tearDownQueued GUARDED_BY(lock) = false;
        std::int64_t discardCount GUARDED_BY(lock) = 0;

        bool isRetired() const {
            MutexLock guard(lock);
            return retired;
        }
        void poison() {
            MutexLock guard(lock);
            poisoned = true;
        }
        // The context is thrown away and made anew later, as after a run that had to be stopped.
        void discardContext() {
            MutexLock guard(lock);
            ++discardCount;
        }
    };

    // What loading the module at a package-relative path gives.
    std::map<std::string, Expected<ConfigValue::Dict, ExtensionLoadError>> modules;
    // Set to make the TypeScript stripper fail.
    std::optional<ExtensionLoadError> stripFailure;
    // Every host made, in order; written by makeHost on the loading thread.
    mutable std::vector<std::shared_ptr<HostRecord>> hosts;

    // The record behind a host this runtime made, else nothing.
    static HostRecord* recordOf(const std::shared_ptr<JSHost>& host) {
        auto* made = dynamic_cast<Host*>(host.get());
        return made ? made->record().get() : nullptr;
    }
    // Runs the queued tear-downs of retired hosts: each raises its host's discard count once.
    void tearDownRetired() const {
        for (const auto& record : hosts) {
            MutexLock guard(record->lock);
            if (!record->tearDownQueued) continue;
            record->tearDownQueued = false;
            ++record->discardCount;
        }
    }

    std::shared_ptr<JSHost> makeHost(const std::filesystem::path& directory, const std::string& identifier,
                                     const std::vector<std::string>& entitlements) const override {
        auto record = std::make_shared<HostRecord>();
        record->directory = directory;
        record->identifier = identifier;
        record->entitlements = entitlements;
        hosts.push_back(record);
        return std::make_shared<Host>(this, record);
    }

    Expected<std::string, ExtensionLoadError> stripTypeScript(std::string_view text) const override {
        if (stripFailure) return unexpected(*stripFailure);
        return std::string(text);
    }

    Expected<bool, ExtensionLoadError> isModule(std::string_view text) const override {
        std::vector<std::string> tokens;
        for (std::size_t i = 0; i < text.size();) {
            char c = text[i];
            if (text.compare(i, 2, "//") == 0) {
                i = text.find('\n', i);
                if (i == std::string_view::npos) break;
            } else if (text.compare(i, 2, "/*") == 0) {
                std::size_t end = text.find("*/", i + 2);
                if (end == std::string_view::npos)
                    return unexpected(ExtensionLoadError::invalid("error.lex.blockComment"));
                i = end + 2;
            } else if (c == '"' || c == '\'' || c == '`') {
                std::size_t end = i + 1;
                while (end < text.size() && text[end] != c)
                    end += text[end] == '\\' ? 2 : 1;
                if (end >= text.size()) return unexpected(ExtensionLoadError::invalid("error.lex.string"));
                tokens.emplace_back("\"");
                i = end + 1;
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
                std::size_t end = i;
                while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                             text[end] == '_' || text[end] == '$'))
                    ++end;
                tokens.emplace_back(text.substr(i, end - i));
                i = end;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else {
                tokens.emplace_back(text.substr(i, text.compare(i, 2, "?.") == 0 ? 2 : 1));
                i += tokens.back().size();
            }
        }
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (i > 0 && (tokens[i - 1] == "." || tokens[i - 1] == "?.")) continue;
            const std::string& next = i + 1 < tokens.size() ? tokens[i + 1] : std::string();
            if (tokens[i] == "export") return true;
            if ((tokens[i] == "define" || tokens[i] == "defineExtension") && next == "(") return true;
            if ((tokens[i] == "module" || tokens[i] == "exports") && next != ":") return true;
        }
        return false;
    }

private:
    class Host : public JSHost {
    public:
        Host(const FakeJSRuntime* runtime, std::shared_ptr<HostRecord> record)
            : runtime_(runtime), record_(std::move(record)) {}
        Expected<ConfigValue::Dict, ExtensionLoadError> loadModule(const std::string& modulePath) override {
            record_->loadedModules.push_back(modulePath);
            auto found = runtime_->modules.find(modulePath);
            if (found == runtime_->modules.end()) {
                return unexpected(ExtensionLoadError::invalid("error.module.loadFailed",
                                                              {modulePath, std::string("not found")}));
            }
            return found->second;
        }
        std::int64_t discardCount() const override {
            MutexLock guard(record_->lock);
            return record_->discardCount;
        }
        bool isHealthy(std::int64_t sinceDiscardCount) const override {
            MutexLock guard(record_->lock);
            return !record_->poisoned && !record_->retired && record_->discardCount == sinceDiscardCount;
        }
        void retire() override {
            MutexLock guard(record_->lock);
            record_->retired = true;
            record_->tearDownQueued = true;
        }
        const std::shared_ptr<HostRecord>& record() const { return record_; }

    private:
        const FakeJSRuntime* runtime_;
        std::shared_ptr<HostRecord> record_;
    };
};

} // namespace velmo
