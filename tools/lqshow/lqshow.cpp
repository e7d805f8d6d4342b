// lqshow: shows one of the program's windows on its own, for looking at it and taking
// screenshots while the main window that normally opens it is not at hand.
//
//   lqshow settings [PAGE]     the settings dialog on page PAGE (0..5)
//   lqshow help [CONTEXT]      the help window at a help context (default 700)
//
// Options: --lang CODE|FILE (the catalog, as for lumquil), --quit-after MS.
// The configuration and the data folder are the user's, as the program reads them.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lang/LQLang.h"
#include "platform/qt/QtMessageSink.h"
#include "shell/Configuration.h"
#include "shell/Help.h"
#include "shell/Main.h"
#include "shell/ProgramStart.h"
#include "shell/Settings.h"

namespace {

int usage() {
    std::fputs("usage: lqshow settings [PAGE] | help [CONTEXT]  [--lang CODE|FILE] [--quit-after MS]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QString language;
    int quitAfter = -1;
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc) language = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) quitAfter = std::atoi(argv[++i]);
        else words << QString::fromLocal8Bit(argv[i]);
    }
    if (words.isEmpty() || (words[0] != "settings" && words[0] != "help")) return usage();

    QApplication app(argc, argv);
    NameApplication({});
    lqp::installQtMessageSink(kApplicationTitle);
    if (!LoadProgramLanguage(language)) return 1;
    SeedDataFolder();
    ReadConfiguration();

    std::unique_ptr<TSettingsDlg> settings;
    if (words[0] == "settings") {
        settings = std::make_unique<TSettingsDlg>();
        settings->ShowPage(words.value(1, "0").toInt());
        settings->show();
        QObject::connect(settings.get(), &QDialog::finished, &app, &QApplication::quit);
    } else {
        THelpWindow* help = ShowHelp(words.value(1, "700").toInt());
        help->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (quitAfter >= 0) QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    const int result = app.exec();
    settings.reset();
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
    FreeLanguageLibrary();
    return result;
}
