// The layout view: properties, the template and its area controls, creating, deleting and
// numbering areas, undo and redo. Painting is in VorlagePaint.cpp, the pointer, keys and
// drops in VorlageMouse.cpp, the clipboard in VorlageClipboard.cpp, jobs in VorlageJobs.cpp.
#include "view/Vorlage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/LQMeasures.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"

namespace {

// A page measure that can be drawn: positive and finite, else 0.
float drawable(float cm) { return std::isfinite(cm) && cm > 0 ? cm : 0; }

// Modes in which the pointer draws or zooms: the selection goes when one is chosen.
bool clearsSelection(TLQEditMode mode) {
    // These are the modes whose pointer draws or zooms, so a selection left over from another mode
    // would get in the way; emSelect, emRotate, emEdit, emMark and any other mode keep it.
    return mode == emZoomIn || mode == emZoomOut || mode == emFrame || mode == emText || mode == emOrder ||
           mode == emLine || mode == emRectangle || mode == emEllipse;
}

// Numbered first in ascending order, unnumbered after.
bool numberOrder(int a, int b) {
    // If exactly one side is numbered (above 0), that side goes first. If both are numbered, the
    // smaller number goes first. Two unnumbered values compare equal. For example, (3, 0) gives
    // true, (0, 0) gives false and (2, 5) gives true.
    if ((a > 0) != (b > 0)) return a > 0;
    return a > 0 && a < b;
}

}  // namespace

// An opaque paint event means the paint code must fill the whole exposed rectangle itself. Mouse
// tracking lets moves arrive without a button held.
TVorlage::TVorlage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    // The selector and the focus handler both keep a reference to this view, so they are made only
    // after the widget flags are set.
    FSelector = std::make_unique<TLQSelector>(*this);
    FFocusHandler = new TAreaFocusHandler(*this);
    // The view shows itself when a layout is put into it.
    hide();
}

// The order of steps matters: the handlers go first, then the focus handler, then the selection,
// and only then the controls. The template and the undo stacks go afterwards, with the members.
TVorlage::~TVorlage() {
    // Nothing is reported while the view goes: its holder may be going too.
    OnChange = nullptr;
    OnMouseDown = OnMouseUp = OnDoubleClick = nullptr;
    // The focus handler tells the selector when it loses the focus: it goes while both exist.
    delete FFocusHandler;
    FFocusHandler = nullptr;
    // The selector and the controls refer to each other and to the template: they go first.
    FSelector->Clear();
    FAreaControls.clear();
    FControlOf.clear();
}

// Without a handler the answer is true. A handler may set allow to false to refuse the change, and
// callers that ignore the result proceed anyway.
bool TVorlage::Change(int code) {
    bool allow = true;
    if (OnChange) OnChange(this, code, allow);
    return allow;
}

// ---- Properties -----------------------------------------------------------------------------

void TVorlage::SetEditMode(TLQEditMode mode) {
    // The rubber band is cancelled for every mode, so a band begun in one mode never finishes in
    // another.
    if (clearsSelection(mode)) FSelector->Clear();
    CancelRubber();
    FEditMode = mode;
    NumberCounter = 0;
    Change(lqchange::EditMode);
}

void TVorlage::SetZoom(float zoom) {
    // A NaN or infinite zoom becomes 1, and finite values are clamped, so 0.5 becomes 1 and 12
    // becomes 10. An unchanged value returns before the band is cancelled and before any change
    // code fires.
    zoom = std::isfinite(zoom) ? std::clamp(zoom, 1.0f, 10.0f) : 1.0f;
    if (zoom == FZoom) return;
    CancelRubber();
    FZoom = zoom;
    Change(lqchange::Zoom);
}

void TVorlage::SetGrid(float width, float height) {
    FGridWidth = width;
    FGridHeight = height;
    update();
}

void TVorlage::SetShowGrid(bool on) {
    FShowGrid = on;
    update();
}

void TVorlage::SetShowPrintable(bool on) {
    FShowPrintable = on;
    // Asking the printer may wait for the print system; without a template there is nothing
    // to mark, so the view asks when a template first paints (the program's start shows an
    // empty view).
    if (on && FTemplate) RefreshPrinterMetrics();
    else if (on) FPrinterPending = true;
    // Switching the option off only repaints; the printer metrics already taken stay as they are.
    update();
}

