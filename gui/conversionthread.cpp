#include "conversionthread.h"

#include "centralerrorreport.h"

namespace tarnivo {

ConversionThread::ConversionThread(RunQuestions& window, QObject* parent) : QObject(parent), window_(window)
{
}

ConversionThread::~ConversionThread()
{
    {
        std::lock_guard lock(mutex_);
        destroying_ = true;
    }
    answered_.notify_all();
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void ConversionThread::start(std::vector<std::filesystem::path> files)
{
    {
        std::lock_guard lock(mutex_);
        progress_ = {0, files.size(), 0, 0};
    }
    worker_ = std::jthread([this, files = std::move(files)](std::stop_token cancel) { run(files, cancel); });
}

void ConversionThread::cancel()
{
    worker_.request_stop();
}

bool ConversionThread::cancelling() const
{
    return worker_.get_stop_token().stop_requested();
}

void ConversionThread::finish()
{
    if (!worker_.joinable())
        return;
    worker_.join();
    if (std::exception_ptr error = std::exchange(error_, nullptr))
        std::rethrow_exception(error);
}

ConversionThread::Progress ConversionThread::progress() const
{
    std::lock_guard lock(mutex_);
    return progress_;
}

void ConversionThread::run(const std::vector<std::filesystem::path>& files, std::stop_token cancel)
{
    try {
        RunConversion(files, *this, std::move(cancel));
    } catch (...) {
        error_ = std::current_exception(); // read once the thread has been joined
    }
    emit ended();
}

ConversionResult ConversionThread::AskSkipFile(const std::filesystem::path& file)
{
    ConversionResult answer = ConversionResult::Stop;
    callWindowAndWait([&] { answer = window_.AskSkipFile(file); });
    return answer;
}

void ConversionThread::ShowConversionDone(const RunCounts& counts)
{
    callWindowAndWait([&] { window_.ShowConversionDone(counts); });
}

// The run need not wait for a mark to be drawn. Files put in place together are finished together,
// hundreds of small ones at once: the window hears of them in one go, rather than being woken for
// each.
void ConversionThread::FileFinished(std::size_t index, const FileOutcome& outcome)
{
    std::lock_guard lock(mutex_);
    finished_.push_back({index, outcome});
    if (finished_.size() == 1)
        QMetaObject::invokeMethod(this, &ConversionThread::tellFinished, Qt::QueuedConnection);
}

void ConversionThread::tellFinished()
{
    std::vector<std::pair<std::size_t, FileOutcome>> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(finished_);
    }
    reportErrors([&] {
        for (const auto& [index, outcome] : finished)
            window_.FileFinished(index, outcome);
    });
}

// Read by the window when it next looks, rather than sent to it for every part of every file.
void ConversionThread::FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total)
{
    std::lock_guard lock(mutex_);
    progress_.file = index;
    progress_.done = done;
    progress_.total = total;
}

void ConversionThread::callWindowAndWait(const std::function<void()>& call)
{
    bool returned = false;
    // Queued behind the reports sent before it, so the window hears everything in the run's order.
    QMetaObject::invokeMethod(
        this,
        [&] {
            reportErrors(call);
            std::lock_guard lock(mutex_);
            returned = true;
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return returned || destroying_; });
}

} // namespace tarnivo
