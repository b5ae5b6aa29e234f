#pragma once

// The boundary between the sense facts and the phone-number module (velmo-phone.so), a shared
// object of ours that holds the phone-number library and loads it only when a text is first
// searched for phone numbers: the library, its protocol-buffer runtime and their start-up tables
// cost the resting program memory it otherwise never uses. A plain C entry, so no exception and
// no C++ object crosses the boundary.

#include <cstddef>

extern "C" {

// Called once per phone number found: its start and length in bytes of the text searched.
typedef void (*VelmoPhoneMatchSink)(void* context, std::size_t start, std::size_t length);

// Finds the phone numbers of `text` (UTF-8, `length` bytes) for `region` (a two-letter code): valid
// ones, or every possible one when `possible` is not 0, in text order. Returns 0 once the text was
// searched, any other value when the library failed (what was reported before stays reported).
typedef int (*VelmoPhoneMatchFunction)(const char* text, std::size_t length, const char* region, int possible,
                                       VelmoPhoneMatchSink sink, void* context);
}

namespace velmo {

namespace PhoneNumberModule {

// The module's file name; it lies beside the program.
inline constexpr const char* fileName = "velmo-phone.so";
// The name of its VelmoPhoneMatchFunction.
inline constexpr const char* entryName = "velmoPhoneMatches";

} // namespace PhoneNumberModule

} // namespace velmo
