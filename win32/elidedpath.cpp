#include "elidedpath.h"

#include "dialogs.h"
#include "handles.h"

#include <cwchar>

namespace tarnivo {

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
    return text;
}

} // namespace tarnivo