void TVorlage::RefreshPrinterMetrics() {
    FPrinter = PrinterMetrics();
    FPrinterPending = false;
}

void TVorlage::SetReadOnly(bool on) {
    if (on) FSelector->Clear();
    FReadOnly = on;
    // Every area is laid out again, so the controls reflect the new read-only state at once.
    LayoutAreas();
}

void TVorlage::SetHelpLines(bool on) {
    FHelpLines = on;
    update();
}

void TVorlage::SetDropFilesEnabled(bool on) { FDropFiles = on; }

void TVorlage::SetColor(const QColor& color) {
    FColor = color;
    update();
}

void TVorlage::SetOutlineMode(bool on) {
    FOutlineMode = on;
    update();
}

void TVorlage::SetLetterbox(bool on) {
    FLetterbox = on;
    // Scaled images depend on whether images keep their aspect, so each control's cached copy is
    // dropped before the new layout.
    for (const auto& control : FAreaControls) control->DropScaledImage();
    LayoutAreas();
}

// The rectangle grows by one pixel on every side, so (10, 10, 20×20) repaints (9, 9, 22×22) and no
// edge pixels of an outline are left behind.
void TVorlage::InvalidateRect(const QRect& rect) { update(rect.adjusted(-1, -1, 1, 1)); }

// ---- Measures -------------------------------------------------------------------------------

float TVorlage::PageWidth() const {
    // A page format overrides the page only while its width is drawable. Without a template and
    // without a format the width is 0, and every pixel conversion then answers 0.
    if (FPageFormat && drawable(FPageFormat->Width) > 0) return FPageFormat->Width;
    return FTemplate ? drawable(FTemplate->Page.Width) : 0;
}

float TVorlage::PageHeight() const {
    // The format's height is used only when both its width and its height are drawable. A format
    // with a usable width but a bad height falls back to the template's height.
    if (FPageFormat && drawable(FPageFormat->Width) > 0 && drawable(FPageFormat->Height) > 0) return FPageFormat->Height;
    return FTemplate ? drawable(FTemplate->Page.Height) : 0;
}

int TVorlage::ToPixelsX(double cm) const {
    const float w = PageWidth();
    // For example, a view 800 pixels wide on a 20 cm page maps 5 cm to Round(800 × 5 / 20) = 200
    // pixels.
    return w > 0 ? Round(width() * cm / w) : 0;
}

int TVorlage::ToPixelsY(double cm) const {
    const float h = PageHeight();
    return h > 0 ? Round(height() * cm / h) : 0;
}

double TVorlage::PixelsPerCmX() const {
    const float w = PageWidth();
    return w > 0 ? width() / double(w) : 0;
}

double TVorlage::PixelsPerCmY() const {
    const float h = PageHeight();
    return h > 0 ? height() / double(h) : 0;
}

QSize TVorlage::FittedSize(const QSize& available) const {
    const double w = PageWidth(), h = PageHeight();
    if (!(w > 0 && h > 0) || available.isEmpty()) return available;
    // When the available box is wider than the page's aspect, the height binds. For 1000×500
    // pixels and a 21×29.7 cm page, 2 ≥ 0.707, so the answer is Round(500 × 21 / 29.7) = 354 by
    // 500.
    if (double(available.width()) / available.height() >= w / h) return QSize(Round(available.height() * w / h), available.height());
    return QSize(available.width(), Round(available.width() * h / w));
}

// ---- The template ---------------------------------------------------------------------------

TLQTemplate& TVorlage::Template() {
    // An empty template is made on first use. As a result, any setter that goes through Template()
    // leaves the view with a template even after ClearTemplate.
    if (!FTemplate) FTemplate = std::make_unique<TLQTemplate>();
    return *FTemplate;
}

void TVorlage::SetModified(bool modified) { Template().Modified = modified; }

TBereich& TVorlage::AddControl(TLQTemplateArea& area) {
    FAreaControls.push_back(std::make_unique<TBereich>(*this, area));
    TBereich& control = *FAreaControls.back();
    // The map finds the control from the area; the pointer stays valid while the unique_ptr lives
    // in FAreaControls.
    FControlOf[&area] = &control;
    return control;
}

