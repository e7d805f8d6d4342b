/*
 * Connects the main window to the configuration through its read and write hooks, which move
 * values between the window and the program-wide ProgramConfiguration. Reading seeds the data
 * folder first, then restores the placement, history, tool bars and menu check marks. Writing
 * copies the check marks and the window state back into the options before WriteConfiguration
 * runs. The settings, help and layout-save handlers are registered here as well.
 */
#include "shell/ConfigurationMain.h"

#include <QPointer>

#include "model/LQOptions.h"
#include "shell/Help.h"
#include "shell/LayoutSaveDialogs.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "view/VorlageSave.h"

namespace {

using C = TMainCommand;

// The options that are check marks of the main window's menus.
struct TCheckedOption {
    C Command;
    bool TLQOptions::*Option;
};
// Each row ties a check mark to an option, so the same table sets the marks when reading and reads
// them back when writing.
constexpr TCheckedOption kCheckedOptions[] = {
    {C::EditSnapToGrid, &TLQOptions::GridEnabled},      {C::ViewClassic, &TLQOptions::ShowControls},
    {C::ViewToolbarStandard, &TLQOptions::ShowMainToolbar}, {C::ViewToolbarFrame, &TLQOptions::ShowFrameToolbar},
    {C::ViewToolbarDetails, &TLQOptions::ShowTextToolbar}, {C::ViewRulers, &TLQOptions::ShowRulers},
    {C::ViewPrintable, &TLQOptions::ShowPrintable},
};

void readConfiguration(TMainForm& form) {
    TLQProgramConfiguration& program = ProgramConfiguration();
    // Seeding before reading means a default data path already exists when CheckDataPath tests it,
    // so a first start does not ask; its result is not checked.
    SeedDataFolder();
    program.Values = ReadConfiguration(&form);
    form.ApplyWindowPlacement(program.Values.Window);
    form.FileHistory().RestoreFiles(program.Values.FileHistory);
    if (!program.Values.ToolBarState.isEmpty()) form.restoreState(program.Values.ToolBarState);
    for (const TCheckedOption& c : kCheckedOptions) form.SetCommandChecked(c.Command, Options().*c.Option);
}

bool writeConfiguration(TMainForm& form) {
    TLQProgramConfiguration& program = ProgramConfiguration();
    // The check marks may have been toggled in the menus, so they overwrite the options before the
    // options are written.
    for (const TCheckedOption& c : kCheckedOptions) Options().*c.Option = form.CommandChecked(c.Command);
    program.Values.Window = form.WindowPlacement();
    program.Values.FileHistory = form.FileHistory().Files();
    program.Values.ToolBarState = form.saveState();
    return WriteConfiguration(program.Values, program.PoolsToSave);
}

}  // namespace

TLQProgramConfiguration& ProgramConfiguration() {
    // A function-local static, created on first use and shared by the read and write hooks and the
    // settings dialog.
    static TLQProgramConfiguration configuration;
    return configuration;
}

int StepHelpContext(int step) {
    // Steps without their own help page return 0, which ShowHelp is also given for the help
    // contents.
    switch (step) {
    case 1: return kHelpStartStep;
    case 2: return kHelpPageStep;
    case 3: return kHelpLayoutStep;
    case 4: return kHelpPrintStep;
    case 6: return kHelpAreaMeasures;
    case 8: return kHelpOrderStep;
    case 9: return kHelpModernControl;
    case 19: return kHelpTextStep;
    case 20: return kHelpArrangeStep;
    }
    return 0;
}

void InstallConfiguration(TMainForm& form) {
    // The handlers capture the form by reference, so they must not run after the form is
    // destroyed.
    form.OnReadConfiguration = [&form] { readConfiguration(form); };
    form.OnWriteConfiguration = [&form] { return writeConfiguration(form); };
    form.SetCommandHandler(C::EditSettings, [&form] {
        ShowSettings(TSettingsDlg::General, &form, nullptr, [&form](TSettingsDlg& dialog) {
            // Each registered connection is applied to every new settings dialog before it is
            // shown.
            for (const auto& connect : ProgramConfiguration().SettingsConnections) connect(dialog);
            QObject::connect(&dialog, &TSettingsDlg::UnitChanged, &form, [&form] { form.UpdateCommands(); });
            QObject::connect(&dialog, &TSettingsDlg::OptionsTaken, &form, [&form] { form.UpdateCommands(); });
        });
    });
    // The help has no index to search and no page about itself: both show the contents.
    for (const C contents : {C::HelpContents, C::HelpSearch, C::HelpUsing}) form.SetCommandHandler(contents, [] { ShowHelp(0); });
    form.SetCommandHandler(C::HelpFaq, [] { ShowHelp(kHelpQuestions); });
    form.SetCommandHandler(C::HelpStep, [&form] { ShowHelp(StepHelpContext(form.CurrentStep())); });
    // A layout saved while images are not saved automatically lists its unsaved images first.
    SetLayoutSaveReview([window = QPointer<TMainForm>(&form)](TLQLayoutSavePlan& plan) { return ReviewUnsavedImages(plan, window.data()); });
}
