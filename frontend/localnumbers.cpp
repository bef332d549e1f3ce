#include "localnumbers.h"

#include <climits>

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#endif

namespace tarnivo {

#ifdef _WIN32

namespace {

std::wstring userLocaleInfo(LCTYPE item)
{
    wchar_t value[16]{}; // a separator holds at most 4 characters, a grouping 10
    return ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, value, 16) > 0 ? value : L"";
}

std::string utf8(const std::wstring& text)
{
    const int length = static_cast<int>(text.size());
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, converted.data(), size, nullptr, nullptr);
    return converted;
}

// Windows writes the sizes as "3;2;0", where a last 0 repeats the size before it; without one, the
// last size is used once.
std::string groupSizes(const std::wstring& grouping)
{
    std::string sizes;
    for (const wchar_t digit : grouping) {
        if (digit >= L'0' && digit <= L'9')
            sizes += static_cast<char>(digit - L'0');
    }
    if (!sizes.empty() && sizes.back() == 0)
        sizes.pop_back();
    else if (!sizes.empty())
        sizes += CHAR_MAX;
    return sizes;
}

} // namespace

DigitGrouping userDigitGrouping()
{
    return {utf8(userLocaleInfo(LOCALE_STHOUSAND)), groupSizes(userLocaleInfo(LOCALE_SGROUPING))};
}

#else

namespace {

// The windows show UTF-8, while a locale gives its separator in the character set of its numbers
// ("\xA0" for a no-break space in ISO-8859-1); one that cannot be converted is left out.
std::string utf8(const std::string& text, locale_t locale)
{
    const iconv_t converter = ::iconv_open("UTF-8", ::nl_langinfo_l(_NL_NUMERIC_CODESET, locale));
    if (converter == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string input = text;
    char out[64]{};
    char* in = input.data();
    char* next = out;
    std::size_t inLeft = input.size(), outLeft = sizeof out;
    const bool converted = ::iconv(converter, &in, &inLeft, &next, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    return converted ? std::string(out, next) : std::string();
}

} // namespace

DigitGrouping userDigitGrouping()
{
    // Read from the environment each time, whatever setlocale() has made of it in this process.
    const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", locale_t(0));
    if (user == locale_t(0))
        return {}; // a locale that is not installed: the C locale's
    const locale_t previous = ::uselocale(user);
    const std::lconv* numbers = std::localeconv();
    DigitGrouping grouping{utf8(numbers->thousands_sep, user), numbers->grouping};
    ::uselocale(previous);
    ::freelocale(user);
    return grouping;
}

#endif

std::string countText(std::uint64_t count, const DigitGrouping& grouping)
{
    const std::string digits = std::to_string(count);
    std::string text;
    std::size_t ungrouped = digits.size();
    for (std::size_t group = 0; !grouping.separator.empty(); ++group) {
        // The last size goes on repeating; CHAR_MAX, or none at all, ends the grouping.
        const int size = group < grouping.sizes.size() ? grouping.sizes[group]
                         : grouping.sizes.empty()      ? 0
                                                       : grouping.sizes.back();
        if (size <= 0 || size == CHAR_MAX || static_cast<std::size_t>(size) >= ungrouped)
            break;
        ungrouped -= static_cast<std::size_t>(size);
        text.insert(0, grouping.separator + digits.substr(ungrouped, static_cast<std::size_t>(size)));
    }
    return digits.substr(0, ungrouped) + text;
}

} // namespace tarnivo
