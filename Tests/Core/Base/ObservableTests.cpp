/*
 * Checks which writes to an Observable reach its subscribers, and how long the tokens from
 * subscribe keep them attached. Callbacks take no argument, so they count calls or read the new
 * value through get. A plain set notifies only when the old and new values are unequal, which
 * makes NaN a change every time. The later tests drop subscriptions or write the value from inside
 * a notification.
 */
#include "Base/Observable.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace velmo;

namespace {

template <typename T> int notificationsOf(T initial, T next) {
    Observable<T> value(std::move(initial));
    int count = 0;
    // The token needs a name: a discarded one would end the subscription before set runs. With a
    // single set, the result is 1 if the write counted as a change and 0 if not.
    auto token = value.subscribe([&] { ++count; });
    value.set(std::move(next));
    return count;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(Observable, NumbersNotifyWhenUnequalOrEitherIsNaN) {
    struct Case {
        double from;
        double to;
        int expected;
    };
    const Case cases[] = {
        {1, 1, 0},          {1, 2, 1},          {-0.0, 0.0, 0}, {0.0, -0.0, 0}, {notANumber, notANumber, 1},
        {1, notANumber, 1}, {notANumber, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notificationsOf(c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

TEST(Observable, OptionalsNotifyOnPresenceOrValue) {
    using O = std::optional<double>;
    struct Case {
        O from;
        O to;
        int expected;
    };
    // Having no value differs from holding 0.0, so moving between the two notifies in both
    // directions.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0},
        {std::nullopt, 0.0, 1},
        {0.0, std::nullopt, 1},
        {2.0, 2.0, 0},
        {2.0, 3.0, 1},
        {notANumber, notANumber, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notificationsOf(c.from, c.to), c.expected);
}

TEST(Observable, ListsAndRecordsCompareElementByElement) {
    EXPECT_EQ(notificationsOf(std::vector<double>{1, 2}, {1, 2}), 0);
    EXPECT_EQ(notificationsOf(std::vector<double>{1, 2}, {1, 2, 3}), 1);
    EXPECT_EQ(notificationsOf(std::vector<double>{1, 2}, {1, notANumber}), 1);
    EXPECT_EQ(notificationsOf(std::vector<double>{-0.0}, {0.0}), 0);
    struct Record {
        std::string name;
        double width = 0;
        // The defaulted comparison goes member by member, so a NaN width makes a record unequal
        // even to its own copy.
        bool operator==(const Record&) const = default;
    };
    EXPECT_EQ(notificationsOf(Record{"a", 1}, Record{"a", 1}), 0);
    EXPECT_EQ(notificationsOf(Record{"a", 1}, Record{"b", 1}), 1);
    EXPECT_EQ(notificationsOf(Record{"a", notANumber}, Record{"a", notANumber}), 1);
}

TEST(Observable, SetAlwaysNotifiesOnceEvenWithTheSameValue) {
    Observable<int> value(4);
    int count = 0;
    auto token = value.subscribe([&] { ++count; });
    value.setAlways(4);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(value.get(), 4);
}

TEST(Observable, TokensEndSubscriptionsEvenDuringANotification) {
    Observable<int> value;
    std::vector<std::string> calls;
    // Declared before the first callback, which captures it by reference and resets it once it has
    // been filled in.
    Signal::Token second;
    Signal::Token first = value.subscribe([&] {
        calls.push_back("first");
        second.reset();
    });
    second = value.subscribe([&] { calls.push_back("second"); });
    value.set(1);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});

    first = Signal::Token();
    value.set(2);
    EXPECT_EQ(calls.size(), 1U);
    EXPECT_EQ(value.observerCount(), 0U);
}

TEST(Observable, AnObserverMayWriteTheValueAgain) {
    Observable<int> value;
    std::vector<int> seen;
    auto token = value.subscribe([&] {
        seen.push_back(value.get());
        // Each write notifies again from inside the callback: set(1) leads to 2, then 3, where the
        // condition stops it. Seeing 1, 2, 3 also shows that the value is stored before observers
        // run.
        if (value.get() < 3) value.set(value.get() + 1);
    });
    value.set(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(Observable, ATokenOutlivingItsValueIsHarmless) {
    Signal::Token token;
    {
        Observable<int> value;
        token = value.subscribe([] {});
        EXPECT_TRUE(token.active());
    }
    // The token turns inactive when the value is destroyed, without a reset, and the reset after
    // it has nothing left to do.
    EXPECT_FALSE(token.active());
    token.reset();
}
