#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <type_traits>

namespace tarnivo {

// Owners of the system's handles, each released by the call that the system pairs with it.
template <auto Release>
struct ReleaseWith {
    template <typename Handle>
    void operator()(Handle handle) const noexcept
    {
        Release(handle);
    }
};

template <typename Handle, auto Release>
using Owned = std::unique_ptr<std::remove_pointer_t<Handle>, ReleaseWith<Release>>;

using DropOwner = Owned<HDROP, ::DragFinish>;
using FontOwner = Owned<HFONT, ::DeleteObject>;
using IconOwner = Owned<HICON, ::DestroyIcon>;
using ImageListOwner = Owned<HIMAGELIST, ::ImageList_Destroy>;
using MenuOwner = Owned<HMENU, ::DestroyMenu>;
using GlobalOwner = Owned<HGLOBAL, ::GlobalFree>;

// A window's device context, for measuring text in the window's own font.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~WindowDC()
    {
        if (dc_)
            ::ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// An object selected into a device context until the end of the scope.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~Selection() { ::SelectObject(dc_, previous_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

} // namespace tarnivo
