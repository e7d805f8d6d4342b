// Times the layout view's painting (bench/view-paint/run): a layout with a photo of 24
// megapixels in each image area, shown in a 1600 × 1200 window at zoom 1 and zoom 4.
//   full repaint: the visible part of the page painted anew (QWidget::repaint);
//   drag frame:   one pointer move of a running drag and the repaint it causes.
// Prints the median and the worst of RUNS repaints in milliseconds.
//   view-paint-bench TEMPLATE [RUNS]
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "imaging/LQDib.h"
#include "model/LQImage.h"
#include "model/LQTmpl.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

namespace {

constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000;  // 24 megapixels

// A photo-like picture: a diagonal gradient in the photo's own hue with rings and stripes.
TLQImageRef photo(int index) {
    TLQImageRef image = MakeImage(QStringLiteral("/bench/photo%1.jpg").arg(index));
    const std::shared_ptr<TLQDib> dib = image->Dib();
    const TLQDibLock locked(*dib);
    dib->AttachHandle(rv::RVTDib::CreateDib(kPhotoWidth, kPhotoHeight, 24));
    const QColor hue = QColor::fromHsv((index * 45) % 360, 200, 230);
    const int red = hue.red(), green = hue.green(), blue = hue.blue();
    for (int y = 0; y < kPhotoHeight; ++y) {
        std::uint8_t* row = dib->Row(y);
        for (int x = 0; x < kPhotoWidth; ++x, row += 3) {
            const int dx = x - kPhotoWidth / 2, dy = y - kPhotoHeight / 2;
            const bool ring = ((dx * dx + dy * dy) >> 18) % 3 == 0;
            const bool stripe = ((x + y) >> 7) % 5 == 0;
            const int shade = 96 + 128 * (x + y) / (kPhotoWidth + kPhotoHeight);
            row[0] = std::uint8_t(ring ? 255 - shade : stripe ? 40 : blue * shade / 255);
            row[1] = std::uint8_t(ring ? 255 - shade : stripe ? 40 : green * shade / 255);
            row[2] = std::uint8_t(ring ? 255 - shade : stripe ? 40 : red * shade / 255);
        }
    }
    dib->Changed();
    return image;
}

struct TFigures {
    double Median = 0, Worst = 0;
};

TFigures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// The part of the view a paint event covered, to report what was painted.
class TPaintWatch : public QObject {
public:
    QRect Last;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) Last = static_cast<QPaintEvent*>(event)->rect();
        return false;
    }
};

void send(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: view-paint-bench TEMPLATE [RUNS]\n", stderr);
        return 2;
    }
    const int runs = argc > 2 ? std::max(3, std::atoi(argv[2])) : 60;
    // Previews are made for a common screen: half of 1920 × 1080.
    SetScreenSizeSource([] { return QSize(1920, 1080); });
    TLQTemplate layout;
    if (!layout.LoadFromFile(QString::fromLocal8Bit(argv[1]))) return 1;

    QScrollArea window;
    window.setAlignment(Qt::AlignCenter);
    auto* view = new TVorlage;
    view->LoadTemplate(layout, false);
    window.setWidget(view);
    window.resize(1600, 1200);
    window.show();
    TPaintWatch watch;
    view->installEventFilter(&watch);

    int photos = 0;
    QElapsedTimer made;
    made.start();
    for (int i = 0; i < view->AreaCount(); ++i)
        if (view->AreaControl(i)->IsImageArea()) view->AreaControl(i)->SetImage(photo(photos++));
    std::printf("%d photos of %d x %d pixels made in %.1f s\n", photos, kPhotoWidth, kPhotoHeight, made.elapsed() / 1000.0);

    for (const float zoom : {1.0f, 4.0f}) {
        view->SetZoom(zoom);
        view->resize(view->FittedSize(window.maximumViewportSize() * zoom));
        view->LayoutAreas();
        // The middle of the page in view.
        window.ensureVisible(view->width() / 2, view->height() / 2, window.width() / 2, window.height() / 2);
        QApplication::processEvents();
        view->repaint();  // previews and cached cells are made here, once
        view->repaint();

        QElapsedTimer t;
        const auto repaints = [&] {
            std::vector<double> ms;
            for (int i = 0; i < runs; ++i) {
                t.start();
                view->repaint();
                ms.push_back(t.nsecsElapsed() / 1e6);
            }
            return figures(ms);
        };
        const TFigures full = repaints();
        // Where the time goes: without pictures and texts (outline mode), and the page alone.
        view->SetOutlineMode(true);
        const TFigures outlines = repaints();
        view->SetOutlineMode(false);
        view->setUpdatesEnabled(false);
        const bool help = view->HelpLines();
        TLQTemplate pageOnly;
        pageOnly.Page = view->Template().Page;
        TLQTemplate all;
        all.AssignSharing(view->Template());
        view->RestoreTemplate(pageOnly);
        view->setUpdatesEnabled(true);
        const TFigures page = repaints();
        view->RestoreTemplate(all);
        view->SetHelpLines(help);
        view->repaint();
        const QRect painted = watch.Last;

        // A drag of the image area nearest the middle of the window, 3 pixels a frame.
        const QPoint middle = view->mapFrom(&window, window.rect().center());
        TBereich* area = nullptr;
        for (int i = 0; i < view->AreaCount(); ++i) {
            TBereich* candidate = view->AreaControl(i);
            const auto distance = [&](const TBereich* a) { return (a->AreaRect().center() - middle).manhattanLength(); };
            if (candidate->IsImageArea() && (!area || distance(candidate) < distance(area))) area = candidate;
        }
        std::vector<double> drag;
        if (area) {
            const QPoint from = area->AreaRect().center();
            send(*view, QEvent::MouseButtonPress, from, Qt::LeftButton);
            send(*view, QEvent::MouseMove, from + QPoint(8, 8), Qt::LeftButton);
            QApplication::sendPostedEvents();
            for (int i = 0; i < runs; ++i) {
                const QPoint at = from + QPoint(8 + 3 * (i % 10), 8 + 2 * (i % 10));
                t.start();
                send(*view, QEvent::MouseMove, at, Qt::LeftButton);
                QApplication::sendPostedEvents();
                drag.push_back(t.nsecsElapsed() / 1e6);
            }
            // Released where it started: the layout stays as it was.
            send(*view, QEvent::MouseMove, from, Qt::LeftButton);
            send(*view, QEvent::MouseButtonRelease, from, Qt::NoButton);
        }
        std::printf("zoom %.0f, view %d x %d, painted %d x %d:\n", zoom, view->width(), view->height(), painted.width(),
                    painted.height());
        std::printf("  full repaint   median %6.2f ms, worst %6.2f ms\n", full.Median, full.Worst);
        if (!drag.empty()) {
            const TFigures d = figures(drag);
            std::printf("  drag frame     median %6.2f ms, worst %6.2f ms\n", d.Median, d.Worst);
        }
        std::printf("  outlines only  median %6.2f ms (no pictures, no texts)\n", outlines.Median);
        std::printf("  empty page     median %6.2f ms\n", page.Median);
    }
    return 0;
}
