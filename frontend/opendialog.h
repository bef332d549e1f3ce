#pragma once

#include <array>
#include <string_view>

namespace tarnivo {

// What the Open dialog behind Add says and offers, in every window.
inline constexpr std::string_view OpenDialogTitle = "Please select Vegas 4 EDL files for convertion";
inline constexpr std::string_view OpenDialogDefaultSuffix = "txt";

struct FileFilter {
    std::string_view name; // as the dialog lists it, its pattern in brackets
    std::string_view pattern;
};

// EDLs, chosen when the dialog opens, or every file: on Windows "*.*", which matches names without
// a dot too; elsewhere "*", as a name need not hold a dot.
#ifdef _WIN32
inline constexpr std::array<FileFilter, 2> OpenDialogFilters{{{"Vegas EDL files (*.txt)", "*.txt"},
                                                              {"All files (*.*)", "*.*"}}};
#else
inline constexpr std::array<FileFilter, 2> OpenDialogFilters{{{"Vegas EDL files (*.txt)", "*.txt"},
                                                              {"All files (*)", "*"}}};
#endif

} // namespace tarnivo
