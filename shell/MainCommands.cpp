/*
 * Holds the main window's command table and menu table, plus the plain rules that decide from one
 * TCommandFacts value whether each command is enabled and shown. kCommands must list the commands
 * in TMainCommand order, because CommandInfo indexes it by the enum value and its assert checks
 * the entry's Id. kMenus lists each menu with its parent, the menu-bar menus first. CommandEnabled
 * and CommandVisible are switches over the id that read only the facts, so they can be called in
 * any order and as often as needed. LayoutNeedsSaving is the same rule the close query uses.
 */
#include "shell/MainCommands.h"

#include <array>
#include <cassert>

namespace {

using C = TMainCommand;
using M = TMainMenu;

// Wraps a key plus its Qt modifier flags, combined with |, into a one-key sequence. Entries
// without a shortcut write {} instead, which gives an empty sequence.
QKeySequence keys(int k) { return QKeySequence(k); }

// Captions are the designed German texts; the catalogs repeat them under the tag's caption
// number, so that another catalog can replace them.
const std::array<TCommandInfo, size_t(C::Count)> kCommands = {{
    {C::FileNew, M::File, "MMFileNew", "&Neu", keys(Qt::CTRL | Qt::Key_N), 120},
    {C::FileOpen, M::File, "MMFileOpen", "&Öffnen...", keys(Qt::CTRL | Qt::Key_O), 121},
    {C::FileSave, M::File, "MMFileSave", "&Speichern", keys(Qt::CTRL | Qt::Key_S), 122},
    {C::FileSaveAs, M::File, "MMFileSaveAs", "Speichern &Unter...", {}, 123},
    {C::FileOpenImages, M::File, "MMFileOpenImages", "Bilder ö&ffnen...", {}, 124},
    {C::FileSaveImage, M::File, "MMFileSaveImage", "B&ild speichern unter...", {}, 125},
    {C::FileScan, M::File, "MMFileScan", "S&cannen...", {}, 126},
    {C::FileScannerSetup, M::File, "MMFileScannerSetup", "Scanner Setu&p", {}, 127},
    {C::FilePrint, M::File, "MMFilePrint", "&Drucken...", keys(Qt::CTRL | Qt::Key_P), 128},
    {C::FilePrinterSetup, M::File, "MMFilePrinterSetup", "Drucker&einrichtung...", {}, 129},
    {C::FileExit, M::File, "MMFileExit", "&Beenden", {}, 130},

    {C::EditUndo, M::Edit, "MMEditUndo", "&Rückgängig", keys(Qt::CTRL | Qt::Key_Z), 131},
    {C::EditRedo, M::Edit, "MMEditRedo", "&Wiederrufen", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), 132},
    {C::EditCut, M::Edit, "MMEditCut", "&Ausschneiden", keys(Qt::CTRL | Qt::Key_X), 133},
    {C::EditCopy, M::Edit, "MMEditCopy", "&Kopieren", keys(Qt::CTRL | Qt::Key_C), 134},
    {C::EditPaste, M::Edit, "MMEditPaste", "&Einfügen", keys(Qt::CTRL | Qt::Key_V), 135},
    {C::EditDelete, M::Edit, "MMEditDelete", "L&öschen", {}, 136},
    {C::EditSnapToGrid, M::Edit, "MMEditSnapToGrid", "A&m Gitter ausrichten", keys(Qt::CTRL | Qt::Key_G), 137, true},
    {C::EditToFront, M::Edit, "MMEditToFront", "Nach &vorne setzen", {}, 138},
    {C::EditToBack, M::Edit, "MMEditToBack", "&Nach hinten setzen", {}, 139},
    {C::EditSettings, M::Edit, "MMEditSettings", "Einste&llungen...", {}, 140},

    {C::ViewZoomIn, M::View, "MMViewZoomIn", "&Zoom +", keys(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus), 141},
    {C::ViewZoomOut, M::View, "MMViewZoomOut", "Z&oom -", keys(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus), 142},
    {C::ViewFitWindow, M::View, "MMViewFitWindow", "&Fenstergröße", keys(Qt::CTRL | Qt::Key_W), 143},
    {C::Zoom1000, M::ZoomFactor, "MMZoom1000", "1000 %", {}, 0},
    {C::Zoom800, M::ZoomFactor, "MMZoom800", "800 %", {}, 0},
    {C::Zoom500, M::ZoomFactor, "MMZoom500", "500 %", {}, 0},
    {C::Zoom400, M::ZoomFactor, "MMZoom400", "400 %", {}, 0},
    {C::Zoom300, M::ZoomFactor, "MMZoom300", "300 %", {}, 0},
    {C::Zoom200, M::ZoomFactor, "MMZoom200", "200 %", {}, 0},
    {C::Zoom100, M::ZoomFactor, "MMZoom100", "100 %", {}, 0},
    {C::Zoom50, M::ZoomFactor, "MMZoom50", "50 %", {}, 0},
    {C::Zoom33, M::ZoomFactor, "MMZoom33", "33 %", {}, 0},
    {C::Zoom25, M::ZoomFactor, "MMZoom25", "25 %", {}, 0},
    {C::Zoom20, M::ZoomFactor, "MMZoom20", "20 %", {}, 0},
    {C::Zoom12, M::ZoomFactor, "MMZoom12", "12 %", {}, 0},
    {C::Zoom10, M::ZoomFactor, "MMZoom10", "10 %", {}, 0},
    {C::ViewClassic, M::View, "MMViewClassic", "&Klassische Steuerung", {}, 144, true},
    {C::ViewToolbarStandard, M::Toolbars, "MMViewToolbarStandard", "&Standard", {}, 145, true},
    {C::ViewToolbarFrame, M::Toolbars, "MMViewToolbarFrame", "&Rahmen", {}, 146, true},
    {C::ViewToolbarDetails, M::Toolbars, "MMViewToolbarDetails", "&Details", {}, 147, true},
    {C::ViewRulers, M::View, "MMViewRulers", "&Lineale", {}, 148, true},
    {C::ViewHelpLines, M::View, "MMViewHelpLines", "&Hilfslinien", {}, 149, true},
    {C::ViewPrintable, M::View, "MMViewPrintable", "&Druckbarer Bereich", {}, 150, true},

    {C::LayoutPageSize, M::Layout, "MMLayoutPageSize", "&Seitengröße einstellen", {}, 151},
    {C::LayoutNewArea, M::Layout, "MMLayoutNewArea", "Bereich &neu", {}, 152},
    {C::LayoutCenterHorz, M::CenterArea, "MMLayoutCenterHorz", "&horizontal", {}, 153},
    {C::LayoutCenterVert, M::CenterArea, "MMLayoutCenterVert", "&vertikal", {}, 154},
    {C::LayoutBackStretched, M::AsBackground, "MMLayoutBackStretched", "ge&streckt", {}, 155},
    {C::LayoutBackTiled, M::AsBackground, "MMLayoutBackTiled", "ge&kachelt", {}, 156},
    {C::LayoutDeleteBackground, M::Layout, "MMLayoutDeleteBackground", "Hintergrund &löschen", {}, 157},
    {C::LayoutAreaMeasures, M::Layout, "MMLayoutAreaMeasures", "Bereichsmaße &einstellen...", {}, 158},
    {C::LayoutAssign, M::Layout, "MMLayoutAssign", "Objekt zu&weisen", {}, 159},

    {C::ImageClearPool, M::Image, "MMImageClearPool", "Bilderp&ool leeren", {}, 160},
    {C::ImageSaveAll, M::SavePool, "MMImageSaveAll", "Alle Bilder", {}, 161},
    {C::ImageSaveUnsaved, M::SavePool, "MMImageSaveUnsaved", "Alle ungesicherten Bilder", {}, 162},
    {C::ImageSaveUsed, M::SavePool, "MMImageSaveUsed", "Alle verwendeten Bilder", {}, 163},
    {C::ImageTurnLeft, M::Image, "MMImageTurnLeft", "90° l&inks drehen", keys(Qt::CTRL | Qt::Key_L), 164},
    {C::ImageTurnRight, M::Image, "MMImageTurnRight", "90° &rechts drehen", keys(Qt::CTRL | Qt::Key_R), 165},
    {C::ImageCut, M::Image, "MMImageCut", "Zu&schneiden", {}, 166},
    {C::ImageEdit, M::Image, "MMImageEdit", "&Bearbeiten...", {}, 167},
    {C::EffectBrightness, M::SingleEffects, "MMEffectBrightness", "&Helligkeit", {}, 168},
    {C::EffectContrast, M::SingleEffects, "MMEffectContrast", "&Kontrast", {}, 169},
    {C::EffectSharpness, M::SingleEffects, "MMEffectSharpness", "&Schärfe", {}, 170},
    {C::EffectColours, M::SingleEffects, "MMEffectColours", "&Farben", {}, 171},
    {C::EffectGrey, M::SingleEffects, "MMEffectGrey", "&Graustufen", {}, 172},
    {C::EffectInvert, M::SingleEffects, "MMEffectInvert", "&Invertieren", {}, 173},
    {C::EffectMirror, M::SingleEffects, "MMEffectMirror", "S&piegeln", {}, 174},
    {C::EffectRedEye, M::SingleEffects, "MMEffectRedEye", "&Rotaugenkorrektur", {}, 175},

    {C::TextFont, M::Text, "MMTextFont", "S&chriftart...", {}, 176},
    {C::TextAlignLeft, M::TextAlign, "MMTextAlignLeft", "&Links", {}, 177},
    {C::TextAlignCenter, M::TextAlign, "MMTextAlignCenter", "&Zentriert", {}, 178},
    {C::TextAlignRight, M::TextAlign, "MMTextAlignRight", "&Rechts", {}, 179},
    {C::TextSavePreset, M::Text, "MMTextSavePreset", "Als Textvorlage &speichern", {}, 180},

    {C::HelpContents, M::Help, "MMHelpContents", "&Inhalt", keys(Qt::Key_F1), 181},
    {C::HelpSearch, M::Help, "MMHelpSearch", "&Suchen...", {}, 182},
    {C::HelpUsing, M::Help, "MMHelpUsing", "&Hilfe benutzen", {}, 183},
    {C::HelpStep, M::Help, "MMHelpStep", "Hilfe zum &Arbeitsschritt", keys(Qt::SHIFT | Qt::Key_F1), 184},
    {C::HelpFaq, M::Help, "MMHelpFaq", "Häufig gestellte &Fragen", {}, 185},
    {C::HelpAbout, M::Help, "MMHelpAbout", "Inf&o...", {}, 186},

    {C::ToolPrintPreview, M::None, "ToolPrintPreviewBtn", "Druckvorschau", {}, 187},
    {C::ModeSelect, M::None, "ToolMarkArrowBtn", "Selektionsmodus", {}, 188, true},
    {C::ModeRotate, M::None, "ToolTurnArrowBtn", "Rotationsmodus", {}, 189, true},
    {C::ModeEdit, M::None, "ToolEditBtn", "Bearbeitungsmodus", {}, 190, true},
    {C::ModeZoom, M::None, "ToolZoomBtn", "Zoommodus", {}, 191, true},
    {C::ModeNewImage, M::None, "ToolFrameBtn", "Neuer Bildbereich", {}, 192, true},
    {C::ModeNewText, M::None, "ToolTextBtn", "Neuer Textbereich", {}, 193, true},
    {C::ModeMark, M::None, "ToolMarkBtn", "Bereiche markieren", {}, 194, true},
    {C::ModeOrder, M::None, "ToolOrderBtn", "Bereiche numerieren", {}, 195, true},
    {C::ModeLine, M::None, "ToolLineBtn", "Neue Linie", {}, 196, true},
    {C::ModeRect, M::None, "ToolRectBtn", "Neues Rechteck", {}, 197, true},
    {C::ModeCircle, M::None, "ToolCircleBtn", "Neue Ellipse", {}, 198, true},
    {C::ToolDelete, M::None, "ToolDelBtn", "Bereich löschen", {}, 199},
    {C::ToolAlign, M::None, "ToolAlignBtn", "Bereiche anordnen", {}, 200},
    {C::AlignLeft, M::None, "AlignLeftItem", "&Links ausrichten", {}, 201},
    {C::AlignHorzMiddle, M::None, "AlignHorzMiddleItem", "&Horizontal zentieren", {}, 202},
    {C::AlignRight, M::None, "AlignRightItem", "&Rechts ausrichten", {}, 203},
    {C::AlignEqualWidth, M::None, "AlignEqualWidthItem", "&Breite angleichen", {}, 204},
    {C::AlignHorzGaps, M::None, "AlignHorzGapsItem", "Abstände hori&zonal angleichen", {}, 205},
    {C::AlignTop, M::None, "AlignTopItem", "&Oben ausrichten", {}, 206},
    {C::AlignVertMiddle, M::None, "AlignVertMiddleItem", "&Vertikal zentrieren", {}, 207},
    {C::AlignBottom, M::None, "AlignBottomItem", "&Unten ausrichten", {}, 208},
    {C::AlignEqualHeight, M::None, "AlignEqualHeightItem", "&Höhe angleichen", {}, 209},
    {C::AlignVertGaps, M::None, "AlignVertGapsItem", "Abstände verti&kal angleichen", {}, 210},
    {C::ToolTurnLeft, M::None, "ToolTurnLBtn", "+90°", {}, 211},
    {C::ToolTurnRight, M::None, "ToolTurnRBtn", "-90°", {}, 212},
}};

