/*
 * Checks which texts count as arithmetic and what they evaluate to, with an empty result for a
 * refusal, and then the length limit from both sides.
 */
#include "Sense/Facts/MathExpression.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

TEST(MathExpression, ReadsExpressionsAndRefusesTheRest) {
    // Powers group from the right, so 2^3^2 is 2^9 = 512, while a leading sign binds tighter than
    // the power and makes -2^2 equal 4. A lone number is refused, signed or not, but "(-5)" is
    // accepted.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"2^3^2", 512},
        {"-2^2", 4},
        {"2^-1", 0.5},
        {"1,000 × 2", 2000},
        {"3 x 4", 12},
        {"3X4", 12},
        {"10 ÷ 4 =", 2.5},
        {"7 − 2", 5},
        {"(-5)", -5},
        {" 8 / 2 \n", 4},
        {"1/0", std::nullopt},
        {"2(3)", std::nullopt},
        {"(1+2", std::nullopt},
        {"1e5", std::nullopt},
        {"10%", std::nullopt},
        {"3x", std::nullopt},
        {"-5", std::nullopt},
        {"42", std::nullopt},
        {"1..2+1", std::nullopt},
        {"1++2", 3},
        {"1*/2", std::nullopt},
        {"2^1024", std::nullopt},
        {"==", std::nullopt},
        {"１+２", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(MathExpression::evaluate(text), value) << text;
}

TEST(MathExpression, RefusesTextsPastTwoHundredCharacters) {
    // Ninety-nine additions of two characters bring the text to 199 characters and the sum to 100.
    std::string sum = "1";
    while (sum.size() < 199)
        sum += "+1";
    EXPECT_EQ(sum.size(), 199u);
    EXPECT_EQ(MathExpression::evaluate(sum), 100);
    EXPECT_EQ(MathExpression::evaluate(sum + " "), 100); // trimmed first
    EXPECT_FALSE(MathExpression::evaluate(sum + "+1"));
    EXPECT_FALSE(MathExpression::evaluate(std::string(200, '(') + "1"));
    EXPECT_FALSE(MathExpression::evaluate(std::string(100, '-') + "1+" + std::string(99, '-')));
}

} // namespace
} // namespace velmo
