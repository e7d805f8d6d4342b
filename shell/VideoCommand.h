// The video digitizer in the main window: the command "Vide&odigitalisierer..." of the "B&ild"
// menu opens the digitizer dialog, and is enabled only when a capture device exists. The
// dialog is made once with the main window; its settings live in the group "Video" of the
// program's configuration, read when it is made and written each time it closes. Grabbed
// frames go to the image sink the image pool installs (SetImageSink); without one,
// "Über&nehmen" stays disabled.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSettings;
class TLQFrameSource;
class TLQImageSink;
class TMainForm;
class TVfWGrabDlg;

class TVideoCommand : public QObject {
    Q_OBJECT
public:
    using TSourceFactory = std::function<std::unique_ptr<TLQFrameSource>()>;
    TVideoCommand(TMainForm& form, const TSourceFactory& makeSource);

    // A capture device was found when the dialog was made.
    bool Available() const;
    void SetImageSink(TLQImageSink* sink);
    // Runs the dialog (the command's handler) and writes its settings afterwards.
    bool Run();
    TVfWGrabDlg& Dialog() const { return *FDialog; }

private:
    TVfWGrabDlg* FDialog;
};

// Makes the main window's video command (replacing one made before) and installs its handler
// and enabling; `makeSource` defaults to the program's capture devices.
TVideoCommand& InstallVideoCommand(TMainForm& form, const TVideoCommand::TSourceFactory& makeSource = {});
// The command installed in `form` (null before InstallVideoCommand).
TVideoCommand* VideoCommandOf(const TMainForm& form);

inline constexpr char kVideoSection[] = "Video";
