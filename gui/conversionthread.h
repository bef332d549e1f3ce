#pragma once

#include "conversionrun.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tarnivo {

// Runs a conversion on a thread of its own, so that the window stays responsive, while the run's
// questions and reports reach the window on the window's own thread, in the run's order: the run
// waits for each answer.
class ConversionThread : public QObject, private RunQuestions {
    Q_OBJECT

public:
    // `window` answers the run's questions and hears its reports, on this object's thread.
    explicit ConversionThread(RunQuestions& window, QObject* parent = nullptr);
    // Cancels a run that is still going on and waits for it to end.
    ~ConversionThread() override;

    void start(std::vector<std::filesystem::path> files);
    // Ends the run as a No would, at the next part of a file: the file being converted is left
    // as it was.
    void cancel();
    bool cancelling() const;
    // From start() until finish().
    bool running() const { return worker_.joinable(); }
    // Ends a run after `ended`, throwing the error that ended it early, if one did.
    void finish();

    struct Progress {
        std::size_t file = 0; // the file being converted, counted from 0
        std::size_t files = 0;
        std::uint64_t done = 0; // of that file's bytes
        std::uint64_t total = 0;
    };
    Progress progress() const;

signals:
    void ended();

private:
    ConversionResult AskSkipFile(const std::filesystem::path& file) override;
    void ShowConversionDone(const RunCounts& counts) override;
    void FileFinished(std::size_t index, const FileOutcome& outcome) override;
    void FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total) override;

    void run(const std::vector<std::filesystem::path>& files, std::stop_token cancel);
    // Tells the window the outcomes reported since it was last told, in order.
    void tellFinished();
    // Has `call` run on this object's thread and waits until it has returned, or until this
    // object is being destroyed.
    void callWindowAndWait(const std::function<void()>& call);

    RunQuestions& window_;
    std::jthread worker_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool destroying_ = false;
    Progress progress_;
    std::vector<std::pair<std::size_t, FileOutcome>> finished_; // not yet told to the window
    std::exception_ptr error_;
};

} // namespace tarnivo
