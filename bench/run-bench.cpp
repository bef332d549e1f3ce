// Measures the window during a run over a 1 GB version 4 EDL and over 5,000 small ones: the
// longest time its event loop is kept from turning, and how long the run takes beside tarnivo-cli
// converting the same files. Every file is uncached when a run starts, as after a day's work.
#include "Unit1.h"
#include "benchsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace tarnivo::bench;

namespace {

struct WindowRun {
    double seconds = 0;
    double longestGap = 0; // of the event loop, in seconds
    // How much of that gap the window's thread spent working rather than waiting for the
    // processor or the disk: on a busy machine, a long gap may be none of the program's doing.
    double busyInLongestGap = 0;
};

// The processor time that the calling thread has used.
double threadSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + used.tv_nsec / 1e9;
}

// Converts the files with the window's Convert, from the click to the closing message, timing
// the event loop all the while on a timer that would tick every 5 ms.
WindowRun convertInWindow(const std::vector<fs::path>& files)
{
    tarnivo::TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        throw std::runtime_error("the window was not shown");
    for (const fs::path& file : files)
        form.AddFile(file);

    WindowRun measured;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    double lastBusy = threadSeconds();
    bool done = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double busy = threadSeconds();
        if (now - lastTick > measured.longestGap * 1e9) {
            measured.longestGap = (now - lastTick) / 1e9;
            measured.busyInLongestGap = busy - lastBusy;
        }
        lastBusy = busy;
        lastTick = now;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && !done) {
            measured.seconds = now / 1e9;
            done = true;
            ticker.stop();
            box->accept();
        }
    });
    clock.start();
    ticker.start();
    form.findChild<QPushButton*>("Button3")->click();
    while (!done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (QApplication::activeModalWidget())
        throw std::runtime_error("the run ended with another box than its closing message");
    return measured;
}

void forgetAll(const std::vector<fs::path>& files)
{
    sync();
    for (const fs::path& file : files)
        forget(file);
}

struct Comparison {
    std::vector<double> window, cli;
    WindowRun worstGap;
};

// Runs both on fresh copies of the files, in turn, window first and then tarnivo-cli first.
Comparison compare(const std::string& cli, const std::vector<fs::path>& files,
                   const std::function<void()>& restore, int repeats)
{
    Comparison times;
    for (int i = 0; i < repeats; ++i) {
        for (const bool windowFirst : {i % 2 == 0, i % 2 != 0}) {
            restore();
            forgetAll(files);
            if (windowFirst) {
                const WindowRun run = convertInWindow(files);
                times.window.push_back(run.seconds);
                if (run.longestGap > times.worstGap.longestGap)
                    times.worstGap = run;
            } else {
                std::vector<std::string> command{cli, "-y"};
                for (const fs::path& file : files)
                    command.push_back(file.string());
                const Outcome outcome = run(command);
                if (outcome.exitCode != 0)
                    throw std::runtime_error("tarnivo-cli failed");
                times.cli.push_back(outcome.seconds);
            }
        }
    }
    return times;
}

bool report(const std::string& what, const Comparison& times)
{
    const double ratio = median(times.window) / median(times.cli);
    const double gap = times.worstGap.longestGap;
    std::printf("%-40s %12s %12s %7.3f  %-9s %s\n", what.c_str(), seconds(median(times.window)).c_str(),
                seconds(median(times.cli)).c_str(), ratio, "<= 1.1", ratio <= 1.1 ? "ok" : "MISSED");
    std::printf("%-40s %12s %12s %7s  %-9s %s\n", "  longest event-loop gap, worst run", seconds(gap).c_str(), "", "",
                "< 100 ms", gap < 0.1 ? "ok" : "MISSED");
    std::printf("%-40s %12s\n", "  of which the window's thread worked", seconds(times.worstGap.busyInLongestGap).c_str());
    return ratio <= 1.1 && gap < 0.1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Only the figures: the offscreen platform's notes about windows would drown them.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication application(argc, argv);
    const Options options = readOptions(argc, argv, {TARNIVO_CLI, "/var/tmp", 5});
    bool allMet = true;
    fs::path work;
    try {
        work = makeWorkFolder(options.folder);
        std::printf("%-40s %12s %12s %7s  %-9s\n", "", "window", "tarnivo-cli", "ratio", "target");

        const fs::path source = work / "large-source.txt", large = work / "large.txt";
        writeEdl4(source, 4'200'000);
        allMet &= report("1 GB version 4 EDL (" + megabytes(static_cast<double>(fs::file_size(source))) + ")",
                         compare(options.cli, {large}, [&] { copyFresh(source, large); }, options.repeats));
        fs::remove(source);
        fs::remove(large);

        const fs::path set = work / "set", small = work / "small";
        fs::create_directory(set);
        std::vector<fs::path> files;
        for (int i = 0; i < 5000; ++i) {
            const std::string name = "edl-" + std::to_string(i) + ".txt";
            writeEdl4(set / name, 40);
            files.push_back(small / name);
        }
        const auto restoreSet = [&] {
            fs::remove_all(small);
            fs::copy(set, small);
        };
        allMet &= report("5,000 EDLs of " + std::to_string(fs::file_size(set / "edl-0.txt") / 1000) + " KB",
                         compare(options.cli, files, restoreSet, options.repeats));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarnivo-run-bench: %s\n", error.what());
        allMet = false;
    }
    if (!work.empty())
        fs::remove_all(work);
    return allMet ? 0 : 1;
}
