// The main window's command table: every menu item and tool button of the main window, its
// designed German caption, shortcut and tag, and the rule that enables it. The rules read one
// value, TCommandFacts, which the main window gathers from the windows in its slots each time
// UpdateCommands runs; so the rules are plain functions, and a window that is not there yet
// simply leaves its facts at "absent".
#pragma once

#include <QKeySequence>
#include <QRectF>
#include <QString>

#include <optional>
#include <span>

// Menus and sub-menus that carry commands; the order is the menu bar's.
enum class TMainMenu {
    File, Edit, View, Layout, Image, Text, Help,
    ZoomFactor, Toolbars, CenterArea, AsBackground, SavePool, SingleEffects, TextAlign,
    None,  // tool bar only
};

enum class TMainCommand {
    // "&Datei"
    FileNew, FileOpen, FileSave, FileSaveAs, FileOpenImages, FileSaveImage, FileScan,
    FileScannerSetup, FilePrint, FilePrinterSetup, FileExit,
    // "&Bearbeiten"
    EditUndo, EditRedo, EditCut, EditCopy, EditPaste, EditDelete, EditSnapToGrid,
    EditToFront, EditToBack, EditSettings,
    // "&Ansicht"
    ViewZoomIn, ViewZoomOut, ViewFitWindow,
    Zoom1000, Zoom800, Zoom500, Zoom400, Zoom300, Zoom200, Zoom100, Zoom50, Zoom33, Zoom25,
    Zoom20, Zoom12, Zoom10,
    ViewClassic, ViewToolbarStandard, ViewToolbarFrame, ViewToolbarDetails, ViewRulers,
    ViewHelpLines, ViewPrintable,
    // "&Layout"
    LayoutPageSize, LayoutNewArea, LayoutCenterHorz, LayoutCenterVert, LayoutBackStretched,
    LayoutBackTiled, LayoutDeleteBackground, LayoutAreaMeasures, LayoutAssign,
    // "B&ild"
    ImageClearPool, ImageSaveAll, ImageSaveUnsaved, ImageSaveUsed, ImageTurnLeft,
    ImageTurnRight, ImageCut, ImageEdit, EffectBrightness, EffectContrast, EffectSharpness,
    EffectColours, EffectGrey, EffectInvert, EffectMirror, EffectRedEye, ImageVideo,
    // "&Text"
    TextFont, TextAlignLeft, TextAlignCenter, TextAlignRight, TextSavePreset,
    // "&Hilfe"
    HelpContents, HelpSearch, HelpUsing, HelpStep, HelpFaq, HelpAbout,
    // tool bars only: "Druckvorschau", the edit modes of "Bereiche", its delete and align
    // buttons and the align menu's ten entries, the two hidden turn buttons
    ToolPrintPreview,
    ModeSelect, ModeRotate, ModeEdit, ModeZoom, ModeNewImage, ModeNewText, ModeMark,
    ModeOrder, ModeLine, ModeRect, ModeCircle,
    ToolDelete, ToolAlign,
    AlignLeft, AlignHorzMiddle, AlignRight, AlignEqualWidth, AlignHorzGaps, AlignTop,
    AlignVertMiddle, AlignBottom, AlignEqualHeight, AlignVertGaps,
    ToolTurnLeft, ToolTurnRight,
    Count
};

struct TCommandInfo {
    TMainCommand Id;
    TMainMenu Menu;
    const char* Name;      // object name of the action
    const char* Caption;   // designed caption (German), kept when the catalog has none
    QKeySequence Shortcut;
    int Tag;               // caption = tag × 10 + 10000, hint + 1, tips + 5 .. + 9; 0: no texts
    bool Checkable = false;
};

// Every command, in menu order.
std::span<const TCommandInfo> CommandTable();
const TCommandInfo& CommandInfo(TMainCommand id);

