/*
 * Translates certainties to raw names and back through a single table, so the two directions
 * cannot disagree and a new certainty needs just one new row there.
 */
#include "Sense/SenseIntentReport.h"

#include "Base/RawNames.h"

namespace velmo {

namespace {

constexpr RawNameTable<SenseCertainty, 3> certaintyNames = {{
    {SenseCertainty::certain, "certain"},
    {SenseCertainty::candidate, "candidate"},
    {SenseCertainty::needsMeaning, "needsMeaning"},
}};

} // namespace

std::string_view rawValue(SenseCertainty certainty) {
    return RawNames::nameOf(certaintyNames, certainty);
}

std::optional<SenseCertainty> senseCertaintyFromRaw(std::string_view raw) {
    return RawNames::valueOf(certaintyNames, raw);
}

} // namespace velmo
