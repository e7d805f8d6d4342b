// What the pool windows drop onto the layout preview: images, text presets, frames, order
// numbers, templates and page formats, onto an area or onto the empty page.
#include "shell/ULPrev.h"

#include <QApplication>
#include <QMimeData>

#include <cmath>

#include "model/LQMeasures.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"

namespace {

// Null mime data counts as lacking every format.
bool has(const QMimeData* data, const char* format) { return data && data->hasFormat(QString::fromLatin1(format)); }

// A drawing kind used for group frames: a drop on it counts as a drop on the page.
bool isGroupFrame(const TBereich* area) { return area && area->TmplArea().Kind == TLQTemplateArea::Rectangle; }

// Width / height of an image as printed; 0 when not known.
double physicalRatio(TLQImage& image) {
    const double w = image.GetCMWidth(), h = image.GetCMHeight();
    return w > 0 && h > 0 ? w / h : 0;
}

QSize pixelSize(TLQImage& image) {
    const auto facts = image.PixelFacts();
    // Without pixel facts the size is empty, and AutoCut then returns a default crop.
    return facts ? QSize(facts->Width, facts->Height) : QSize();
}

}  // namespace

TLQCrop TLPreviewForm::AutoCut(QSize pixels, double imageRatio, double areaRatio) {
    // An empty pixel size or an area ratio that is not positive, is NaN (the negated comparison
    // catches it) or is infinite (cell height 0) gives a default crop.
    if (pixels.isEmpty() || !(areaRatio > 0) || !std::isfinite(areaRatio)) return {};
    // An unknown image ratio is treated as square.
    if (!(imageRatio > 0)) imageRatio = 1;
    TLQCrop crop;
    // A wider image keeps its full height: 3000×2000 pixels at ratio 1.5 into an area of ratio 1.0
    // gives 2000×2000; at area ratio 2.0 the full width is kept instead, giving 3000×1500.
    if (imageRatio > areaRatio) {
        crop.Width = int(std::trunc(pixels.height() * areaRatio));
        crop.Height = pixels.height();
    } else {
        crop.Width = pixels.width();
        crop.Height = int(std::trunc(pixels.width() / areaRatio));
    }
    // The cut never reaches past the picture (the image's pixels need not match its ratio).
    crop.Width = std::clamp(crop.Width, 1, pixels.width());
    crop.Height = std::clamp(crop.Height, 1, pixels.height());
    return crop;
}

QPointF TLPreviewForm::CmAt(QPoint at) const {
    const QSize size = FPreview->size();
    if (size.isEmpty()) return {};
    // Scales the widget position proportionally to page units: on a 400-pixel-wide preview of a
    // page 20 wide, x = 100 gives 5; an empty widget gives (0, 0).
    return {double(FPreview->PageWidth()) * at.x() / size.width(), double(FPreview->PageHeight()) * at.y() / size.height()};
}

bool TLPreviewForm::AcceptsDrag(TBereich* area, const QMimeData* data) const {
    if (!FPreview->HasTemplate() || !data) return false;
    const int step = Step();
    if (FPreview->ReadOnly()) {
        // Outside the page (and on a read-only page): only a template or a page format.
        return (has(data, kTemplateMime) && step == lqstep::Start && Take(lqstep::Start)) ||
               (has(data, kPageFormatMime) && Take(lqstep::Pages));
    }
    // A group frame is cleared before the checks, so the drop is judged as a drop on the page.
    if (isGroupFrame(area)) area = nullptr;
    if (has(data, kPoolImagesMime)) {
        if (!Link.MarkedImages) return false;
        const std::size_t count = Link.MarkedImages().size();
        if (count == 0) return false;
        // A single image on an area also needs Take(Layout); several images, or one image on the
        // page, are accepted without that step.
        if (count == 1 && area) return Take(lqstep::Layout);
        return true;
    }
    if (has(data, kTextPresetMime)) return Link.DraggedText && Take(lqstep::Text);
    // A frame on an area needs the Details step; on the page it needs only a dragged frame.
    if (has(data, kFrameMime)) return Link.DraggedFrame && (area ? Take(lqstep::Details) : true);
    if (has(data, kOrderNumberMime)) return Link.DraggedOrderNumber && area;
    if (has(data, kTemplateMime)) return Link.DraggedTemplate && step == lqstep::Start && Take(lqstep::Start);
    if (has(data, kPageFormatMime)) return Link.DraggedPage && !area && Take(lqstep::Pages);
    return false;
}

