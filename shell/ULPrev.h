// TLPreviewForm: the layout preview window, the layout slot's main view. It owns the program's
// one layout view (TVorlage) inside a scroll box with rulers and a corner zoom button, sizes
// the page by the zoom, turns the view's change codes into updates of the program (status
// texts, commands, step forms), takes what is dragged from the pool windows onto areas or the
// page, and hosts the in-place text editor and the area popup menus.
//
// The window knows nothing of the main window or the step forms: what it needs of them is in
// TPreviewShellLink (filled by InstallLayoutPreview, ULPrevCommands.cpp, and by the step
// machine). A member left empty means "not there": drops and keys that need a step form then
// take the plain behaviour documented at the member.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "model/LQImage.h"
#include "model/LQSets.h"
#include "model/LQTmpl.h"
#include "shell/UPImageLayout.h"
#include "view/Vorlage.h"

class QMenu;
class QMimeData;
class QPlainTextEdit;
class QScrollArea;
class QTimer;
class TLQGrabWin;
class TBereich;
class TLPreviewForm;

// What the pool windows put on a drag to the layout view. The payload stays with the window
// that started the drag; the preview asks it through TPreviewShellLink (so nothing of another
// program's drop is ever parsed).
inline constexpr char kTextPresetMime[] = "application/x-lumquil-text-preset";
inline constexpr char kFrameMime[] = "application/x-lumquil-frame";
inline constexpr char kOrderNumberMime[] = "application/x-lumquil-order-number";
inline constexpr char kTemplateMime[] = "application/x-lumquil-template";
inline constexpr char kPageFormatMime[] = "application/x-lumquil-page-format";

// The steps the preview treats apart.
namespace lqstep {
constexpr int Start = 1, Pages = 2, Layout = 3, Print = 4, Details = 6, Order = 8, Modern = 9,
              Text = 19, Arrange = 20;
}

struct TPreviewShellLink {
    // ---- the step machine
    std::function<int()> CurrentStep;                 // empty: step 9 (free editing)
    // Whether a step form's "Auswahl" is enabled (start 1, pages 2, layout 3, text 19, frames
    // 6). Empty: enabled.
    std::function<bool(int step)> TakeEnabled;
    std::function<void()> RefreshStepForm;            // the current step form's refresh
    // The start step's "Auswahl" for a template. Empty: the template as a new layout.
    std::function<void(const TLQTemplate&)> ChooseTemplate;
    // The page step's "Auswahl" for a page format. Empty: the page applied, areas kept.
    std::function<void(const TLQPage&)> ChoosePage;
    // The text step's "Auswahl": the preset into `area`. Empty: the preset applied to it.
    std::function<void(TBereich& area, const TLQText&)> AssignText;
    // The layout step's cut menu for one image dropped on an image area, at `global`, the
    // automatic cut marked as default when `autoDefault`. Empty: assigned with the automatic
    // cut.
    std::function<void(TBereich& area, TLQImageRef image, QPoint global, bool autoDefault)> CutMenu;
    // Keys of the step forms' buttons: the layout step's columns and rows (dx, dy = ±1), the
    // arrange step's move buttons and "größer"/"kleiner" (+1/−1). Empty: the arrows and the
    // size keys move and size the selection by a pixel.
    std::function<void(int dx, int dy)> ColumnsRows;
    std::function<void(int dx, int dy)> MoveButton;
    std::function<void(int grow)> SizeButton;

    // ---- the pools
    std::function<std::vector<TLQImageRef>()> MarkedImages;  // the image pool's dragged images
    std::function<std::optional<TLQText>()> DraggedText;
    std::function<std::optional<TLQFrame>()> DraggedFrame;
    std::function<std::optional<int>()> DraggedOrderNumber;
    std::function<const TLQTemplate*()> DraggedTemplate;
    std::function<std::optional<TLQPage>()> DraggedPage;
    // The pool's image for an area that carries only a file name (after undo or loading).
    std::function<void(TLQTemplateArea&)> ResolveAreaImage;
    std::function<void()> RepaintPool;
    std::function<void()> ReloadTemplatePool;      // change 22
    std::function<QString()> TemplateCategory;     // the template pool's category (the save dialog's template folder)

    // ---- the main window
    std::function<void(const QString&)> SetHint;   // the default hint text
    std::function<void(const QString&)> SetStatus;
    std::function<void()> UpdateCommands;
    std::function<void()> RepaintStatusBar;       // changes 20, 21
    std::function<void(bool)> HelpLinesChecked;   // "&Hilfslinien"'s check mark follows the step
    std::function<bool()> PrintableChecked;       // "&Druckbarer Bereich"; empty: the option
    std::function<bool()> SnapChecked;            // "A&m Gitter ausrichten"; empty: the option
    std::function<void(TBereich&)> FontDialog;    // "&Schriftart..." (the font pool's dialog)
};

// A ruler along the top or left of the scroll box: centimetres or inches (the display unit),
// its zero at the page's edge.
class TLQRuler : public QWidget {
public:
    TLQRuler(Qt::Orientation orientation, QWidget* parent);
    // Where the page begins in the ruler's coordinates and its pixels per centimetre.
    void SetScale(int origin, double pixelsPerCm);
    int Origin() const { return FOrigin; }
    double PixelsPerCm() const { return FPixelsPerCm; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation FOrientation;
    int FOrigin = 0;
    double FPixelsPerCm = 0;
};

class TLPreviewForm : public QWidget {
public:
    explicit TLPreviewForm(QWidget* parent = nullptr);
    ~TLPreviewForm() override;

