#include "backgroundrun.h"

namespace tarnivo {

namespace {

// The run's side: each question and report is handed to the window's thread, and the worker
// waits for it. When the window is gone, no answer comes and the run stops.
class WindowThreadQuestions : public RunQuestions {
public:
    WindowThreadQuestions(HWND window, RunQuestions& questions) : window_(window), questions_(questions) {}

    ConversionResult AskSkipFile(const std::filesystem::path& file) override
    {
        ConversionResult answer = ConversionResult::Stop;
        onWindowThread([&] { answer = questions_.AskSkipFile(file); });
        return answer;
    }
    void ShowConversionDone(const RunCounts& counts) override
    {
        onWindowThread([&] { questions_.ShowConversionDone(counts); });
    }
    void FileFinished(std::size_t index, const FileOutcome& outcome) override
    {
        onWindowThread([&] { questions_.FileFinished(index, outcome); });
    }
    void FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total) override
    {
        onWindowThread([&] { questions_.FileProgress(index, done, total); });
    }

private:
    void onWindowThread(const std::function<void()>& call)
    {
        ::SendMessageW(window_, WM_RUN_CALL, 0, reinterpret_cast<LPARAM>(&call));
    }

    HWND window_;
    RunQuestions& questions_;
};

} // namespace

BackgroundRun::BackgroundRun(HWND window, std::vector<std::filesystem::path> files, RunQuestions& questions)
    : worker_([this, window, files = std::move(files), asked = &questions](std::stop_token cancel) {
          try {
              WindowThreadQuestions windowThread(window, *asked);
              RunConversion(files, windowThread, cancel);
          } catch (...) {
              error_ = std::current_exception();
          }
          ::PostMessageW(window, WM_RUN_ENDED, 0, 0);
      })
{
}

std::exception_ptr BackgroundRun::finish()
{
    worker_.join();
    return error_;
}

} // namespace tarnivo
