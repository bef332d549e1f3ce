#pragma once

#include "dialogs.h"
#include "handles.h"

#include <windows.h>

#include <array>

namespace tarnivo {

// The about window: the product's title, the maker's copyright line and contact links, and a
// note on what the converter is for. A link label is underlined while the mouse is over it, until
// the mouse next moves over the bare panel; the underlines stay as they are between showings.
class TForm2 : public Dialog {
public:
    explicit TForm2(HINSTANCE instance) : Dialog(instance) {}

    // Shows the window over `owner`, which takes no input until it is closed.
    void ShowModal(HWND owner);

private:
    INT_PTR handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    static LRESULT CALLBACK LinkProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR form);

    BOOL FormCreate(HWND focus, LPARAM);
    void WMCommand(int id, HWND control, UINT code);
    BOOL WMSetCursor(HWND window, UINT hitTest, UINT message);
    void LabelWWWClick();
    void Label3Click();
    void Label4Click();
    void LabelWWWMouseMove();
    void Label3MouseMove();
    void Label4MouseMove();
    void Panel1MouseMove(int x, int y, UINT keys);
    void Button1Click();

    void applyDpi();
    void fitNoteToText();
    void linkMouseMove(int label);
    void setUnderlined(std::size_t link, bool underlined);
    static bool isLink(int control);

    FontOwner underlinedFont_;
    std::array<bool, 3> underlined_{};
};

} // namespace tarnivo