void TVorlage::CreateControls() {
    // FTemplate must be set before this is called; SetTemplate calls it right after taking the
    // replacement.
    for (int i = 0; i < FTemplate->AreaCount(); ++i) {
        TLQTemplateArea& area = FTemplate->Area(i);
        // Only the first area can be the background, which the view paints itself.
        if (i == 0 && area.IsBackground()) continue;
        AddControl(area);
    }
    std::vector<TBereich*> controls;
    for (const auto& control : FAreaControls) controls.push_back(control.get());
    // The loop runs over a copy of the pointers, not over FAreaControls itself, while the controls
    // are laid out.
    for (TBereich* control : controls) control->UpdateBounds(1);
}

void TVorlage::RemoveAllControls() {
    // The selector refers to the controls, so it is emptied before they are destroyed.
    FSelector->Clear();
    CancelRubber();
    FAreaControls.clear();
    FControlOf.clear();
    update();
}

void TVorlage::SetTemplate(std::unique_ptr<TLQTemplate> replacement) {
    RemoveAllControls();
    FTemplate = std::move(replacement);
    // The background tile belongs to the old template's background and page size, so it is made
    // again on the next paint.
    DropBackgroundTile();
    CreateControls();
}

void TVorlage::LoadTemplate(const TLQTemplate& source, bool asNewLayout) {
    hide();
    RemoveAllControls();
    auto copy = std::make_unique<TLQTemplate>();
    copy->Assign(source);
    // The holder hears code 25 while the old template is still shown, and code 11 only once the
    // copy is in place and named.
    Change(lqchange::TemplateLoading);
    SetTemplate(std::move(copy));
    FTemplate->Modified = false;
    show();
    // The loaded file name is kept as the source before a new layout's name can replace it.
    FTemplate->SourceName = FTemplate->FileName;
    if (asNewLayout) FTemplate->SetFileName(NewLayoutName());
    // The zoom is set directly rather than through SetZoom, so no Zoom change code fires here.
    FZoom = 1;
    ClearUndo();
    Change(lqchange::TemplateReplaced);
}

void TVorlage::RestoreTemplate(const TLQTemplate& snapshot) {
    auto copy = std::make_unique<TLQTemplate>();
    // AssignSharing keeps the snapshot's very images instead of loading copies.
    copy->AssignSharing(snapshot);
    TakeSnapshot(std::move(copy));
}

void TVorlage::TakeSnapshot(std::unique_ptr<TLQTemplate> snapshot) {
    SetTemplate(std::move(snapshot));
    // A shown snapshot starts unmodified. Step sets Modified again after this.
    FTemplate->Modified = false;
    show();
    Change(lqchange::TemplateReplaced);
}

int TVorlage::NextLayoutNumber() {
    // The counter is shared by every view in the process, and its first call gives 1.
    static int counter = 0;
    return ++counter;
}

QString TVorlage::NewLayoutName() {
    // The model's word for new things (text 1046), the one the main window shows for an
    // unnamed layout.
    return QStringLiteral("(%1%2)").arg(ModelSettings().NewWord).arg(NextLayoutNumber());
}

void TVorlage::NewLayout() {
    auto empty = std::make_unique<TLQTemplate>();
    const QString name = NewLayoutName();
    empty->FileName = empty->Name = name;
    SetTemplate(std::move(empty));
    FZoom = 1;
    show();
    ClearUndo();
    Change(lqchange::TemplateReplaced);
}

void TVorlage::ClearTemplate() {
    hide();
    RemoveAllControls();
    FTemplate.reset();
    DropBackgroundTile();
}

void TVorlage::ApplyPageFormat(const TLQPage& page, bool keepAreas) {
    TLQTemplate& t = Template();
    t.Page = page;
    const float W = page.Width, H = page.Height;
    std::vector<TBereich*> outside;
    for (const auto& control : FAreaControls) {
        const TLQTemplateArea& a = control->TmplArea();
        // An area is outside when it ends at or before the page's left or top edge, or starts at
        // or after its right or bottom edge. The areas are collected first because RemoveControl
        // erases from FAreaControls.
        if (a.Left + a.Width <= 0 || a.Top + a.Height <= 0 || a.Left >= W || a.Top >= H) outside.push_back(control.get());
    }
    for (TBereich* control : outside) {
        if (!keepAreas) {
            RemoveControl(control);
            continue;
        }
        // Pulled back onto the page.
        TLQTemplateArea& a = control->TmplArea();
        if (a.Left + a.Width <= 0) a.Left = 0;
        if (a.Top + a.Height <= 0) a.Top = 0;
        // For example, on a 21 cm page an area at Left 25 with Width 5 moves to Left 16. One at
        // Left −10 with Width 5 ends at −5, so it moves to Left 0.
        if (a.Left + a.Width > W) a.Left = W - a.Width;
        if (a.Top + a.Height > H) a.Top = H - a.Height;
    }
    DropBackgroundTile();
    LayoutAreas();
    // Two codes fire here: 11 tells the holder the template changed, and 6 tells it the page size
    // did.
    Change(lqchange::TemplateReplaced);
    Change(lqchange::PageSize);
}

