/*
 * Installs sinks in nested scopes and checks by two vectors which of them each report reached, so
 * an override must give way to the one before it when its scope ends.
 */
#include "Base/Diagnostics.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace {

TEST(DiagnosticsTest, ASinkTakesReportsWhileItLivesAndOneThatThrowsKeepsItToItself) {
    std::vector<std::string> outer, inner;
    ProcessWideOverride first(Diagnostics::sink(), [&](std::string_view message, std::string_view) {
        outer.emplace_back(message);
    });
    {
        ProcessWideOverride second(Diagnostics::sink(), [&](std::string_view message, std::string_view) {
            inner.emplace_back(message);
        });
        Diagnostics::report("a", "Test");
        {
            // The innermost sink replaces the others without passing reports on, so "lost" reaches
            // neither vector, and its exception must not leave report.
            ProcessWideOverride failing(Diagnostics::sink(), [](std::string_view, std::string_view) {
                throw std::runtime_error("log unavailable");
            });
            Diagnostics::report("lost", "Test");
        }
        Diagnostics::report("b", "Test");
    }
    Diagnostics::report("c", "Test");
    EXPECT_EQ(inner, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(outer, std::vector<std::string>{"c"});
}

} // namespace

} // namespace velmo
