#include "wildcards.h"

#include "windowsfile.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include <windows.h>

namespace tarnivo {

namespace {

bool hasWildcard(const std::wstring& argument)
{
    const std::size_t name = argument.find_last_of(L"\\/:");
    return argument.find_first_of(L"*?", name == std::wstring::npos ? 0 : name + 1) != std::wstring::npos;
}

bool precedes(const std::wstring& one, const std::wstring& other)
{
    return ::CompareStringOrdinal(one.c_str(), static_cast<int>(one.size()), other.c_str(),
                                  static_cast<int>(other.size()), TRUE) == CSTR_LESS_THAN;
}

bool sameLetter(wchar_t one, wchar_t other)
{
    return ::CompareStringOrdinal(&one, 1, &other, 1, TRUE) == CSTR_EQUAL;
}

// Whether a name matches a pattern: * stands for any run of characters, ? for one, letter case
// aside. The system's own matching also tries each file's short 8.3 name, so that *.edl would take
// "cut.edl4" for its short name "CUT~1.EDL", and it drops a pattern's last dot; the long name alone
// is what the user sees and means.
bool matches(std::wstring_view pattern, std::wstring_view name)
{
    std::size_t p = 0, n = 0, star = std::wstring_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && sameLetter(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

// The files in `folder` (as typed; empty for the current one) whose names match the pattern, in
// order of their names, each joined to the folder; those whose names would then lead elsewhere
// are left out.
ExpandedArguments matchingFiles(const std::wstring& folder, const std::wstring& pattern)
{
    std::vector<std::wstring> names;
    std::wstring base = extendedPath(folder.empty() ? L"." : folder);
    if (base.back() != L'\\')
        base += L'\\';
    WIN32_FIND_DATAW found{};
    const HANDLE listing = ::FindFirstFileExW((base + L'*').c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (listing == INVALID_HANDLE_VALUE)
        return {};
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && matches(pattern, found.cFileName))
            names.emplace_back(found.cFileName);
    } while (::FindNextFileW(listing, &found));
    ::FindClose(listing);
    std::sort(names.begin(), names.end(), precedes);

    ExpandedArguments files;
    for (const std::wstring& name : names) {
        // A name found, not typed, is never an option: "-y.txt" stays a file.
        std::wstring file = (folder.empty() && name.front() == L'-' ? L".\\" : folder) + name;
        // Joined, the name must lead to itself: it may hold a separator, and the system drops a last
        // dot or space and takes a device's name for the device.
        if (name.find_first_of(L"\\/:") == std::wstring::npos && extendedPath(file) == base + name)
            files.arguments.push_back(std::move(file));
        else
            files.leftOut.push_back({name, folder + pattern});
    }
    return files;
}

} // namespace

ExpandedArguments expandWildcards(const std::vector<std::wstring>& arguments)
{
    ExpandedArguments expanded;
    for (const std::wstring& argument : arguments) {
        // The folder exactly as typed, so that each name reads as the user wrote the pattern.
        const std::size_t folderEnd = argument.find_last_of(L"\\/:");
        const std::wstring folder = folderEnd == std::wstring::npos ? std::wstring() : argument.substr(0, folderEnd + 1);
        const ExpandedArguments files =
            hasWildcard(argument) ? matchingFiles(folder, argument.substr(folder.size())) : ExpandedArguments();
        expanded.arguments.insert(expanded.arguments.end(), files.arguments.begin(), files.arguments.end());
        expanded.leftOut.insert(expanded.leftOut.end(), files.leftOut.begin(), files.leftOut.end());
        if (files.arguments.empty())
            expanded.arguments.push_back(argument);
    }
    return expanded;
}

} // namespace tarnivo