bool TVorlage::FitsPage(const TLQPage& page) const {
    if (!FTemplate) return true;
    return std::all_of(FTemplate->Areas.begin(), FTemplate->Areas.end(), [&](const auto& area) {
        // Touching an edge counts as on the page. The background area is checked as well, since
        // the whole Areas list is scanned.
        return area->Left + area->Width >= 0 && area->Top + area->Height >= 0 && area->Left <= page.Width && area->Top <= page.Height;
    });
}

TLQPage TVorlage::PageFromPrinter() {
    const TLQPrinterMetrics m = PrinterMetrics();
    TLQPage page;
    // Printer pixels divided by dots per inch give inches, then centimetres. For example, 4960
    // pixels at 600 dpi give about 8.27 in, which is 21.0 cm.
    page.Width = float(double(m.PaperWidth) / m.ResolutionX * kCmPerInch);
    page.Height = float(double(m.PaperHeight) / m.ResolutionY * kCmPerInch);
    return page;
}

bool TVorlage::HasBackground() const { return FTemplate && FTemplate->AreaCount() > 0 && FTemplate->Area(0).IsBackground(); }

TLQTemplateArea* TVorlage::GetBackground() const { return HasBackground() ? &FTemplate->Area(0) : nullptr; }

void TVorlage::SetBackground(std::unique_ptr<TLQTemplateArea> area) {
    TLQTemplate& t = Template();
    // Any old background is dropped before the new one takes the first place. With a null area,
    // this removes the background and adds nothing.
    if (HasBackground()) t.Areas.erase(t.Areas.begin());
    if (area) {
        area->Name = QStringLiteral("Background");
        area->GapX = area->GapY = 0;
        // No control is made for the background: the view paints it itself, and CreateControls
        // also skips it.
        area->Template = &t;
        t.Areas.insert(t.Areas.begin(), std::move(area));
    }
    DropBackgroundTile();
    LayoutAreas();
    Change(lqchange::Background);
}

void TVorlage::SetPageFormat(const std::optional<TLQPage>& page) {
    FPageFormat = page;
    DropBackgroundTile();
    LayoutAreas();
    Change(lqchange::PageSize);
}

// ---- Areas ----------------------------------------------------------------------------------

TBereich* TVorlage::ControlOf(const TLQTemplateArea* area) const {
    const auto it = FControlOf.find(area);
    return it == FControlOf.end() ? nullptr : it->second;
}

TBereich* TVorlage::AreaAt(QPoint at) const {
    if (!FTemplate) return nullptr;
    // The template list is scanned from its end, because later areas lie on top. An area without a
    // control, such as the background, is never hit.
    for (auto it = FTemplate->Areas.rbegin(); it != FTemplate->Areas.rend(); ++it) {
        TBereich* control = ControlOf(it->get());
        if (control && control->HitTest(at)) return control;
    }
    return nullptr;
}

void TVorlage::LayoutAreas() {
    std::vector<TBereich*> controls;
    for (const auto& control : FAreaControls) controls.push_back(control.get());
    for (TBereich* control : controls) control->UpdateBounds(0);
    // The selector's handles are fitted after every control has new bounds.
    FSelector->Fit();
    update();
}

TBereich* TVorlage::AddArea(float left, float top, float width, float height) {
    TLQTemplateArea& area = Template().AddArea();
    // A new area changes the layout: closing or leaving it must ask before it is lost.
    FTemplate->Modified = true;
    area.Name = QStringLiteral("NewAreaX");
    area.Left = left;
    area.Top = top;
    area.Width = width;
    area.Height = height;
    TBereich& control = AddControl(area);
    control.UpdateBounds(1);
    if (Editable()) FSelector->Select(&control, true);
    return &control;
}

