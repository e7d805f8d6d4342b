/*
 * Puts the video digitizer command into the main window as a child object named "VideoCommand".
 * The command makes its dialog over a frame source and reads the dialog's settings from the
 * configuration when it is made. It writes them back after each run. InstallVideoCommand swaps out
 * a command made earlier and passes that command's image sink on to the new one. VideoCommandOf
 * finds the command again by its name.
 */
#include "shell/VideoCommand.h"

#include <QSettings>

#include "capture/FrameSource.h"
#include "capture/VfWGrab.h"
#include "capture/EnhAVICap.h"
#include "shell/Configuration.h"
#include "shell/LQLangForm.h"
#include "shell/Main.h"

TVideoCommand::TVideoCommand(TMainForm& form, const TSourceFactory& makeSource)
    : QObject(&form), FDialog(new TVfWGrabDlg(&form, makeSource ? makeSource() : MakeFrameSource())) {
    // VideoCommandOf looks the command up by this name, so changing it breaks every lookup.
    setObjectName(QStringLiteral("VideoCommand"));
    TranslateForm(FDialog);
    const std::unique_ptr<QSettings> config = OpenConfiguration();
    FDialog->ReadSettings(*config, QLatin1String(kVideoSection));
}

bool TVideoCommand::Available() const { return !FDialog->video->DriverList().isEmpty(); }

void TVideoCommand::SetImageSink(TLQImageSink* sink) { FDialog->SetImageSink(sink); }

bool TVideoCommand::Run() {
    const bool ok = FDialog->Execute(0);
    const std::unique_ptr<QSettings> config = OpenConfiguration();
    // Written whether the dialog was accepted or not.
    FDialog->WriteSettings(*config, QLatin1String(kVideoSection));
    return ok;
}

TVideoCommand& InstallVideoCommand(TMainForm& form, const TVideoCommand::TSourceFactory& makeSource) {
    TLQImageSink* sink = nullptr;  // a replaced command hands its destination on
    if (TVideoCommand* old = VideoCommandOf(form)) {
        // The sink is taken before the dialog goes; the dialog must be deleted before the command,
        // since Dialog() dereferences the command's pointer, and it is a child of the form, so
        // deleting the command alone would leave it behind.
        sink = old->Dialog().ImageSink();
        delete &old->Dialog();
        delete old;
    } else {
        // Added only on the first install; the provider looks the command up at each call, so it
        // sees whichever command is current.
        form.AddFactsProvider([&form](TCommandFacts& f) {
            const TVideoCommand* command = VideoCommandOf(form);
            f.VideoAvailable = command && command->Available();
        });
    }
    auto* command = new TVideoCommand(form, makeSource);
    command->SetImageSink(sink);
    form.SetCommandHandler(TMainCommand::ImageVideo, [command] { command->Run(); });
    return *command;
}

TVideoCommand* VideoCommandOf(const TMainForm& form) {
    // Only the form's direct children are searched.
    return form.findChild<TVideoCommand*>(QStringLiteral("VideoCommand"), Qt::FindDirectChildrenOnly);
}

