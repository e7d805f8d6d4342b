// onepic: the main window with the single-picture view and one photo being edited, for trying
// the effect steps by hand (and for pictures of them).
//
//   onepic [--image FILE] [--step 10|11..14|16|18|7] [--slider N] [--region X,Y] [--auto X,Y]
//          [--lang CODE|FILE]
//
// Without --image a portrait is generated: a face in front of a sky, with red pupils. --slider
// moves the middle slider of a slider step, --region its preview region; --auto runs the red-eye Auto tool at the
// working-image point X,Y. Finished images are listed on standard output.
#include <QApplication>
#include <QCommandLineParser>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>

#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "platform/qt/QtMessageSink.h"
#include "shell/Main.h"
#include "shell/SEffects.h"
#include "shell/ULOnePic.h"

namespace {

class PrintingHost : public TOnePicHost {
public:
    void AddEditedImage(TLQImageRef image, int originStep) override {
        std::printf("new image %d x %d from step %d\n", image->Dib()->Width(), image->Dib()->Height(), originStep);
    }
    void LeaveTo(int step) override {
        std::printf("leave to step %d\n", step);
        QApplication::quit();
    }
    std::optional<TLQFrame> SelectedFormat() override { return TLQFrame{QStringLiteral("10 x 15"), 15, 10}; }
};

// A portrait of 1200 × 900: sky, a face, two eyes whose pupils the flash turned red.
QImage portrait() {
    QImage image(1200, 900, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 900);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(1, QColor(200, 220, 235));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 50, 35));
    p.drawEllipse(QPoint(600, 420), 330, 380);  // hair
    p.setBrush(QColor(228, 186, 156));
    p.drawEllipse(QPoint(600, 480), 270, 330);  // face
    p.setBrush(QColor(170, 90, 90));
    p.drawEllipse(QPoint(600, 680), 80, 26);    // lips
    for (int x : {490, 710}) {
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(x, 420), 60, 32);
        p.setBrush(QColor(100, 75, 45));
        p.drawEllipse(QPoint(x, 420), 28, 28);
        QRadialGradient pupil(QPointF(x, 420), 16);
        pupil.setColorAt(0, QColor(235, 40, 50));
        pupil.setColorAt(1, QColor(170, 45, 50));
        p.setBrush(pupil);
        p.drawEllipse(QPoint(x, 420), 16, 16);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"image", "Photo to edit.", "file"});
    parser.addOption({"step", "Step to show (default 10).", "n", "10"});
    parser.addOption({"slider", "Middle slider position of a slider step.", "n", "0"});
    parser.addOption({"region", "Preview region origin X,Y of a slider or mirror step.", "x,y"});
    parser.addOption({"auto", "Red-eye Auto at the working-image point X,Y.", "x,y"});
    parser.addOption({"lang", "Language code or catalog file.", "code"});
    parser.process(app);
    lqp::installQtMessageSink(QStringLiteral("onepic"));
    if (parser.isSet("lang")) SetLanguageChoice(parser.value("lang"));
    if (!LoadLanguageLibrary()) return 1;

    auto dib = std::make_unique<TLQDib>();
    if (parser.isSet("image")) {
        if (!dib->LoadFromFile(parser.value("image"))) return 2;
    } else {
        dib->AttachHandle(rv::RVTDib::DdbtoDib(portrait()));
    }
    TLQImageRef image = MakeImage(parser.isSet("image") ? parser.value("image") : QStringLiteral("portrait.jpg"));
    image->SetDib(std::move(dib));

    PrintingHost host;
    TMainForm main;
    TLOnePicForm* view = InstallSinglePictureView(main, host);
    main.resize(1260, 980);
    main.show();
    const int step = parser.value("step").toInt();
    QTimer::singleShot(0, &main, [&] {
        if (!view->OpenImage(image, 3)) QApplication::exit(3);
        view->ShowStep(step);
        const QStringList region = parser.value("region").split(',');
        if (region.size() == 2) view->SetPreviewOrigin({region[0].toInt(), region[1].toInt()});
        if (step >= 11 && step <= 14) {
            view->SliderForm()->RefreshPreview();
            view->SliderForm()->Slider(1)->setValue(parser.value("slider").toInt());
        }
        if (step == 16 && parser.isSet("auto")) {
            const QStringList xy = parser.value("auto").split(',');
            if (xy.size() == 2) {
                view->RedEyeAutoAt({xy[0].toInt(), xy[1].toInt()});
            }
        }
    });
    return app.exec();
}
