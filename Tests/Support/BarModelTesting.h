/*
 * Builds a `BarModel` whose time, text widths and preferences are under the test's control.
 * `BarModelTest` owns the doubles and hands them to the model. A test lays out a row with
 * `layoutRow`, then steps time by hand with `advance`. `LanguageScope` changes the shared
 * localizer, so its effect reaches beyond the one model.
 */
#pragma once

// A bar model on a manual main queue and a fake clock, measuring with the scripted measurer and
// asking scripted desktop preferences, with builders for its items.

#include "Base/Queue.h"
#include "Base/Time.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimTextMeasurer.h"
#include "VelmoLogic/Bar/BarModel.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace velmo::testing {

inline BarItem iconItem(std::string id) {
    BarItem item;
    // The title is copied before the next line moves `id` away.
    item.title = id;
    item.id = std::move(id);
    item.icon = IconSpec::parse("star");
    return item;
}

inline std::vector<BarItem> iconItems(const std::vector<std::string>& ids) {
    std::vector<BarItem> items;
    for (const auto& id : ids)
        items.push_back(iconItem(id));
    return items;
}

inline std::vector<std::string> idsOf(const std::vector<BarItem>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item.id);
    return ids;
}

// Sets the interface language for one test and puts the previous one back.
class LanguageScope {
public:
    // The old choice is read in the initialiser list, before the body overwrites it.
    explicit LanguageScope(AppLanguage language) : previous_(Localizer::shared().choice()) {
        Localizer::shared().setChoice(language);
    }
    ~LanguageScope() { Localizer::shared().setChoice(previous_); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    AppLanguage previous_;
};

class BarModelTest : public ::testing::Test {
protected:
    BarModelTest() {
        measurer.advancePerCharacter = 0.5;
        model = BarModel::create({queue, clock, measurer, preferences});
    }

    void layoutRow(std::vector<BarItem> items, double maxWidth = 400,
                   std::optional<double> cap = std::nullopt, bool hasBack = false, BarAppearance look = {}) {
        // Replaces whatever layout `look` came with; its other settings are kept.
        look.layout = BarAppearance::Layout::row;
        model->layout(std::move(items), false, look, hasBack, cap, maxWidth, 600);
    }

    void advance(double seconds) {
        // The added half makes the cast round to the nearest nanosecond instead of cutting off,
        // for `seconds` of zero or more.
        queue.advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9 + 0.5)));
    }

    // Declared before `queue`, which is constructed from it.
    Time::FakeClock clock;
    ManualQueue queue{clock};
    Platform::SimTextMeasurer measurer;
    Platform::SimDesktopPreferences preferences;
    std::shared_ptr<BarModel> model;
};

} // namespace velmo::testing
