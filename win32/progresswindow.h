#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace tarnivo {

// Shows how far a long run has come, file i of n and the share of a large file done, with a
// Cancel button. Hidden until shown.
class ProgressWindow {
public:
    ProgressWindow(HINSTANCE instance, HWND owner, std::function<void()> cancel);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void show();
    void hide();
    bool visible() const { return ::IsWindowVisible(window_) != FALSE; }
    // The run is at file `index` of `count`, with `done` of its `total` bytes converted.
    void showFile(std::size_t index, std::size_t count, const std::filesystem::path& file, std::uint64_t done,
                  std::uint64_t total);

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void()> cancel_;
    HWND window_ = nullptr;
};

} // namespace tarnivo
