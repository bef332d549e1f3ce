#pragma once

#include "conversionrun.h"

#include <windows.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace tarnivo {

// Messages from a background run to the window that started it.
inline constexpr UINT WM_RUN_CALL = WM_APP + 1;  // lParam: the std::function<void()> to call
inline constexpr UINT WM_RUN_ENDED = WM_APP + 2; // the run is over: call finish()

// A conversion run on a worker thread, so that the window stays responsive. Its questions and
// reports go to `questions` on the window's own thread: the worker sends each to the window and
// waits until it is handled, so that boxes stay modal and come in the run's order.
class BackgroundRun {
public:
    BackgroundRun(HWND window, std::vector<std::filesystem::path> files, RunQuestions& questions);
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // Ends the run as "No" would, leaving the file being converted untouched.
    void cancel() { worker_.request_stop(); }
    // Once WM_RUN_ENDED has come: waits for the worker and gives the error that ended the run.
    std::exception_ptr finish();

    // The window's handling of WM_RUN_CALL.
    static void call(LPARAM lParam) { (*reinterpret_cast<const std::function<void()>*>(lParam))(); }

private:
    std::exception_ptr error_;
    std::jthread worker_;
};

} // namespace tarnivo