TBereich* TVorlage::NewArea(float height, float width, float top, float left) {
    if (!FTemplate) return nullptr;
    // If either coordinate is 0, both are replaced. For example, with the cascade at (0, 0) the
    // area lands at (0.5, 0.5) and the cascade moves to (0.5, 0.5). On a 21 cm page, X wraps back
    // to 0.5 once it passes 17.5.
    if (left == 0 || top == 0) {
        // The cascade: each new area half a centimetre right and down of the last.
        left = CascadeX + 0.5f;
        top = CascadeY + 0.5f;
        CascadeX += 0.5f;
        if (CascadeX > PageWidth() - 3.5f) CascadeX = 0.5f;
        CascadeY += 0.5f;
        if (CascadeY > PageHeight() - 4.5f) CascadeY = 0.5f;
    }
    // Likewise, a zero width or a zero height replaces both with 3.5 × 4.5 cm.
    if (width == 0 || height == 0) {
        width = 3.5f;
        height = 4.5f;
    }
    return AddArea(left, top, width, height);
}

TBereich* TVorlage::DropImage(TLQImageRef image, int x, int y) {
    const double W = PageWidth(), H = PageHeight();
    if (!image || !FTemplate || !(W > 0 && H > 0) || width() <= 0 || height() <= 0) return nullptr;
    double w = image->GetCMWidth(), h = image->GetCMHeight();
    if (!(w > 0 && h > 0)) return nullptr;
    // Pixels become centimetres, and the image is centred on the point. For a 20 cm page in 800
    // pixels, x = 400 gives 10 cm, so a 4 cm image gets Left 8. An offset of 0 leads to the
    // cascade in NewArea.
    double left = x != 0 ? W * x / width() - w / 2 : FTemplate->Page.OffsetC;
    double top = y != 0 ? H * y / height() - h / 2 : FTemplate->Page.OffsetA;
    // Kept on the page: moved back so that it ends on it, and not before its start.
    if (left + w > W) left = W - w;
    if (left < 0) left = 0;
    if (top + h > H) top = H - h;
    if (top < 0) top = 0;
    // Larger than the page: 80 % of it, at the picture's aspect.
    if (w > W) {
        h = h * (0.8 * W) / w;
        w = 0.8 * W;
    }
    if (h > H) {
        w = w * (0.8 * H) / h;
        h = 0.8 * H;
    }
    TBereich* control = NewArea(float(h), float(w), float(top), float(left));
    TLQTemplateArea& a = control->TmplArea();
    a.CellWidth = float(w);
    a.CellHeight = float(h);
    // An image area gets exactly one cell, the size of the area.
    a.Rows = a.Cols = 1;
    control->SetImage(std::move(image));
    return control;
}

TBereich* TVorlage::DropText(const TLQText& text, int x, int y) {
    const double W = PageWidth(), H = PageHeight();
    if (!FTemplate || width() <= 0 || height() <= 0) return nullptr;
    // Unlike DropImage, the point is the text area's top-left corner, not its centre. Either
    // coordinate of 0 leads to the cascade in NewArea.
    const double left = x != 0 ? W * x / width() : 0, top = y != 0 ? H * y / height() : 0;
    double w = text.AreaWidth > 0 ? text.AreaWidth : 1, h = text.AreaHeight > 0 ? text.AreaHeight : 1;
    // The size is cut to what is left of the page, but only when the start lies on the page.
    if (left + w > W && W - left > 0) w = W - left;
    if (top + h > H && H - top > 0) h = H - top;
    TBereich* control = NewArea(float(h), float(w), float(top), float(left));
    TLQTemplateArea& a = control->TmplArea();
    a.CellWidth = a.CellHeight = 0;
    control->ApplyText(text);
    // The area is selected here without checking Editable.
    FSelector->Select(control, true);
    return control;
}

