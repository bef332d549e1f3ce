#pragma once

#include <string>
#include <string_view>

namespace tarnivo {

// An error's text as the user sees it: a full stop is added after any last character whose code
// is above the full stop's own (0x2E), so that a path ending in a letter or digit ends a sentence.
std::string errorReportText(std::string_view message);

} // namespace tarnivo
