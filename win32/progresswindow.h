#pragma once

#include "dialogs.h"

#include <windows.h>

#include <chrono>

namespace tarnivo {

class RunRelay;

// How far a run has got: the file it converts among all of them and, for a large file, that
// file's own part. Its Cancel ends the run as a No would. It appears only once a run has lasted
// half a second, so that a short run does not flash it, and stands aside while a box over its
// owner asks or tells the user something.
class ProgressWindow : public Dialog {
public:
    ProgressWindow(HINSTANCE instance, HWND owner, RunRelay& run);
    ~ProgressWindow();

    // Follows a run that has just started.
    void follow();
    // The run has ended, or has nothing more to show.
    void stopFollowing();
    void hide();

private:
    INT_PTR handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL WMInitDialog(HWND focus, LPARAM);
    void WMCommand(int id, HWND control, UINT code);
    void WMTimer(UINT id);
    void refresh();
    void showOverOwner();

    RunRelay& run_;
    std::chrono::steady_clock::time_point started_;
};

} // namespace tarnivo