    TVorlage& Preview() const { return *FPreview; }
    QScrollArea* ScrollBox() const { return FScrollBox; }
    TLQRuler* TopRuler() const { return FTopRuler; }
    TLQRuler* LeftRuler() const { return FLeftRuler; }
    QWidget* TopleftBox() const { return FTopleftBox; }
    QPlainTextEdit* PrevMemo() const { return FPrevMemo; }
    // The crop pan window laid over an image area on a double click (null until first used).
    TLQGrabWin* CropWindow() const { return FGrabWin; }
    bool CropWindowOpen() const;
    QMenu* PreviewPop() const { return FPreviewPop; }
    QMenu* AreaPop() const { return FAreaPop; }
    QMenu* SelectorPop() const { return FSelectorPop; }
    TPreviewShellLink Link;

    // ---- showing
    void SetRulersVisible(bool on);
    bool RulersVisible() const;
    // The view set up for `step`: steps 1 and 4 read-only without undo history, the others
    // editable; grid from the settings; the page laid out. Without a layout the view is hidden.
    void ShowForStep(int step);
    // Lays the page out in the scroll box (zoom, read-only margins, centring).
    void PreviewResize();
    void BeginUpdate(bool lockRepaint);
    void EndUpdate(bool lockRepaint);

    // ---- zoom: × 1.1 or ÷ 1.1 about `at` (view pixels), else the current area's centre,
    // else the middle of what is visible. 0 fits the page into the window, centred.
    float Zoom() const { return FZoom; }
    void SetZoom(float zoom, std::optional<QPoint> about = std::nullopt);
    void ZoomIn(std::optional<QPoint> at = std::nullopt);
    void ZoomOut(std::optional<QPoint> at = std::nullopt);

    // ---- change notifications (the view's and the program's own codes)
    void PreviewChange(int code);
    // The default hint: page size, and the current area's place, size, frame and file.
    QString HintText() const;
    // The single selected area, the current one.
    TBereich* CurrentArea() const;

    // ---- commands
    void BringToFront();
    void SendToBack();
    void CenterSelection(bool horizontal);
    void SetCurrentAsBackground(bool tiled);
    void SetImageAsBackground(TLQImageRef image, bool tiled);
    void DeleteBackground();
    void NewAreaAt(QPoint at);
    // An undo step, then the selection deleted (nothing without a selection or read-only).
    void DeleteSelection();
    // An undo step, then the font and background colour into the current text area.
    void ApplyFont(const TLQFont& font, std::int32_t backColor);
    // The key of the selection (arrows, Ctrl/Ctrl+Shift arrows, Delete, +/−, Ctrl(+Shift)+Tab).
    bool KeyDown(int key, Qt::KeyboardModifiers keys);

    // ---- in-place editing
    bool TextEditorOpen() const;
    TBereich* EditedArea() const { return FEdited; }
    // Opens the text editor over a text area (change 8); ends it, writing the text (10).
    void BeginTextEdit(TBereich& area);
    // Lays the crop pan window, one cell large, centred over an image area with a picture and
    // a crop; the pan is written back (an undo step) when a drag ends and when the editing
    // ends. A new picture coming into the area closes it without writing back.
    void BeginCropEdit(TBereich& area);
    void EndInPlaceEdit();
    void TakeCropFromWindow();

    // ---- drops (the view's area drag events and the page's)
    bool AcceptsDrag(TBereich* area, const QMimeData* data) const;
    void DropOn(TBereich* area, const QMimeData* data, QPoint at);
    // The automatic cut of an image of `pixels` (physical ratio `imageRatio`, ≤ 0: 1) into a
    // frame of ratio `areaRatio`: (0, 0, w − 1, h − 1) as a crop (left, top, width, height).
    static TLQCrop AutoCut(QSize pixels, double imageRatio, double areaRatio);
    // The drop of several marked images: from `target` on, every image area takes the next
    // image with the automatic cut. An undo step first.
    void FillAreasFrom(TBereich& target, const std::vector<TLQImageRef>& images);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void UpdateRulers();
    void ScrollTo(QPointF fraction);
    QPointF ZoomCentre(std::optional<QPoint> at) const;
    void ResolveImages();
    void DefaultChange();
    bool Take(int step) const { return !Link.TakeEnabled || Link.TakeEnabled(step); }
    int Step() const { return Link.CurrentStep ? Link.CurrentStep() : lqstep::Modern; }
    QPointF CmAt(QPoint at) const;
    void DropOnPage(const QMimeData* data, QPoint at);
    void DropImages(TBereich& area, const std::vector<TLQImageRef>& images, QPoint at);
    void DropTextPreset(TBereich* area, const TLQText& text, QPoint at);
    void HighlightFrom(TBereich* area, int count);
    void PlaceTextEditor();
    void UpdateAreaPopup();

    TVorlage* FPreview = nullptr;
    QScrollArea* FScrollBox = nullptr;
    QWidget* FCanvas = nullptr;
    TLQRuler* FTopRuler = nullptr;
    TLQRuler* FLeftRuler = nullptr;
    QWidget* FTopleftBox = nullptr;
    QPlainTextEdit* FPrevMemo = nullptr;
    QMenu* FPreviewPop = nullptr;
    QMenu* FAreaPop = nullptr;
    QMenu* FSelectorPop = nullptr;
    QAction* FDeleteBackgroundItem = nullptr;
    QPoint FPopupAt;
    float FZoom = 1;
    int FUpdateLock = 0;
    int FRepaintLock = 0;
    TBereich* FEdited = nullptr;
    TLQGrabWin* FGrabWin = nullptr;
    std::vector<TBereich*> FHighlighted;
    bool FShown = false;
};

// Puts `preview` into the main window's layout slot and gives the main window's commands
// (zoom, undo and redo, clipboard, delete, new and open layout, …) their handlers.
class TMainForm;
void InstallLayoutPreview(TMainForm& mainForm, TLPreviewForm& preview);
