#pragma once

#include <cstdint>
#include <string>

namespace tarnivo {

// How the user's locale writes a whole number: what separates its groups of digits, and the
// groups' sizes from the right as localeconv() gives them: "\3" for thousands, "\3\2" for lakhs
// and crores; no groups at all in the C locale.
struct DigitGrouping {
    std::string separator;
    std::string sizes;
};

// The grouping of the user's locale: LC_NUMERIC on POSIX systems, the regional format on Windows.
DigitGrouping userDigitGrouping();

// A count as the user writes it: "20,000", "20.000", "20000".
std::string countText(std::uint64_t count, const DigitGrouping& grouping = userDigitGrouping());

} // namespace tarnivo
