// Start-up of the program: command line, language catalog, main window, message loop.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "lang/LQLang.h"
#include "platform/qt/QtMessageSink.h"
#include "shell/LQCommandLine.h"
#include "shell/Main.h"
#include "shell/ProgramStart.h"

namespace {

void printHelp() {
    std::printf(
        "Usage: lumquil [options] [LAYOUT.qlt]\n"
        "Composes and prints photo layouts. LAYOUT.qlt (any case) is opened at start;\n"
        "of several layouts only the first.\n\n"
        "Options:\n"
        "  --lang CODE|FILE   language catalog: a code (de, en) or a catalog file;\n"
        "                     default: $LUMQUIL_LANG, else de\n"
        "  --quit-after MS    quit MS milliseconds after the main window is shown\n"
        "  --version          print the version and exit\n"
        "  --help             print this help and exit\n"
        "\nJobs without a window:\n");
    // The jobs' own help text is printed after the options.
    std::fputs(CommandLineJobHelp(), stdout);
}

// quitAfterMs stays -1 unless --quit-after is given; files collects every non-option argument in
// order.
struct Options {
    QString language;
    int quitAfterMs = -1;
    bool done = false;   // --help or --version answered
    int exitCode = 0;
    QStringList files;   // arguments that are no option (a layout to open)
};

// Reads the options that matter before a display is needed; Qt's own options pass through.
Options parseOptions(int argc, char** argv) {
    Options o;
    // The loop goes on after --help or --version, so each one given is answered, and later
    // arguments are still read.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version") {
            std::printf("lumquil %s (%s)\n", LQ_VERSION, kApplicationTitle.toUtf8().constData());
            o.done = true;
        } else if (a == "--help" || a == "-h") {
            printHelp();
            o.done = true;
        } else if ((a == "--lang" || a == "--quit-after") && i + 1 >= argc) {
            std::fprintf(stderr, "lumquil: %s needs a value\n", a.c_str());
            o.done = true;
            o.exitCode = 2;
        } else if (a == "--lang") {
            o.language = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--quit-after") {
            // atoi gives 0 for a value that is not a number.
            o.quitAfterMs = std::atoi(argv[++i]);
        } else if (a.empty() || a[0] != '-') {
            o.files << QString::fromLocal8Bit(argv[i]);
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    // Command-line jobs are recognised first and run without a QApplication; parseOptions never
    // sees their arguments.
    if (IsCommandLineJob(argc, argv)) return RunCommandLineJob(argc, argv);
    const Options options = parseOptions(argc, argv);
    // Returns before a QApplication exists, so help, version and errors work without a display.
    if (options.done) return options.exitCode;

    QApplication app(argc, argv);
    NameApplication(QStringLiteral(LQ_VERSION));
    lqp::installQtMessageSink(kApplicationTitle);

    // Returns 1 when the language catalog cannot be loaded, before any window is made.
    if (!LoadProgramLanguage(options.language)) return 1;

    const int result = RunMainWindow(app, options.files, options.quitAfterMs);
    // Freed only after the main window's loop has returned.
    FreeLanguageLibrary();
    return result;
}
