/*
 * Single-picture editor that the main window puts into its layout slot: it copies a pool image
 * into a working image, lets the effect, red-eye and crop step forms change it, and hands results
 * back to the host. Effects run on a copy in a worker thread while a local event loop keeps the
 * window responsive; on success the old working image may become the one-step undo image. A
 * screen-sized display copy of the working image is placed in a scroll area by PlacePicture and
 * painted through a cache, and a stretch handle on the paint box serves as crop frame or effect
 * preview frame. OpenImage comes before ShowStep and the edit calls; Fertig, Abbruch or a cut from
 * step 3 end the edit.
 */
#include "shell/ULOnePic.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <thread>

#include "imaging/LQDib.h"
#include "imaging/LQProgress.h"
#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "platform/MessageSink.h"
#include "shell/LQEditRules.h"
#include "shell/Main.h"
#include "shell/LQLangForm.h"
#include "shell/SEffects.h"
#include "view/ISHandle.h"

namespace {
// The effect preview covers at most 85 by 120 pixels of the working image; a smaller image gives a
// smaller preview.
constexpr int kPreviewWidth = 85;
constexpr int kPreviewHeight = 120;
// Each zoom step multiplies or divides the zoom by 1.1.
constexpr double kZoomStep = 1.1;
// Limits on the zoomed display size: zooming in stops when either side would pass 32000 pixels,
// zooming out when either would drop below 10.
constexpr double kMaxExtent = 32000;
constexpr double kMinExtent = 10;
}  // namespace

