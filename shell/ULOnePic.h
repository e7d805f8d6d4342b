// TLOnePicForm: the single-picture view. It shows one pool image being edited, on its own,
// zoomed and scrolled, and carries the interactive parts of photo editing: the cut-out frame of
// the crop step (7), the region whose contents the effect forms preview (11 to 14, 18) and the
// pointer tools of the red-eye step (16). It holds the edit: the working image (a copy of the
// pool image that every effect changes), the undo image, the cm size, the modified flag.
//
// The pool image is held by a reference for the whole edit, so emptying the pool meanwhile
// cannot free it. The finished image goes to the pool through TOnePicHost, which the shell
// fills (the image pool window and the step machine), so the view depends on neither.
//
// Effects on the full-size image run on a worker thread with the program's job progress: the
// interface stays responsive, the status bar shows the percentage, the abort button and
// Escape cancel. Only the worker's own copy of the image crosses the thread; it replaces the
// working image when the operation succeeds.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "model/LQImage.h"
#include "model/LQSets.h"
#include "platform/Color.h"
#include "shell/SEffects.h"

class QMenu;
class QScrollArea;
class QToolButton;
class TInStretchHandle;
class TLQDib;
class TMainForm;

// What the view needs from the rest of the shell.
class TOnePicHost {
public:
    virtual ~TOnePicHost() = default;
    // Adds a finished image to the image pool under a new generated name and, when the layout
    // view has a selected image area, places it into that area. `originStep` is the step the
    // edit was started from.
    virtual void AddEditedImage(TLQImageRef image, int originStep) = 0;
    // Leaves the view's steps: 3 is the layout step, 0 goes back to where the edit began.
    virtual void LeaveTo(int step) = 0;
    // The picture format selected in the format pool; none when there is none.
    virtual std::optional<TLQFrame> SelectedFormat() = 0;
};

class TLOnePicForm : public QWidget {
public:
    enum TRedEyeTool { rtAuto, rtPinsel, rtPipette, rtZoom };

    TLOnePicForm(TMainForm& main, TOnePicHost& host, QWidget* parent = nullptr);
    ~TLOnePicForm() override;

    // ---- the edit
    // Starts an edit of `image` (none: ends it) begun from `originStep`: the working image
    // becomes a copy of its pixels. False when the pixels cannot be taken (a job holds them).
    bool OpenImage(TLQImageRef image, int originStep);
    // Puts the view into the main window's layout slot (the first time) and the step's form
    // into its step slot: 7 crop, 10 overview, 11..14 sliders, 16 red eyes, 18 mirror.
    void ShowStep(int step);
    int Step() const { return FStep; }
    TLQImage* PoolImage() const { return FPoolImage.get(); }
    TLQDib* WorkingImage() const { return FWorking.get(); }
    TLQDib* UndoImage() const { return FUndo.get(); }
    bool UndoOn() const { return FUndoOn; }
    bool Modified() const { return FModified; }
    bool GrayToggle() const { return FGrayToggle; }
    float CMWidth() const { return FCMWidth; }
    float CMHeight() const { return FCMHeight; }
    bool Busy() const { return FJobRunning; }

    // Runs `operation` on a copy of the full-size working image on a worker thread, with
    // progress and cancel; on success the copy becomes the working image and the state
    // before it the undo image (when undo is on, or `alwaysUndo`). Clears the greyscale
    // toggle and marks the image modified. False (nothing changed) on failure or cancel.
    bool ApplyEffect(const std::function<bool(TLQDib&)>& operation, bool alwaysUndo = false);

    // The overview's buttons.
    void Graustufen();
    void Invertieren();
    void Undo();
    void Neuanfang();
    void Fertig();
    void Abbruch();
    // Turns by +90° (left, counter-clockwise) or -90°.
    void Turn(bool left);

    // ---- picture
    void ShowWorkingImage();
    void PlacePicture();
    void ZoomIn();
    void ZoomOut();
    void ZoomTo100();
    void AlignWindow();
    void SetZoom(float zoom);
    void ZoomAt(int x, int y);
    float Zoom() const { return FZoom; }
    bool FitToWindow() const { return FFit; }
    const QImage& DisplayBitmap() const { return FDisplay; }
    QWidget* PicBox() const { return FBox; }
    QScrollArea* Scroll() const { return FScroll; }
    TInStretchHandle* Handle() const { return FHandle; }
    QToolButton* ZoomInButton() const { return FZoomInBtn; }
    QToolButton* ZoomOutButton() const { return FZoomOutBtn; }
    // Working-image pixels per picture-box pixel.
    double HScale() const;
    double VScale() const;
    // The picture-box point as a working-image pixel (truncated).
    QPoint ImagePoint(QPoint boxPoint) const;

