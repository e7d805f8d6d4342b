// The configuration, the settings dialog and the help, put into the main window: its first
// show reads the configuration (placement, file history, tool bars, check marks), its close
// writes it (the pools' set files first); "Einste&llungen..." opens the settings dialog and the
// help menu the help window.
#pragma once

#include <functional>
#include <vector>

#include "shell/Configuration.h"

class TMainForm;
class TSettingsDlg;

// What the program keeps of its configuration while it runs.
struct TLQProgramConfiguration {
    // As read at the first show. The pool windows load the data paths from here and keep them
    // current, so that the close writes what they hold.
    TLQConfiguration Values;
    // The set files to save at exit: a pool window adds its own when the close query's answer
    // for it is Yes.
    std::vector<TLQPoolSave> PoolsToSave;
    // Windows that follow the settings dialog's options that take effect at once connect
    // their slots here; each runs for every dialog before it is shown.
    std::vector<std::function<void(TSettingsDlg&)>> SettingsConnections;
};
TLQProgramConfiguration& ProgramConfiguration();

// The help context of a step of the assistant; the contents for a step without one.
int StepHelpContext(int step);

// Installs the configuration's read and write, the settings command and the help commands
// into the main window (before its first show), and the list of unsaved images that a layout
// save shows when images are not saved automatically.
void InstallConfiguration(TMainForm& form);