void TLPreviewForm::HighlightFrom(TBereich* area, int count) {
    // Earlier marks are always cleared first, so a call with a null area or a count below 2 only
    // clears them.
    for (TBereich* marked : FHighlighted) marked->SetMarked(false);
    FHighlighted.clear();
    if (!area || count < 2 || !area->IsImageArea()) return;
    bool started = false;
    // Marks up to count image areas in control order, starting at area and skipping non-image
    // areas: with count 3 from I1 in [T, I1, X, I2, I3, I4], where X is not an image area, I1, I2
    // and I3 are marked.
    for (int i = 0; i < FPreview->AreaCount() && int(FHighlighted.size()) < count; ++i) {
        TBereich* control = FPreview->AreaControl(i);
        started = started || control == area;
        if (started && control->IsImageArea()) {
            control->SetMarked(true);
            FHighlighted.push_back(control);
        }
    }
}

void TLPreviewForm::DropOn(TBereich* area, const QMimeData* data, QPoint at) {
    // Highlights are cleared even when the drop is then refused.
    HighlightFrom(nullptr, 0);
    if (!AcceptsDrag(area, data)) return;
    // Repeated because AcceptsDrag only changed its own copy of the pointer.
    if (isGroupFrame(area)) area = nullptr;
    // A template or a page format concerns the whole page, wherever it lands.
    if (!area || has(data, kTemplateMime) || has(data, kPageFormatMime)) {
        DropOnPage(data, at);
        return;
    }
    TVorlage& view = *FPreview;
    if (has(data, kPoolImagesMime)) {
        DropImages(*area, Link.MarkedImages(), at);
    } else if (has(data, kTextPresetMime)) {
        if (const auto text = Link.DraggedText()) DropTextPreset(area, *text, at);
    } else if (has(data, kFrameMime)) {
        if (const auto frame = Link.DraggedFrame()) {
            view.PushUndo();
            area->ApplyFormat(&*frame);
            area->UpdateBounds(0);
        }
    } else if (has(data, kOrderNumberMime)) {
        if (const auto number = Link.DraggedOrderNumber()) {
            view.PushUndo();
            view.Selector().Select(area, true);
            view.SetNumberOfSelected(*number);
        }
    }
    // Only area drops reach this line; page drops get their DefaultChange in DropOnPage.
    DefaultChange();
}

void TLPreviewForm::DropImages(TBereich& area, const std::vector<TLQImageRef>& images, QPoint at) {
    if (images.empty()) return;
    if (images.size() > 1) {
        FillAreasFrom(area, images);
        return;
    }
    TVorlage& view = *FPreview;
    const TLQImageRef& image = images.front();
    // The area is selected even when the drop then does nothing for lack of a physical size.
    view.Selector().Select(&area, true);
    const double imageRatio = physicalRatio(*image);
    if (!(imageRatio > 0)) return;  // needs a known physical size
    // A non-image area takes the image uncropped.
    if (!area.IsImageArea()) {
        view.PushUndo();
        area.SetImage(image);
        return;
    }
    const double areaRatio = double(area.TmplArea().CellWidth) / area.TmplArea().CellHeight;
    // Ratios that agree to two decimals, such as 1.500 and 1.502 (both 150), set the image without
    // cutting.
    if (Round(imageRatio * 100) == Round(areaRatio * 100)) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        view.PushUndo();
        area.SetImage(image);
        QApplication::restoreOverrideCursor();
        return;
    }
    // Ratios that only agree to one decimal make the automatic cut the default in the cut menu.
    const bool autoDefault = Round(imageRatio * 10) == Round(areaRatio * 10);
    // With a cut menu, the choice and the undo step are left to it; no undo is pushed here.
    if (Link.CutMenu) {
        Link.CutMenu(area, image, view.mapToGlobal(at), autoDefault);
        return;
    }
    view.PushUndo();
    area.SetImageCropped(image, AutoCut(pixelSize(*image), imageRatio, areaRatio));
}

