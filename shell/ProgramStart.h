// The program's start with its window: splash, the main window's creation and first show (which
// reads the configuration and takes the layout named on the command line), the message loop,
// and the end.
#pragma once

#include <QStringList>

#include <functional>

class QApplication;
class TMainForm;

// The application's organisation, name and version, which also name its configuration file:
// every front end (the window, the command-line jobs, the tools that show its windows)
// calls this first.
void NameApplication(const QString& version);

// `arguments` are the command line's file arguments (options removed); the first ".qlt" among
// them (in any case) is opened as a layout. `quitAfterMs` >= 0 ends the loop that many
// milliseconds after the window was shown. `shown`, when given, runs once from the loop after the
// first show (tools that drive the program for screenshots). Answers the loop's exit code.
int RunMainWindow(QApplication& app, const QStringList& arguments, int quitAfterMs = -1,
                  const std::function<void(TMainForm&)>& shown = {});
