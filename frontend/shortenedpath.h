#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarnivo {

// A path as a row shows it where it does not fit whole: cut from its start, so that the file's name
// and the folders nearest to it stay ("...\Harbour reel 2\scene 4\edit v1.txt"), which is what
// tells apart files of two folders whose paths differ in the middle. Whole folder names are kept,
// as many as `fits` takes after `ellipsis`; when not even the name fits, its end. The full path
// stays in the tooltip and for assistive technology.
template <typename Char>
std::basic_string<Char> shortenedPath(std::basic_string_view<Char> path, std::basic_string_view<Char> ellipsis,
                                      const std::function<bool(std::basic_string_view<Char>)>& fits)
{
    using String = std::basic_string<Char>;
    if (fits(path))
        return String(path);
    const auto isSeparator = [](Char c) {
#ifdef _WIN32
        return c == Char('\\') || c == Char('/');
#else
        return c == Char('/');
#endif
    };
    const auto cutBefore = [&](std::size_t at) { return String(ellipsis) + String(path.substr(at)); };
    // From the name's own separator back towards the start, while what is kept still fits.
    std::size_t kept = path.size();
    for (std::size_t at = path.size(); at-- > 1;) {
        if (!isSeparator(path[at]))
            continue;
        if (!fits(cutBefore(at)))
            break;
        kept = at;
    }
    if (kept < path.size())
        return cutBefore(kept);
    // The name alone is too long: as much of its end as fits, never half a UTF-16 pair.
    std::size_t fitsFrom = path.size(), tooLongFrom = 0;
    while (fitsFrom - tooLongFrom > 1) {
        const std::size_t from = (fitsFrom + tooLongFrom) / 2;
        (fits(cutBefore(from)) ? fitsFrom : tooLongFrom) = from;
    }
    if constexpr (sizeof(Char) == 2) {
        if (fitsFrom < path.size() && (path[fitsFrom] & 0xFC00) == 0xDC00)
            ++fitsFrom;
    }
    return cutBefore(fitsFrom);
}

} // namespace tarnivo