// The paint box: the picture, painted by the view.
class TOnePicBox : public QWidget {
public:
    explicit TOnePicBox(TLOnePicForm& view, QWidget* parent) : QWidget(parent), FView(view) {
        setObjectName("PicBox");
        // Moves arrive without a pressed button too, so the status line can follow the pointer.
        setMouseTracking(true);
        // Qt does not clear the box before painting; paintBox fills it with the dark colour itself
        // when there is no picture.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        FView.paintBox(painter);
    }
    // All three mouse events go to boxMouse, which tells them apart by event type.
    void mousePressEvent(QMouseEvent* e) override { FView.boxMouse(e); }
    void mouseMoveEvent(QMouseEvent* e) override { FView.boxMouse(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { FView.boxMouse(e); }

private:
    TLOnePicForm& FView;
};

// One sensitivity shared by every view for the program's run, starting at 150; RedEyeAutoAt passes
// it to AutoRedEye.
int& TLOnePicForm::Sensitivity() {
    static int sensitivity = 150;
    return sensitivity;
}

TLOnePicForm::TLOnePicForm(TMainForm& main, TOnePicHost& host, QWidget* parent)
    : QWidget(parent), FMain(main), FHost(host) {
    setObjectName("LOnePicForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName("PicPanelScroll");
    FScroll->setBackgroundRole(QPalette::Dark);
    // Not resizable: PlacePicture sizes the canvas itself to centre or scroll the picture.
    FScroll->setWidgetResizable(false);
    FCanvas = new QWidget;
    FCanvas->setObjectName("PicPanel");
    FScroll->setWidget(FCanvas);
    // The box is a child of the canvas, so its geometry within the canvas decides where the
    // picture sits and how far it scrolls.
    FBox = new TOnePicBox(*this, FCanvas);
    layout->addWidget(FScroll, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName("Panel1");
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    // Makes a bar button connected to slot; only the zoom buttons' pointers are kept, since
    // PlacePicture and the zoom calls switch their enabled state.
    auto button = [&](const char* name, const QString& text, const QString& hint, auto slot) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, slot);
        barLayout->addWidget(b);
        return b;
    };
    FZoomOutBtn = button("ImgEditZoomOutBtn", "−", QStringLiteral("Verkleinern"), [this] { ZoomOut(); });
    FZoomInBtn = button("ImgEditZoomInBtn", "+", QStringLiteral("Vergrößern"), [this] { ZoomIn(); });
    button("ZoomTo100Btn", "1:1", QStringLiteral("Ein Bildpixel entspricht einem Bildschirmpixel"), [this] { ZoomTo100(); });
    button("PoolImgTurnLBtn", "↺", QStringLiteral("Bild links drehen"), [this] { Turn(true); });
    button("PoolImgTurnRBtn", "↻", QStringLiteral("Bild rechts drehen"), [this] { Turn(false); });
    button("AlignWindowBtn", "▣", QStringLiteral("An Fenstergröße anpassen"), [this] { AlignWindow(); });
    barLayout->addStretch(1);
    layout->addWidget(bar);

    // The handle stays hidden until a crop or preview frame is needed; CutSelect or a click in
    // step 7 makes it sizable.
    FHandle = new TInStretchHandle(FBox);
    FHandle->setObjectName("ActImageHandle");
    FHandle->hide();
    FHandle->Sizable = false;
    // Every frame move or resize goes to frameChanged, which updates the crop hint or the effect
    // preview.
    FHandle->OnChange = [this](TInStretchHandle*) { frameChanged(); };
    // Keys pressed while the frame has focus move, resize, cut or delete the crop frame through
    // cropKey.
    FHandle->FocusHandler().OnKeyDown = [this](int key, Qt::KeyboardModifiers modifiers) { cropKey(key, modifiers); };
    FHandle->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FHandle, &QWidget::customContextMenuRequested, this, [this](QPoint p) { showFramePopup(FHandle->mapToGlobal(p)); });
    FPopup = new QMenu(this);
    FPopup->setObjectName("ActImagePop");

    // The step forms get no parent here; the destructor deletes those the main window has not
    // taken.
    FOverview = new TSEffekt0Form(*this);
    FSliders = new TSEffekt1Form(*this);
    FRedEye = new TSEffekt6Form(*this);
    FMirror = new TSEffekt8Form(*this);
    FCrop = new TSEditImageForm(*this);
}

TLOnePicForm::~TLOnePicForm() {
    // The step forms live in the main window's step slot or its store while shown; those
    // still without a parent are ours.
    for (QWidget* form : std::initializer_list<QWidget*>{FOverview, FSliders, FRedEye, FMirror, FCrop})
        if (form && !form->parent()) delete form;
}

// ---------------------------------------------------------------- the edit

bool TLOnePicForm::OpenImage(TLQImageRef image, int originStep) {
    // Everything from a previous edit is dropped first, so an empty image just closes the edit and
    // answers true.
    FWorking.reset();
    FUndo.reset();
    FRedEyeStart.reset();
    FPreview.reset();
    FDisplay = QImage();
    FGrayToggle = false;
    FModified = false;
    FPoolImage = std::move(image);
    if (!FPoolImage) return true;
    FOriginStep = originStep;
    // Undo is off for edits started from step 7 and otherwise follows the ImgEditUndo option.
    FUndoOn = originStep != 7 && Options().ImgEditUndo;
    // A pool image that can't be copied ends the edit with false and no pool image kept.
    if (!makeWorkingImage()) {
        FPoolImage.reset();
        return false;
    }
    // Nothing to undo yet: the first applied effect fills the undo image.
    FUndo = std::make_shared<TLQDib>();
    // The size in centimetres is kept with the edit; Turn swaps the two values and Fertig gives
    // them to the new image.
    FCMWidth = float(FPoolImage->GetCMWidth());
    FCMHeight = float(FPoolImage->GetCMHeight());
    refreshForms();
    FMain.UpdateCommands();
    return true;
}

bool TLOnePicForm::makeWorkingImage() {
    FWorking.reset();
    if (!FPoolImage) return false;
    const std::shared_ptr<TLQDib> source = FPoolImage->Dib();
    if (!source) return false;
    // A print or save job may hold the pool image: never wait for it here.
    TLQDibTryLock lock(*source);
    // The try-lock fails at once instead of blocking, and the caller sees false.
    if (!lock) return false;
    auto working = std::make_shared<TLQDib>();
    if (!working->Assign(*source) || !working->HasPixels()) return false;
    FWorking = std::move(working);
    // A fresh copy of the pool image counts as unmodified.
    FModified = false;
    return true;
}

void TLOnePicForm::ShowStep(int step) {
    const int previous = FStep;
    FStep = step;
    if (FMain.LayoutPanel() != this) {
        // Put into the layout slot afresh: the picture is fitted again.
        FDisplay = QImage();
        FZoom = 1;
        FFit = true;
        FMain.SetLayoutPanel(this);
    }
    // Step to form: 7 crop, 10 overview, 11 to 14 the slider form, 16 red-eye, 18 mirror; any
    // other step shows no step form.
    QWidget* form = step == 7 ? static_cast<QWidget*>(FCrop.data())
                  : step == 10 ? static_cast<QWidget*>(FOverview.data())
                  : step >= 11 && step <= 14 ? static_cast<QWidget*>(FSliders.data())
                  : step == 16 ? static_cast<QWidget*>(FRedEye.data())
                  : step == 18 ? static_cast<QWidget*>(FMirror.data()) : nullptr;
    FMain.SetSlotKinds(26, kSinglePicture);
    FMain.SetStepPanel(form);
    FMain.SetCurrentStep(step);
    FMain.SetHintText({});
    FMain.SetStatusText(LangString(1016));
    // Leaving step 16 drops the image kept from its start.
    if (previous == 16 && step != 16) FRedEyeStart.reset();
    if (step == 16) {
        // Entering step 16 keeps a copy of the working image for RedEyeAbbruch and RedEyeUndo, and
        // resets ReplaceColor to 0.
        FRedEyeStart = std::make_shared<TLQDib>();
        if (FWorking) FRedEyeStart->Assign(*FWorking);
        FRedEyeChanged = false;
        ReplaceColor = 0;
        FRedEye->Enter();
    }
    if (step >= 11 && step <= 14) FSliders->Enter(step);
    if (step == 18) FMirror->Enter();
    ShowWorkingImage();
    // The previews are refreshed only after ShowWorkingImage has attached the handle and set the
    // preview frame they read.
    if (FStep >= 11 && FStep <= 18 && FStep != 16) {
        if (step >= 11 && step <= 14) FSliders->RefreshPreview();
        if (step == 18) FMirror->RefreshPreview();
    }
    FMain.UpdateCommands();
}

// Runs operation on a copy of the working image in a worker thread, so the working image stays as
// it was on failure or abort.
bool TLOnePicForm::ApplyEffect(const std::function<bool(TLQDib&)>& operation, bool alwaysUndo) {
    // Refused while another effect runs, since the local event loop below lets clicks through.
    if (!FWorking || FJobRunning) return false;
    auto result = std::make_shared<TLQDib>();
    if (!result->Assign(*FWorking)) return false;
    FJobRunning = true;
    TMainForm::TCommandScope scope(FMain);  // no command starts while the job runs
    // Starts the main window's progress at 0 percent.
    ReportProgress(nullptr, 0, {});
    TLQJobProgress* jobPointer = nullptr;
    // jobPointer is set right after job is built, so the callback can cancel its own job; values
    // under 5 percent are shown as 5, and a refused report cancels the job.
    TLQJobProgress job(this, [&jobPointer](int percent, const QString& text) {
        // On this thread: the main window shows the percentage and answers the abort request.
        if (percent < 100 && !ReportProgress(nullptr, std::max(5, percent), text) && jobPointer) jobPointer->Cancel();
    });
    jobPointer = &job;
    QEventLoop loop;
    bool ok = false;
    // result is captured by value, so the worker's copy keeps the image alive; join below makes
    // the worker's write of ok visible before it is read.
    std::thread worker([&job, &ok, &loop, result, &operation] {
        TLQJobScope jobScope(job);
        ok = operation(*result) && !job.Cancelled();
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    // A nested loop waits for the worker's queued quit, keeping the window painted and the abort
    // request answerable.
    loop.exec();
    worker.join();
    ReportProgress(nullptr, 100, {});
    FJobRunning = false;
    if (!ok) return false;
    // The old working image becomes the undo image when undo is on or alwaysUndo asks for it;
    // otherwise the undo image is emptied, so Undo restores nothing.
    FUndo = (FUndoOn || alwaysUndo) ? std::move(FWorking) : std::make_shared<TLQDib>();
    FWorking = std::move(result);
    FModified = true;
    // Any new effect ends a gray toggle.
    FGrayToggle = false;
    return true;
}

void TLOnePicForm::Graustufen() {
    if (FJobRunning || !FWorking) return;
    // Gray works as a toggle: a second call while FGrayToggle is set undoes it, which is why the
    // gray effect keeps its undo image even with undo off.
    if (FGrayToggle) {
        Undo();
        return;
    }
    if (ApplyEffect([](TLQDib& dib) { return dib.MakeGray(); }, true)) FGrayToggle = true;
    ShowWorkingImage();
}

void TLOnePicForm::Invertieren() {
    if (FJobRunning || !FWorking) return;
    // alwaysUndo lets inversion be undone even with undo off.
    ApplyEffect([](TLQDib& dib) { return dib.Invert(); }, true);
    ShowWorkingImage();
}

void TLOnePicForm::Undo() {
    if (FJobRunning) return;
    // Only one step back: after restoring, the undo image is empty, so a second Undo changes
    // nothing.
    if (FUndo && FUndo->HasPixels()) {
        FWorking = std::move(FUndo);
        FUndo = std::make_shared<TLQDib>();
    }
    FGrayToggle = false;
    ShowWorkingImage();
}

void TLOnePicForm::Neuanfang() {
    if (FJobRunning) return;
    FGrayToggle = false;
    FWorking.reset();
    ShowWorkingImage();  // makes the working image afresh from the pool image
}

void TLOnePicForm::Fertig() {
    if (FJobRunning) return;
    // An unmodified edit adds nothing; a modified one is added as a new image holding a copy of
    // the working pixels and the kept size.
    FUndo.reset();
    if (FModified && FWorking) {
        auto copy = std::make_unique<TLQDib>();
        if (copy->Assign(*FWorking)) {
            TLQImageRef image = MakeImage();
            image->SetDib(std::move(copy));
            image->SetCMWidth(FCMWidth);
            image->SetCMHeight(FCMHeight);
            FHost.AddEditedImage(image, FOriginStep);
        }
    }
    const int origin = FOriginStep;
    // Clears the edit state before the host switches back to step 3.
    OpenImage({}, origin);
    FHost.LeaveTo(3);
}

void TLOnePicForm::Abbruch() {
    if (FJobRunning) return;
    OpenImage({}, FOriginStep);
    FHost.LeaveTo(3);
}

void TLOnePicForm::Turn(bool left) {
    if (FJobRunning || !FWorking) return;
    // Turning keeps an undo image only when undo is on, since alwaysUndo is not set.
    if (!ApplyEffect([left](TLQDib& dib) { return dib.Rotate(left ? 90 : -90); })) return;
    // A quarter turn swaps the picture's width and height in centimetres.
    std::swap(FCMWidth, FCMHeight);
    // An open effect form starts again on the turned picture.
    if (FStep >= 11 && FStep <= 14) FSliders->Enter(FStep);
    if (FStep == 18) FMirror->Enter();
    ShowWorkingImage();
    if (FStep >= 11 && FStep <= 14) FSliders->RefreshPreview();
    if (FStep == 18) FMirror->RefreshPreview();
}

// ---------------------------------------------------------------- red-eye correction

int TLOnePicForm::RedEyeAutoAt(QPoint imagePoint) {
    if (!FWorking) return 0;
    // AutoRedEye changes the working image in place without an undo copy; the image kept at the
    // start of step 16 is the way back.
    const int corrected = AutoRedEye(*FWorking, imagePoint.x(), imagePoint.y(), Sensitivity(), ReplaceColor);
    // Nothing corrected: message text 1200 is shown and FRedEyeChanged stays as it was.
    if (corrected == 0) {
        lqp::showMessage(LangString(1200).toStdString());
        return 0;
    }
    FRedEyeChanged = true;
    // The whole display copy is rebuilt, as the corrected area is not known here.
    buildDisplay();
    FBox->update();
    return corrected;
}

void TLOnePicForm::RedEyeFertig() {
    if (FRedEyeChanged) {
        // With undo on, the image from before step 16 becomes the undo image, so one Undo reverts
        // every correction of that visit.
        if (FUndoOn && FRedEyeStart) FUndo = FRedEyeStart;
        FModified = true;
        FGrayToggle = false;
    }
    FRedEyeStart.reset();
    ShowStep(10);
}

void TLOnePicForm::RedEyeAbbruch() {
    // The form worked on the working image with its state at showing kept aside: restore it
    // whether undo is on or not.
    if (FRedEyeStart && FRedEyeChanged) FWorking = FRedEyeStart;
    FRedEyeStart.reset();
    ShowStep(10);
}

void TLOnePicForm::RedEyeUndo() {
    if (!FRedEyeStart || !FRedEyeChanged) return;
    // A copy is assigned so FRedEyeStart stays untouched by later brush strokes, which change the
    // working image in place.
    auto copy = std::make_shared<TLQDib>();
    if (!copy->Assign(*FRedEyeStart)) return;
    FWorking = std::move(copy);
    FRedEyeChanged = false;
    ShowWorkingImage();
}

// ---------------------------------------------------------------- picture

void TLOnePicForm::setBusyCursor(bool on) {
    // Calls must come in pairs, since override cursors stack.
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

// Draws the working image into an RGB32 copy sized by ScreenFriendlySize and the drawing quality
// option; any failure leaves FDisplay null, which ShowWorkingImage treats as no picture.
void TLOnePicForm::buildDisplay() {
    FDisplay = QImage();
    // The paint cache goes too, so paintBox stretches the new copy.
    FCache = QImage();
    if (!FWorking) return;
    const QSize size = ScreenFriendlySize(FWorking->Width(), FWorking->Height(), Options().DrawQuality);
    QImage display(size, QImage::Format_RGB32);
    if (display.isNull()) return;
    // The white fill shows behind any part the draw leaves empty.
    display.fill(Qt::white);
    QPainter painter(&display);
    if (!FWorking->Draw(painter, display.rect())) return;
    painter.end();
    FDisplay = std::move(display);
}

void TLOnePicForm::ShowWorkingImage() {
    setBusyCursor(true);
    // A missing working image, as after Neuanfang, is made again from the pool image.
    if (!FWorking && FPoolImage) makeWorkingImage();
    if (FWorking) buildDisplay();
    setBusyCursor(false);
    // No picture: the frame and box are hidden and, outside step 0, the host is sent to step 0.
    if (!FWorking || FDisplay.isNull()) {
        FHandle->Detach();
        FHandle->hide();
        FBox->hide();
        if (FStep != 0) FHost.LeaveTo(0);
        return;
    }
    FBox->show();
    // Effect steps 11 to 14 and 18 use the handle as a fixed-size preview frame with no ratio;
    // other steps detach it, and in step 7 the crop format goes with it.
    if ((FStep >= 11 && FStep <= 14) || FStep == 18) {
        if (!FHandle->Attached()) FHandle->Attach(FBox);
        FHandle->Sizable = false;
        FHandle->StretchRatio = 0;
        FHandle->show();
    } else if (FHandle->Attached()) {
        FHandle->Detach();
        FHandle->hide();
        if (FStep == 7) FCropFormat.reset();
    }
    refreshForms();
    PlacePicture();
    if ((FStep >= 11 && FStep <= 14) || FStep == 18) {
        const QSize image(FWorking->Width(), FWorking->Height());
        // A preview frame that would run past the image moves back to the top-left; an origin x of
        // 100 on a 150 pixel wide image fails, since 100 + 85 > 150.
        if (FPreviewOrigin.x() + kPreviewWidth > image.width() || FPreviewOrigin.y() + kPreviewHeight > image.height())
            FPreviewOrigin = {0, 0};
        SetPreviewOrigin(FPreviewOrigin);
    }
    FBox->update();
}

void TLOnePicForm::refreshForms() {
    if (FOverview) FOverview->Refresh();
}

// Working-image pixels per box pixel, 1 without an image or box width; a 3000 pixel wide image in
// a 600 pixel box gives 5.
double TLOnePicForm::HScale() const {
    return FWorking && FBox->width() > 0 ? double(FWorking->Width()) / FBox->width() : 1;
}
double TLOnePicForm::VScale() const {
    return FWorking && FBox->height() > 0 ? double(FWorking->Height()) / FBox->height() : 1;
}
// Box point to image point, truncated: with a scale of 5, box point 10,3 is image point 50,15.
QPoint TLOnePicForm::ImagePoint(QPoint p) const { return {int(p.x() * HScale()), int(p.y() * VScale())}; }

// Sizes the box and canvas for fit or zoom, sets the scroll bars, rescales a shown frame with the
// box, then reads the zoom back from the box width.
void TLOnePicForm::PlacePicture() {
    if (!isVisible() || !FWorking || FDisplay.isNull()) return;
    FScroll->setUpdatesEnabled(false);
    QWidget* viewport = FScroll->viewport();
    // The usable area is 4 pixels smaller each way than the viewport.
    const int A = viewport->width() - 4, B = viewport->height() - 4;
    const double w = FDisplay.width(), h = FDisplay.height();
    const bool hasFrame = FHandle->Attached() && FHandle->isVisible();
    const QRect oldFrame = FHandle->Frame();
    const QSize oldPanel = FBox->size();
    QRect panel;
    QSize canvas = viewport->size();
    int hpos = 0, vpos = 0;
    if (FFit) {
        // Fit: the limiting side fills the area and the other is centred; a 400x300 area and an
        // 800x400 display give 400/300 < 2, so height 800/400... width 400, height 400/(800/400) =
        // 200, top 50.
        if (double(A) / std::max(1, B) >= w / h) {
            const int pw = Round(w / (h / B));
            panel = QRect((A - pw) / 2, 0, pw, B);
        } else {
            const int ph = Round(h / (w / A));
            panel = QRect(0, (B - ph) / 2, A, ph);
        }
    } else {
        const int W = Round(w * FZoom), H = Round(h * FZoom);
        // Old box pixels per display pixel, used to keep the view centre in place while zooming.
        const double c = oldPanel.width() > 0 ? oldPanel.width() / w : FZoom;
        const double cy = oldPanel.height() > 0 ? oldPanel.height() / h : FZoom;
        auto place = [&](int extent, int avail, int viewportExtent, int oldPos, double scale, int zoomPoint,
                         int& left, int& canvasExtent, int& pos) {
            // Smaller than the viewport along this axis: centred, with no scrolling.
            if (extent < avail) {
                left = (viewportExtent - extent) / 2;
                canvasExtent = viewportExtent;
                pos = 0;
                return;
            }
            // New scroll position: centred on the zoom point when ZoomAt set one, otherwise
            // keeping the old view centre; avail 400, position 100, scale 1 and zoom 2 give
            // (200+100)*2-200 = 400.
            const double e = FZoomPointSet ? Round(FZoom * zoomPoint - avail / 2.0)
                                           : (avail / 2.0 + oldPos) / scale * FZoom - avail / 2.0;
            pos = Round(std::max(e, 0.0));
            left = 0;
            canvasExtent = extent;
        };
        int left = 0, top = 0, cw = 0, ch = 0;
        place(W, A, viewport->width(), FScroll->horizontalScrollBar()->value(), c, FZoomPoint.x(), left, cw, hpos);
        place(H, B, viewport->height(), FScroll->verticalScrollBar()->value(), cy, FZoomPoint.y(), top, ch, vpos);
        panel = QRect(left, top, W, H);
        canvas = QSize(cw, ch);
    }
    FCanvas->resize(canvas);
    FBox->setGeometry(panel);
    FScroll->horizontalScrollBar()->setValue(hpos);
    FScroll->verticalScrollBar()->setValue(vpos);
    // A shown frame is scaled by the box's factors, so it stays over the same part of the picture.
    if (hasFrame && oldPanel.width() > 0 && oldPanel.height() > 0) {
        const double sx = double(panel.width()) / oldPanel.width(), sy = double(panel.height()) / oldPanel.height();
        FHandle->SetFrame(QRect(Round(oldFrame.left() * sx), Round(oldFrame.top() * sy), Round(oldFrame.width() * sx),
                                Round(oldFrame.height() * sy)));
    }
    // Reading the zoom back from the box makes FZoom hold the fit scale after fitting, so later
    // zoom steps start from it.
    FZoom = float(panel.width() / w);
    // The buttons show whether one more step stays within the size limits.
    FZoomInBtn->setEnabled(w * FZoom * kZoomStep <= kMaxExtent && h * FZoom * kZoomStep <= kMaxExtent);
    FZoomOutBtn->setEnabled(w * FZoom / kZoomStep >= kMinExtent && h * FZoom / kZoomStep >= kMinExtent);
    FScroll->setUpdatesEnabled(true);
    FBox->update();
    FHandle->update();
}

void TLOnePicForm::ZoomIn() {
    if (FDisplay.isNull()) return;
    const double w = FDisplay.width(), h = FDisplay.height();
    // Zooming in also stops above a factor of 10.
    if (w * FZoom * kZoomStep > kMaxExtent || h * FZoom * kZoomStep > kMaxExtent || FZoom > 10) {
        FZoomInBtn->setEnabled(false);
        return;
    }
    FFit = false;
    FZoom = float(FZoom * kZoomStep);
    PlacePicture();
}

void TLOnePicForm::ZoomOut() {
    if (FDisplay.isNull()) return;
    const double w = FDisplay.width(), h = FDisplay.height();
    if (w * FZoom / kZoomStep >= kMinExtent && h * FZoom / kZoomStep >= kMinExtent) {
        FFit = false;
        FZoom = float(FZoom / kZoomStep);
        PlacePicture();
    } else {
        FZoomOutBtn->setEnabled(false);
    }
}

void TLOnePicForm::ZoomTo100() { SetZoom(1); }

void TLOnePicForm::SetZoom(float zoom) {
    FFit = false;
    FZoom = zoom;
    PlacePicture();
}

void TLOnePicForm::AlignWindow() {
    FFit = true;
    FScroll->horizontalScrollBar()->setValue(0);
    FScroll->verticalScrollBar()->setValue(0);
    PlacePicture();
}

void TLOnePicForm::ZoomAt(int x, int y) {
    if (FDisplay.isNull()) return;
    // The zoom point is kept in display pixels, so PlacePicture can centre on it at each new zoom.
    FZoomPoint = QPoint(Round((x - 5) / FZoom), Round((y - 5) / FZoom));
    FZoomPointSet = true;
    // Zooms in step by step, repainting between steps, until the zoom stops growing, the limit is
    // reached or the viewport shows at most 25 display pixels across.
    for (;;) {
        QApplication::processEvents();
        const float before = FZoom;
        ZoomIn();
        if (FZoom <= before || !FZoomInBtn->isEnabled()) break;
        if (double(FScroll->viewport()->width()) / FBox->width() * FDisplay.width() <= 25) break;
    }
    FZoomPointSet = false;
}

void TLOnePicForm::paintBox(QPainter& painter) {
    if (FDisplay.isNull()) {
        painter.fillRect(FBox->rect(), palette().color(QPalette::Dark));
        return;
    }
    QRect dest = FBox->rect();
    QRect source = FDisplay.rect();
    const QSize client = FScroll->viewport()->size();
    // Zoomed past 1 with the box covering the viewport: only the visible display pixels are
    // stretched, not the whole picture.
    if (FBox->width() >= client.width() && FBox->height() >= client.height() && FZoom > 1) {
        // Only the visible part, whole source pixels lined up with the screen.
        const int px = -FBox->x() - FCanvas->x() + 0, py = -FBox->y() - FCanvas->y();
        // Whole source pixels from the scroll offset, 2 more each way for partly visible edge
        // pixels; dest starts left of the view by the cut-off part of the first pixel.
        const int sx = int(px / FZoom), sy = int(py / FZoom);
        const int sw = int(client.width() / FZoom) + 2, sh = int(client.height() / FZoom) + 2;
        source = QRect(sx, sy, sw, sh).intersected(FDisplay.rect());
        dest = QRect(px - Round(FZoom * (px / FZoom - sx)), py - Round(FZoom * (py / FZoom - sy)),
                     Round(source.width() * FZoom), Round(source.height() * FZoom));
    }
    // The stretched picture is kept and only copied while neither the destination nor the
    // source part changes (a frame moved over the picture repaints without stretching).
    if (FCache.isNull() || FCacheRect != dest || FCacheSource != source) {
        // Fast transformation keeps zoomed pixels as sharp blocks.
        FCache = FDisplay.copy(source).scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        FCacheRect = dest;
        FCacheSource = source;
    }
    painter.drawImage(dest.topLeft(), FCache);
}

// Shows one brushed pixel without rebuilding the display copy; the image pixel maps to a display
// rectangle of at least 1x1, so a 4000 wide image on a 1000 wide display puts x at x/4.
void TLOnePicForm::updateDisplayPixel(QPoint p) {
    if (FDisplay.isNull() || !FWorking) return;
    // The corrected pixel, drawn into the screen copy at its place.
    const QRectF target(double(p.x()) * FDisplay.width() / FWorking->Width(), double(p.y()) * FDisplay.height() / FWorking->Height(),
                        std::max(1.0, double(FDisplay.width()) / FWorking->Width()),
                        std::max(1.0, double(FDisplay.height()) / FWorking->Height()));
    QPainter painter(&FDisplay);
    painter.fillRect(target, QColor(lqp::redOf(ReplaceColor), lqp::greenOf(ReplaceColor), lqp::blueOf(ReplaceColor)));
    painter.end();
    // The cache must go, or paintBox would show the stretched copy from before the stroke.
    FCache = QImage();
    FBox->update();
}

void TLOnePicForm::boxMouse(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const QPoint image = ImagePoint(p);
    // FLeftDown tracks the left button across events, so moves count as drags only while it is
    // held.
    if (e->type() == QEvent::MouseButtonPress && e->button() == Qt::LeftButton) FLeftDown = true;
    if (e->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton) FLeftDown = false;
    if (e->type() == QEvent::MouseMove) FMain.SetStatusText(QString::number(image.x()) + ":" + QString::number(image.y()));
    if (!FWorking) return;
    const bool press = e->type() == QEvent::MouseButtonPress;
    const bool drag = e->type() == QEvent::MouseMove && FLeftDown;
    // Step 16 handles its tools itself and never reaches the frame handling below.
    if (FStep == 16) {
        // Zoom tool: left click zooms in at the point, right click fits the picture.
        if (Tool == rtZoom && press) {
            if (e->button() == Qt::LeftButton) ZoomAt(p.x(), p.y());
            else if (e->button() == Qt::RightButton) AlignWindow();
            return;
        }
        if (!(press && e->button() == Qt::LeftButton) && !drag) return;
        if (Tool == rtPipette) {
            std::uint8_t b = 0, g = 0, r = 0;
            // A negative answer means no colour was read, and the replacement colour stays.
            if (FWorking->GetPixelRGB(image.x(), image.y(), b, g, r) >= 0) {
                ReplaceColor = lqp::rgb(r, g, b);
                FRedEye->ShowColor();
            }
        } else if (Tool == rtPinsel) {
            // Brush paints on presses and drags; points past the right or bottom edge are skipped.
            if (image.x() < FWorking->Width() && image.y() < FWorking->Height()) {
                FWorking->SetPixelColor(image.x(), image.y(), ReplaceColor);
                FRedEyeChanged = true;
                updateDisplayPixel(image);
            }
        } else if (Tool == rtAuto && press) {
            RedEyeAutoAt(image);
        }
        return;
    }
    // A right click with a shown frame opens the frame menu in every step but 16.
    if (press && e->button() == Qt::RightButton && FHandle->Attached() && FHandle->isVisible()) {
        showFramePopup(e->globalPosition().toPoint());
        return;
    }
    if (FStep == 7 && press) {
        // A left click in step 7 without a frame starts one at the pointer, with the selected
        // format's ratio when it has positive width and height, otherwise free.
        if (e->button() == Qt::LeftButton && !(FHandle->Attached() && FHandle->isVisible())) {
            const std::optional<TLQFrame> format = FHost.SelectedFormat();
            const bool ratio = format && format->Height > 0 && format->Width > 0;
            FCropFormat = ratio ? format : std::nullopt;
            FHandle->Sizable = true;
            FHandle->StartAt(FBox, ratio ? format->Width / format->Height : 0, p.x(), p.y());
        }
    }
}

// ---------------------------------------------------------------- frames and preview

void TLOnePicForm::frameChanged() {
    if (!FWorking) return;
    if (FStep == 7) {
        const bool present = FHandle->Attached() && FHandle->isVisible();
        // FrameState gets whether a frame is shown and whether the edit came from step 3.
        FCrop->FrameState(present, FOriginStep == 3);
        if (!present) {
            FMain.SetHintText({});
            return;
        }
        const QRect f = FHandle->Frame();
        // Crop in image pixels, the inverse of the -2/+5 that SetFrame calls add: frame 10,10
        // 105x55 at scale 2 gives 24,24 200x100.
        FLastCrop = QRect(Round(HScale() * (f.left() + 2)), Round(VScale() * (f.top() + 2)), Round(HScale() * (f.width() - 5)),
                          Round(VScale() * (f.height() - 5)));
        QString hint = LangString(1017) + "(" + QString::number(FLastCrop.left()) + "x" + QString::number(FLastCrop.top()) + ") " +
                       QString::number(FLastCrop.width()) + "x" + QString::number(FLastCrop.height());
        if (FCropFormat && FLastCrop.width() > 0) {
            // Enlargement in percent, format width over crop width printed at the output
            // resolution; a 10 cm format from 1181 pixels at 300 dpi gives 1181/300*2.54 = 10 cm,
            // so 100 %.
            const int enlargement = Round(FCropFormat->Width * 100 / (FLastCrop.width() / double(OutputResolution()) * 2.54));
            hint += "   " + LangString(1304) + QString::number(enlargement) + " %";
        }
        FMain.SetHintText(hint);
        return;
    }
    // No preview is made while the image is being dragged in the frame.
    if (((FStep >= 11 && FStep <= 14) || FStep == 18) && !FHandle->ImgDrag()) {
        MakeEffectPreview();
        if (FStep == 18) FMirror->RefreshPreview();
        else FSliders->RefreshPreview();
    }
}

// Places the preview frame over image point origin with the inverse of frameChanged's mapping,
// then makes the preview from that frame.
void TLOnePicForm::SetPreviewOrigin(QPoint origin) {
    if (!FWorking) return;
    const QSize size(std::min(FWorking->Width(), kPreviewWidth), std::min(FWorking->Height(), kPreviewHeight));
    FPreviewOrigin = origin;
    FHandle->SetFrame(QRect(Round(origin.x() / HScale()) - 2, Round(origin.y() / VScale()) - 2, Round(size.width() / HScale()) + 5,
                            Round(size.height() / VScale()) + 5));
    MakeEffectPreview();
}

void TLOnePicForm::MakeEffectPreview() {
    if (!FWorking) return;
    const int w = std::min(FWorking->Width(), kPreviewWidth), h = std::min(FWorking->Height(), kPreviewHeight);
    const QRect f = FHandle->Frame();
    QPoint origin(Round(HScale() * (f.left() + 2)), Round(VScale() * (f.top() + 2)));
    // The origin is clamped so the preview lies wholly inside the image; a frame dragged past the
    // right edge yields the last columns.
    origin.setX(std::clamp(origin.x(), 0, FWorking->Width() - w));
    origin.setY(std::clamp(origin.y(), 0, FWorking->Height() - h));
    FPreviewOrigin = origin;
    QImage part;
    {
        // Locked while the rows are read; FPreview stays as it was if the conversion fails.
        TLQDibLock lock(*FWorking);
        // Rows origin.y to origin.y + h are converted, then cut to the w columns from origin.x.
        part = FWorking->ToQImage(origin.y(), h).copy(origin.x(), 0, w, h);
    }
    auto preview = std::make_unique<TLQDib>();
    preview->OnProgress = [](TLQDib*, short, const QString&, bool&) {};  // small and quiet
    if (!preview->AttachHandle(rv::RVTDib::DdbtoDib(part))) return;
    FPreview = std::move(preview);
}

// ---------------------------------------------------------------- cut-out

void TLOnePicForm::CutSelect() {
    if (!FWorking) return;
    const std::optional<TLQFrame> format = FHost.SelectedFormat();
    // A format counts only with a positive height, so the ratio below never divides by zero.
    FCropFormat = format && format->Height > 0 ? format : std::nullopt;
    const QSize image(FWorking->Width(), FWorking->Height());
    const TLQOptions& o = Options();
    // The last crop is kept when KeepCutFrame accepts it for this image and the arrange option;
    // otherwise CutFrameRect builds one from the format, the frame size and the fixed point.
    const QRect rect = KeepCutFrame(FLastCrop, image, o.CutFrameArange)
                           ? FLastCrop
                           : CutFrameRect(image, FCropFormat ? FCropFormat->Width : 0, FCropFormat ? FCropFormat->Height : 0,
                                          o.CutFrameSize, o.CutFrameFixPoint);
    if (!FHandle->Attached()) FHandle->Attach(FBox);
    FHandle->Sizable = true;
    FHandle->StretchRatio = FCropFormat && FCropFormat->Width > 0 ? FCropFormat->Width / FCropFormat->Height : 0;
    FHandle->show();
    // Image rectangle to box frame: divided by the scale, 2 pixels out and 5 more in size, the
    // inverse of frameChanged.
    FHandle->SetFrame(QRect(Round(rect.left() / HScale()) - 2, Round(rect.top() / VScale()) - 2, Round(rect.width() / HScale()) + 5,
                            Round(rect.height() / VScale()) + 5));
    // Updates FLastCrop and the hint for the new frame.
    frameChanged();
}

bool TLOnePicForm::Cut() {
    if (!FWorking || !FHandle->Attached() || !FHandle->isVisible()) return false;
    // frameChanged refreshes FLastCrop from the frame as it is now.
    frameChanged();
    QRect rect = FLastCrop;
    // The start is clamped to 0 and the size to at most the image size.
    rect.setLeft(std::max(0, rect.left()));
    rect.setTop(std::max(0, rect.top()));
    rect.setWidth(std::min(rect.width(), FWorking->Width()));
    rect.setHeight(std::min(rect.height(), FWorking->Height()));
    if (rect.width() <= 0 || rect.height() <= 0) return false;
    auto dib = std::make_unique<TLQDib>();
    {
        TLQDibLock lock(*FWorking);
        if (!dib->CopyRect(FWorking->GetDibHandle(), rect.left(), rect.top(), rect.width(), rect.height())) return false;
    }
    // With a usable format the cut gets the format's size in cm; otherwise 100 pixels per cm, so
    // 600x400 pixels become 6x4 cm.
    const bool sized = FCropFormat && FCropFormat->Width > 0 && FCropFormat->Height > 0;
    const float cmw = sized ? FCropFormat->Width : dib->Width() * 0.01f;
    const float cmh = sized ? FCropFormat->Height : dib->Height() * 0.01f;
    TLQImageRef image = MakeImage();
    image->SetDib(std::move(dib));
    image->SetCMWidth(cmw);
    image->SetCMHeight(cmh);
    FHost.AddEditedImage(image, FOriginStep);
    // The frame goes after each cut; from step 3 the edit also ends and the host returns to step
    // 3.
    CutDelete();
    if (FOriginStep == 3) {
        OpenImage({}, FOriginStep);
        FHost.LeaveTo(3);
    }
    return true;
}

void TLOnePicForm::CutDelete() {
    FHandle->Detach();
    FHandle->hide();
    frameChanged();
}

void TLOnePicForm::CutMove(int dx, int dy, int grow) {
    if (!FHandle->Attached() || !FHandle->isVisible()) return;
    QRect f = FHandle->Frame().translated(dx, dy);
    if (grow != 0) {
        const double ratio = FHandle->StretchRatio;
        // Growing changes the width, never below kMinSize; with a ratio the height follows, so
        // ratio 1.5 and width 151 give height 101.
        f.setWidth(std::max(TInStretchHandle::kMinSize, f.width() + grow));
        f.setHeight(ratio > 0 ? Round(f.width() / ratio) : std::max(TInStretchHandle::kMinSize, f.height() + grow));
    }
    FHandle->SetFrame(f);
    frameChanged();
}

void TLOnePicForm::cropKey(int key, Qt::KeyboardModifiers modifiers) {
    // Keys act only in step 7 and without Shift, Ctrl or Alt.
    if (FStep != 7 || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) return;
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: Cut(); break;
    case Qt::Key_Left: CutMove(-1, 0, 0); break;
    case Qt::Key_Right: CutMove(1, 0, 0); break;
    case Qt::Key_Up: CutMove(0, -1, 0); break;
    case Qt::Key_Down: CutMove(0, 1, 0); break;
    case Qt::Key_Plus: CutMove(0, 0, 1); break;
    case Qt::Key_Minus: CutMove(0, 0, -1); break;
    case Qt::Key_Delete:
        // In edits from step 3 the frame can't be deleted by key, as the menu entry is disabled
        // there too.
        if (FOriginStep != 3) CutDelete();
        break;
    default: break;
    }
}

QStringList TLOnePicForm::PropertiesLines() const {
    QStringList lines;
    if (!FWorking) return lines;
    // Frame values in image pixels: 4 taken off the size and 2 added on each side for the corners.
    const QRect f = FHandle->Frame();
    auto pair = [](int text, double a, double b, const QString& unit) {
        return LangString(text) + "\t" + QString::number(Round(a)) + " x " + QString::number(Round(b)) + unit;
    };
    const QString pixel = QStringLiteral(" Pixel");
    lines << LangString(1295) + "\t" + QString::number(FWorking->Width()) + " x " + QString::number(FWorking->Height()) + pixel;
    lines << pair(1300, (f.width() - 4) * HScale(), (f.height() - 4) * VScale(), pixel);
    lines << pair(1301, (f.left() + 2) * HScale(), (f.top() + 2) * VScale(), pixel);
    lines << pair(1302, (f.left() + f.width() - 2) * HScale(), (f.top() + f.height() - 2) * VScale(), pixel);
    if (FCropFormat && FCropFormat->Width > 0 && FCropFormat->Height > 0) {
        // The format size is shown in inches when the unit option is 2, else in cm.
        const bool inch = Options().Unit == 2;
        const double k = inch ? 1 / 2.54 : 1;
        lines << QString();
        lines << LangString(1303) + "\t" + QString::number(FCropFormat->Width * k, 'f', 2) + " x " +
                     QString::number(FCropFormat->Height * k, 'f', 2) + (inch ? " inch" : " cm");
        const int resolution = OutputResolution();
        const double cropWidth = Round(HScale() * (f.width() - 5));
        // The same enlargement as frameChanged, 0 for an empty crop, shown with its resolution.
        const int enlargement = cropWidth > 0 ? Round(FCropFormat->Width * 100 / (cropWidth / resolution * 2.54)) : 0;
        lines << LangString(1304) + " (" + QString::number(resolution) + "dpi):\t" + QString::number(enlargement) + " %";
    }
    return lines;
}

void TLOnePicForm::showFramePopup(QPoint global) {
    FPopup->clear();
    // The delete entry appears only for a sizable crop frame in step 7, disabled in edits from
    // step 3.
    if (FHandle->Sizable && FStep == 7) {
        QAction* del = FPopup->addAction(QStringLiteral("&löschen"), this, [this] { CutDelete(); });
        del->setEnabled(FOriginStep != 3);
        FPopup->addSeparator();
    }
    QMenu* properties = FPopup->addMenu(QStringLiteral("E&igenschaften"));
    for (const QString& line : PropertiesLines()) {
        // An empty line from PropertiesLines becomes a separator.
        if (line.isEmpty()) properties->addSeparator();
        else properties->addAction(line);
    }
    FPopup->popup(global);
}

// ---------------------------------------------------------------- events

void TLOnePicForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizing places the picture again, so a fitted picture follows the window.
    if (!FDisplay.isNull()) PlacePicture();
}

void TLOnePicForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The stretched copy is dropped while hidden; the next paint makes it again.
    FCache = QImage();
}

// ---------------------------------------------------------------- main window

TLOnePicForm* InstallSinglePictureView(TMainForm& main, TOnePicHost& host) {
    // Made once with the main window as parent, hidden until ShowStep puts it into the layout
    // slot.
    auto* view = new TLOnePicForm(main, host, &main);
    view->hide();
    using C = TMainCommand;
    // The zoom commands and undo act on this view while it is in the layout slot.
    const auto set = [&main](C id, std::function<void()> fn) { main.SetLayoutCommandHandler(id, kSinglePicture, std::move(fn)); };
    set(C::ViewZoomIn, [view] { view->ZoomIn(); });
    set(C::ViewZoomOut, [view] { view->ZoomOut(); });
    set(C::ViewFitWindow, [view] { view->AlignWindow(); });
    // Each fixed zoom command sets an absolute zoom and leaves fit mode.
    const std::pair<C, float> factors[] = {{C::Zoom1000, 10}, {C::Zoom800, 8},   {C::Zoom500, 5},   {C::Zoom400, 4},
                                           {C::Zoom300, 3},   {C::Zoom200, 2},   {C::Zoom100, 1},   {C::Zoom50, 0.5f},
                                           {C::Zoom33, 0.33f}, {C::Zoom25, 0.25f}, {C::Zoom20, 0.2f}, {C::Zoom12, 0.125f},
                                           {C::Zoom10, 0.1f}};
    for (const auto& [id, factor] : factors) set(id, [view, f = factor] { view->SetZoom(f); });
    set(C::EditUndo, [view] {
        // Edit undo acts on the picture only in step 10.
        if (view->Step() == 10) view->Undo();
    });
    main.AddFactsProvider([view](TCommandFacts& facts) {
        // Effect undo is offered only with undo on and an undo image holding pixels.
        facts.EffectUndoEnabled = view->UndoOn() && view->UndoImage() && view->UndoImage()->HasPixels();
    });
    // The step forms speak the catalog's language: translated with the main window's forms at
    // its first show, or at once when it is up already.
    for (QWidget* form : std::initializer_list<QWidget*>{view->OverviewForm(), view->SliderForm(), view->RedEyeForm(),
                                                         view->MirrorForm(), view->CropForm()}) {
        if (main.FirstShowDone()) TranslateForm(form);
        else main.RegisterForm(form);
    }
    return view;
}
