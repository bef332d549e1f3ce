#include "elidedpath.h"

#include "dialogs.h"
#include "handles.h"

#include <cwchar>

namespace tarnivo {

namespace {

constexpr std::wstring_view Ellipsis = L"...";

int textWidth(HDC dc, std::wstring_view text)
{
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The path's start and end around an ellipsis, keeping as much of both as fits.
std::wstring cutInTheMiddle(HDC dc, std::wstring_view path, int width)
{
    const auto kept = [path](std::size_t length) {
        return std::wstring(path.substr(0, length / 2)) + std::wstring(Ellipsis) +
               std::wstring(path.substr(path.size() - (length - length / 2)));
    };
    std::size_t fits = 0, tooLong = path.size();
    while (tooLong - fits > 1) {
        const std::size_t length = (fits + tooLong) / 2;
        (textWidth(dc, kept(length)) <= width ? fits : tooLong) = length;
    }
    return kept(fits);
}

} // namespace

std::wstring elidedPath(HWND window, std::wstring_view path, int width)
{
    const WindowDC screen(window);
    // Drawn where nothing shows, only to have the text cut.
    const Owned<HDC, ::DeleteDC> dc(::CreateCompatibleDC(screen.get()));
    if (!dc || path.empty() || width <= 0)
        return std::wstring(path);
    const Selection font(dc.get(), windowFont(window));
    std::wstring text(path);
    text.append(4, L'\0'); // room for the ellipsis
    RECT rect{0, 0, width, 1};
    ::DrawTextW(dc.get(), text.data(), static_cast<int>(path.size()), &rect,
                DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_MODIFYSTRING);
    text.resize(std::wcslen(text.c_str()));
    // A file name too long for the width is left whole by the system, for the grid to cut at its
    // end, which hides what tells files of one folder apart: then the whole path is cut in its
    // middle.
    if (textWidth(dc.get(), text) > width)
        return cutInTheMiddle(dc.get(), path, width);
    return text;
}

} // namespace tarnivo
