#include "pathtext.h"

#include <cstdio>

namespace tarnivo {

#ifdef _WIN32
namespace {

// WTF-8: UTF-8 that also encodes a surrogate standing alone, as a name on NTFS may hold one, so
// that every name comes back from its text as it was, and no two names share one text.
std::string wtf8(const std::wstring& wide)
{
    std::string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t code = static_cast<char16_t>(wide[i]);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xDC00);
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (code >> 18));
            text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

// The reverse of wtf8. A byte that begins no character, as text that no path gave can hold, becomes
// U+FFFD.
std::wstring fromWtf8(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char first = byte(at);
        const std::size_t size = first < 0x80 ? 1 : first >= 0xF5 ? 0 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
        char32_t code = size == 1 ? first : first & (0x7F >> size);
        bool whole = size > 0 && at + size <= text.size();
        for (std::size_t i = 1; whole && i < size; ++i) {
            whole = (byte(at + i) & 0xC0) == 0x80;
            code = (code << 6) | (byte(at + i) & 0x3F);
        }
        whole = whole && code >= (size <= 1 ? 0u : size == 2 ? 0x80u : size == 3 ? 0x800u : 0x10000u) && code <= 0x10FFFF;
        if (!whole) {
            wide += L'\uFFFD';
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(code);
        }
        at += size;
    }
    return wide;
}

} // namespace
#endif

std::string pathText(const std::filesystem::path& path)
{
#ifdef _WIN32
    return wtf8(path.native());
#else
    return path.native();
#endif
}

std::filesystem::path pathFromText(const std::string& text)
{
#ifdef _WIN32
    return std::filesystem::path(fromWtf8(text));
#else
    return std::filesystem::path(text);
#endif
}

namespace {

// How many bytes from `at` make one printable character of UTF-8; 0 for a control character, a
// byte that begins no character, or a character cut short or too long.
std::size_t printableCharacter(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80)
        return first >= 0x20 && first != 0x7F ? 1 : 0;
    const std::size_t size = first >= 0xF5 ? 0 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
    if (size == 0 || at + size > text.size())
        return 0;
    char32_t code = first & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool shortest = code >= (size == 2 ? 0x80u : size == 3 ? 0x800u : 0x10000u);
    const bool control = (code >= 0x80 && code < 0xA0) || code == 0x2028 || code == 0x2029; // line and paragraph separators
    const bool surrogate = code >= 0xD800 && code < 0xE000;
    return shortest && !control && !surrogate && code <= 0x10FFFF ? size : 0;
}

std::string escaped(unsigned char byte)
{
    switch (byte) {
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    case '\r':
        return "\\r";
    default:
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", byte);
        return octal;
    }
}

} // namespace

std::string shownName(const std::filesystem::path& path)
{
    const std::string text = pathText(path);
    bool printable = true;
    for (std::size_t at = 0, size; printable && at < text.size(); at += size)
        printable = (size = printableCharacter(text, at)) > 0;
    if (printable)
        return text;

    // Runs of printable characters in single quotes, runs of the rest as $'...' escapes.
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const bool printableRun = printableCharacter(text, at) > 0;
        shown += printableRun ? "'" : "$'";
        for (std::size_t size; at < text.size() && ((size = printableCharacter(text, at)) > 0) == printableRun;) {
            if (!printableRun) {
                shown += escaped(static_cast<unsigned char>(text[at]));
                size = 1;
            } else {
                shown += text[at] == '\'' ? std::string("'\\''") : text.substr(at, size);
            }
            at += size;
        }
        shown += "'";
    }
    return shown;
}

} // namespace tarnivo
