// Signals that end the process, as a user, a desktop or a limit sends them during a run: whatever
// the signal, no temporary file stays behind, and a file being rewritten in place is put back
// before the process ends, or its original's copy is named.
#include "childprocess.h"
#include "conversionrun.h"
#include "platformfile.h"
#include "samplerows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;

// Runs the files in a child process that sends itself `signal` when `file` reaches `step`.
ChildResult runSignalled(const std::vector<fs::path>& files, PlacementStep step, const fs::path& file,
                         std::function<void()> send)
{
    return inChild([&] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        AtPlacement signalled(step, file, std::move(send));
        ScriptedQuestions questions;
        return errorOf(files, questions);
    });
}

class EverySignal : public testing::TestWithParam<int> {};

// The second file's new content has its temporary name just before it takes the file's place.
TEST_P(EverySignal, RemovesTheRunsTemporaryFiles)
{
    TempFolder folder;
    const auto first = folder.file("1.txt", Version4), second = folder.file("2.txt", Version4),
               third = folder.file("3.txt", Version4);
    const int signal = GetParam();
    const ChildResult result =
        runSignalled({first, second, third}, PlacementStep::BeforeCheck, second, [signal] { ::raise(signal); });
    EXPECT_EQ(result.signal(), signal);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));
    EXPECT_EQ(readBytes(first), Version5);
    EXPECT_EQ(readBytes(second), Version4);
    EXPECT_EQ(readBytes(third), Version4);
}

INSTANTIATE_TEST_SUITE_P(Signals, EverySignal,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                                         SIGVTALRM, SIGPROF, SIGXCPU),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// New content has no name until it is put in place, so not even SIGKILL leaves any behind: while it
// is written, or once it is whole and about to be put in place.
TEST(Signals, AKilledRunLeavesNothingBehind)
{
    for (const bool whole : {false, true}) {
        TempFolder folder;
        const std::string original = largeEdl4();
        const auto file = folder.file("big.txt", original);
        const ChildResult result = inChild([&] {
            ScriptedQuestions questions;
            std::optional<AtPlacement> killing;
            if (whole)
                killing.emplace(PlacementStep::BeforeCheck, file, [] { ::raise(SIGKILL); });
            else
                questions.onProgress = [](std::size_t, std::uint64_t, std::uint64_t) { ::raise(SIGKILL); };
            return errorOf({file}, questions);
        });
        EXPECT_EQ(result.signal(), SIGKILL) << whole;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"big.txt"}) << whole;
        EXPECT_TRUE(readBytes(file) == original) << whole;
    }
}

std::vector<std::string> temporaries(const TempFolder& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : folder.names()) {
        if (name.starts_with(".tarnivo-"))
            names.push_back(name);
    }
    return names;
}

// Without /proc (chroots, small containers) new content has a temporary name from the start, which a
// killed run leaves: the next run that writes in that folder removes it, and never what a live run
// (here one stopped at the same moment) still writes.
TEST(Signals, WithoutProcWhatAKilledRunLeftIsRemovedByTheNextRun)
{
    TARNIVO_NEEDS_ROOT("to mount over /proc");
    TempFolder folder;
    const auto killed = folder.file("killed.txt", Version4), live = folder.file("live.txt", Version4),
               next = folder.file("next.txt", Version4);
    const auto runWithoutProc = [](const fs::path& file, const std::function<void()>& whenWhole) {
        useOwnMounts();
        mountEmpty("/proc");
        AtPlacement stopping(PlacementStep::BeforeCheck, file, whenWhole);
        ScriptedQuestions questions;
        return errorOf({file}, questions);
    };
    const ChildResult first = inChild([&] { return runWithoutProc(killed, [] { ::raise(SIGKILL); }); });
    ASSERT_EQ(first.signal(), SIGKILL);
    const std::vector<std::string> left = temporaries(folder);
    ASSERT_EQ(left.size(), 1u);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t running = ::fork();
    if (running == 0) {
        runWithoutProc(live, [&] {
            if (::write(ready[1], "x", 1) == 1)
                ::raise(SIGSTOP);
        });
        ::_exit(0);
    }
    ASSERT_GT(running, 0);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // Nor is anything but a regular file opened, whatever its name.
    const fs::path device = folder.path() / ".tarnivo-devicenull00";
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0); // as /dev/null
    const int watch = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(::inotify_add_watch(watch, device.c_str(), IN_OPEN), 0);
    std::vector<std::string> held = temporaries(folder);
    std::erase(held, left[0]);
    const ChildResult third = inChild([&] { return runWithoutProc(next, [] {}); });
    const std::vector<std::string> after = temporaries(folder);
    inotify_event events[8];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the device was opened";
    ::close(watch);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_EQ(third.report, "no error");
    EXPECT_EQ(held.size(), 2u); // the live run's and the device
    EXPECT_EQ(after, held);
    EXPECT_EQ(readBytes(next), Version5);
    EXPECT_EQ(readBytes(killed), Version4);
    EXPECT_EQ(readBytes(live), Version4);
}

// The file has a second name, so it is rewritten in place; the signal comes once its first part is
// over the original. The process ends without finishing the rewrite, the original back in place.
TEST(Signals, TerminationDuringARewriteInPlacePutsTheOriginalBack)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = largeEdl4();
    const auto file = folder.file("big.txt", original);
    fs::create_hard_link(file, folder.path() / "big-too.txt");
    const ChildResult result = runSignalled({file}, PlacementStep::InPlacePartWritten, file, [] {
        ::raise(SIGTERM);
        ::raise(SIGQUIT); // an impatient second signal changes nothing
    });
    EXPECT_EQ(result.signal(), SIGTERM);
    EXPECT_TRUE(readBytes(file) == original);
    EXPECT_TRUE(kept.copies().empty());
    EXPECT_EQ(result.errors, "");
}

// On a device so slow that the original cannot be back in time, the process still ends, and says
// where the original's copy is.
TEST(Signals, WhenTheOriginalCannotBeBackInTimeItsCopyIsNamed)
{
    TempFolder folder;
    KeptCopiesHome kept;
    const std::string original = largeEdl4();
    const auto file = folder.file("big.txt", original);
    fs::create_hard_link(file, folder.path() / "big-too.txt");
    const ChildResult result = runSignalled({file}, PlacementStep::InPlacePartWritten, file, [] {
        ::raise(SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(1600)); // the part took this long to reach the disk
    });
    EXPECT_EQ(result.signal(), SIGTERM);
    const auto copies = kept.copies();
    ASSERT_EQ(copies.size(), 1u);
    const fs::path copy = kept.folder() / copies[0];
    EXPECT_TRUE(readBytes(copy) == original);
    EXPECT_FALSE(readBytes(file) == original);
    EXPECT_EQ(result.errors, "tarnivo_core_tests: " + file.string() +
                                 " was left half rewritten; its original content is kept in " + copy.string() + "\n");
}

} // namespace
} // namespace tarnivo::test
