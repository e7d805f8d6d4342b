// The layout preview in the main window: the layout slot, the commands it answers and the
// facts their enabling rules read.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QScrollArea>

#include "lang/LQLang.h"
#include "model/LQLayoutSave.h"
#include "model/LQOptions.h"
#include "printing/LQPrintJob.h"
#include "shell/Configuration.h"
#include "shell/LQLangForm.h"
#include "shell/LayoutSaveDialogs.h"
#include "shell/Settings.h"
#include "shell/Main.h"
#include "shell/SEditArea.h"
#include "shell/ULPrev.h"
#include "shell/ULPrevDialogs.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"

namespace {

// The facts of the current area, as the "Details" tool bar shows them.
TAreaFacts areaFacts(const TBereich& area) {
    // Reads everything from the area's template record, so the tool bar shows the stored values
    // and not what the view draws.
    const TLQTemplateArea& a = area.TmplArea();
    TAreaFacts f;
    // The kind is tested in order: image area first, then text area; of the remaining kinds, those
    // from Line on count as drawings and all others as frames.
    f.Page = a.IsImageArea() ? TAreaFacts::Image : a.IsTextArea() ? TAreaFacts::Text
             : a.Kind >= TLQTemplateArea::Line ? TAreaFacts::Draw : TAreaFacts::Frame;
    f.Left = a.Left;
    f.Top = a.Top;
    f.Width = a.Width;
    f.Height = a.Height;
    f.Angle = a.Angle;
    f.CellWidth = a.CellWidth;
    f.CellHeight = a.CellHeight;
    f.GapX = a.GapX;
    f.GapY = a.GapY;
    f.StretchPercent = StretchPercent(a);
    f.FontName = a.Text.Font.Name;
    f.FontSize = a.Text.Font.Size;
    f.Alignment = a.Text.Alignment;
    f.LineWidth = a.LineWidth;
    return f;
}

// The save command: the "Layout speichern" dialog (or, for `path`, that file directly), then
// the layout, template or bitmap written. True when it was written (or, saving on a thread,
// once the save started).
bool SaveLayoutAs(TMainForm& main, TLPreviewForm& preview, QString path) {
    // Without a layout nothing is asked or written and the command reports failure.
    TVorlage& view = preview.Preview();
    if (!view.HasTemplate()) return false;
    TLQTemplate& layout = view.Template();
    // Defaults for a save to a given path: a plain layout, images included, at the options' bitmap
    // resolution.
    int type = TSaveLayoutDlg::Layout;
    bool saveImages = true;
    int dpi = Options().SaveAsBmpDpi;
    // An empty path means the dialog decides the file name, type, image choice and resolution;
    // cancelling it returns false with nothing changed.
    if (path.isEmpty()) {
        TSaveLayoutDlg dialog(&main);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.LayoutFolder = LastLayoutFolder();
        dialog.TemplateRoot = Options().TemplatesFolder;
        if (preview.Link.TemplateCategory) dialog.Category = preview.Link.TemplateCategory();
        // The options button opens the settings on their saving page, parented to the dialog so it
        // stays above it.
        dialog.OnOptions = [&dialog] { ShowSettings(TSettingsDlg::Saving, &dialog); };
        // Unnamed layouts get no suggested file name; named ones offer only the name part, not the
        // folder.
        if (!IsUnnamedLayout(layout.FileName)) dialog.SetFileName(QFileInfo(layout.FileName).fileName());
        if (!dialog.Execute()) return false;
        path = dialog.FileName();
        type = dialog.Type();
        saveImages = dialog.SaveImages();
        dpi = dialog.Resolution();
        // An empty name in the dialog keeps the layout's old name.
        if (type == TSaveLayoutDlg::Template && !dialog.LayoutName().isEmpty()) layout.Name = dialog.LayoutName();
        // Only the dialog branch asks before overwriting; a path passed in is written over without
        // a question.
        if (QFileInfo::exists(path) && !AskOverwrite(path, &main)) return false;
    } else if (LayoutFileKindOf(path) == TLQLayoutFileKind::Template) {
        type = TSaveLayoutDlg::Template;
    }
    const TLQPrinterSetup& printer = ApplicationPrinter();
    // The printer is recorded in the layout for every type, bitmap included; an empty printer name
    // in the setup falls back to the system's default printer.
    RecordPrinter(layout, printer.PrinterName.isEmpty() ? QPrinterInfo::defaultPrinterName() : printer.PrinterName, printer.PageSize);
    // A bitmap export leaves the layout's file name, history and status text untouched; only the
    // folder is remembered.
    if (type == TSaveLayoutDlg::Bitmap) {
        if (!view.ExportBitmap(path, dpi)) return false;
        RememberLayoutFolder(path);
        return true;
    }

    // Templates take the image mode from the dialog's checkbox; layouts take it from the options.
    const int imageMode = type == TSaveLayoutDlg::Template ? (saveImages ? 2 : 0) : Options().SaveImageMode();
    // The save folder is set before the write, so it changes even when the save then fails.
    Options().SaveDir = QFileInfo(path).absolutePath();
    if (!view.Save(path, imageMode, {})) return false;
    // The file name changes only after a successful save, so a later "&Speichern" writes to this
    // path directly.
    layout.FileName = path;
    // Templates do not move the remembered layout folder.
    if (type == TSaveLayoutDlg::Layout) RememberLayoutFolder(path);
    main.SetLastLayoutPath(path);
    main.FileHistory().AddFile(path);
    main.SetStatusText(LangString(1049));
    main.UpdateCommands();
    return true;
}

}  // namespace

