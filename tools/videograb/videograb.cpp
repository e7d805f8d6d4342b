// videograb: the digitizer dialog on its own, for trying a capture device (or the generated
// test pattern) without the main window.
//
//   videograb [--lang CODE|FILE]
//
// LUMQUIL_VIDEO_SOURCE=test (YUYV) or test-rgb selects the generated frames instead of the
// system's V4L2 devices. Grabbed frames are counted, not kept.
#include <QApplication>
#include <QStringList>

#include <cstdio>

#include "capture/VfWGrab.h"
#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "platform/qt/QtMessageSink.h"

namespace {

class CountingSink : public TLQImageSink {
public:
    QString NewImageName() override { return QStringLiteral("(%1)").arg(++FCount); }
    bool AddImage(TLQImageRef image) override {
        std::printf("%s: %d x %d\n", qPrintable(image->FileName), image->Dib()->Width(), image->Dib()->Height());
        return true;
    }

private:
    int FCount = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int lang = args.indexOf(QStringLiteral("--lang"));
    SetLanguageChoice(lang > 0 && lang + 1 < args.size() ? args[lang + 1] : QString());
    if (!LoadLanguageLibrary()) return 1;
    lqp::installQtMessageSink(QStringLiteral("videograb"));
    CountingSink sink;
    TVfWGrabDlg dialog;
    dialog.SetImageSink(&sink);
    return dialog.Execute(0) ? 0 : 1;
}
