#include "runrelay.h"

#include <optional>

namespace tarnivo {

struct RunRelay::Link {
    RunRelay* relay; // set to nothing, on the window's thread, as the relay is destroyed
};

RunRelay::RunRelay(RunWindow& window, Post post)
    : window_(window), post_(std::move(post)), link_(std::make_shared<Link>(Link{this}))
{
}

RunRelay::~RunRelay()
{
    link_->relay = nullptr;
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

void RunRelay::start(std::vector<std::filesystem::path> files)
{
    {
        std::lock_guard lock(mutex_);
        progress_ = {0, files.size(), 0, 0, false};
    }
    worker_ = std::jthread([this, files = std::move(files)](std::stop_token cancel) { run(files, std::move(cancel)); });
}

void RunRelay::cancel()
{
    worker_.request_stop();
}

RunProgress RunRelay::progress() const
{
    RunProgress progress;
    {
        std::lock_guard lock(mutex_);
        progress = progress_;
    }
    progress.cancelling = worker_.get_stop_token().stop_requested();
    return progress;
}

void RunRelay::run(const std::vector<std::filesystem::path>& files, std::stop_token cancel)
{
    // The sizes as they are now weigh the run's bar; a file that cannot be asked weighs nothing.
    files_ = &files;
    bytesBefore_.assign(files.size(), 0);
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        bytesBefore_[i] = bytes;
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(files[i], unknown);
        bytes += unknown ? 0 : size;
    }
    {
        std::lock_guard lock(mutex_);
        progress_.bytes = bytes;
    }
    std::exception_ptr error;
    try {
        RunConversion(files, *this, std::move(cancel));
    } catch (...) {
        error = std::current_exception();
    }
    postToWindow([this, error] { ended(error); });
}

void RunRelay::ended(std::exception_ptr error)
{
    worker_.join(); // it has nothing left to do but return
    window_.RunEnded(error);
}

void RunRelay::postToWindow(std::function<void()> call)
{
    post_([link = link_, call = std::move(call)] {
        if (link->relay)
            call();
    });
}

template <typename Ask>
auto RunRelay::askWindow(Ask ask, decltype(ask()) unanswered)
{
    using Answer = decltype(ask());
    Answer answer = unanswered;
    bool answered = false;
    postToWindow([&, link = link_] {
        // Answered also when the window's call throws, so that the run never waits for nothing;
        // but not when the relay went while the window was in its call (a box's own message
        // loop): then nobody waits any more.
        const auto reply = [&](std::optional<Answer> given) {
            if (!link->relay)
                return;
            std::lock_guard lock(mutex_);
            answer = given.value_or(unanswered);
            answered = true;
            answered_.notify_all();
        };
        try {
            reply(ask());
        } catch (...) {
            reply(std::nullopt);
            throw;
        }
    });
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return answered || destroying_; });
    return answer;
}

ConversionResult RunRelay::AskSkipFile(const std::filesystem::path& file)
{
    return askWindow([&] { return window_.AskSkipFile(file); }, ConversionResult::Stop);
}

void RunRelay::ShowConversionDone(const RunCounts& counts)
{
    askWindow(
        [&] {
            window_.ShowConversionDone(counts);
            return true;
        },
        false);
}

// The run need not wait for a mark to be drawn. Files put in place together are finished
// together, hundreds of small ones at once: the window hears of them in one go.
void RunRelay::FileFinished(std::size_t index, const FileOutcome& outcome)
{
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        finished_.push_back({index, outcome});
        first = finished_.size() == 1;
    }
    if (first)
        postToWindow([this] { tellFinished(); });
}

void RunRelay::tellFinished()
{
    std::vector<FinishedFile> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(finished_);
    }
    window_.FilesFinished(finished);
}

// Read by the window when it next looks, rather than sent to it for every part of every file.
void RunRelay::FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total)
{
    std::lock_guard lock(mutex_);
    if (progress_.name.empty() || progress_.file != index)
        progress_.name = (*files_)[index];
    progress_.file = index;
    progress_.done = done;
    progress_.total = total;
    progress_.bytesBefore = bytesBefore_[index];
}

} // namespace tarnivo
