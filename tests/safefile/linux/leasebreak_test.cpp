// A rewrite in place stopped (Ctrl+Z, a debugger, a paused machine) for longer than the system holds
// another program's open of the file back: the system lets that program in, and once the rewrite
// goes on it must write nothing more and say what the file holds. The lease-break time is the whole
// system's, made short here: these tests run alone.
#include "childprocess.h"
#include "conversionrun.h"
#include "platformfile.h"
#include "samplerows.h"
#include "tables.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace tarnivo::test {
namespace {

namespace fs = std::filesystem;
using test::operator<<;

// The system lets a program in two seconds after it asked to open a leased file, while this lasts.
// Another run of these tests (another build's) waits for it to end, so that each puts back the time
// the system had.
class ShortLeaseBreakTime {
public:
    ShortLeaseBreakTime() : setting_(::open("/proc/sys/fs/lease-break-time", O_RDWR | O_CLOEXEC))
    {
        char previous[16] = {};
        if (setting_ < 0 || ::flock(setting_, LOCK_EX) != 0 || ::pread(setting_, previous, sizeof previous - 1, 0) <= 0 ||
            !set("2\n"))
            throw std::runtime_error("cannot set the lease-break time (this needs root)");
        previous_ = previous;
    }
    ~ShortLeaseBreakTime()
    {
        set(previous_);
        ::close(setting_);
    }
    ShortLeaseBreakTime(const ShortLeaseBreakTime&) = delete;
    ShortLeaseBreakTime& operator=(const ShortLeaseBreakTime&) = delete;

private:
    bool set(const std::string& seconds) const
    {
        return ::pwrite(setting_, seconds.data(), seconds.size(), 0) == static_cast<ssize_t>(seconds.size());
    }

    int setting_;
    std::string previous_;
};

const std::string Save = "the editor's own save\r\n";

// What the other program does with the file ($1): saves $2 over it as an editor does for a file with
// several names (truncates it and writes), or opens it and says so once the system lets it in.
constexpr const char* Saves = "printf %s \"$2\" > \"$1\"";
constexpr const char* OpensToWrite = "exec 3>>\"$1\"; echo in; exec sleep 60";
constexpr const char* OpensToRead = "exec 3<\"$1\"; echo in; exec sleep 60";

// Where the rewrite is stopped, what the other program does meanwhile, and what the run must say of
// the file and leave in it.
struct Stopped {
    const char* name;
    PlacementStep step;
    const char* program;
    bool programEnds;        // it is waited for until it ends, or else until it opened the file
    const char* reason;      // before "; its original content is kept in ...", or empty: converted
    std::string (*expected)(const std::string& original, const std::string& converted);
};

constexpr std::size_t Part = 1 << 20;

class StoppedRewrite : public testing::TestWithParam<Stopped> {};

TEST_P(StoppedRewrite, WritesNothingOverTheOtherProgramsWorkAndSaysWhatItLeft)
{
    const Stopped& stopped = GetParam();
    TempFolder folder;
    KeptCopiesHome kept;
    const std::vector<std::string> rows(40000, Rows[0]);
    const std::string original = edl4(rows), converted = edl5(rows);
    const fs::path file = linkedFile(folder.path(), "big.txt", original);
    ShortLeaseBreakTime breakTime;
    std::optional<OtherProgram> other;
    ScriptedQuestions questions;
    {
        const AtPlacement stopping(stopped.step, file, [&] {
            other.emplace(stopped.program, std::vector<std::string>{file, Save});
            if (stopped.programEnds)
                other->waitForItsEnd();
            else
                other->waitForLine();
        });
        errorOf({file}, questions);
    }
    ASSERT_TRUE(other) << "the rewrite never reached that step";

    const auto copies = kept.copies();
    if (*stopped.reason == '\0') {
        EXPECT_EQ(questions.lastOutcome(), "0 Converted");
        EXPECT_TRUE(copies.empty());
    } else {
        ASSERT_EQ(copies.size(), 1u) << questions.lastOutcome();
        EXPECT_EQ(questions.lastOutcome(), "0 File " + file.string() + " was changed by another program: " + stopped.reason +
                                               "; its original content is kept in " + (kept.folder() / copies[0]).string());
        EXPECT_TRUE(readBytes(kept.folder() / copies[0]) == original);
    }
    EXPECT_TRUE(readBytes(file) == stopped.expected(original, converted));
}

const std::string Mixed = "Both programs wrote to it at once, so it may hold a mix of the two";

INSTANTIATE_TEST_SUITE_P(
    PastTheBreakTime, StoppedRewrite,
    testing::Values(
        // Stopped between parts: the save lands whole, and nothing is written over it. Whether a
        // write covers all that the rewrite left cannot be told, so the run claims no more.
        Stopped{"ASaveLandsBeforeTheNextPart", PlacementStep::InPlacePartWritten, Saves, true, Mixed.c_str(),
                [](const std::string&, const std::string&) { return Save; }},
        // The editor is in and may write at any moment: the file is as the rewrite left it.
        Stopped{"AnEditorIsInBeforeTheNextPart", PlacementStep::InPlacePartWritten, OpensToWrite, false,
                Mixed.c_str(),
                [](const std::string& original, const std::string& converted) {
                    return converted.substr(0, Part) + original.substr(Part);
                }},
        // Stopped once the lease was looked at, just before a part is written: that part lands after
        // the save.
        Stopped{"ASaveLandsJustBeforeAPart", PlacementStep::InPlacePartChecked, Saves, true, Mixed.c_str(),
                [](const std::string&, const std::string& converted) { return converted.substr(0, Part); }},
        // A program that reads the file keeps writers held back once it is let in: the rewrite goes on.
        Stopped{"AReaderIsInBeforeTheNextPart", PlacementStep::InPlacePartWritten, OpensToRead, false, "",
                [](const std::string&, const std::string& converted) { return converted; }}),
    ByName());

} // namespace
} // namespace tarnivo::test
