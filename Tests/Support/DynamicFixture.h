#pragma once

// Packages with a fake script host whose population and submenu functions a test sets, for the
// tests of extension items and of dynamic population.

#include "Actions/ActionItem.h"
#include "Extension/ExtensionPackage.h"
#include "Support/FakeJSRuntime.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmo::DynamicFixture {

inline ExtensionAction urlAction(std::string title) {
    return ExtensionAction(std::move(title), ExtensionActionKind(ExtensionActionKind::Url{
                                                 "https://example.com/?q={durador text}"}));
}

// Kind NoOp: shown only as a label, a placeholder title or the holder of a submenu.
inline ExtensionAction noOp(std::string title) {
    return ExtensionAction(std::move(title), ExtensionActionKind(ExtensionActionKind::NoOp{}));
}

inline std::vector<std::string> titles(const std::vector<ActionItem>& items) {
    std::vector<std::string> titles;
    for (const ActionItem& item : items)
        titles.push_back(item.title);
    return titles;
}

inline std::vector<std::string> ids(const std::vector<ActionItem>& items) {
    std::vector<std::string> ids;
    for (const ActionItem& item : items)
        ids.push_back(item.id);
    return ids;
}

// One module package with population function 7 and its fake host.
struct ScriptedPackage {
    static constexpr std::int64_t populationFunction = 7;

    explicit ScriptedPackage(std::string identifier = "kr.example.tools") {
        host = runtime.makeHost("/ext/" + identifier + ".zozuvidozi", identifier, {"dynamic"});
        record = FakeJSRuntime::recordOf(host);
        package =
            std::make_shared<ExtensionPackage>(identifier, "Tools", "/ext/" + identifier + ".zozuvidozi");
        package->module = "main.js";
        package->population = populationFunction;
        package->jsHost = host;
        package->languages = {"de", "en"};
    }

    // The package's function answers these actions.
    void answer(std::int64_t function, std::vector<ExtensionAction> actions) {
        record->setFunction(function, [actions](const FakeJSRuntime::PopulationCall&) {
            return Expected<std::vector<ExtensionAction>, std::string>(actions);
        });
    }
    std::shared_ptr<const ExtensionPackage> shared() const { return package; }

    FakeJSRuntime runtime;
    std::shared_ptr<JSHost> host;
    FakeJSRuntime::HostRecord* record = nullptr;
    std::shared_ptr<ExtensionPackage> package;
};

} // namespace velmo::DynamicFixture
