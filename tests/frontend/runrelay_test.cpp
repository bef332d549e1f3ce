// The run relay with a window whose thread is the test's own: the calls the relay posts wait in a
// queue until the test runs them, in order, as a window's event loop would.
#include "pathtext.h"
#include "runrelay.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <optional>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tarnivo::test {
namespace {

using test::operator<<;

const std::string Version4 = edl4({"1;    0;    AUDIO"});
const std::string Version5 = edl5({"1;    0;    AUDIO"});

class FakeWindow : public RunWindow {
public:
    RunRelay::Post post()
    {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            posted_.notify_all();
        };
    }

    // Waits until `count` calls wait to be run.
    void waitForCalls(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [&] { return calls_.size() >= count; });
    }

    void runNextCall()
    {
        waitForCalls(1);
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        call();
    }

    void runCallsUntilEnded()
    {
        while (!ended)
            runNextCall();
    }

    // Runs what waits, without waiting for more.
    void runWaitingCalls()
    {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (calls_.empty())
                    return;
            }
            runNextCall();
        }
    }

    ConversionResult AskSkipFile(const std::filesystem::path& file) override
    {
        hear("asked " + file.filename().string());
        return onAsked ? onAsked() : answer;
    }
    void ShowConversionDone(const RunCounts& counts) override { hear("done " + countsText(counts)); }
    void FilesFinished(std::span<const FinishedFile> files) override
    {
        for (const FinishedFile& file : files) {
            const FileOutcome& outcome = file.outcome;
            hear("finished " + std::to_string(file.index) + " " +
                 (outcome.kind == FileOutcome::Kind::Failed ? outcome.error : outcomeText(outcome)));
        }
    }
    void RunEnded(std::exception_ptr error) override
    {
        std::string heard = "ended";
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            heard += std::string(": ") + failure.what();
        }
        hear(heard);
        ended = true;
    }

    ConversionResult answer = ConversionResult::Skip;
    std::function<ConversionResult()> onAsked;
    std::vector<std::string> heard;
    bool ended = false;
    // Every call the window hears is on its own thread.
    const std::thread::id thread = std::this_thread::get_id();

private:
    void hear(std::string what)
    {
        EXPECT_EQ(std::this_thread::get_id(), thread) << what;
        heard.push_back(std::move(what));
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
};

struct AnswerCase {
    const char* name;
    ConversionResult answer;
    std::vector<std::string> heard;
};

class Questions : public testing::TestWithParam<AnswerCase> {};

// The run waits for the window's answer, which decides what becomes of the files after it; the
// window hears everything in the run's order.
TEST_P(Questions, WaitForTheWindowsAnswer)
{
    TempFolder folder;
    const auto first = folder.file("1.txt", Version4), notes = folder.file("notes.txt", "notes"),
               third = folder.file("3.txt", Version4);
    FakeWindow window;
    window.answer = GetParam().answer;
    RunRelay relay(window, window.post());

    relay.start({first, notes, third});
    window.runCallsUntilEnded();

    EXPECT_EQ(window.heard, GetParam().heard);
    EXPECT_FALSE(relay.running());
    EXPECT_EQ(readBytes(first), Version5);
    EXPECT_EQ(readBytes(third), GetParam().answer == ConversionResult::Skip ? Version5 : Version4);
}

const AnswerCase AnswerCases[] = {
    {"YesGoesOn",
     ConversionResult::Skip,
     {"finished 0 Converted", "asked notes.txt", "finished 1 Skipped: not a version 4 EDL", "finished 2 Converted",
      "done 2 converted, 1 skipped", "ended"}},
    {"NoStops",
     ConversionResult::Stop,
     {"finished 0 Converted", "asked notes.txt", "finished 1 Stopped here: not a version 4 EDL", "ended"}},
};

INSTANTIATE_TEST_SUITE_P(RunRelay, Questions, testing::ValuesIn(AnswerCases), ByName());

TEST(RunRelay, OutcomesArriveInTheRunsOrder)
{
    TempFolder folder;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 300; ++i)
        files.push_back(folder.file(std::to_string(i) + ".txt", Version4));
    FakeWindow window;
    RunRelay relay(window, window.post());

    relay.start(files);
    window.runCallsUntilEnded();

    std::vector<std::string> expected;
    for (std::size_t i = 0; i < files.size(); ++i)
        expected.push_back("finished " + std::to_string(i) + " Converted");
    expected.insert(expected.end(), {"done 300 converted", "ended"});
    EXPECT_EQ(window.heard, expected);
    EXPECT_EQ(relay.progress().files, files.size());
}

