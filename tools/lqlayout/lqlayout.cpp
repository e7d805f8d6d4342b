// lqlayout: shows one layout in the layout view, in a scrolling window, as a developer's look at
// the view before the program's main window holds it.
//
//   lqlayout LAYOUT [options]
//     --zoom Z          magnification 1..10 (the page fills the window at 1)
//     --photo FILE      a picture for the next empty image area (repeatable), cut to the
//                       cell's aspect around its centre
//     --size WxH        the window's size (default 1000x800)
//     --grid CM         grid dots every CM centimetres
//     --printable       hatch what the printer cannot print
//     --select N        select the N-th area (1 = first after the background)
//     --centre X,Y      scroll the page point (X, Y) cm to the middle of the window
//     --lang CODE       language catalog (default: de)
//     --quit-after MS   close after MS milliseconds (screenshots)
//
// Pictures the layout names are loaded from their files. Exit status: 0, 1 when the layout
// cannot be loaded, 2 usage.
#include <QApplication>
#include <QScrollArea>
#include <QTimer>

#include <cstdio>

#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

namespace {

int usage() {
    std::fputs("usage: lqlayout LAYOUT [--zoom Z] [--photo FILE]... [--size WxH] [--grid CM] [--printable] [--select N]"
               " [--centre X,Y] [--lang CODE] [--quit-after MS]\n",
               stderr);
    return 2;
}

struct TOptions {
    QString Layout;
    float Zoom = 1;
    QStringList Photos;
    QSize Size{1000, 800};
    float Grid = 0;
    bool Printable = false;
    int Select = 0;
    QPointF Centre{-1, -1};
    QString Language = QStringLiteral("de");
    int QuitAfter = 0;
};

bool parse(const QStringList& args, TOptions& o) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--zoom" && hasValue) o.Zoom = args[++i].toFloat();
        else if (a == "--photo" && hasValue) o.Photos << args[++i];
        else if (a == "--size" && hasValue) {
            const QStringList wh = args[++i].split(QLatin1Char('x'));
            if (wh.size() != 2) return false;
            o.Size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (a == "--grid" && hasValue) o.Grid = args[++i].toFloat();
        else if (a == "--printable") o.Printable = true;
        else if (a == "--select" && hasValue) o.Select = args[++i].toInt();
        else if (a == "--centre" && hasValue) {
            const QStringList xy = args[++i].split(QLatin1Char(','));
            if (xy.size() != 2) return false;
            o.Centre = QPointF(xy[0].toDouble(), xy[1].toDouble());
        }
        else if (a == "--lang" && hasValue) o.Language = args[++i];
        else if (a == "--quit-after" && hasValue) o.QuitAfter = args[++i].toInt();
        else if (!a.startsWith(QLatin1String("--")) && o.Layout.isEmpty()) o.Layout = a;
        else return false;
    }
    return !o.Layout.isEmpty();
}

// A picture from a file, or none.
TLQImageRef loadPicture(const QString& file) {
    TLQImageRef image = MakeImage(file);
    if (!image->Dib()->LoadFromFile(file)) {
        std::fprintf(stderr, "lqlayout: cannot read %s\n", qUtf8Printable(file));
        return {};
    }
    return image;
}

// The middle of the picture at the cell's aspect.
TLQCrop centredCrop(TLQImage& image, const TLQTemplateArea& area) {
    const std::shared_ptr<TLQDib> dib = image.Dib();
    const int w = dib->Width(), h = dib->Height();
    const double cell = double(area.CellWidth) / area.CellHeight;
    if (double(w) / h > cell) {
        const int width = Trunc(h * cell);
        return {(w - width) / 2, 0, width, h};
    }
    const int height = Trunc(w / cell);
    return {0, (h - height) / 2, w, height};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TOptions o;
    if (!parse(app.arguments(), o)) return usage();
    SetLanguageChoice(o.Language);
    if (LoadLanguageLibrary()) TakeModelWordsFromLanguage();

    TLQTemplate layout;
    if (!layout.LoadFromFile(o.Layout)) return 1;

    QScrollArea window;
    window.setWindowTitle(QStringLiteral("lqlayout – %1").arg(o.Layout));
    window.setAlignment(Qt::AlignCenter);
    // A grey surround, so that the page's edge shows whatever its colour.
    QPalette surround = window.palette();
    surround.setColor(QPalette::Window, QColor(128, 128, 128));
    window.setPalette(surround);
    auto* view = new TVorlage;
    view->LoadTemplate(layout, false);
    view->SetHelpLines(true);
    if (o.Grid > 0) {
        view->SetGrid(o.Grid, o.Grid);
        view->SetShowGrid(true);
    }
    view->SetShowPrintable(o.Printable);
    window.setWidget(view);
    window.resize(o.Size);

    // The pictures the layout names, then the given photos for the empty image areas.
    int next = 0;
    for (const auto& area : view->Template().Areas) {
        TBereich* control = view->ControlOf(area.get());
        if (area->Image() && !area->Image()->FileName.isEmpty()) {
            const TLQImageRef picture = loadPicture(area->Image()->FileName);
            if (picture) area->SetImage(picture);
        } else if (control && control->IsImageArea() && next < o.Photos.size()) {
            if (const TLQImageRef photo = loadPicture(o.Photos[next++])) control->SetImageCropped(photo, centredCrop(*photo, *area));
        }
    }

    // The page fills the window at zoom 1; a zoom of z makes it z times as large.
    const auto fit = [&] {
        view->resize(view->FittedSize(window.maximumViewportSize() * view->Zoom()));
        view->LayoutAreas();
    };
    view->OnChange = [&](TVorlage*, int code, bool&) {
        if (code == lqchange::Zoom) fit();
    };
    window.show();
    view->SetZoom(o.Zoom);
    fit();
    if (o.Select > 0 && o.Select <= view->AreaCount()) view->Selector().Select(view->AreaControl(o.Select - 1), true);
    if (o.Centre.x() >= 0) {
        const QPoint at(Round(o.Centre.x() * view->PixelsPerCmX()), Round(o.Centre.y() * view->PixelsPerCmY()));
        window.ensureVisible(at.x(), at.y(), window.width() / 2, window.height() / 2);
    }
    if (o.QuitAfter > 0) QTimer::singleShot(o.QuitAfter, &app, &QApplication::quit);
    return app.exec();
}