TBereich* TVorlage::NewAreaFromBand() {
    const double ppx = PixelsPerCmX(), ppy = PixelsPerCmY();
    const QRect band = FRubberRect;
    // Only a band below one pixel in both directions counts as empty, so a horizontal or vertical
    // line with no height or width is still drawn.
    if (!FTemplate || ppx <= 0 || ppy <= 0 || (band.width() < 1 && band.height() < 1)) return nullptr;
    std::uint8_t kind = TLQTemplateArea::Ordinary;
    switch (FEditMode) {
    case emFrame: break;
    case emLine: kind = TLQTemplateArea::Line; break;
    case emRectangle: kind = TLQTemplateArea::Rectangle; break;
    case emEllipse: kind = TLQTemplateArea::Ellipse; break;
    default: return nullptr;
    }
    // Drawn with the mouse: one undo step, and the layout is modified.
    PushUndo();
    TLQTemplateArea& a = Template().AddArea();
    a.Name = QStringLiteral("NewAreaX");
    a.Left = float(band.x() / ppx);
    a.Top = float(band.y() / ppy);
    a.Width = float(band.width() / ppx);
    a.Height = float(band.height() / ppy);
    a.Kind = kind;
    if (kind == TLQTemplateArea::Ordinary) {
        a.CellWidth = a.Width;
        a.CellHeight = a.Height;
        a.Rows = a.Cols = 1;
    }
    if (kind == TLQTemplateArea::Line) {
        // The diagonal the line was drawn along: 360 − the angle of the drawn vector.
        const QPoint v = FRubberEnd - FRubberStart;
        // Screen y grows downwards. A line drawn right and down, v = (100, 100), gives 45°, so the
        // Angle is 315. A line drawn right and up, v = (100, −100), gives −45°, so the Angle is
        // 405.
        a.Angle = 360 - Round(std::atan2(double(v.y()), double(v.x())) * 180 / std::numbers::pi);
    }
    TBereich& control = AddControl(a);
    control.UpdateBounds(1);
    // The band mode ends here: the view returns to emSelect, which keeps the selection, and the
    // new area is then selected.
    SetEditMode(emSelect);
    if (Editable()) FSelector->Select(&control, true);
    return &control;
}

void TVorlage::RemoveControl(TBereich* control) {
    if (!control || !FTemplate) return;
    FSelector->Deselect(control);
    // The bounds are read while the control still exists, so its place on the view can be
    // repainted afterwards.
    const QRect bounds = control->Bounds();
    const TLQTemplateArea* area = &control->TmplArea();
    FControlOf.erase(area);
    // The control is destroyed before its area is erased from the template, so it never outlives
    // the area it refers to.
    FAreaControls.erase(std::find_if(FAreaControls.begin(), FAreaControls.end(),
                                     [control](const auto& c) { return c.get() == control; }));
    auto& areas = FTemplate->Areas;
    areas.erase(std::find_if(areas.begin(), areas.end(), [area](const auto& a) { return a.get() == area; }));
    InvalidateRect(bounds);
}

void TVorlage::DeleteArea(TBereich* control) {
    if (!control) return;
    // The whole selection is cleared, not only the deleted area.
    FSelector->Clear();
    RemoveControl(control);
    Change(lqchange::AreasDeleted);
}

void TVorlage::DeleteSelected() {
    // The list is copied because Deselect changes the selector's items. Code 1 fires once for each
    // deleted area.
    const std::vector<TBereich*> selected = FSelector->Items();
    for (TBereich* control : selected) {
        FSelector->Deselect(control);
        RemoveControl(control);
        Change(lqchange::AreasDeleted);
    }
}

void TVorlage::SetNumberOfSelected(int number) {
    for (TBereich* control : FSelector->Items()) {
        // Every selected area gets the same number, so duplicate numbers are possible. Code 1 also
        // means renumbered.
        control->TmplArea().AreaNumber = number;
        control->Invalidate();
    }
    Change(lqchange::AreasDeleted);
}

int TVorlage::NextAreaNumber() const {
    int last = 0;
    // The answer is one more than the largest number any control has, and 1 when there are none.
    for (const auto& control : FAreaControls) last = std::max(last, control->TmplArea().AreaNumber);
    return last + 1;
}

