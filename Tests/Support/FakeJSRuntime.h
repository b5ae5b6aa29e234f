#pragma once

// A JavaScript runtime for tests of the extension readers: module exports are set per module path,
// and the module test looks at the script's identifiers the way the real tokenizer's test does
// (comments and string literals skipped). It runs no JavaScript.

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
    struct HostRecord {
        std::filesystem::path directory;
        std::string identifier;
        std::vector<std::string> entitlements;
        std::vector<std::string> loadedModules;
    };

    // What loading the module at a package-relative path gives.
    std::map<std::string, Expected<ConfigValue::Dict, ExtensionLoadError>> modules;
    // Set to make the TypeScript stripper fail.
    std::optional<ExtensionLoadError> stripFailure;
    mutable std::vector<std::shared_ptr<HostRecord>> hosts;

    std::shared_ptr<JSHost> makeHost(const std::filesystem::path& directory, const std::string& identifier,
                                     const std::vector<std::string>& entitlements) const override {
        auto record = std::make_shared<HostRecord>(HostRecord{directory, identifier, entitlements, {}});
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

    private:
        const FakeJSRuntime* runtime_;
        std::shared_ptr<HostRecord> record_;
    };
};

} // namespace velmo
