#pragma once

// A JavaScript runtime for tests of the extension readers: module exports are set per module path,
// and the module test looks at the script's identifiers the way the real tokenizer's test does
// (comments and string literals skipped). It runs no JavaScript. Its hosts keep the health marks
// of a real host: retiring marks a host at once and queues its tear-down, which a test runs with
// `tearDownRetired` (the host's queue, played by hand); a test can poison a host or make it throw
// its context away. Dynamic action lists come from functions a test sets per function number;
// the hosts keep population generations, the current list of each level and the population mark
// the way a real host does, so that stale tokens and releases behave as they will with JavaScript.

#include "Base/Mutex.h"
#include "Extension/JSHost.h"
#include "Locale/L10n.h"

#include <cctype>
#include <functional>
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
    // What one `populate` call was asked, as the host received it.
    struct PopulationCall {
        std::int64_t function = 0;
        std::int64_t level = 0;
        std::optional<DynamicToken> parent;
        JSInvocation invocation;
        ConfigValue::Dict defaults;
        std::string extensionName;
        std::vector<std::string> languages;
    };
    // A population or submenu function: its actions, or the reason it failed or ran out of time.
    // It runs on the calling thread while the host's queue is held, so it may block to play a
    // slow script.
    using PopulationFunction =
        std::function<Expected<std::vector<ExtensionAction>, std::string>(const PopulationCall&)>;

    // One host made by the runtime. Thread contract: the health marks, the population functions
    // and the records of calls are guarded by lock; the population generation by queue, which
    // plays the host's serial queue and is held for the whole of a population or release; the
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

        Mutex queue;
        // Raised by every population that reaches the queue, also by one that then fails.
        std::int64_t populationGeneration GUARDED_BY(queue) = 0;
        std::map<std::int64_t, PopulationFunction> functions GUARDED_BY(lock);
        // Level to the generation of the list now current at that level.
        std::map<std::int64_t, std::int64_t> currentLists GUARDED_BY(lock);
        std::int64_t populationMark GUARDED_BY(lock) = 0;
        std::vector<PopulationCall> populationCalls GUARDED_BY(lock);
        std::vector<std::string> printed GUARDED_BY(lock);
        int releases GUARDED_BY(lock) = 0;

        void setFunction(std::int64_t number, PopulationFunction function) {
            MutexLock guard(lock);
            functions[number] = std::move(function);
        }
        std::vector<PopulationCall> calls() const {
            MutexLock guard(lock);
            return populationCalls;
        }
        std::vector<std::string> printedLines() const {
            MutexLock guard(lock);
            return printed;
        }
        // Releases that were carried out (not those a newer population made moot).
        int releaseCount() const {
            MutexLock guard(lock);
            return releases;
        }
        bool isCurrent(const DynamicToken& token) const REQUIRES(lock) {
            auto found = currentLists.find(token.level);
            return found != currentLists.end() && found->second == token.generation;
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
        std::vector<ExtensionAction>
        populate(std::int64_t function, std::int64_t level, const std::optional<DynamicToken>& parent,
                 const JSInvocation& invocation, const ConfigValue::Dict& defaults,
                 const std::string& extensionName, const std::vector<std::string>& languages) override {
            PopulationCall call{function, level, parent, invocation, defaults, extensionName, languages};
            PopulationFunction body;
            std::optional<std::string> refusal;
            {
                MutexLock guard(record_->lock);
                record_->populationCalls.push_back(call);
                auto found = record_->functions.find(function);
                if (parent && !record_->isCurrent(*parent))
                    refusal = L10n::t("error.js.stale");
                else if (record_->poisoned || record_->retired)
                    refusal = "the host is not usable";
                else if (found == record_->functions.end())
                    refusal = "no function at index " + std::to_string(function);
                else
                    body = found->second;
            }
            if (refusal) return failed(*refusal);
            MutexLock onQueue(record_->queue);
            const std::int64_t generation = ++record_->populationGeneration;
            {
                MutexLock guard(record_->lock);
                // The parent's list may have been replaced while this call waited for the queue.
                if (parent && !record_->isCurrent(*parent)) {
                    refusal = L10n::t("error.js.stale");
                } else {
                    record_->currentLists.erase(record_->currentLists.upper_bound(level),
                                                record_->currentLists.end());
                    record_->currentLists[level] = generation;
                    record_->populationMark = generation;
                }
            }
            if (refusal) return failed(*refusal);
            auto answer = body(call);
            if (!answer) return failed(answer.error());
            stamp(*answer, DynamicToken{level, generation});
            return std::move(*answer);
        }
        std::int64_t populationMark() const override {
            MutexLock guard(record_->lock);
            return record_->populationMark;
        }
        void releaseDynamic(std::optional<std::int64_t> ifMark) override {
            MutexLock onQueue(record_->queue);
            if (ifMark && *ifMark != record_->populationGeneration) return;
            MutexLock guard(record_->lock);
            record_->currentLists.clear();
            ++record_->releases;
        }
        // Runs no script: a run is answered at once, as for a package without a script engine.
        void run(const ExtensionActionKind&, std::optional<DynamicToken>, const JSInvocation&,
                 std::shared_ptr<JSBridge>, std::chrono::nanoseconds,
                 std::function<void(ActionOutcome)> completion) override {
            completion(ActionOutcome::failure(L10n::t("run.noJSEnvironment")));
        }
        const std::shared_ptr<HostRecord>& record() const { return record_; }

    private:
        std::vector<ExtensionAction> failed(const std::string& reason) EXCLUDES(record_->lock) {
            MutexLock guard(record_->lock);
            record_->printed.push_back("액션 목록 함수 실패: " + reason);
            return {};
        }
        static void stamp(std::vector<ExtensionAction>& actions, const DynamicToken& token) {
            for (ExtensionAction& action : actions) {
                action.dynamic = token;
                stamp(action.submenu, token);
            }
        }

        const FakeJSRuntime* runtime_;
        std::shared_ptr<HostRecord> record_;
    };
};

} // namespace velmo
