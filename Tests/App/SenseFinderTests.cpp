// The sense finder's model: what notifies its views and how it starts.

#include "Velmo/Sense/SenseFinderModel.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

// The start values are read straight from a fresh model, with no controller attached. The model is
// const, so reading and calling the callbacks must both work without write access.
TEST(SenseFinderModel, StartsAskingWithTheAssistantOffOnGlassTiles) {
    const SenseFinderModel model;
    EXPECT_EQ(model.step.get(), SenseFinderModel::Step::ask);
    EXPECT_EQ(model.gate.get(), ChatGPTGate::off());
    EXPECT_EQ(model.theme.get(), BarAppearance::Theme::glass);
    EXPECT_TRUE(model.colorTiles.get());
    EXPECT_FALSE(model.busy.get());
    // The callbacks may be called before the controller sets them.
    model.onClose();
    model.onInstallStore(StoreEntry{});
}

TEST(SenseFinderModel, NotifiesOnlyWhenAWriteChangesTheValue) {
    SenseFinderModel model;
    int steps = 0, entries = 0, gates = 0, errors = 0;
    // The callbacks write to the counters by reference. The counters are declared before the
    // tokens and so outlive them.
    auto stepToken = model.step.subscribe([&] { ++steps; });
    auto entryToken = model.storeEntries.subscribe([&] { ++entries; });
    auto gateToken = model.gate.subscribe([&] { ++gates; });
    auto errorToken = model.installError.subscribe([&] { ++errors; });

    // This writes the start value again, which must stay silent.
    model.step.set(SenseFinderModel::Step::ask);
    EXPECT_EQ(steps, 0);
    model.step.set(SenseFinderModel::Step::store);
    EXPECT_EQ(steps, 1);

    StoreEntry entry;
    entry.shortcode = "tool";
    model.storeEntries.set({entry});
    // The list is built anew, so silence here means that contents are compared.
    model.storeEntries.set({entry});
    EXPECT_EQ(entries, 1);

    model.gate.set(ChatGPTGate::signedOut(false));
    model.gate.set(ChatGPTGate::signedOut(false));
    EXPECT_EQ(gates, 1);
    // A differing flag alone makes another gate value.
    model.gate.set(ChatGPTGate::signedOut(true));
    EXPECT_EQ(gates, 2);

    model.installError.set(FinderInstallError{"tool", "no network"});
    model.installError.set(FinderInstallError{"tool", "no network"});
    // Same tool, new message: three writes, two changes.
    model.installError.set(FinderInstallError{"tool", "disk full"});
    EXPECT_EQ(errors, 2);
}

} // namespace
} // namespace velmo