void TLPreviewForm::FillAreasFrom(TBereich& target, const std::vector<TLQImageRef>& images) {
    TVorlage& view = *FPreview;
    // One undo snapshot covers every area filled.
    view.PushUndo();
    std::size_t next = 0;
    bool started = false;
    // Controls in layout order; the areas are walked from the target on.
    for (int i = 0; i < view.AreaCount() && next < images.size(); ++i) {
        TBereich* control = view.AreaControl(i);
        started = started || control == &target;
        if (!started || !control->IsImageArea()) continue;
        const TLQImageRef& image = images[next++];
        const TLQTemplateArea& a = control->TmplArea();
        control->SetImageCropped(image, AutoCut(pixelSize(*image), physicalRatio(*image), double(a.CellWidth) / a.CellHeight));
    }
    HighlightFrom(nullptr, 0);
}

void TLPreviewForm::DropTextPreset(TBereich* area, const TLQText& text, QPoint at) {
    TVorlage& view = *FPreview;
    view.PushUndo();
    // A non-image area takes the text; an image area or the page gets a new text area instead.
    if (area && !area->IsImageArea()) {
        if (Link.AssignText) Link.AssignText(*area, text);
        else area->ApplyText(text);
        view.Selector().Select(area, true);
        return;
    }
    // A new text area of 2 × 2 cm whose corner is the drop point, holding the preset (kept at
    // that size: the user sizes it afterwards).
    const QPointF cm = CmAt(at);
    // NewArea takes height, width, top, left, the same order as the frame drop uses.
    TBereich* made = view.NewArea(2, 2, float(cm.y()), float(cm.x()));
    if (!made) return;
    TLQTemplateArea& a = made->TmplArea();
    // NewArea takes 0 for "no position": a drop at the very edge is put there itself.
    a.Left = float(cm.x());
    a.Top = float(cm.y());
    a.Text = text;
    a.TextName = text.Name;
    a.GapX = a.GapY = 0;
    made->UpdateBounds(0);
    view.Selector().Select(made, true);
}

void TLPreviewForm::DropOnPage(const QMimeData* data, QPoint at) {
    TVorlage& view = *FPreview;
    if (has(data, kTemplateMime)) {
        if (const TLQTemplate* t = Link.DraggedTemplate()) {
            // Templates and page formats prefer the Link hooks and skip DefaultChange by returning
            // early.
            if (Link.ChooseTemplate) Link.ChooseTemplate(*t);
            else view.LoadTemplate(*t, true);
        }
        return;
    }
    if (has(data, kPageFormatMime)) {
        if (const auto page = Link.DraggedPage()) {
            if (Link.ChoosePage) Link.ChoosePage(*page);
            else {
                view.PushUndo();
                view.ApplyPageFormat(*page, true);
            }
        }
        return;
    }
    if (has(data, kPoolImagesMime)) {
        // One after another, each a little right of and below the one before.
        const std::vector<TLQImageRef> images = Link.MarkedImages();
        // One undo snapshot covers all images, and none is pushed when there are none.
        if (!images.empty()) view.PushUndo();
        QPoint place = at;
        for (const TLQImageRef& image : images) {
            view.DropImage(image, place.x(), place.y());
            // Each image is placed 0.5 units right and down from the previous one, so the third
            // lands one unit from the drop point.
            place += QPoint(view.ToPixelsX(0.5), view.ToPixelsY(0.5));
        }
    } else if (has(data, kTextPresetMime)) {
        if (const auto text = Link.DraggedText()) DropTextPreset(nullptr, *text, at);
    } else if (has(data, kFrameMime)) {
        if (const auto frame = Link.DraggedFrame()) {
            view.PushUndo();
            const QPointF cm = CmAt(at);
            // The area is 0.1 larger than the frame each way and centred on the drop point: a 4 ×
            // 3 frame gives a 4.1 × 3.1 area whose top-left corner is 2.05 left of and 1.55 above
            // the drop point.
            const float w = frame->Width + 0.1f, h = frame->Height + 0.1f;
            if (TBereich* area = view.NewArea(h, w, float(cm.y()) - h / 2, float(cm.x()) - w / 2)) {
                area->ApplyFormat(&*frame);
                area->UpdateBounds(0);
            }
        }
    }
    DefaultChange();
}
