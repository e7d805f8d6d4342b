// lqpreview: the program's main window with the layout preview holding one layout, its empty
// image areas filled with the given photos: a developer's look at the preview (screenshots).
//
//   lqpreview LAYOUT [--photo FILE]... [--edit-text N] [--crop N] [--size WxH] [--quit-after MS]
//     --photo FILE      a picture for the next empty image area (repeatable), with the
//                       automatic cut to the area's aspect
//     --edit-text N     opens the in-place editor on the N-th text area (1 = first)
//     --crop N          lays the crop pan window over the N-th image area (1 = first)
//     --size WxH        the window's size (default 1280x1024)
//     --quit-after MS   close after MS milliseconds
//
// Exit status: 0, 1 when the layout cannot be loaded, 2 usage.
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "imaging/LQDib.h"
#include "shell/Main.h"
#include "shell/ULPrev.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString layoutPath;
    QStringList photos;
    int editText = 0, crop = 0, quitAfter = 0;
    QSize size(1280, 1024);
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--photo" && hasValue) photos << args[++i];
        else if (args[i] == "--edit-text" && hasValue) editText = args[++i].toInt();
        else if (args[i] == "--crop" && hasValue) crop = args[++i].toInt();
        else if (args[i] == "--quit-after" && hasValue) quitAfter = args[++i].toInt();
        else if (args[i] == "--size" && hasValue) {
            const QStringList wh = args[++i].split(QLatin1Char('x'));
            if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (!args[i].startsWith(QLatin1String("--")) && layoutPath.isEmpty()) layoutPath = args[i];
        else {
            std::fputs("usage: lqpreview LAYOUT [--photo FILE]... [--edit-text N] [--crop N] [--size WxH] [--quit-after MS]\n", stderr);
            return 2;
        }
    }
    if (layoutPath.isEmpty() || !LoadProgramLanguage({})) return 2;
    TLQTemplate layout;
    if (!layout.LoadFromFile(layoutPath)) return 1;

    TMainForm main;
    auto* preview = new TLPreviewForm;
    InstallLayoutPreview(main, *preview);
    main.setGeometry(QRect(QPoint(0, 0), size));
    main.show();
    main.SetCurrentStep(lqstep::Modern);
    TVorlage& view = preview->Preview();
    view.LoadTemplate(layout, false);
    int next = 0;
    for (int i = 0; i < view.AreaCount() && next < photos.size(); ++i) {
        TBereich* area = view.AreaControl(i);
        if (!area->IsImageArea() || area->HasImage()) continue;
        TLQImageRef photo = MakeImage(photos[next++]);
        if (!photo->Dib()->LoadFromFile(photo->FileName)) continue;
        const auto facts = photo->PixelFacts();
        const TLQTemplateArea& a = area->TmplArea();
        area->SetImageCropped(photo, TLPreviewForm::AutoCut(QSize(facts->Width, facts->Height),
                                                            double(facts->Width) / facts->Height, double(a.CellWidth) / a.CellHeight));
    }
    preview->ShowForStep(lqstep::Modern);
    if (editText > 0) {
        int seen = 0;
        for (int i = 0; i < view.AreaCount(); ++i)
            if (view.AreaControl(i)->IsTextArea() && ++seen == editText) {
                view.Selector().Select(view.AreaControl(i), true);
                preview->BeginTextEdit(*view.AreaControl(i));
            }
    }
    if (crop > 0) {
        int seen = 0;
        for (int i = 0; i < view.AreaCount(); ++i)
            if (view.AreaControl(i)->IsImageArea() && ++seen == crop) {
                view.Selector().Select(view.AreaControl(i), true);
                preview->BeginCropEdit(*view.AreaControl(i));
            }
    }
    if (quitAfter > 0) QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    return app.exec();
}
