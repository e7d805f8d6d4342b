// The digitizer dialog "Video-Schnittstelle": the live picture of a capture device with a
// control panel ("&Fertig", "&Pause", "Über&nehmen", "Ein&stellungen") and a settings bar
// ("Verbinden", "Quelle...", "Anzeige", "Format", "Source", "Overlay", "Preview"), and the
// source selection dialog. "Über&nehmen" hands the current frame to an image sink (the image
// pool) as a new image; nothing goes through the system clipboard.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "capture/FrameSource.h"
#include "capture/VIModul.h"
#include "model/LQImage.h"

class QAction;
class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class QLabel;
class TEnhAVICap;
class TLQFrameSource;

// Where grabbed frames go: the image pool fills it.
class TLQImageSink {
public:
    virtual ~TLQImageSink() = default;
    // A generated name for a new unsaved image ("(" + word + number + ")").
    virtual QString NewImageName() = 0;
    // Takes the new image into the pool; false when it could not.
    virtual bool AddImage(TLQImageRef image) = 0;
};

// A small window that tells what a slow step is doing (caption "Information").
class TLQInfoForm : public QWidget {
public:
    explicit TLQInfoForm(QWidget* parent);
    void ShowText(const QString& text);
    QString Text() const;

private:
    QLabel* FLabel;
};

class TVfWSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit TVfWSelectDlg(QWidget* parent = nullptr);
    void SetVersion(const QString& version);
    // Entries "index - device"; `current` is selected (-1: none).
    void SetSources(const QStringList& devices, int current);
    int Selected() const;

    QLineEdit* VersionEdit;
    QListWidget* SourceList;
    QPushButton* SelectBtn;
    QPushButton* CancelBtn;
};

class TVfWGrabDlg : public TVideoModule {
    Q_OBJECT
public:
    // `source`: null for the program's capture devices (MakeFrameSource()).
    explicit TVfWGrabDlg(QWidget* parent = nullptr, std::unique_ptr<TLQFrameSource> source = {});
    ~TVfWGrabDlg() override;

    int ReadSettings(QSettings& file, const QString& section) override;
    int WriteSettings(QSettings& file, const QString& section) override;
    // Without any capture device: text 1284 and false. Otherwise the dialog fills the screen
    // and runs modally.
    bool Execute(int mode) override;

    // The pool that "Über&nehmen" adds to (null: the button stays disabled).
    void SetImageSink(TLQImageSink* sink);
    TLQImageSink* ImageSink() const { return FSink; }

    TEnhAVICap* video;
    int SourceIndex() const { return FSourceIndex; }
    bool Frozen() const { return FFrozen; }
    bool SettingsBarVisible() const { return FShowBar; }
    bool PanelAtTop() const { return FPanelTop; }

    // The buttons, for the shell's translation and for tests.
    QPushButton *DoneBtn, *PauseBtn, *TakeBtn;
    QToolButton* SettingsBtn;
    QPushButton *ConnectBtn, *SourceBtn, *DisplayBtn, *FormatBtn, *SourceDlgBtn;
    QRadioButton *OverlayRadio, *PreviewRadio;
    QAction *PanelTopItem, *PanelBottomItem;
    TLQInfoForm* Info;

    // The actions of the buttons.
    void ConnectClick();
    void SelectSourceClick();
    void PauseClick();
    void TakeClick();
    void FormResize();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void switchCheckedModeOn();
    void deviceLost(const QString& reason);
    void showSettingsBar(bool show);

    QFrame* FControlPanel;
    QFrame* FSettingsBar;
    QFrame* FBevel;
    TLQImageSink* FSink = nullptr;
    int FSourceIndex = 0;
    bool FFrozen = false;
    bool FShowBar = false;
    bool FPanelTop = true;
};