void TVorlage::Renumber() {
    for (const auto& control : FAreaControls)
        if (control->TmplArea().AreaNumber > 0) control->SetNumber(0);
    const auto emptyImageArea = [](const TBereich* c) { return c->IsImageArea() && !c->TmplArea().Image(); };
    // Only image areas without an image get numbers. Every other area stays at 0 after the reset
    // above.
    const auto count = std::count_if(FAreaControls.begin(), FAreaControls.end(), [&](const auto& c) { return emptyImageArea(c.get()); });
    // In reading order: top first, then left.
    for (int n = 1; n <= count; ++n) {
        TBereich* next = nullptr;
        for (const auto& control : FAreaControls) {
            const TLQTemplateArea& a = control->TmplArea();
            if (!emptyImageArea(control.get()) || a.AreaNumber != 0) continue;
            // Each pass takes the topmost, then leftmost unnumbered area. For example, areas at
            // (top 1, left 5), (top 1, left 2) and (top 3, left 0) get the numbers 2, 1 and 3.
            if (!next || a.Top < next->TmplArea().Top || (a.Top == next->TmplArea().Top && a.Left < next->TmplArea().Left))
                next = control.get();
        }
        if (next) next->SetNumber(n);
    }
    // The sort is stable, so unnumbered controls keep their relative order. Only the list of
    // controls is reordered; the template's area list stays as it was.
    std::stable_sort(FAreaControls.begin(), FAreaControls.end(), [](const auto& a, const auto& b) {
        return numberOrder(a->TmplArea().AreaNumber, b->TmplArea().AreaNumber);
    });
    Change(lqchange::AreasDeleted);
}

TLQCmBounds TVorlage::SelectionBounds() const {
    // The box starts inverted, with the page size as Left and Top and 0 as Right and Bottom. With
    // nothing selected, it comes back that way.
    TLQCmBounds b{PageWidth(), PageHeight(), 0, 0};
    for (const TBereich* control : FSelector->Items()) {
        const TLQTemplateArea& a = control->TmplArea();
        b.Left = std::min(b.Left, a.Left);
        b.Top = std::min(b.Top, a.Top);
        b.Right = std::max(b.Right, a.Left + a.Width);
        b.Bottom = std::max(b.Bottom, a.Top + a.Height);
    }
    return b;
}

TBereich* TVorlage::SingleSelected() const {
    const auto& items = FSelector->Items();
    return items.size() == 1 && Editable() && FTemplate ? items.front() : nullptr;
}

void TVorlage::MoveToFront(TBereich& control, bool topMost) {
    auto& areas = Template().Areas;
    const auto it = std::find_if(areas.begin(), areas.end(), [&](const auto& a) { return a.get() == &control.TmplArea(); });
    if (it == areas.end()) return;
    std::unique_ptr<TLQTemplateArea> area = std::move(*it);
    areas.erase(it);
    // The background stays first.
    const std::size_t back = HasBackground() ? 1 : 0;
    // With topMost, the area goes last in the template, so it is painted last and hit first.
    // Otherwise it goes right after the background.
    areas.insert(topMost ? areas.end() : areas.begin() + std::ptrdiff_t(back), std::move(area));
    const auto own = std::find_if(FAreaControls.begin(), FAreaControls.end(), [&](const auto& c) { return c.get() == &control; });
    // The control list holds no background, so its front is index 0. The control must be in
    // FAreaControls for this to work.
    std::unique_ptr<TBereich> moved = std::move(*own);
    FAreaControls.erase(own);
    FAreaControls.insert(topMost ? FAreaControls.end() : FAreaControls.begin(), std::move(moved));
    control.Invalidate();
}

// ---- Undo and redo --------------------------------------------------------------------------

std::unique_ptr<TLQTemplate> TVorlage::Snapshot() const {
    auto snapshot = std::make_unique<TLQTemplate>();
    // FTemplate must be set here; the image sharing makes each undo step cost only the areas, not
    // copies of the images.
    snapshot->AssignSharing(*FTemplate);
    return snapshot;
}

void TVorlage::PushUndo() {
    if (!FTemplate) return;
    // The redo stack is left as it is here.
    FUndoStack.push_back(Snapshot());
    FTemplate->Modified = true;
}

void TVorlage::Undo() { Step(FUndoStack, FRedoStack); }

void TVorlage::Redo() { Step(FRedoStack, FUndoStack); }

void TVorlage::Step(std::vector<std::unique_ptr<TLQTemplate>>& from, std::vector<std::unique_ptr<TLQTemplate>>& to) {
    if (from.empty() || !FTemplate) return;
    // The present goes onto the other stack; the last snapshot is shown itself.
    to.push_back(Snapshot());
    std::unique_ptr<TLQTemplate> last = std::move(from.back());
    from.pop_back();
    TakeSnapshot(std::move(last));
    // TakeSnapshot cleared Modified, so it is set again after the template is restored.
    FTemplate->Modified = true;
}

void TVorlage::ClearUndo() {
    // Both stacks are emptied; loading and new layouts call this after replacing the template.
    FUndoStack.clear();
    FRedoStack.clear();
}
