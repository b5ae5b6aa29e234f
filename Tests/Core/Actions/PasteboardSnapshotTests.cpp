#include "Actions/PasteboardSnapshot.h"
#include "Platform/Sim/SimPasteboard.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Platform::PasteboardItemData;
using Platform::SimPasteboard;

TEST(PasteboardSnapshotTest, EveryItemAndTypeComesBackByteForByte) {
    const std::string image("\x89PNG\0\x01\xff", 7);
    struct Case {
        const char* name;
        std::vector<PasteboardItemData> items;
    } cases[] = {
        {"empty", {}},
        {"text and rich text, then a file",
         {{{"public.utf8-plain-text", "héllo"}, {"public.rtf", "{\\rtf1 h}"}},
          {{"public.file-url", "file:///tmp/a%20b"}}}},
        {"binary data", {{{"public.png", image}}}},
        {"markers with empty data",
         {{{"public.utf8-plain-text", "x"}, {"org.nspasteboard.ConcealedType", ""}}}},
    };
    for (const auto& testCase : cases) {
        SimPasteboard source;
        source.copyFromElsewhere(testCase.items);
        PasteboardSnapshot snapshot(source);
        ASSERT_EQ(snapshot.items.size(), testCase.items.size()) << testCase.name;

        // Restoring twice, once to another pasteboard, gives the same content each time.
        SimPasteboard other;
        other.copyFromElsewhere({{{"public.utf8-plain-text", "later"}}});
        for (auto* target : {&source, &source, &other}) {
            auto before = target->changeCount();
            snapshot.restore(*target);
            EXPECT_GT(target->changeCount(), before) << testCase.name;
            ASSERT_EQ(target->items().size(), testCase.items.size()) << testCase.name;
            for (std::size_t index = 0; index < testCase.items.size(); ++index) {
                std::map<std::string, std::string> expected(testCase.items[index].begin(),
                                                            testCase.items[index].end());
                std::map<std::string, std::string> actual(target->items()[index].begin(),
                                                          target->items()[index].end());
                EXPECT_EQ(actual, expected) << testCase.name << " item " << index;
            }
        }
        EXPECT_EQ(source.writeCount(), testCase.items.empty() ? 0 : 2) << testCase.name;
    }
}

TEST(PasteboardSnapshotTest, TypesWithoutDataAreLeftOutButTheirItemStays) {
    SimPasteboard pasteboard;
    pasteboard.copyFromElsewhere({{{"com.example.promised", "never"}},
                                  {{"public.utf8-plain-text", "a"}, {"com.example.promised", "b"}}});
    pasteboard.setUnanswered({"com.example.promised"});
    PasteboardSnapshot snapshot(pasteboard);
    ASSERT_EQ(snapshot.items.size(), 2u);
    EXPECT_TRUE(snapshot.items[0].empty());
    EXPECT_EQ(snapshot.items[1], (std::map<std::string, std::string>{{"public.utf8-plain-text", "a"}}));

    snapshot.restore(pasteboard);
    ASSERT_EQ(pasteboard.items().size(), 2u);
    EXPECT_TRUE(pasteboard.items()[0].empty());
    EXPECT_EQ(pasteboard.writeCount(), 1);
}

} // namespace

} // namespace velmo
