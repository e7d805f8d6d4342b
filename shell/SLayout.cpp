/*
 * Implements the layout step: pool images go into image areas, new areas take an image's size,
 * repeated frames gain or lose columns and rows within the page, and the selection or the
 * background is resized. When Take finds that the image's shape differs from the frame's, it only
 * opens the cut menu; the chosen item runs later in AssignWithCut, using the area and image kept
 * in FCutArea and FCutImage after LiveArea confirms the area still exists. The pool and the manual
 * crop are reached through std::function hooks that may be unset. Each change pushes an undo
 * state, reports through PreviewChange and ends with Refresh.
 */
#include "shell/SLayout.h"

#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>

#include <cmath>

#include "model/LQTmpl.h"
#include "shell/ULPrev.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

namespace {

// An empty QSize when the image reports no pixel facts.
QSize pixelSizeOf(TLQImage& image) {
    const auto facts = image.PixelFacts();
    return facts ? QSize(facts->Width, facts->Height) : QSize();
}

// The natural width / height of an image in centimetres; 1 when it has no size.
double naturalRatio(TLQImage& image) {
    const double w = image.GetCMWidth(), h = image.GetCMHeight();
    // Example: 15 × 10 cm gives 1.5.
    return w > 0 && h > 0 ? w / h : 1;
}

}  // namespace

TSLayoutForm::TSLayoutForm(TLPreviewForm& preview, QWidget* parent)
    : TStepForm(3, 436, QStringLiteral("Bilder zuweisen und vervielfältigen"), 800, parent), FPreview(preview) {
    setObjectName(QStringLiteral("SLayoutForm"));
    NewBtn = Tagged(AddButton("NewBtn", QStringLiteral("Neu"), [this] { NewArea(); }), 437);
    DeleteBtn = AddDeleteButton([this] { FPreview.DeleteSelection(); });

    // The arrows: fewer or more columns (left, right) and rows (up, down).
    auto* arrows = new QGridLayout;
    // Each arrow runs ColumnsRows with its own column and row delta; the grid places them as a
    // cross around an empty centre.
    const auto arrow = [this, arrows](const char* name, Qt::ArrowType type, int row, int column, int dx, int dy) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(type == Qt::LeftArrow ? QStringLiteral("◀") : type == Qt::RightArrow ? QStringLiteral("▶")
                   : type == Qt::UpArrow ? QStringLiteral("▲") : QStringLiteral("▼"));
        connect(b, &QPushButton::clicked, this, [this, dx, dy] { Run([this, dx, dy] { ColumnsRows(dx, dy); }); });
        arrows->addWidget(b, row, column);
        return b;
    };
    UpBtn = arrow("UpBtn", Qt::UpArrow, 0, 1, 0, -1);
    LeftBtn = arrow("LeftBtn", Qt::LeftArrow, 1, 0, -1, 0);
    RightBtn = arrow("RightBtn", Qt::RightArrow, 1, 2, 1, 0);
    DownBtn = arrow("DownBtn", Qt::DownArrow, 2, 1, 0, 1);
    Column()->addLayout(arrows);

    // "größer" and "kleiner" repeat every 50 ms while held; each repeat grows the step by 5 %.
    const auto sizer = [this](const char* name, int tag, const QString& caption, int grow) {
        QPushButton* b = Tagged(AddButton(name, caption, [this, grow] { Resize(grow); }), tag);
        b->setAutoRepeat(true);
        b->setAutoRepeatInterval(50);
        // Each new press starts the accelerating step again at 1 pixel.
        connect(b, &QPushButton::pressed, this, [this] { FSizeStep = 1; });
        return b;
    };
    GrowBtn = sizer("GrowBtn", 439, QStringLiteral("größer"), 1);
    ShrinkBtn = sizer("ShrinkBtn", 440, QStringLiteral("kleiner"), -1);
    StartBtn = AddStartButton();
    DoneBtn = AddDoneButton();

    CutPopup = new QMenu(this);
    CutPopup->setObjectName(QStringLiteral("CutPopup"));
    // The choice number given to each item is the case AssignWithCut switches on, so the order of
    // the items below matters.
    const auto item = [this](const QString& caption, int choice) {
        return Tagged(CutPopup->addAction(caption, this, [this, choice] { Run([this, choice] { AssignWithCut(choice); }); }),
                      441 + choice);
    };
    AutoCutItem = item(QStringLiteral("Bild automatisch zuschneiden"), 0);
    ManualCutItem = item(QStringLiteral("Bild manuell zuschneiden"), 1);
    StretchItem = item(QStringLiteral("Bild strecken"), 2);
    KeepSizeItem = item(QStringLiteral("Bildgröße bleibt erhalten"), 3);
}

