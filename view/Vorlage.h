// TVorlage: the layout view. It shows one page of a layout and lets the user edit it: it owns
// the template being edited, one area control (TBereich) per area, the selector with its
// rubber band, and the undo and redo snapshots. It paints the page (background, printable
// area, grid), switches edit modes, creates, deletes and numbers areas, copies and pastes them
// through the clipboard, and hands printing, the bitmap export and saving to their jobs.
//
// Every change is reported through one event, OnChange, with a change code (the constants
// below). The window holding the view sizes and scrolls it (Zoom is only a number to it) and
// turns the codes into updates of the program. The view and its areas live on the
// user-interface thread; it never runs the event loop itself.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/LQMeasures.h"
#include "model/LQTmpl.h"
#include "view/VorlageJobs.h"

class QMenu;
class QMimeData;
class TBereich;
class TLQSelector;
class TAreaFocusHandler;

// The tools of the view, in this order.
enum TLQEditMode {
    emSelect,     // click selects (Shift adds), drag moves or resizes, a band selects
    emRotate,     // as emSelect, but dragging a handle turns the area
    emEdit,       // dragging inside an image area moves or resizes its crop
    emZoomIn,     // a band or a click zooms (the holder decides)
    emZoomOut,
    emFrame,      // a band draws a new image area
    emText,       // clicks are the holder's (text areas from the text pool)
    emMark,       // clicks add areas to the selection
    emOrder,      // clicks number image areas 1, 2, 3, ...
    emLine,       // a band draws a line, a rectangle or an ellipse
    emRectangle,
    emEllipse,
};

// Change codes of OnChange.
namespace lqchange {
constexpr int AreaChanged = 0;         // geometry or content of an area
constexpr int AreasDeleted = 1;        // areas deleted or renumbered
constexpr int Zoom = 5;
constexpr int PageSize = 6;
constexpr int Dragging = 7;            // a drag runs: the selector's status text changed
constexpr int DragEnded = 8;
constexpr int Selection = 10;          // the selection changed, or an area's popup was asked for
constexpr int TemplateReplaced = 11;
constexpr int ImageAboutToChange = 12;
constexpr int CropChanged = 13;
constexpr int Background = 15;
constexpr int EditMode = 18;
constexpr int PrintEnded = 20;         // PrintCount changed
constexpr int SaveCount = 21;
constexpr int SavedIntoTemplates = 22;
constexpr int AreasPasted = 24;
constexpr int TemplateLoading = 25;
}  // namespace lqchange

// The union of the selected areas in centimetres.
struct TLQCmBounds {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// What the clipboard offers, for enabling commands. Read once per change of its contents: on
// X11 every look at the clipboard is a round trip to the display server (and to the program
// that owns the selection), and the commands' enabling looks at every refresh (a start made
// some 2,200 of them). User-interface thread only.
struct TClipboardOffer {
    bool Image = false;  // a picture
    bool Areas = false;  // areas copied by Lumquil
};
TClipboardOffer ClipboardOffer();

class TVorlage : public QWidget {
public:
    using TChangeEvent = std::function<void(TVorlage* sender, int changes, bool& allowChange)>;
    using TDropFileEvent = std::function<void(TVorlage* sender, const QString& fileName)>;
    // Something of the program's own (not files) dragged over an area or the page (area null).
    using TDragOverEvent = std::function<void(TVorlage* sender, TBereich* area, const QMimeData* data, QPoint at, bool& accept)>;
    using TDragDropEvent = std::function<void(TVorlage* sender, TBereich* area, const QMimeData* data, QPoint at)>;
    // Mouse events the holder may act on (for an area: the area; for the page: null). The
    // view has done its own part before they are called.
    using TMouseEvent = std::function<void(TVorlage* sender, TBereich* area, Qt::MouseButton button,
                                           Qt::KeyboardModifiers keys, QPoint at)>;
    // A key pressed while the selection has the keyboard focus; set `handled` to keep the
    // view's own handling (arrows move the selection, Delete deletes it) from running.
    using TKeyEvent = std::function<void(TVorlage* sender, int key, Qt::KeyboardModifiers keys, bool& handled)>;

    explicit TVorlage(QWidget* parent = nullptr);
    ~TVorlage() override;

