#pragma once

// The small tests the signal scanner decides signals by: date plausibility, book numbers, shell
// commands, table rows, broken lines and Base64 text, and the validators whose answer becomes a
// signal's `validated` (coordinates, web tokens, SSH public keys, Bitcoin addresses, IBANs,
// resident registration numbers, IPv4 addresses). Pure functions of their input; they never fail.
// Safe from any thread.

#include "Sense/Classifier/SenseClassifierPatterns.h"

#include <optional>
#include <string_view>
#include <vector>

namespace velmo {

namespace SenseIntentClassifier {

// A detector's date that reads as one: a letter or date word, year-month-day, a clock time, or
// day and month numbers that can be a day and a month.
bool isDateLike(std::string_view text);
// ISBN-13 or ISBN-10 (an "X" only as the last of ten) with a correct check digit.
bool isValidISBN(std::string_view text);
// One trimmed line that reads as a command of a listed program rather than as prose.
bool looksLikeShellCommand(std::string_view line);
// The lines that form a table by tabs, "|" or commas; empty when none.
std::vector<TextRange> tableRows(const std::vector<Line>& lines);
// From the first line to the end of the last when lines break off inside sentences or words.
std::optional<TextRange> brokenLinesRange(const std::vector<Line>& lines);
// Standard Base64 of at least 4 bytes of readable UTF-8.
bool isBase64Text(std::string_view text);

bool isValidCoordinate(std::string_view text);
bool isValidJWT(std::string_view text);
// The key blob's length field is read in 64 bits, so a field near 2³² is refused, not wrapped.
bool isValidSSHKey(std::string_view text);
bool isValidBase58Check(std::string_view text);
bool isValidBech32(std::string_view text);
bool isValidIBAN(std::string_view text);
bool isValidRRN(std::string_view text);
// Every dot-separated part a decimal number below 256.
bool isValidIPv4(std::string_view text);

} // namespace SenseIntentClassifier

} // namespace velmo
