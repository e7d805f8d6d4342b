#include "shell/ProgramStart.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

#include "shell/Assistant.h"
#include "shell/ConfigurationMain.h"
#include "shell/FirstFrame.h"
#include "shell/Main.h"
#include "shell/OnePicHost.h"
#include "shell/Splash.h"
#include "shell/ULPrev.h"
#include "shell/ViewPrinting.h"

namespace {

// With LQ_STARTUP_MARK=1 in the environment, prints the monotonic clock (CLOCK_MONOTONIC,
// seconds) at the window's first show event and once its first frame is drawn, for the
// start-up benchmark (bench/startup), which takes the process start from its own clock.
void printStartupMark(const char* what) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("lq-startup-mark %s %.6f\n", what, std::chrono::duration<double>(now).count());
    std::fflush(stdout);
}

class StartupMark : public QObject {
public:
    static void Install(QWidget& window) {
        if (qgetenv("LQ_STARTUP_MARK") != "1") return;
        window.installEventFilter(new StartupMark(&window));
        AfterFirstFrame(window, [] { printStartupMark("frame"); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            printStartupMark("show");
            deleteLater();
        }
        return false;
    }

private:
    explicit StartupMark(QObject* window) : QObject(window) {}
};

}  // namespace

void NameApplication(const QString& version) {
    QApplication::setOrganizationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationDisplayName(kApplicationTitle);
    QApplication::setApplicationVersion(version);
}

int RunMainWindow(QApplication& app, const QStringList& arguments, int quitAfterMs,
                  const std::function<void(TMainForm&)>& shown) {
    auto splash = std::make_unique<TSplashDlg>(QApplication::applicationVersion());
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    // The layout view prints, exports and pages by the program's printer.
    InstallViewPrinting();
    TMainForm mainForm;  // creates the regions, commands and the progress hook
    auto* preview = new TLPreviewForm;  // owned by the window's layout slot
    InstallLayoutPreview(mainForm, *preview);
    InstallConfiguration(mainForm);
    InstallPrintCommands(mainForm);
    TPImagesForm* pool = mainForm.InstallImagePool();
    InstallAssistant(mainForm, *preview, *pool);
    InstallPictureEditing(mainForm, *preview, *pool);
    mainForm.SetCommandLineLayout(TMainForm::LayoutFromArguments(arguments));
    // A first start's placement; the configuration read at the first show replaces it.
    mainForm.ApplyWindowPlacement(TWindowPlacement{});

    if (quitAfterMs >= 0) {
        // Ends the program even while a message is open: a layout named on the command line
        // that cannot be read shows one during the first show, before the loop runs.
        auto* quit = new QTimer(&app);
        QObject::connect(quit, &QTimer::timeout, &app, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            QApplication::quit();
        });
        quit->start(quitAfterMs);
    }
    splash.reset();
    StartupMark::Install(mainForm);
    mainForm.show();  // the first show translates, reads the configuration, opens the layout
    if (shown) QTimer::singleShot(0, &mainForm, [&mainForm, shown] { shown(mainForm); });
    return app.exec();
}
