#include "dialogs.h"

namespace tarnivo {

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
