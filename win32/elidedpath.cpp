#include "elidedpath.h"

#include "dialogs.h"
#include "handles.h"
#include "shortenedpath.h"

namespace tarnivo {

std::wstring elidedPath(HWND window, std::wstring_view path, int width)
{
    const WindowDC screen(window);
    // Drawn where nothing shows, only to have the text measured.
    const Owned<HDC, ::DeleteDC> dc(::CreateCompatibleDC(screen.get()));
    if (!dc || path.empty() || width <= 0)
        return std::wstring(path);
    const Selection font(dc.get(), windowFont(window));
    return shortenedPath<wchar_t>(path, L"...", [&](std::wstring_view text) {
        SIZE size{};
        ::GetTextExtentPoint32W(dc.get(), text.data(), static_cast<int>(text.size()), &size);
        return size.cx <= width;
    });
}

} // namespace tarnivo