// The run's bar weighs each file by its bytes: a large file all but done moves it most of the
// way, however many small files come after it, and the window is told the file's name.
TEST(RunRelay, TheRunsProgressIsWeighedByItsFilesBytes)
{
    TempFolder folder;
    const auto large = folder.file("large.txt", edl4(std::vector<std::string>(20000, "1;    0;    AUDIO"))),
               notes = folder.file("notes.txt", "notes");
    std::vector<std::filesystem::path> files{large, notes};
    for (int i = 0; i < 20; ++i)
        files.push_back(folder.file("small " + std::to_string(i) + ".txt", Version4));
    std::uint64_t bytes = 0;
    for (const auto& file : files)
        bytes += std::filesystem::file_size(file);
    const std::uint64_t largeBytes = std::filesystem::file_size(large);
    FakeWindow window;
    RunRelay relay(window, window.post());
    std::optional<RunProgress> whenAsked;
    window.onAsked = [&] {
        whenAsked = relay.progress();
        return ConversionResult::Skip;
    };

    relay.start(files);
    window.runCallsUntilEnded();

    ASSERT_TRUE(whenAsked);
    EXPECT_EQ(whenAsked->bytes, bytes);
    EXPECT_EQ(whenAsked->name, large);
    const ProgressDisplay display = progressDisplay(*whenAsked);
    EXPECT_EQ(display.name, large);
    EXPECT_EQ(display.runSteps, static_cast<int>(largeBytes * RunBarSteps / bytes));
    EXPECT_GT(display.runSteps, RunBarSteps * 9 / 10);
}

TEST(RunRelay, AnErrorThatEndedTheRunReachesTheWindow)
{
    TempFolder folder;
    const auto first = folder.file("1.txt", Version4), missing = folder.path() / "missing.txt",
               third = folder.file("3.txt", Version4);
    FakeWindow window;
    RunRelay relay(window, window.post());

    relay.start({first, missing, third});
    window.runCallsUntilEnded();

    const std::string error = "Cannot open file " + pathText(missing);
    EXPECT_EQ(window.heard,
              (std::vector<std::string>{"finished 0 Converted", "finished 1 " + error, "ended: " + error}));
    EXPECT_EQ(readBytes(third), Version4);
}

// A run over a file that is not a version 4 EDL, which the window is asked about, and one after it
// that is: the run ends as No would however the question goes unanswered, leaving the later file.
class UnansweredQuestion : public testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(readBytes(later), Version4); }

    TempFolder folder;
    const std::filesystem::path notes = folder.file("notes.txt", "notes"), later = folder.file("later.txt", Version4);
    FakeWindow window;
};

struct GoneCase {
    const char* name;
    bool windowAnswering; // the relay goes while the window is in its question; else before it asks
};

class RelayGoneDuringAQuestion : public UnansweredQuestion, public testing::WithParamInterface<GoneCase> {};

// As when the window is destroyed: nothing reaches the window after.
TEST_P(RelayGoneDuringAQuestion, EndsTheRunAsStop)
{
    auto relay = std::make_unique<RunRelay>(window, window.post());
    window.onAsked = [&] {
        relay.reset();
        return ConversionResult::Skip;
    };

    relay->start({notes, later});
    window.waitForCalls(1); // the question: nothing comes before it
    if (GetParam().windowAnswering)
        window.runNextCall();
    else
        relay.reset();
    window.runWaitingCalls();

    EXPECT_EQ(relay, nullptr);
    EXPECT_EQ(window.heard, GetParam().windowAnswering ? std::vector<std::string>{"asked notes.txt"}
                                                       : std::vector<std::string>{});
}

const GoneCase GoneCases[] = {{"WhileTheWindowAsks", true}, {"BeforeTheWindowAsks", false}};

INSTANTIATE_TEST_SUITE_P(RunRelay, RelayGoneDuringAQuestion, testing::ValuesIn(GoneCases), ByName());

// The window's error goes on to the window's own report (here, the test), rather than the run
// waiting for an answer that never comes.
TEST_F(UnansweredQuestion, AWindowThatFailsToAnswerStopsTheRun)
{
    RunRelay relay(window, window.post());
    window.onAsked = []() -> ConversionResult { throw std::runtime_error("No box to ask in"); };

    relay.start({notes, later});
    EXPECT_THROW(window.runNextCall(), std::runtime_error);
    window.runCallsUntilEnded();

    EXPECT_EQ(window.heard,
              (std::vector<std::string>{"asked notes.txt", "finished 0 Stopped here: not a version 4 EDL", "ended"}));
}

TEST_F(UnansweredQuestion, CancellingWhileAskedEndsTheRunAfterTheAnswer)
{
    RunRelay relay(window, window.post());
    window.onAsked = [&] {
        relay.cancel();
        EXPECT_TRUE(relay.progress().cancelling);
        return ConversionResult::Skip;
    };

    relay.start({notes, later});
    window.runCallsUntilEnded();

    EXPECT_EQ(window.heard, (std::vector<std::string>{"asked notes.txt", "finished 0 Skipped: not a version 4 EDL",
                                                      "finished 1 Cancelled: left as it was", "ended"}));
}

} // namespace
} // namespace tarnivo::test
