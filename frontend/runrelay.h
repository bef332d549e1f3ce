#pragma once

#include "conversionrun.h"
#include "progress.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace tarnivo {

struct FinishedFile {
    std::size_t index;
    FileOutcome outcome;
};

// A window's side of a run, called on the window's own thread, in the run's order.
class RunWindow {
public:
    virtual ~RunWindow() = default;

    // The run waits for the answer.
    virtual ConversionResult AskSkipFile(const std::filesystem::path& file) = 0;
    // The run waits until this returns.
    virtual void ShowConversionDone(const RunCounts& counts) = 0;
    // Outcomes in the run's order, as many as were final since the window last heard.
    virtual void FilesFinished(std::span<const FinishedFile> files) = 0;
    // The run is over; `error` is what ended it early, if anything did.
    virtual void RunEnded(std::exception_ptr error) = 0;
};

// Runs a conversion on a worker thread, so that the window stays responsive, and relays what the
// run asks and tells to the window's thread: a question waits for its answer, outcomes come in
// batches rather than waking the window for each file, and how far the run has got is there to
// read whenever the window looks. All but the constructor's `post` is the same for every window.
class RunRelay : private RunQuestions {
public:
    // Has `call` run on the window's thread later, after the calls handed over before it.
    using Post = std::function<void(std::function<void()> call)>;

    RunRelay(RunWindow& window, Post post);
    // Ends a run that still goes on as No would, also while it waits for an answer, and waits
    // for it to end; the window hears nothing more.
    ~RunRelay() override;
    RunRelay(const RunRelay&) = delete;
    RunRelay& operator=(const RunRelay&) = delete;

    // The rest is for the window's thread.
    void start(std::vector<std::filesystem::path> files);
    // Ends the run as No would, at the next part of a file: the file being converted is left as
    // it was.
    void cancel();
    // From start() until the window is told RunEnded.
    bool running() const { return worker_.joinable(); }
    RunProgress progress() const;

private:
    ConversionResult AskSkipFile(const std::filesystem::path& file) override;
    void ShowConversionDone(const RunCounts& counts) override;
    void FileFinished(std::size_t index, const FileOutcome& outcome) override;
    void FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total) override;

    void run(const std::vector<std::filesystem::path>& files, std::stop_token cancel);
    void tellFinished();
    void ended(std::exception_ptr error);
    // Posts `call` to the window's thread, where it runs only while this relay lives.
    void postToWindow(std::function<void()> call);
    // Has the window answer on its thread and waits for the answer; `unanswered` when this relay
    // is destroyed first.
    template <typename Ask>
    auto askWindow(Ask ask, decltype(ask()) unanswered);

    struct Link;

    RunWindow& window_;
    Post post_;
    // Shared with every call posted to the window's thread: tells it whether this relay still lives.
    std::shared_ptr<Link> link_;
    std::jthread worker_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool destroying_ = false;
    RunProgress progress_;
    // Of the worker thread: by file, the bytes of the files before it, and the run's files.
    std::vector<std::uint64_t> bytesBefore_;
    const std::vector<std::filesystem::path>* files_ = nullptr;
    std::vector<FinishedFile> finished_; // not yet told to the window
};

} // namespace tarnivo
