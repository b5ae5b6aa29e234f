#pragma once

// Reads a text as an arithmetic expression: numbers, + - * / ^, parentheses, "×" "÷" "−" and the
// letters x and X as times signs, an optional "=" at the end, commas as digit grouping. Pure;
// safe from any thread.

#include <optional>
#include <string_view>

namespace velmo {

namespace MathExpression {

// The texts it reads hold at most this many characters.
inline constexpr std::size_t maxLength = 200;

// The value, or nothing when the text is no expression it reads (a lone or signed number, a
// parenthesised number, two operators in a row, unbalanced parentheses, letters) or the value is
// not finite (division by zero, overflow). "^" is right-associative and a sign binds tighter
// than it: -2^2 is 4.
std::optional<double> evaluate(std::string_view text);

} // namespace MathExpression

} // namespace velmo