bool TSLayoutForm::ColumnsFit(const TLQTemplateArea& a, int columns, double pageWidth) {
    // The last frame needs no trailing gap. Example: cell 5 cm, gap 0.5, left 1, page 21: three
    // columns need 5.5 × 3 + 1 − 0.5 = 17 and fit; four need 22.5 and do not.
    return (double(a.CellWidth) + a.GapX) * columns + a.Left - a.GapX <= pageWidth;
}

bool TSLayoutForm::RowsFit(const TLQTemplateArea& a, int rows, double pageHeight) {
    return (double(a.CellHeight) + a.GapY) * rows + a.Top - a.GapY <= pageHeight;
}

void TSLayoutForm::Refresh() {
    TVorlage& view = FPreview.Preview();
    const bool editable = view.HasTemplate() && !view.ReadOnly();
    TLQImage* image = CurrentPoolImage ? CurrentPoolImage() : nullptr;
    TakeButton()->setEnabled(editable && PoolHasImages && PoolHasImages());
    NewBtn->setEnabled(editable && image);
    DeleteBtn->setEnabled(editable && view.Selector().Attached());
    TBereich* current = editable ? FPreview.CurrentArea() : nullptr;
    // With no current area the arrows are off, and the size buttons work only when there is a
    // background or an attached selection.
    if (!current) {
        for (QPushButton* b : {LeftBtn, RightBtn, UpBtn, DownBtn}) b->setEnabled(false);
        const bool background = editable && view.HasBackground();
        GrowBtn->setEnabled(background || (editable && view.Selector().Attached()));
        ShrinkBtn->setEnabled(GrowBtn->isEnabled());
        return;
    }
    GrowBtn->setEnabled(true);
    ShrinkBtn->setEnabled(true);
    // A text area can still be resized, but takes no image and has no repeated frames.
    if (!current->IsImageArea()) {
        TakeButton()->setEnabled(false);
        for (QPushButton* b : {LeftBtn, RightBtn, UpBtn, DownBtn}) b->setEnabled(false);
        return;
    }
    const TLQTemplateArea& a = current->TmplArea();
    // Fewer columns or rows need more than one; more are offered only while one extra still fits
    // the page.
    LeftBtn->setEnabled(a.Cols > 1);
    UpBtn->setEnabled(a.Rows > 1);
    RightBtn->setEnabled(ColumnsFit(a, a.Cols + 1, view.PageWidth()));
    DownBtn->setEnabled(RowsFit(a, a.Rows + 1, view.PageHeight()));
}

void TSLayoutForm::ColumnsRows(int dx, int dy) {
    TVorlage& view = FPreview.Preview();
    TBereich* current = view.HasTemplate() && !view.ReadOnly() ? FPreview.CurrentArea() : nullptr;
    if (!current || !current->IsImageArea()) return;
    TLQTemplateArea& a = current->TmplArea();
    // Both counts stay at least 1. Example: 1 column with dx −1 stays 1, and the equal-count check
    // below then returns without an undo state.
    const int cols = std::max(1, a.Cols + dx), rows = std::max(1, a.Rows + dy);
    // More frames only while they stay on the page.
    if (cols > a.Cols && !ColumnsFit(a, cols, view.PageWidth())) return;
    if (rows > a.Rows && !RowsFit(a, rows, view.PageHeight())) return;
    if (cols == a.Cols && rows == a.Rows) return;
    view.PushUndo();
    a.Cols = cols;
    a.Rows = rows;
    current->UpdateBounds(0);
    current->Invalidate();
    FPreview.PreviewChange(lqchange::AreaChanged);
    Refresh();
}

