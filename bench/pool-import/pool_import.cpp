// Loads every JPEG named on the command line into the image pool window (offscreen) as the
// open dialog does, with thumbnails of THUMB pixels and previews, and prints the processor
// time and wall time of the import and the process's peak resident memory afterwards. Then
// checks that every picture is still usable (its full pixels come back at full size) and,
// with OUT, writes each thumbnail there as <name>.png for comparison.
//   pool-import-bench THUMB OUT file.jpg...
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/resource.h>

#include <cstdio>

#include "imaging/LQDib.h"
#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "shell/UPImage.h"

namespace {

double processorSeconds() {
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakKilobytes() {
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: pool-import-bench THUMB OUT file.jpg...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int thumb = std::atoi(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    // One column of thumb + 8 pixels: the pool makes thumbnails of column width − 8.
    Options().PoolGridCols = 1;
    // Previews for a desktop screen of 1920 × 1080 (the offscreen platform's is smaller).
    SetScreenSizeSource([] { return QSize(1920, 1080); });
    TPImagesForm pool;
    pool.show();
    for (int width = thumb; pool.ColumnWidth() - 8 < thumb && width < 4 * thumb + 200; width += 2) {
        pool.resize(width, 600);
        QApplication::processEvents();
        pool.Relayout();
    }
    if (pool.ColumnWidth() - 8 != thumb) {
        std::fprintf(stderr, "thumbnails of %d pixels, not %d\n", pool.ColumnWidth() - 8, thumb);
        return 1;
    }
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = processorSeconds();
    for (int i = 3; i < argc; ++i)
        if (!pool.AddImageFromFile(QString::fromLocal8Bit(argv[i]), false)) return 1;
    const double cpu = processorSeconds() - cpu0;
    const double seconds = wall.nsecsElapsed() / 1e9;
    const long peak = peakKilobytes();
    std::printf("%.3f %.3f %ld\n", seconds, cpu, peak);
    // Every picture is usable: its full pixels come back, one at a time, and go back to rest.
    for (int i = 0; i < pool.PoolCount(); ++i) {
        TLQImage* image = pool.PoolImage(i);
        if (!out.isEmpty())
            image->GetThumbnail().save(out + QLatin1Char('/') + QFileInfo(image->FileName).completeBaseName() + ".png");
        const std::shared_ptr<TLQDib> dib = image->Dib();
        const int w = dib->Width(), h = dib->Height();
        if (!dib->GetDibHandle() || dib->Width() != w || dib->Height() != h || !image->MakeDormant()) {
            std::fprintf(stderr, "picture %d is not usable\n", i);
            return 1;
        }
    }
    std::fprintf(stderr, "all %d pictures usable; peak resident memory after using each: %ld kB\n", pool.PoolCount(),
                 peakKilobytes());
    return 0;
}
