#include "shell/ProgramStart.h"

#include <QApplication>
#include <QTimer>

#include <memory>

#include "shell/Main.h"
#include "shell/Splash.h"

int RunMainWindow(QApplication& app, const QStringList& arguments, int quitAfterMs) {
    auto splash = std::make_unique<TSplashDlg>(QApplication::applicationVersion());
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    TMainForm mainForm;  // creates the regions, commands and the progress hook
    mainForm.InstallImagePool();
    mainForm.SetCommandLineLayout(TMainForm::LayoutFromArguments(arguments));
    // A first start's placement; the configuration read at the first show replaces it.
    mainForm.ApplyWindowPlacement(TWindowPlacement{});

    splash.reset();
    mainForm.show();  // the first show translates, reads the configuration, opens the layout
    if (quitAfterMs >= 0) QTimer::singleShot(quitAfterMs, &app, &QApplication::quit);
    return app.exec();
}