void TSLayoutForm::Resize(int grow) {
    TVorlage& view = FPreview.Preview();
    if (!view.HasTemplate() || view.ReadOnly()) return;
    // With Shift the step is one grid cell in view pixels and does not accelerate. Example: grid
    // 0.5 cm, view 800 px wide, page 20 cm gives 20 px.
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    double step = FSizeStep;
    if (shift && view.PageWidth() > 0) step = std::max(1.0, double(view.GridWidth()) * view.width() / view.PageWidth());
    else FSizeStep *= 1.05;
    // The sign of grow makes the same step enlarge or shrink.
    const int pixels = int(std::lround(step)) * grow;
    if (view.Selector().Attached()) {
        view.Selector().SizeBy(pixels, pixels);
    } else if (TLQTemplateArea* back = view.GetBackground(); back && back->Width > 0 && back->Height > 0) {
        // Without an area the background grows by 0.1 cm a step, keeping its shape.
        const double ratio = double(back->Width) / back->Height;
        // Width changes by step × 0.1 cm, never below 0.1 cm, and the height follows the old
        // ratio. Example: 20 × 10 cm, step 1, grow +1 gives 20.1 × 10.05 cm.
        back->Width = std::max(0.1f, float(back->Width + step * 0.1 * grow));
        back->Height = float(back->Width / ratio);
        FPreview.PreviewChange(lqchange::Background);
        view.update();
    }
    Refresh();
}

void TSLayoutForm::NewArea() {
    TVorlage& view = FPreview.Preview();
    TLQImage* image = CurrentPoolImage ? CurrentPoolImage() : nullptr;
    if (!image || !view.HasTemplate() || view.ReadOnly()) return;
    // An image without a centimetre size creates no area.
    const double w = image->GetCMWidth(), h = image->GetCMHeight();
    if (!(w > 0 && h > 0)) return;
    view.PushUndo();
    TBereich* area = view.NewArea(float(h), float(w), 0.5f, 0.5f);
    if (!area) return;
    TLQTemplateArea& a = area->TmplArea();
    // The cell takes the whole area's size, so the area starts as a single frame in one row and
    // one column.
    a.CellWidth = a.Width;
    a.CellHeight = a.Height;
    a.Rows = a.Cols = 1;
    area->UpdateBounds(0);
    area->SetImage(TLQImageRef(image));
    view.Selector().Select(area, true);
    FPreview.PreviewChange(lqchange::AreaChanged);
    Refresh();
}

