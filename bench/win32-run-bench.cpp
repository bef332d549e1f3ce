// Times the Windows main window converting 5,000 small version 4 EDLs with its Convert: from the
// click to the closing message, as the user waits for it. Made for Wine as for Windows.
//
//   tarnivo-win32-run-bench [FOLDER]    (the data goes to a new folder in FOLDER, by default the
//                                        system's temporary folder)
#include "Unit1.h"
#include "edlformat.h"
#include "resource.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Files = 5000;
constexpr int Repeats = 5;

std::vector<fs::path> writeFiles(const fs::path& folder)
{
    std::string content = std::string(tarnivo::Edl4Header) + "\r\n";
    for (int row = 1; row <= 40; ++row)
        content += std::to_string(row) +
                   ";    0;    0.0000;    7188.5714;    1.000000;    FALSE;    FALSE;    0;    FALSE;    TRUE;    "
                   "AUDIO;    \"D:\\take.wav\";    0;    0.0000;    7188.5714;    0.0000;    0.0000;    1.000000;    "
                   "4;    0.000000;    4;    0.000000;    0;    -1;    -2;    2\r\n";
    std::vector<fs::path> files;
    for (int i = 0; i < Files; ++i) {
        files.push_back(folder / ("edl-" + std::to_string(i) + ".txt"));
        std::ofstream(files.back(), std::ios::binary) << content;
    }
    return files;
}

// One run in a new window: the seconds from pressing Convert to the closing message.
double secondsToConvert(const std::vector<fs::path>& files)
{
    tarnivo::TForm1 form(::GetModuleHandleW(nullptr));
    form.show();
    for (const fs::path& file : files)
        form.AddFile(file);

    std::atomic<bool> closed = false;
    Clock::time_point shown;
    // The closing message is a modal box with its own message loop: it is watched for, and
    // closed, from another thread.
    std::jthread watcher([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (const HWND box = ::FindWindowW(nullptr, L"Status")) {
                shown = Clock::now();
                ::PostMessageW(box, WM_CLOSE, 0, 0);
                closed = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const Clock::time_point start = Clock::now();
    ::SendMessageW(form.handle(), WM_COMMAND, MAKEWPARAM(IDC_BUTTON3, BN_CLICKED), 0);
    const HWND add = ::GetDlgItem(form.handle(), IDC_BUTTON1);
    MSG message;
    while (!(closed && ::IsWindowEnabled(add)) && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return std::chrono::duration<double>(shown - start).count();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    const fs::path parent = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path folder = parent / ("tarnivo-win32-bench-" + std::to_string(::GetCurrentProcessId()));
    std::vector<double> times;
    for (int run = 0; run < Repeats; ++run) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        times.push_back(secondsToConvert(writeFiles(folder)));
        // The window posted its quit message as it was destroyed; the next one starts afresh.
        MSG quit;
        ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    fs::remove_all(folder);
    std::sort(times.begin(), times.end());
    std::printf("convert 5,000 EDLs in the window   %.3f s (median of %d; fastest %.3f s, slowest %.3f s)\n",
                times[times.size() / 2], Repeats, times.front(), times.back());
    return 0;
}
