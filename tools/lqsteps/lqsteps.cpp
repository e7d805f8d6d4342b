// lqsteps: the program started as a user starts it, then led through the assistant's steps for
// screenshots. Once the window is shown it goes to each step named, lets the window settle and
// takes the X screen with ImageMagick's `import -window root` as OUTDIR/step-N.png; "m" in the
// list presses the button that switches between the modern control with its tool bars and the
// classic one (OUTDIR/modern.png, then OUTDIR/classic.png). Needs an X display (Xvfb). A layout
// named on the command line opens in step 3, as in the program.
//
//   lqsteps OUTDIR [LAYOUT.qlt] [--lang CODE] [--steps 3,m,m,2,1,...] [--size WxH]
//
// Exit status: 0, 1 when a screenshot could not be taken, 2 usage.
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <memory>

#include "lang/LQLang.h"
#include "shell/Main.h"
#include "shell/ProgramStart.h"

namespace {

// Leads the window through the steps, one screenshot each, from the event loop.
class TStepTour : public QObject {
public:
    TStepTour(TMainForm& main, QString out, QStringList steps, QSize size)
        : FMain(main), FOut(std::move(out)), FSteps(std::move(steps)), FSize(size) {}

    void Begin() {
        FMain.setGeometry(QRect(QPoint(0, 0), FSize));
        Next();
    }

private:
    static constexpr int kSettleMs = 900;  // painting, thumbnails and the pool bar settle

    void Next() {
        if (FSteps.isEmpty()) {
            QApplication::exit(FFailed ? 1 : 0);
            return;
        }
        const QString step = FSteps.takeFirst();
        if (step == QLatin1String("m")) {
            FModern = !FModern;
            FMain.ModernButton()->click();
            later([this] { Take(FModern ? QStringLiteral("modern") : QStringLiteral("classic")); });
            return;
        }
        FMain.ShowStep(step.toInt());
        later([this, step] { Take(QStringLiteral("step-") + step); });
    }

    void Take(const QString& name) {
        const QString file = FOut + QLatin1Char('/') + name + QStringLiteral(".png");
        const int code = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
        std::printf("%s: step %d, %s\n", qPrintable(file), FMain.CurrentStep(), code == 0 ? "taken" : "FAILED");
        std::fflush(stdout);
        FFailed = FFailed || code != 0;
        Next();
    }

    void later(std::function<void()> what) { QTimer::singleShot(kSettleMs, this, std::move(what)); }

    TMainForm& FMain;
    QString FOut;
    QStringList FSteps;
    QSize FSize;
    bool FModern = false;
    bool FFailed = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    NameApplication(QStringLiteral(LQ_VERSION));
    QString out, language;
    QStringList files;
    QStringList steps = {QStringLiteral("3"), QStringLiteral("m"), QStringLiteral("m"), QStringLiteral("1")};
    QSize size(1280, 1024);
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--lang" && hasValue) {
            language = args[++i];
        } else if (args[i] == "--steps" && hasValue) {
            steps = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (args[i] == "--size" && hasValue) {
            const QStringList wh = args[++i].split(QLatin1Char('x'));
            if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (!args[i].startsWith(QLatin1String("--")) && out.isEmpty()) {
            out = args[i];
        } else if (!args[i].startsWith(QLatin1String("--"))) {
            files << args[i];
        } else {
            std::fputs("usage: lqsteps OUTDIR [LAYOUT.qlt] [--lang CODE] [--steps 3,m,m,2,1,...] [--size WxH]\n", stderr);
            return 2;
        }
    }
    if (out.isEmpty() || !LoadProgramLanguage(language)) return 2;
    std::unique_ptr<TStepTour> tour;
    const int result = RunMainWindow(app, files, -1, [&](TMainForm& main) {
        tour = std::make_unique<TStepTour>(main, out, steps, size);
        tour->Begin();
    });
    tour.reset();
    FreeLanguageLibrary();
    return result;
}
