/*
 * Computes typed arithmetic such as "12 × 3 =". The input is first reduced to a compact ASCII
 * string, and text that is too long, has other characters or holds no calculation is turned away.
 * The parser then descends from sums through products, powers and signs to numbers and brackets,
 * each level calling the next tighter one. An empty result at any level ends the whole evaluation.
 */
#include "Sense/Facts/MathExpression.h"

#include "Base/Numbers.h"
#include "Base/Text.h"

#include <cmath>
#include <string>

namespace velmo {

namespace MathExpression {

namespace {

// Recursive descent with one character of look-ahead. The text is at most `maxLength` ASCII
// characters, which bounds the depth of the recursion.
class Parser {
public:
    // Keeps only a view, so the text must outlive the parser.
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<double> parse() {
        std::optional<double> value = expression();
        // Leftover text means the input was not one whole expression, as in "2+3)". The finite
        // check drops overflow and undefined powers such as (-8)^0.5.
        if (!value || position_ != text_.size() || !std::isfinite(*value)) return std::nullopt;
        return value;
    }

private:
    bool take(char c) {
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }
    char peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }

    // Looping rather than recursing on the right groups from the left: 10-4-3 is (10-4)-3 = 3.
    std::optional<double> expression() {
        std::optional<double> value = term();
        while (value) {
            if (take('+')) {
                std::optional<double> right = term();
                if (!right) return std::nullopt;
                *value += *right;
            } else if (take('-')) {
                std::optional<double> right = term();
                if (!right) return std::nullopt;
                *value -= *right;
            } else {
                break;
            }
        }
        return value;
    }

    std::optional<double> term() {
        std::optional<double> value = power();
        while (value) {
            if (take('*')) {
                std::optional<double> right = power();
                if (!right) return std::nullopt;
                *value *= *right;
            } else if (take('/')) {
                std::optional<double> right = power();
                // A zero divisor gives no result instead of an infinity, which a later step could
                // turn back into a finite number: 1/(1/0) would be 0.
                if (!right || *right == 0) return std::nullopt;
                *value /= *right;
            } else {
                break;
            }
        }
        return value;
    }

    // Calling itself for the exponent groups from the right: 2^3^2 is 2^9 = 512. The base is read
    // with its sign, so -2^2 is 4, and the exponent may carry one too: 2^-1 is 0.5.
    std::optional<double> power() {
        std::optional<double> base = unary();
        if (!base || !take('^')) return base;
        std::optional<double> exponent = power();
        if (!exponent) return std::nullopt;
        return std::pow(*base, *exponent);
    }

    std::optional<double> unary() {
        if (take('-')) {
            std::optional<double> value = unary();
            if (!value) return std::nullopt;
            return -*value;
        }
        if (take('+')) return unary();
        return primary();
    }

    std::optional<double> primary() {
        if (take('(')) {
            std::optional<double> value = expression();
            if (!value || !take(')')) return std::nullopt;
            return value;
        }
        const std::size_t start = position_;
        // Takes any run of digits and dots; whether "1.2.3" is a number is left to the decimal
        // parser.
        while (Text::isASCIIDigit(peek()) || peek() == '.')
            ++position_;
        if (position_ == start) return std::nullopt;
        return Numbers::parseDecimalDouble(text_.substr(start, position_ - start));
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

constexpr std::string_view allowed = "0123456789+-*/^(). xX";
constexpr std::string_view operators = "+-*/^xX";

} // namespace

std::optional<double> evaluate(std::string_view input) {
    std::string text = Text::trimmed(input, Text::Whitespace::whiteSpaceAndNewlines);
    if (!text.empty() && text.back() == '=') text.pop_back();
    text = Text::replacingAll(text, "×", "*");
    text = Text::replacingAll(text, "÷", "/");
    text = Text::replacingAll(text, "−", "-");
    // Commas count as grouping, so "1,200+50" gives 1250.
    text = Text::replacingAll(text, ",", "");
    // Every character allowed is a single ASCII byte, so bytes count characters from here on.
    if (text.empty() || text.size() > maxLength) return std::nullopt;
    bool hasDigit = false;
    for (char c : text) {
        if (allowed.find(c) == std::string_view::npos) return std::nullopt;
        hasDigit = hasDigit || Text::isASCIIDigit(c);
    }
    if (!hasDigit) return std::nullopt;
    // The search starts at the second character so that a leading sign is not taken for an
    // operator: "-5" is a plain number and gives nothing, while "-5+2" goes on to the parser.
    if (text.find_first_of(operators, 1) == std::string::npos) return std::nullopt;
    std::string compact;
    for (char c : text) {
        // Spaces vanish even between digits, so "1 000 x 3" becomes "1000*3".
        if (c == ' ') continue;
        compact += c == 'x' || c == 'X' ? '*' : c;
    }
    return Parser(compact).parse();
}

} // namespace MathExpression

} // namespace velmo