// Fourteen menus: the seven menu-bar menus in bar order, then the sub-menus with their parent.
// BuildMenus finds a sub-menu's row here by its Menu value. So each TMainMenu other than None must
// appear exactly once: a missing row drops that sub-menu, and a duplicate adds it twice.
const std::array<TMenuInfo, 14> kMenus = {{
    {M::File, M::None, "MMFile", "&Datei", 101},
    {M::Edit, M::None, "MMEdit", "&Bearbeiten", 102},
    {M::View, M::None, "MMView", "&Ansicht", 103},
    {M::Layout, M::None, "MMLayout", "&Layout", 104},
    {M::Image, M::None, "MMImage", "B&ild", 105},
    {M::Text, M::None, "MMText", "&Text", 106},
    {M::Help, M::None, "MMHelp", "&Hilfe", 107},
    {M::ZoomFactor, M::View, "MMZoomFactor", "Zoom&faktor", 108},
    {M::Toolbars, M::View, "MMToolbars", "&Werkzeugleisten", 109},
    {M::CenterArea, M::Layout, "MMCenterArea", "Bereich &zentrieren", 110},
    {M::AsBackground, M::Layout, "MMAsBackground", "Bereich als Hinter&grund", 111},
    {M::SavePool, M::Image, "MMSavePool", "Bilderpool speichern", 112},
    {M::SingleEffects, M::Image, "MMSingleEffects", "&Einzeleffekte", 113},
    {M::TextAlign, M::Text, "MMTextAlign", "&Ausrichtung", 114},
}};

