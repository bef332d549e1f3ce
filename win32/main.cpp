#include "Unit1.h"
#include "Unit2.h"
#include "centralerrorreport.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

namespace {

void runMessageLoop()
{
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Every top-level window here is a dialog: keyboard navigation and mnemonics for each.
        const HWND window = ::GetAncestor(message.hwnd, GA_ROOT);
        if (window && ::IsDialogMessageW(window, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

} // namespace

// The command line is not read.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // The Open dialog and the shell's links need COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    tarnivo::reportErrors(nullptr, [instance] {
        tarnivo::TForm1 Form1(instance);
        tarnivo::TForm2 Form2(instance);
        Form1.setAboutWindow(&Form2);
        Form1.show();
        runMessageLoop();
    });
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return 0;
}
