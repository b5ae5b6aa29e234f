#pragma once

// Reads the store index, a JSON file from outside, into catalogue entries. Tolerant: unknown keys
// are ignored, optional extras of the wrong shape are dropped or coerced, and an entry that fails
// a rule is left out without failing the others. Only a file that is no index of this schema, an
// index of a newer schema, or one whose entries are all unusable fails as a whole.
//
// Thread contract: pure functions; safe from any thread.

#include "Base/Expected.h"
#include "Store/StoreEntry.h"
#include "Store/StoreError.h"

#include <string_view>
#include <vector>

namespace velmo {

namespace StoreIndexParser {

inline constexpr int supportedSchema = 1;

// The entries in index order; `unsupportedSchema` for a newer schema, `formatChanged` for anything
// else that cannot be read.
Expected<std::vector<StoreEntry>, StoreError> parse(std::string_view bytes);

// A package address: the store's URL rule, no query or fragment, and a percent-decoded path of
// exactly /velmo-extensions/dl/<file> where the file matches "[a-z0-9-]+-[A-Za-z0-9._+-]+\.vizivaruzov".
bool isAllowedDownload(std::string_view url);

} // namespace StoreIndexParser

} // namespace velmo