    // ---- preview (steps 11 to 14, 18)
    TLQDib* PreviewDib() const { return FPreview.get(); }
    QPoint PreviewOrigin() const { return FPreviewOrigin; }
    void MakeEffectPreview();
    // Moves the preview region to working-image point `origin`.
    void SetPreviewOrigin(QPoint origin);

    // ---- red-eye correction (step 16)
    static int& Sensitivity();    // 0..255, 150 at start, kept while the program runs
    lqp::ColorRef ReplaceColor = 0;
    TRedEyeTool Tool = rtAuto;
    // The Auto tool at a working-image point: answers the number of corrected pixels (none:
    // the "no red eye here" message was shown).
    int RedEyeAutoAt(QPoint imagePoint);
    void RedEyeFertig();
    void RedEyeAbbruch();
    void RedEyeUndo();

    // ---- cut-out (step 7)
    void CutSelect();             // "Auswahl"
    bool Cut();                   // "Schneiden"
    void CutDelete();             // "Löschen"
    void CutMove(int dx, int dy, int grow);
    QRect CropRect() const { return FLastCrop; }
    // The lines of the frame's "E&igenschaften" menu: the image's size, the frame's size and
    // corners in working-image pixels and, with a crop format, the format and the enlargement.
    QStringList PropertiesLines() const;
    // The frame's menu as it is opened (right button on the picture or the frame).
    QMenu* FramePopup() const { return FPopup; }
    std::optional<TLQFrame> CropFormat() const { return FCropFormat; }

    // The forms of the steps.
    TSEffekt0Form* OverviewForm() const { return FOverview; }
    TSEffekt1Form* SliderForm() const { return FSliders; }
    TSEffekt6Form* RedEyeForm() const { return FRedEye; }
    TSEffekt8Form* MirrorForm() const { return FMirror; }
    TSEditImageForm* CropForm() const { return FCrop; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class TOnePicBox;
    void paintBox(QPainter& painter);
    void boxMouse(QMouseEvent* event);
    void frameChanged();
    void cropKey(int key, Qt::KeyboardModifiers modifiers);
    void showFramePopup(QPoint global);
    bool makeWorkingImage();
    void buildDisplay();
    void updateDisplayPixel(QPoint imagePoint);
    void refreshForms();
    void setBusyCursor(bool on);

    TMainForm& FMain;
    TOnePicHost& FHost;
    int FStep = 0;
    int FOriginStep = 0;
    TLQImageRef FPoolImage;
    std::shared_ptr<TLQDib> FWorking;
    std::shared_ptr<TLQDib> FUndo;
    std::shared_ptr<TLQDib> FRedEyeStart;  // the working image when step 16 was shown
    bool FRedEyeChanged = false;
    bool FUndoOn = false;
    bool FModified = false;
    bool FGrayToggle = false;
    bool FJobRunning = false;
    float FCMWidth = 0, FCMHeight = 0;

    QImage FDisplay;
    float FZoom = 1;
    bool FFit = true;
    bool FZoomPointSet = false;
    QPoint FZoomPoint;
    QImage FCache;               // the stretched picture of the last paint
    QRect FCacheRect;            // its destination, with the source part it came from
    QRect FCacheSource;

    std::optional<TLQFrame> FCropFormat;
    QRect FLastCrop;
    std::unique_ptr<TLQDib> FPreview;
    QPoint FPreviewOrigin;
    bool FLeftDown = false;

    QScrollArea* FScroll = nullptr;
    QWidget* FCanvas = nullptr;
    QWidget* FBox = nullptr;
    TInStretchHandle* FHandle = nullptr;
    QToolButton* FZoomInBtn = nullptr;
    QToolButton* FZoomOutBtn = nullptr;
    QMenu* FPopup = nullptr;
    QPointer<TSEffekt0Form> FOverview;
    QPointer<TSEffekt1Form> FSliders;
    QPointer<TSEffekt6Form> FRedEye;
    QPointer<TSEffekt8Form> FMirror;
    QPointer<TSEditImageForm> FCrop;
};

// Makes the single-picture view for the main window and connects the main window's zoom
// commands and the overview's undo state to it. The view belongs to the main window.
TLOnePicForm* InstallSinglePictureView(TMainForm& main, TOnePicHost& host);