void InstallLayoutPreview(TMainForm& main, TLPreviewForm& preview) {
    using C = TMainCommand;
    // The handlers below capture main, preview and view by reference, so all three must outlive
    // the main window's command table.
    TVorlage& view = preview.Preview();
    main.SetLayoutPanel(&preview);
    main.SetLayoutWindow(kLayoutPreview, &preview);
    main.SetSlotKinds(main.Facts().PoolSlot, kLayoutPreview);

    TPreviewShellLink& link = preview.Link;
    // Only these link members are filled here; the rest stay empty and take the plain behaviour
    // described in TPreviewShellLink.
    link.CurrentStep = [&main] { return main.CurrentStep(); };
    link.SetHint = [&main](const QString& text) { main.SetHintText(text); };
    link.SetStatus = [&main](const QString& text) { main.SetStatusText(text); };
    link.UpdateCommands = [&main] { main.UpdateCommands(); };
    // The status bar repaint goes through the same command update as every other change.
    link.RepaintStatusBar = [&main] { main.UpdateCommands(); };
    link.HelpLinesChecked = [&main](bool on) { main.SetCommandChecked(C::ViewHelpLines, on); };
    link.PrintableChecked = [&main] { return main.CommandChecked(C::ViewPrintable); };
    link.SnapChecked = [&main] { return main.CommandChecked(C::EditSnapToGrid); };
    // The check marks start from the options, so PrintableChecked and SnapChecked read the saved
    // settings before any toggle.
    main.SetCommandChecked(C::ViewRulers, Options().ShowRulers);
    main.SetCommandChecked(C::ViewPrintable, Options().ShowPrintable);
    main.SetCommandChecked(C::EditSnapToGrid, Options().GridEnabled);

    // The provider runs on every facts query; when the slot shows something else or there is no
    // layout, it returns early and the fields after LayoutPresent keep their previous values.
    main.AddFactsProvider([&preview, &view](TCommandFacts& f) {
        f.LayoutPresent = f.LayoutSlot == kLayoutPreview && view.HasTemplate();
        if (!f.LayoutPresent) return;
        f.ReadOnly = view.ReadOnly();
        f.Modified = view.Modified();
        f.LayoutFileName = view.Template().FileName;
        f.CanUndo = view.CanUndo();
        f.CanRedo = view.CanRedo();
        f.Selection = view.Selector().Attached();
        const TBereich* current = preview.CurrentArea();
        f.CurrentArea = current != nullptr;
        f.CurrentAreaHoldsImage = current && current->IsImageArea() && current->HasImage();
        f.CurrentAreaIsText = current && current->IsTextArea();
        f.HasBackground = view.HasBackground();
        f.Zoom = preview.Zoom();
        f.Saving = view.IsSaving();
        f.Printing = view.IsPrinting();
        f.ClipboardHasAreas = view.CanPaste();
        if (current) {
            f.Area = areaFacts(*current);
        } else if (f.Selection) {  // several areas: the "Details" positions show their union
            const TLQCmBounds b = view.SelectionBounds();
            f.SelectionBounds = QRectF(QPointF(b.Left, b.Top), QPointF(b.Right, b.Bottom));
        }
    });

    // Wraps a handler so it does nothing on a read-only view; copy, delete and the zoom commands
    // are registered without it.
    const auto edit = [&view](auto action) {
        return [&view, action] {
            if (view.ReadOnly()) return;
            action();
        };
    };
    const auto set = [&main](C id, std::function<void()> fn) { main.SetCommandHandler(id, std::move(fn)); };
    // Zoom and undo act on the preview while it is in the layout slot.
    const auto setShown = [&main](C id, std::function<void()> fn) { main.SetLayoutCommandHandler(id, kLayoutPreview, std::move(fn)); };
    setShown(C::ViewZoomIn, [&preview] { preview.ZoomIn(); });
    setShown(C::ViewZoomOut, [&preview] { preview.ZoomOut(); });
    setShown(C::ViewFitWindow, [&preview] { preview.SetZoom(1); });
    // Each entry pairs a zoom command with its factor: Zoom33 gives 0.33 and Zoom12 gives 0.125.
    const std::pair<C, float> factors[] = {{C::Zoom1000, 10}, {C::Zoom800, 8}, {C::Zoom500, 5}, {C::Zoom400, 4},
                                           {C::Zoom300, 3},   {C::Zoom200, 2}, {C::Zoom100, 1}, {C::Zoom50, 0.5f},
                                           {C::Zoom33, 0.33f}, {C::Zoom25, 0.25f}, {C::Zoom20, 0.2f}, {C::Zoom12, 0.125f},
                                           {C::Zoom10, 0.1f}};
    // The factor is copied into its own capture because a structured binding cannot be captured by
    // a C++17 lambda.
    for (const auto& [id, zoom] : factors) setShown(id, [&preview, zoom = zoom] { preview.SetZoom(zoom); });
    set(C::ViewRulers, [&main, &preview] { preview.SetRulersVisible(main.CommandChecked(C::ViewRulers)); });
    set(C::ViewHelpLines, [&main, &view] { view.SetHelpLines(main.CommandChecked(C::ViewHelpLines)); });
    set(C::ViewPrintable, [&main, &view] { view.SetShowPrintable(main.CommandChecked(C::ViewPrintable)); });
    set(C::EditSnapToGrid, [&main, &view] { view.SetShowGrid(main.CommandChecked(C::EditSnapToGrid)); });

    // Undo and redo replace the whole template: nothing is redrawn until it stands.
    setShown(C::EditUndo, edit([&preview, &view] {
        // The repaint lock stays on until the replaced template stands, so no half-built state is
        // drawn.
        preview.BeginUpdate(true);
        view.Undo();
        preview.EndUpdate(true);
        preview.PreviewChange(lqchange::AreasPasted);  // the pool's images back into the areas
    }));
    set(C::EditRedo, edit([&preview, &view] {
        // Registered with set rather than setShown, unlike undo.
        preview.BeginUpdate(true);
        view.Redo();
        preview.EndUpdate(true);
        preview.PreviewChange(lqchange::AreasPasted);
    }));
    set(C::EditCopy, [&view] { view.CopySelected(); });
    set(C::EditCut, edit([&view] {
        // The areas go to the clipboard before the undo step and the deletion, so undo brings the
        // cut areas back.
        view.CopySelected();
        view.PushUndo();
        view.DeleteSelected();
    }));
    set(C::EditPaste, edit([&view] { view.Paste(); }));
    set(C::EditDelete, [&preview] { preview.DeleteSelection(); });
    set(C::ToolDelete, [&preview] { preview.DeleteSelection(); });
    set(C::LayoutNewArea, edit([&view] {
        // The undo step comes before the new area, so one undo removes it.
        view.PushUndo();
        view.NewArea(0, 0, 0, 0);  // the cascade's next place, the default size
    }));
    set(C::EditToFront, edit([&preview] { preview.BringToFront(); }));
    set(C::EditToBack, edit([&preview] { preview.SendToBack(); }));
    set(C::LayoutCenterHorz, edit([&preview] { preview.CenterSelection(true); }));
    set(C::LayoutCenterVert, edit([&preview] { preview.CenterSelection(false); }));
    set(C::LayoutBackStretched, edit([&preview] { preview.SetCurrentAsBackground(false); }));
    set(C::LayoutBackTiled, edit([&preview] { preview.SetCurrentAsBackground(true); }));
    set(C::LayoutDeleteBackground, edit([&preview] { preview.DeleteBackground(); }));
    const std::pair<C, TLQEditMode> modes[] = {{C::ModeSelect, emSelect}, {C::ModeRotate, emRotate}, {C::ModeEdit, emEdit},
                                               {C::ModeZoom, emZoomIn},   {C::ModeNewImage, emFrame}, {C::ModeNewText, emText},
                                               {C::ModeMark, emMark},     {C::ModeOrder, emOrder},    {C::ModeLine, emLine},
                                               {C::ModeRect, emRectangle}, {C::ModeCircle, emEllipse}};
    // Each handler only switches the view's edit mode and, unlike the edit commands, is not
    // blocked by read-only.
    for (const auto& [id, mode] : modes) set(id, [&view, mode = mode] { view.SetEditMode(mode); });

    // New and opened layouts.
    const auto open = [&main, &preview, &view](const QString& path) {
        TLQTemplate layout;
        // An empty path, as from a cancelled file dialog, or a failed load returns false and
        // leaves the shown layout as it was.
        if (path.isEmpty() || !layout.LoadFromFile(path)) return false;
        view.LoadTemplate(layout, false);
        main.SetSlotKinds(main.Facts().PoolSlot, kLayoutPreview);  // the page shows the layout
        main.SetLastLayoutPath(path);
        main.FileHistory().AddFile(path);
        // Applying the current step sets read-only, undo history, grid and page layout for the new
        // template.
        preview.ShowForStep(main.CurrentStep());
        return true;
    };
    main.OnOpenLayoutFile = open;
    // Leaving a modified layout asks first; "&Speichern" there counts only when it was saved.
    main.OnQuerySaveLayout = [&main, &preview, &view] {
        // A missing or unmodified layout lets the caller go on without a question.
        if (!view.HasTemplate() || !view.Modified()) return true;
        // Answer 1 goes on without saving; answer 4 goes on only if the save really happened;
        // every other answer stops the caller.
        switch (TDlgQuestSaveTemp(&main)) {
        case 1: return true;
        case 4: return SaveLayoutAs(main, preview, {});
        default: return false;
        }
    };
    set(C::FileNew, [&preview, &view, &main] {
        // A refused or failed save question leaves the current layout in place.
        if (!main.OnQuerySaveLayout()) return;
        view.NewLayout();
        main.SetSlotKinds(main.Facts().PoolSlot, kLayoutPreview);
        preview.ShowForStep(main.CurrentStep());
    });
    // "&Speichern" writes a named layout under its name; an unnamed one asks for the name.
    set(C::FileSave, [&main, &preview, &view] {
        const QString name = view.HasTemplate() ? view.Template().FileName : QString();
        // The stored name is used directly only if it is not marked unnamed, is not empty and its
        // file kind does not test false; otherwise the dialog asks.
        SaveLayoutAs(main, preview, IsUnnamedLayout(name) || name.isEmpty() || !LayoutFileKindOf(name) ? QString() : name);
    });
    set(C::FileSaveAs, [&main, &preview] { SaveLayoutAs(main, preview, {}); });
    set(C::FileOpen, [&main, open] {
        if (!main.OnQuerySaveLayout()) return;
        const QString path = QFileDialog::getOpenFileName(&main, QString(), LastLayoutFolder(),
                                                          QtNameFilters(LangString(1043)).join(QStringLiteral(";;")));
        // The folder is remembered only after the file has actually loaded.
        if (open(path)) RememberLayoutFolder(path);
    });
    // One update at the end lets the enabling rules see the new handlers and the facts provider.
    main.UpdateCommands();
}
