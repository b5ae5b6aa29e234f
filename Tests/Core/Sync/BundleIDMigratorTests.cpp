/*
 * Checks the one-time copy of settings from a legacy domain into the application's own domain. A
 * run returns the keys it copied and leaves a flag in the target, and that flag ends later runs.
 * The copy needs an empty target and an existing legacy domain; otherwise just the flag is
 * written, or nothing at all when there is no separate target.
 */
#include "Sync/BundleIDMigrator.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Strings = std::vector<std::string>;

TEST(BundleIDMigratorTest, NoTargetDomainOrTheLegacyOneWritesNothing) {
    // The first round passes no target domain, the second names "velmo" as both source and target.
    // Neither may set the flag, since that would mark a migration as done that never had a target.
    for (std::optional<std::string> domain :
         {std::optional<std::string>{}, std::optional<std::string>{"velmo"}}) {
        MemoryDefaults defaults(domain.value_or("velmo"));
        defaults.setPersistentDomain(BundleIDMigrator::legacyDomain, {{"a", JSONValue(1)}});
        std::string legacy = domain ? *domain : BundleIDMigrator::legacyDomain;
        EXPECT_EQ(BundleIDMigrator::run(legacy, defaults, domain), Strings{});
        EXPECT_FALSE(defaults.value(BundleIDMigrator::flagKey).has_value());
        EXPECT_FALSE(defaults.value("a").has_value());
    }
}

TEST(BundleIDMigratorTest, CopiesAnEmptyDomainOnceInKeyOrderAndSetsTheFlagItself) {
    MemoryDefaults defaults("velmo");
    // The keys are given as b, a and expected back as a, b. The legacy domain's own flag is false
    // and must neither be reported as copied nor overwrite the true that the run sets.
    defaults.setPersistentDomain(BundleIDMigrator::legacyDomain,
                                 {{"b", JSONValue(std::string("two"))},
                                  {"a", JSONValue(true)},
                                  {BundleIDMigrator::flagKey, JSONValue(false)}});
    EXPECT_EQ(BundleIDMigrator::run(BundleIDMigrator::legacyDomain, defaults, "velmo"), (Strings{"a", "b"}));
    EXPECT_EQ(defaults.stringValue("b"), "two");
    EXPECT_EQ(defaults.boolValue(BundleIDMigrator::flagKey), true);

    // A second run ends at the flag, even when the earlier build has since changed.
    defaults.setPersistentDomain(BundleIDMigrator::legacyDomain, {{"c", JSONValue(3)}});
    EXPECT_EQ(BundleIDMigrator::run(BundleIDMigrator::legacyDomain, defaults, "velmo"), Strings{});
    EXPECT_FALSE(defaults.value("c").has_value());
}

TEST(BundleIDMigratorTest, ADomainInUseOrAMissingLegacyDomainOnlyGetsTheFlag) {
    struct Case {
        const char* name;
        JSONValue::Object target;
        bool legacyExists;
    };
    // The existing key "own" makes the target count as in use, so "a" is not merged into it. The
    // second row has an empty target but nothing to copy from.
    for (const Case& c :
         {Case{"domain in use", {{"own", JSONValue(1)}}, true}, Case{"no legacy domain", {}, false}}) {
        SCOPED_TRACE(c.name);
        MemoryDefaults defaults("velmo");
        defaults.setPersistentDomain("velmo", c.target);
        if (c.legacyExists)
            defaults.setPersistentDomain(BundleIDMigrator::legacyDomain, {{"a", JSONValue(1)}});
        EXPECT_EQ(BundleIDMigrator::run(BundleIDMigrator::legacyDomain, defaults, "velmo"), Strings{});
        EXPECT_FALSE(defaults.value("a").has_value());
        // The flag is set even though nothing was copied, so the question is settled for later
        // runs too.
        EXPECT_EQ(defaults.boolValue(BundleIDMigrator::flagKey), true);
    }
}

} // namespace

} // namespace velmo