void TSLayoutForm::Take() {
    TVorlage& view = FPreview.Preview();
    TLQImage* image = CurrentPoolImage ? CurrentPoolImage() : nullptr;
    if (!image || !view.HasTemplate() || view.ReadOnly()) return;
    TBereich* current = FPreview.CurrentArea();
    if (!current) {
        // The next image area without a picture takes it (the first one when all hold one).
        TBereich* target = nullptr;
        for (int i = 0; i < view.AreaCount() && !target; ++i)
            if (view.AreaControl(i)->IsImageArea() && !view.AreaControl(i)->HasImage()) target = view.AreaControl(i);
        for (int i = 0; i < view.AreaCount() && !target; ++i)
            if (view.AreaControl(i)->IsImageArea()) target = view.AreaControl(i);
        // The target area and the following ones are filled from a list holding just this image.
        if (target) FPreview.FillAreasFrom(*target, {TLQImageRef(image)});
    } else if (current->IsImageArea()) {
        const TLQTemplateArea& a = current->TmplArea();
        // The shapes count as equal when the ratios match to two decimals. Example: a 9 × 6 cm
        // frame gives 1.5; an image of ratio 1.48 differs (148 vs 150) but matches to one decimal
        // (15 and 15), so the menu opens with automatic cutting as its default; an image of 1.33
        // would make manual cutting the default.
        const double areaRatio = double(a.CellWidth) / a.CellHeight;
        const double imageRatio = naturalRatio(*image);
        if (std::lround(areaRatio * 100) != std::lround(imageRatio * 100)) {
            const bool autoDefault = std::lround(areaRatio * 10) == std::lround(imageRatio * 10);
            // The menu drops down below the Take button; returning here skips the change report
            // because nothing has changed yet.
            OpenCutMenu(*current, TLQImageRef(image), TakeButton()->mapToGlobal(QPoint(0, TakeButton()->height())), autoDefault);
            return;
        }
        // The busy cursor covers SetImage, and the undo state is pushed only for this direct
        // assignment.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        view.PushUndo();
        current->SetImage(TLQImageRef(image));
        QApplication::restoreOverrideCursor();
    }
    FPreview.PreviewChange(lqchange::AreaChanged);
    Refresh();
}

void TSLayoutForm::OpenCutMenu(TBereich& area, TLQImageRef image, QPoint global, bool autoDefault) {
    // popup does not block, so the area and image are kept until an item is chosen.
    FCutArea = &area;
    FCutImage = std::move(image);
    CutPopup->setDefaultAction(autoDefault ? AutoCutItem : ManualCutItem);
    // Opens with the default item placed at the given point.
    CutPopup->popup(global, CutPopup->defaultAction());
}

// The stored pointer is only compared with the view's current areas, never used before it is found
// among them.
TBereich* TSLayoutForm::LiveArea(TBereich* area) const {
    const TVorlage& view = FPreview.Preview();
    for (int i = 0; i < view.AreaCount(); ++i)
        if (view.AreaControl(i) == area) return area;
    return nullptr;  // the layout changed while the menu was open
}

void TSLayoutForm::AssignWithCut(int choice) {
    // exchange and the reset below leave no pending cut behind, whichever choice runs or however
    // it ends.
    TBereich* area = LiveArea(std::exchange(FCutArea, nullptr));
    TLQImageRef image = std::move(FCutImage);
    FCutImage = TLQImageRef();
    TVorlage& view = FPreview.Preview();
    if (!area || !image || view.ReadOnly()) return;
    TLQTemplateArea& a = area->TmplArea();
    switch (choice) {
    case 0: {  // cut to the frame's shape
        view.PushUndo();
        // The crop is computed from the image's pixel size, its natural ratio and the frame's
        // ratio.
        area->SetImageCropped(image, TLPreviewForm::AutoCut(pixelSizeOf(*image), naturalRatio(*image), double(a.CellWidth) / a.CellHeight));
        break;
    }
    case 1:  // the crop step with a frame of the area's size
        // Manual cutting changes nothing here and pushes no undo state; the crop step gets the
        // frame size in centimetres.
        if (ManualCut) ManualCut(image, QSizeF(a.CellWidth, a.CellHeight));
        return;
    case 2:  // stretched into the frame
        view.PushUndo();
        area->SetImage(image);
        break;
    // Choice 3 and any other value: the frame takes the image's centimetre size when it has one,
    // otherwise it keeps its size.
    default: {  // the frame takes the image's natural size
        const double w = image->GetCMWidth(), h = image->GetCMHeight();
        view.PushUndo();
        if (w > 0 && h > 0) {
            a.CellWidth = float(w);
            a.CellHeight = float(h);
            area->UpdateBounds(0);
        }
        area->SetImage(image);
        break;
    }
    }
    FPreview.PreviewChange(lqchange::AreaChanged);
    Refresh();
}