// Linear search of a short literal list; an empty list gives false.
bool oneOf(int step, std::initializer_list<int> steps) {
    for (int s : steps)
        if (s == step) return true;
    return false;
}

}  // namespace

// Read-only view over static storage, so the span stays valid for the program's life. BuildMenus
// walks it to create one action per row.
std::span<const TCommandInfo> CommandTable() { return kCommands; }

// Looks a command up by using its enum value as the index. This is constant time but relies on the
// table order matching TMainCommand, and the assert catches a row out of place in debug builds.
// Count indexes past the end, so only real commands may be passed. Example: FileNew is index 0
// with tag 120, so by the tag rule its caption number is 120 × 10 + 10000 = 11200 and its hint is
// 11201.
const TCommandInfo& CommandInfo(TMainCommand id) {
    const TCommandInfo& info = kCommands[size_t(id)];
    assert(info.Id == id);
    return info;
}

// Static view of kMenus; the menu-bar menus are the rows whose Parent is None.
std::span<const TMenuInfo> MenuTable() { return kMenus; }

// An empty name does not start with '(' and so counts as named.
bool IsUnnamedLayout(const QString& fileName) { return fileName.startsWith(QLatin1Char('(')); }

// Needs a layout to be present; then either unsaved changes or a name still in parentheses is
// enough. So an untouched new layout named "(…)" needs saving, while an unchanged named one does
// not.
bool LayoutNeedsSaving(const TCommandFacts& f) {
    return f.LayoutPresent && (f.Modified || IsUnnamedLayout(f.LayoutFileName));
}

