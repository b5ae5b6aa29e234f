#pragma once

// What the extension readers and the action runners need of the JavaScript runtime: a host per
// package that evaluates the package's module and runs its JavaScript actions, and the two text
// checks that decide whether a script is a module. The
// runtime is handed to the readers explicitly; a reader given none runs no JavaScript at all and
// reports a module or script-form configuration it would have to evaluate as not loadable.

#include "Base/Expected.h"
#include "Extension/ActionOutcome.h"
#include "Extension/ConfigValue.h"
#include "Extension/ExtensionAction.h"
#include "Extension/ExtensionLoadError.h"
#include "Extension/JSBridge.h"
#include "Extension/JSInvocation.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// The JavaScript engine of one extension package. Thread contract: the engine is only touched on
// the host's own queue; the members here may be called from any thread and wait for it.
class JSHost {
public:
    virtual ~JSHost() = default;

    // Evaluates the module at `modulePath` (package-relative, as the configuration reader settled
    // it) and gives the configuration it exports: canonical keys, functions as function markers
    // and regular expressions as expression markers (ModuleExtension); an export that is not a
    // dictionary gives the empty dictionary. Fails with "error.module.loadFailed" (path, the
    // failure's text), "error.module.loadTimeout" (seconds, path) or "error.module.exportsUnreadable"
    // (path); an ExtensionLoadError raised by the module is passed on as it is.
    virtual Expected<ConfigValue::Dict, ExtensionLoadError> loadModule(const std::string& modulePath) = 0;

    // The host's health marks, read and written under its state lock (never on its queue, so
    // these never wait for a running script):
    // How many times the host has thrown its context away (engine, context, natives and timers
    // dropped); 0 for a new host. The library notes it when it loads the package.
    virtual std::int64_t discardCount() const = 0;
    // False once the host was poisoned (a call abandoned while the context was busy) or retired;
    // otherwise true exactly when the discard count still equals `sinceDiscardCount`.
    virtual bool isHealthy(std::int64_t sinceDiscardCount) const = 0;
    // Marks the host retired at once and queues its full tear-down on its own queue (generation
    // advanced, requests and the current run cancelled, pending calls answered, discard count
    // raised, context released). Returns without waiting for any script.
    virtual void retire() = 0;

    // Dynamic action lists. Level 0 is a package's own dynamic list, level n + 1 the submenu of an
    // action of a level-n list; asking for a list at one level replaces that level's list and
    // forgets every deeper one, whose actions' tokens thereby become stale.
    //
    // Runs the module function number `function` on the host's queue, the caller waiting at most
    // the host's population limit, and gives its actions (built over `defaults`), each stamped,
    // submenus included, with this level and the new population generation, which also becomes
    // the population mark. Never fails: a stale `parent` (its list was replaced or released), a
    // failing or timed-out function or an unusable host give an empty list, after the host printed
    // "액션 목록 함수 실패: " and the reason through its print callback.
    virtual std::vector<ExtensionAction>
    populate(std::int64_t function, std::int64_t level, const std::optional<DynamicToken>& parent,
             const JSInvocation& invocation, const ConfigValue::Dict& defaults,
             const std::string& extensionName, const std::vector<std::string>& languages) = 0;
    // The generation of the latest population, 0 before any; read under the state lock.
    virtual std::int64_t populationMark() const = 0;
    // Forgets every current list, so that every token handed out so far is stale, and lets the
    // module's script side drop what its population functions kept. With a mark (a
    // `populationMark` read earlier) it does nothing once a population has begun since. Runs on
    // the host's queue within the population limit and reports no failure.
    virtual void releaseDynamic(std::optional<std::int64_t> ifMark) = 0;

    // Runs an action of the JavaScript kinds (a script or a module function, `dynamic` naming the
    // list an action of a dynamic list came from) with `invocation` as its input and `bridge` as
    // the way out for its effects. Answers `completion` exactly once, on any thread, after the
    // effects it asked for were delivered within `timeout`. Never fails: every failure is an
    // outcome, and a stale dynamic action, a kind the host cannot run and an unusable host are
    // answered at once.
    virtual void run(const ExtensionActionKind& kind, std::optional<DynamicToken> dynamic,
                     const JSInvocation& invocation, std::shared_ptr<JSBridge> bridge,
                     std::chrono::nanoseconds timeout, std::function<void(ActionOutcome)> completion) = 0;
};

// Makes hosts and tokenises scripts. Implementations are safe to use from any thread.
class JSRuntime {
public:
    virtual ~JSRuntime() = default;

    // The host of one package: its folder, its identifier and its entitlements as written.
    // Never fails.
    virtual std::shared_ptr<JSHost> makeHost(const std::filesystem::path& directory,
                                             const std::string& identifier,
                                             const std::vector<std::string>& entitlements) const = 0;

    // The TypeScript text with its type-only syntax blanked out; fails with the stripper's or the
    // tokenizer's ExtensionLoadError ("error.ts." and "error.lex." keys).
    virtual Expected<std::string, ExtensionLoadError> stripTypeScript(std::string_view text) const = 0;

    // True when the script is written as a module: among its tokens an identifier not after "."
    // or "?." is `export`, `define` or `defineExtension` followed by "(", or `module` or `exports`
    // not followed by ":". Fails with the tokenizer's ExtensionLoadError.
    virtual Expected<bool, ExtensionLoadError> isModule(std::string_view text) const = 0;
};

} // namespace velmo