// Tags of the main window's other translated parts (menus, tool bars, controls).
struct TMenuInfo {
    TMainMenu Menu;
    TMainMenu Parent;     // None for the menu bar's own menus
    const char* Name;
    const char* Caption;
    int Tag;
};
std::span<const TMenuInfo> MenuTable();

// The main window itself: its tips (the tip shown after a layout was opened at start).
inline constexpr int kMainFormTag = 100;

// Slot kinds (which pool window or layout view is shown where).
enum TLayoutSlotKind { kWelcomeView = 0, kLayoutPreview = 1, kSinglePicture = 2 };
enum TPoolSlotKind { kTemplatePool = 0, kPagePool = 1, kFramePool = 2, kImagePool = 3, kTextPool = 4,
                     kOrderPool = 10, kPrintSettings = 11, kEmptyPool = 26 };

// The current area, as the "Details" tool bar shows it (centimetres).
struct TAreaFacts {
    enum Kind { Image, Text, Draw, Frame } Page = Frame;
    float Left = 0, Top = 0, Width = 0, Height = 0;
    int Angle = 0;
    float CellWidth = 0, CellHeight = 0, GapX = 0, GapY = 0;
    int StretchPercent = 0;        // image areas: frame width × 100 / natural image width
    QString FontName;
    int FontSize = 12;
    int Alignment = 0;             // 0 left, 1 right, 2 centre
    float LineWidth = 0;
    bool Transparent = true;
};

// One measure of the current area typed into the area-measures step or the "Details" tool
// bar: positions and sizes in centimetres, the angle in degrees, the stretch factor in percent
// of the image's natural width (for a text area: its font size), the font size in points, a
// shape's line width in centimetres.
enum class TAreaMeasure { Left, Top, Right, Bottom, FrameWidth, FrameHeight, GapX, GapY, Stretch, FontSize, Angle, LineWidth };

// What the commands depend on. The main window fills the first block itself; the windows in
// its slots fill the rest through their facts providers.
struct TCommandFacts {
    int Step = 1;
    int LayoutSlot = kWelcomeView;
    int PoolSlot = kTemplatePool;
    bool ScannerAvailable = false;
    bool VideoAvailable = false;   // a capture device exists (the video command fills it)

    // the layout view of the layout preview
    bool LayoutPresent = false;    // the preview is in the layout slot and its view holds a layout
    bool ReadOnly = false;
    bool Modified = false;
    QString LayoutFileName;        // "(" … ")" names an unnamed layout
    bool CanUndo = false, CanRedo = false;
    bool Selection = false;        // the selector has areas attached
    bool CurrentArea = false;      // a focused area
    bool CurrentAreaHoldsImage = false;  // … an image area that holds an image
    bool CurrentAreaIsText = false;
    bool HasBackground = false;
    float Zoom = 1;
    bool ZoomBoxShowsPercent = false;  // the preview's scroll box and the view differ by > 29 px
    bool Saving = false, Printing = false;
    bool PrintThreaded = false;        // the running print job has a thread of its own
    std::optional<TAreaFacts> Area;    // the current area
    std::optional<QRectF> SelectionBounds;  // several areas, none current

    // the pools and the other windows
    bool PoolHasImages = false;
    bool PoolSaveButtonEnabled = false;
    bool EffectUndoEnabled = false;    // step 10's undo button
    bool TextPoolAddEnabled = false;
    std::optional<bool> TakeButtonEnabled;  // the current step form's "Auswahl", when it has one
    bool ClipboardHasImage = false;
    bool ClipboardHasAreas = false;    // the layout view's own area format
};

// The design's enabling rule of a command (without asking whether its window exists).
bool CommandEnabled(TMainCommand id, const TCommandFacts& f);
// Commands that are shown only in some states; all others are always visible.
bool CommandVisible(TMainCommand id, const TCommandFacts& f);

// The "&Speichern" rule on its own: the close query asks the save question exactly then.
bool LayoutNeedsSaving(const TCommandFacts& f);
// An unnamed layout's file name begins with "(".
bool IsUnnamedLayout(const QString& fileName);