// Derives shared conditions first, then picks the rule by id. editable needs a layout that is not
// read-only. imageCommands holds when the image pool is in the pool slot or a single picture is in
// the layout slot. poolSteps means step 3 or 9. Example: in step 9 with the image pool shown and
// no layout, FileOpenImages and the image effects are on, while FileSave, FilePrint and the mode
// buttons are off.
bool CommandEnabled(TMainCommand id, const TCommandFacts& f) {
    const bool layout = f.LayoutPresent;
    const bool editable = layout && !f.ReadOnly;
    const bool singlePicture = f.LayoutSlot == kSinglePicture;
    const bool imageCommands = f.PoolSlot == kImagePool || singlePicture;
    const bool poolSteps = f.Step == 3 || f.Step == 9;
    switch (id) {
    case C::FileNew: case C::FileOpen: case C::FilePrinterSetup: case C::FileExit:
    case C::EditSettings: case C::ViewClassic: case C::ViewToolbarStandard:
    case C::ViewToolbarFrame: case C::ViewToolbarDetails: case C::HelpContents:
    case C::HelpSearch: case C::HelpUsing: case C::HelpStep: case C::HelpFaq:
    case C::HelpAbout: case C::ToolPrintPreview:
        return true;
    // The same rule as the close query, so the item and the save question agree.
    case C::FileSave: return LayoutNeedsSaving(f);
    case C::FileSaveAs: case C::FilePrint: case C::EditSnapToGrid: case C::ViewHelpLines:
    case C::ViewPrintable:
        return layout;
    case C::FileOpenImages: return poolSteps;
    case C::FileSaveImage: return poolSteps && f.PoolSaveButtonEnabled;
    case C::FileScan: return poolSteps && f.ScannerAvailable;
    case C::FileScannerSetup: return f.ScannerAvailable;
    // Undo has two sources: the layout view's own undo, or in step 10 the effect step's undo
    // button, which needs no layout.
    case C::EditUndo: return (layout && f.CanUndo) || (f.Step == 10 && f.EffectUndoEnabled);
    case C::EditRedo: return layout && f.CanRedo;
    case C::EditCut: case C::EditCopy: case C::EditDelete: case C::EditToFront:
    case C::EditToBack: case C::ToolDelete: case C::ToolAlign: case C::AlignLeft:
    case C::AlignHorzMiddle: case C::AlignRight: case C::AlignEqualWidth: case C::AlignHorzGaps:
    case C::AlignTop: case C::AlignVertMiddle: case C::AlignBottom: case C::AlignEqualHeight:
    case C::AlignVertGaps: case C::ToolTurnLeft: case C::ToolTurnRight:
        return f.Selection;
    case C::EditPaste: return f.ClipboardHasImage || f.ClipboardHasAreas;
    // The zoom limits apply only to an editable layout. At Zoom 10 zoom-in is off, and at Zoom 1
    // zoom-out is off. A single picture keeps both on whatever f.Zoom holds.
    case C::ViewZoomIn: return singlePicture || (editable && f.Zoom < 10);
    case C::ViewZoomOut: return singlePicture || (editable && f.Zoom > 1);
    case C::ViewFitWindow: case C::Zoom1000: case C::Zoom800: case C::Zoom500: case C::Zoom400:
    case C::Zoom300: case C::Zoom200: case C::Zoom100: case C::Zoom50: case C::Zoom33:
    case C::Zoom25: case C::Zoom20: case C::Zoom12: case C::Zoom10:
        return singlePicture || editable;
    case C::ViewRulers: case C::LayoutPageSize: case C::LayoutNewArea: return editable;
    case C::LayoutCenterHorz: case C::LayoutCenterVert: return f.CurrentArea;
    case C::LayoutBackStretched: case C::LayoutBackTiled: return f.CurrentAreaHoldsImage;
    // Needs a layout with a background and no focused area. While an area is focused the item
    // stays off even if a background exists.
    case C::LayoutDeleteBackground: return layout && !f.CurrentArea && f.HasBackground;
    // Off in step 9 even when an area is focused.
    case C::LayoutAreaMeasures: return f.CurrentArea && f.Step != 9;
    // A step form without a take button leaves the optional empty, which counts as disabled.
    case C::LayoutAssign: return f.TakeButtonEnabled.value_or(false);
    case C::ImageClearPool: case C::ImageSaveAll: case C::ImageSaveUnsaved: case C::ImageSaveUsed:
        return f.PoolHasImages;
    case C::ImageTurnLeft: case C::ImageTurnRight: case C::ImageCut: case C::ImageEdit:
    case C::EffectBrightness: case C::EffectContrast: case C::EffectSharpness:
    case C::EffectColours: case C::EffectGrey: case C::EffectInvert: case C::EffectMirror:
    case C::EffectRedEye:
        return imageCommands;
    case C::TextFont: case C::TextAlignLeft: case C::TextAlignCenter: case C::TextAlignRight:
        return f.CurrentAreaIsText;
    case C::TextSavePreset: return f.CurrentAreaIsText && f.TextPoolAddEnabled;
    case C::ModeSelect: case C::ModeRotate: case C::ModeEdit: case C::ModeZoom:
    case C::ModeNewImage: case C::ModeNewText: case C::ModeMark: case C::ModeOrder:
    case C::ModeRect: case C::ModeCircle:
        return layout;
    case C::ModeLine: return false;  // hidden and disabled
    case C::Count: break;
    }
    // Reached only for Count or an id no case names, and these are disabled.
    return false;
}

// Only the listed commands depend on the state; every other id, Count included, is visible.
// ModeCircle and the turn buttons stay hidden even though CommandEnabled can enable them.
bool CommandVisible(TMainCommand id, const TCommandFacts& f) {
    switch (id) {
    // Zoom factors below 100 % appear only for a single picture; for a layout the factor list ends
    // at 100 %.
    case C::Zoom50: case C::Zoom33: case C::Zoom25: case C::Zoom20: case C::Zoom12: case C::Zoom10:
        return f.LayoutSlot == kSinglePicture;
    // The classic-control toggle is shown only in steps 1, 2, 3, 6, 8, 9, 19 and 20; in step 10,
    // for instance, it is hidden.
    case C::ViewClassic: return oneOf(f.Step, {1, 2, 3, 6, 8, 9, 19, 20});
    case C::ModeLine: case C::ModeCircle: case C::ToolTurnLeft: case C::ToolTurnRight: return false;
    default: return true;
    }
}
