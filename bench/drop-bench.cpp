// Times dropping many files onto the main window: 10,000 and then 20,000 generated paths.
#include "Unit1.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The window and the list of URLs are made before the clock starts, so only the handling of the
// drop and the events it leaves pending are timed.
double secondsToDrop(int count)
{
    tarnivo::TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        std::fprintf(stderr, "the window was not shown\n");
    QList<QUrl> urls;
    // File 20 becomes Season 6/Episode 7/cut-20.txt; the last number makes each path unique.
    for (int i = 0; i < count; ++i)
        urls << QUrl::fromLocalFile(QString("/home/editor/Projects/Season %1/Episode %2/cut-%3.txt").arg(i % 7).arg(i % 13).arg(i));
    QMimeData data;
    data.setUrls(urls);

    QElapsedTimer timer;
    timer.start();
    // The drag enters first, as in a real drop. sendEvent returns only once the event has been
    // handled, so the handlers' work falls within the timing.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QApplication::processEvents(); // the window's repaint belongs to the drop
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

// The middle of five runs, each on a new window.
double medianSecondsToDrop(int count)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run)
        times.push_back(secondsToDrop(count));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const double first = medianSecondsToDrop(10'000);
    const double second = medianSecondsToDrop(20'000);
    // Twice the files should take about twice the time: the factor 2.5 leaves room for noise,
    // while quadratic growth would come to about 4. With a first time of 0.10 s, the second may
    // reach 0.25 s.
    const bool met = first < 0.25 && second <= 2.5 * first;
    std::printf("drop 10,000 files onto the window   %.3f s   (target < 0.25 s)\n", first);
    std::printf("drop 20,000 files onto the window   %.3f s   (%.2f times the first; target <= 2.5)   %s\n", second,
                second / first, met ? "ok" : "MISSED");
    return met ? 0 : 1;
}