    // ---- properties ----
    TLQEditMode EditMode() const { return FEditMode; }
    // Modes that draw or zoom clear the selection; every change resets the numbering counter.
    void SetEditMode(TLQEditMode mode);
    float Zoom() const { return FZoom; }
    // Clamped to 1..10; an equal value changes nothing.
    void SetZoom(float zoom);
    float GridWidth() const { return FGridWidth; }
    float GridHeight() const { return FGridHeight; }
    void SetGrid(float width, float height);
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool on);
    bool ShowPrintable() const { return FShowPrintable; }
    // Switching it on also takes the printer's metrics anew (RefreshPrinterMetrics); on a view
    // without a template, when a template first paints them.
    void SetShowPrintable(bool on);
    bool FitToPage = true;  // areas stay on the page while laid out and dragged
    QString DragStretchSize, DragStretchDist, DragStretchCount;  // stored for the holder
    bool ReadOnly() const { return FReadOnly; }
    // Read-only clears the selection.
    void SetReadOnly(bool on);
    bool Editable() const { return !FReadOnly; }
    bool HelpLines() const { return FHelpLines; }
    void SetHelpLines(bool on);
    QMenu* AreaPopupMenu = nullptr;   // opened on an area (not owned)
    QMenu* PagePopupMenu = nullptr;   // opened on the empty page (not owned)
    bool IsPrinting() const { return FPrintCount > 0; }
    bool IsSaving() const { return FSaveCount > 0; }
    bool ThreadedPrinting = false;
    bool ThreadedSaving = false;
    TLQSelector& Selector() const { return *FSelector; }
    bool ResolvedSize = false;        // text areas are measured with placeholders expanded
    bool DropFilesEnabled() const { return FDropFiles; }
    void SetDropFilesEnabled(bool on);
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);
    // While on, images and texts are not drawn, only outlines (scrolling, quick zooming).
    bool OutlineMode() const { return FOutlineMode; }
    void SetOutlineMode(bool on);
    // Images are placed into their cells keeping their aspect instead of stretched.
    bool Letterbox() const { return FLetterbox; }
    void SetLetterbox(bool on);
    bool SavedIntoTemplates = false;  // a running threaded save goes into the template folder

    TChangeEvent OnChange;
    TDropFileEvent OnDropFile;
    TDragOverEvent OnAreaDragOver;
    TDragDropEvent OnAreaDragDrop;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseEvent OnDoubleClick;
    TKeyEvent OnKeyDown;

    // Fires OnChange and answers its AllowChange.
    bool Change(int code);

    // ---- the template ----
    // The template being edited, made empty when first asked for.
    TLQTemplate& Template();
    bool HasTemplate() const { return FTemplate != nullptr; }
    bool Modified() const { return FTemplate && FTemplate->Modified; }
    void SetModified(bool modified);
    // Shows a copy of `source` (change 25 first, 11 last); zoom 1, no undo history. As a new
    // layout the copy gets a new layout's name.
    void LoadTemplate(const TLQTemplate& source, bool asNewLayout);
    // Shows a copy of `snapshot` that holds the very images (undo and redo); zoom, name and
    // the undo history stay.
    void RestoreTemplate(const TLQTemplate& snapshot);
    // An empty layout named "(" + text 1046 + n + ")", n counting up in the process.
    void NewLayout();
    // No template, no areas.
    void ClearTemplate();
    // Takes the page's size; areas wholly outside it are pulled in (keepAreas) or deleted.
    void ApplyPageFormat(const TLQPage& page, bool keepAreas);
    // True when every area reaches onto the page (right and bottom ≥ 0, left and top within it).
    bool FitsPage(const TLQPage& page) const;
    // A page of the current printer's paper size (A4 when the printer cannot be asked).
    static TLQPage PageFromPrinter();
    // Replaces the background area by `area` (named "Background", first in the list); null
    // removes it. Change 15.
    void SetBackground(std::unique_ptr<TLQTemplateArea> area);
    bool HasBackground() const;
    TLQTemplateArea* GetBackground() const;
    // A page format that overrides the template's page size while its width is > 0. The view
    // keeps its own copy; empty: none.
    void SetPageFormat(const std::optional<TLQPage>& page);
    const std::optional<TLQPage>& PageFormat() const { return FPageFormat; }

    // ---- measures ----
    float PageWidth() const;
    float PageHeight() const;
    // Round(view width × cm / page width); 0 without a page.
    int ToPixelsX(double cm) const;
    int ToPixelsY(double cm) const;
    // View pixels per centimetre (0 without a page).
    double PixelsPerCmX() const;
    double PixelsPerCmY() const;
    // The view size at which the page fills `available` keeping its aspect (the holder sizes
    // the view with it: zoom × its visible size).
    QSize FittedSize(const QSize& available) const;

    // ---- areas ----
    // A new area ("NewAreaX"): a position of 0 takes the cascade, a size of 0 gives 3.5 × 4.5
    // cm. The area becomes the single selection when the view is editable. Null without a
    // template.
    TBereich* NewArea(float height, float width, float top, float left);
    // A new image area with one cell of the image's size, centred on the pixel point (x, y)
    // (0: the page's offsets), kept on the page. Null without a page or when the image has
    // no size.
    TBereich* DropImage(TLQImageRef image, int x, int y);
    // A new text area of the text's area size at the pixel point (0: the cascade).
    TBereich* DropText(const TLQText& text, int x, int y);
    // The area of the band just drawn in emFrame, emLine, emRectangle or emEllipse (RubberRect):
    // an image area of one cell, or a shape; the mode returns to emSelect and the area is
    // selected. Null when the band is empty or the mode draws nothing.
    TBereich* NewAreaFromBand();
    void DeleteArea(TBereich* area);
    void DeleteSelected();
    void SetNumberOfSelected(int number);
    void Renumber();
    TLQCmBounds SelectionBounds() const;
    // The selected area when exactly one is selected in an editable view, else null.
    TBereich* SingleSelected() const;
    // The area controls in list order (Renumber sorts them by number).
    int AreaCount() const { return int(FAreaControls.size()); }
    TBereich* AreaControl(int index) const { return FAreaControls[std::size_t(index)].get(); }
    TBereich* ControlOf(const TLQTemplateArea* area) const;
    // The topmost area under a view point, null on the empty page.
    TBereich* AreaAt(QPoint at) const;
    // Every area laid out anew (the holder calls it after sizing the view).
    void LayoutAreas();

    // ---- undo and redo: whole-template snapshots ----
    // Snapshot before an edit; marks the template modified.
    void PushUndo();
    void Undo();
    void Redo();
    bool CanUndo() const { return !FUndoStack.empty(); }
    bool CanRedo() const { return !FRedoStack.empty(); }
    void ClearUndo();

    // ---- clipboard ----
    void CopySelected();
    // Pastes areas copied by a view; answers false (nothing changed) when the clipboard holds
    // none or a damaged record.
    bool Paste();
    // Whether areas copied by this or another Lumquil are on the clipboard (from
    // ClipboardOffer: for enabling the command; Paste reads the clipboard afresh).
    bool CanPaste() const;
    // The copies of areas read from clipboard bytes, placed as a paste places them: moved so
    // that the first lands at `target` (cm) or, without one, 0.5 cm right and down. Answers
    // false and changes nothing for bytes that are not a complete, valid record. (Paste
    // reads the clipboard into this.)
    bool PasteBytes(const QByteArray& bytes, std::optional<QPointF> target);

    // ---- jobs ----
    // The page as a BMP file of Round(dpi × page size / 2.54) pixels; false (after text
    // 1286) when that bitmap cannot be made.
    bool ExportBitmap(const QString& path, int dpi);
    // Prints the view's page (its page size), or another template with its own page size.
    // A job counts in PrintCount from start to end (change 20 each time).
    bool Print(std::unique_ptr<TLQViewPrinter> printer = nullptr);
    bool PrintTemplate(const TLQTemplate& source, std::unique_ptr<TLQViewPrinter> printer = nullptr);
    // Saves the layout to `path` with its images per `imageMode` (0 no image paths, 2..5 as
    // the save options say; 3 stores `imageFolder` as the layout's image folder): directly,
    // or on a save thread when ThreadedSaving is on. A save counts in SaveCount (change 21);
    // a save into the template folder fires 22 when it succeeded. On success (for a thread:
    // once it started) the undo history and Modified are cleared; a failure is shown.
    // Defined with the layout saving (view/VorlageSave.cpp).
    bool Save(const QString& path, int imageMode, const QString& imageFolder);
    int PrintCount() const { return FPrintCount; }
    int SaveCount() const { return FSaveCount; }
    // A job of this view started (+1) or ended (−1): change 20 or 21.
    void ChangePrintCount(int delta);
    void ChangeSaveCount(int delta);

    // ---- rubber band ----
    bool RubberActive() const { return FRubberActive; }
    // The last band drawn on the page (view pixels, normalised), for the holder.
    QRect RubberRect() const { return FRubberRect; }
    void CancelRubber();

    // ---- for the area controls and the selector ----
    int NumberCounter = 0;  // running number for emOrder clicks
    float CascadeX = 0, CascadeY = 0;
    TAreaFocusHandler& FocusHandler() const { return *FFocusHandler; }
    // The next number for an image area: one after the last of the leading run of numbered
    // areas when sorted by number (numbered first, ascending).
    int NextAreaNumber() const;
    // The printer metrics the hatching uses, asked when printable display is switched on.
    void RefreshPrinterMetrics();
    // Repaints a part of the view (a control's rectangle).
    void InvalidateRect(const QRect& rect);
    // The background tile is made again on the next paint.
    void DropBackgroundTile();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TBereich;
    friend class TSelector;
    friend class TLQSelector;
    friend class TAreaFocusHandler;

    // Controls for every area of the template but the background.
    void CreateControls();
    TBereich& AddControl(TLQTemplateArea& area);
    void RemoveAllControls();
    void RemoveControl(TBereich* control);
    // The control's place among the controls and the area's place in the template follow
    // SetZOrder.
    void MoveToFront(TBereich& control, bool topMost);
    void SetTemplate(std::unique_ptr<TLQTemplate> replacement);
    // Shows `snapshot` itself (undo and redo hand theirs over).
    void TakeSnapshot(std::unique_ptr<TLQTemplate> snapshot);
    static int NextLayoutNumber();
    static QString NewLayoutName();
    // A new area at a place in cm (no cascade), laid out and selected.
    TBereich* AddArea(float left, float top, float width, float height);
    bool StartPrintJob(std::unique_ptr<TLQTemplate> job, const TLQJobSettings& settings,
                       std::unique_ptr<TLQViewPrinter> printer);
    // A snapshot sharing the images.
    std::unique_ptr<TLQTemplate> Snapshot() const;
    // Undo (from the undo stack to the redo stack) or redo (the other way).
    void Step(std::vector<std::unique_ptr<TLQTemplate>>& from, std::vector<std::unique_ptr<TLQTemplate>>& to);

    void PageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at);
    void PageMouseMove(QPoint at);
    void PageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at);
    // The default keys of the selection (arrows move it, Delete deletes it).
    void SelectionKey(int key, Qt::KeyboardModifiers keys);
    void OpenPopup(QMenu* menu, QPoint at);
    void AcceptDrag(QDragMoveEvent* event);
    // Reads `bytes` and appends the areas (`images`: the very images of the copied areas,
    // when the copy is this program's).
    bool PasteAreas(const QByteArray& bytes, std::optional<QPointF> target, const std::vector<TLQImageRef>& images);

    void PaintBackground(QPainter& p, const QRect& exposed);
    void PaintPrintable(QPainter& p);
    void PaintGrid(QPainter& p, const QRect& exposed);

    std::unique_ptr<TLQTemplate> FTemplate;
    std::vector<std::unique_ptr<TBereich>> FAreaControls;
    std::unordered_map<const TLQTemplateArea*, TBereich*> FControlOf;
    std::vector<std::unique_ptr<TLQTemplate>> FUndoStack, FRedoStack;
    std::optional<TLQPage> FPageFormat;
    std::unique_ptr<TLQSelector> FSelector;
    TAreaFocusHandler* FFocusHandler = nullptr;  // a child widget

    TLQEditMode FEditMode = emSelect;
    float FZoom = 1;
    float FGridWidth = 0, FGridHeight = 0;
    bool FShowGrid = false;
    bool FShowPrintable = false;
    bool FReadOnly = false;
    bool FHelpLines = true;
    bool FDropFiles = true;
    bool FOutlineMode = false;
    bool FLetterbox = false;
    QColor FColor = Qt::white;
    int FPrintCount = 0;
    int FSaveCount = 0;
    TLQPrinterMetrics FPrinter;
    bool FPrinterPending = false;  // FPrinter is to be taken anew before it is painted

    bool FRubberActive = false;
    QPoint FRubberStart;
    QPoint FRubberEnd;
    QRect FRubberRect;

    // One background cell at screen size (device pixels), the background image's screen copy
    // and pixel size as last taken, and the image they were taken from.
    QImage FBackgroundTile;
    QImage FBackgroundPreview;
    QSize FBackgroundPixels;
    TLQImageRef FBackgroundImage;
};
