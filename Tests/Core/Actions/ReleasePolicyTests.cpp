/*
 * Drives two small state holders by hand: a policy that counts running populates, and a throttle
 * that remembers when each key was last allowed. The policy's release is armed by the last
 * matching end and used up by the first close that asks. The throttle takes the time as an
 * argument, so a fake clock alone decides the outcome.
 */
#include "Actions/DynamicReleasePolicy.h"
#include "Actions/RecoveryThrottle.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

TEST(DynamicReleasePolicyTest, ReleasesOnceAfterTheLastPopulationEnds) {
    DynamicReleasePolicy policy;
    EXPECT_FALSE(policy.shouldReleaseOnClose()); // nothing populated yet

    policy.beginPopulate();
    policy.beginPopulate();
    policy.endPopulate();
    EXPECT_EQ(policy.inflight, 1);
    EXPECT_FALSE(policy.shouldReleaseOnClose());
    policy.endPopulate();
    EXPECT_TRUE(policy.shouldReleaseOnClose());
    EXPECT_FALSE(policy.shouldReleaseOnClose());

    // An end without a begin stays at zero and populates nothing.
    policy.endPopulate();
    EXPECT_EQ(policy.inflight, 0);
    EXPECT_FALSE(policy.shouldReleaseOnClose());
    policy.beginPopulate();
    policy.endPopulate();
    EXPECT_TRUE(policy.shouldReleaseOnClose());
}

TEST(RecoveryThrottleTest, OncePerIntervalForEachKey) {
    Time::FakeClock clock;
    RecoveryThrottle throttle(300s);
    const Time::Nanoseconds start = clock.continuousNow();
    EXPECT_EQ(throttle.remaining("ext.a", start), std::nullopt);
    EXPECT_TRUE(throttle.allow("ext.a", start));

    // Sleep counts: the continuous clock keeps going.
    clock.sleep(1s);
    // At 1 s "ext.b" gets its own start; "ext.a" does not hold it back.
    EXPECT_TRUE(throttle.allow("ext.b", clock.continuousNow()));
    clock.advance(298s);
    // 1 s asleep plus 298 s leaves 300 - 299 = 1 s. The refused call below must not restart the
    // interval, hence the repeated check.
    EXPECT_EQ(throttle.remaining("ext.a", clock.continuousNow()), std::chrono::nanoseconds(1s));
    EXPECT_FALSE(throttle.allow("ext.a", clock.continuousNow()));
    EXPECT_EQ(throttle.remaining("ext.a", clock.continuousNow()), std::chrono::nanoseconds(1s));

    clock.advance(1s);
    EXPECT_EQ(throttle.remaining("ext.a", clock.continuousNow()), std::nullopt);
    EXPECT_TRUE(throttle.allow("ext.a", clock.continuousNow()));
    // The new time counts from now on.
    clock.advance(299s);
    EXPECT_FALSE(throttle.allow("ext.a", clock.continuousNow()));
    // "ext.b" was last allowed at 1 s and it is now 599 s, so it passes while "ext.a", renewed at
    // 300 s, is refused.
    EXPECT_TRUE(throttle.allow("ext.b", clock.continuousNow()));
}

} // namespace

} // namespace velmo
