#include "dialogs.h"

namespace tarnivo {

RECT childRect(HWND control)
{
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HFONT windowFont(HWND window)
{
    return reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
}

HFONT derivedFont(HWND window, LONG weight, bool underline)
{
    LOGFONTW font{};
    ::GetObjectW(windowFont(window), sizeof font, &font);
    font.lfWeight = weight;
    font.lfUnderline = underline;
    return ::CreateFontIndirectW(&font);
}

} // namespace tarnivo
