/*
 * Aligns, sizes and spaces the selected template areas of the layout preview, offered through a
 * popup palette and a step form. AlignAreas changes only the area data. AlignSelection feeds it
 * the preview's selection and pushes an undo step first. It then refreshes each area's control,
 * fits the selector to them and reports the change. The palette hides itself and passes the chosen
 * operation to OnAlign. The step form moves or sizes the selection with auto-repeating buttons and
 * opens AlignMenu; Refresh enables these buttons only while an editable layout has an attached
 * selection.
 */
#include "shell/SDesign.h"

#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "model/LQTmpl.h"
#include "shell/ULPrev.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"

// Answers whether anything changed. It answers false for no areas, for ToFront and ToBack, which
// AlignSelection handles itself, and for the remaining operations when fewer than two areas are
// given. Page centring works on each area alone; the edge, middle and size operations take the
// last area as the reference.
bool AlignAreas(TAlignOp op, const std::vector<TLQTemplateArea*>& areas, double pageWidth, double pageHeight) {
    using O = TAlignOp;
    if (areas.empty() || op == O::ToFront || op == O::ToBack) return false;
    if (op == O::AlignHorz || op == O::AlignVert) {
        for (TLQTemplateArea* a : areas) {
            // Centres each area on the page: a page 21 wide and an area 5 wide give Left 8.
            if (op == O::AlignHorz) a->Left = float((pageWidth - a->Width) / 2);
            else a->Top = float((pageHeight - a->Height) / 2);
        }
        return true;
    }
    if (areas.size() < 2) return false;
    if (op == O::HorzDist || op == O::VertDist) {
        // Equal gaps between the areas, from the first edge to the last, in selection order.
        const bool h = op == O::HorzDist;
        // start begins at the page extent and end at 0, so the loop finds the first and the last
        // edge.
        double start = h ? pageWidth : pageHeight, end = 0, sum = 0;
        for (const TLQTemplateArea* a : areas) {
            const double from = h ? a->Left : a->Top, size = h ? a->Width : a->Height;
            start = std::min(start, from);
            end = std::max(end, from + size);
            sum += size;
        }
        // Areas at 0, 5 and 10, each 2 wide, give start 0, end 12, sum 6 and gap (12 - 0 - 6) / 2
        // = 3. They are placed at 0, 5 and 10 again. The areas are placed in selection order and
        // not sorted by position, so the first selected area goes to the first edge.
        const double gap = (end - start - sum) / double(areas.size() - 1);
        double at = start;
        for (TLQTemplateArea* a : areas) {
            (h ? a->Left : a->Top) = float(at);
            at += (h ? a->Width : a->Height) + gap;
        }
        return true;
    }
    // The last selected area is the reference and is never changed itself.
    const TLQTemplateArea& r = *areas.back();
    for (TLQTemplateArea* a : areas) {
        if (a == &r) continue;
        switch (op) {
        case O::LineLeft: a->Left = r.Left; break;
        case O::LineRight: a->Left = r.Left + r.Width - a->Width; break;
        case O::LineUp: a->Top = r.Top; break;
        case O::LineDown: a->Top = r.Top + r.Height - a->Height; break;
        // Centres match: a reference at Left 2, 10 wide has its middle at 7, so an area 4 wide
        // gets Left 5.
        case O::HorzMiddle: a->Left = r.Left + r.Width / 2 - a->Width / 2; break;
        case O::VertMiddle: a->Top = r.Top + r.Height / 2 - a->Height / 2; break;
        case O::HorzEqual: {
            // The cell shape is taken before Width changes. It is 0 when the cell height is not
            // positive, and then only Width is set.
            const double ratio = a->CellHeight > 0 ? double(a->CellWidth) / a->CellHeight : 0;
            a->Width = r.Width;
            if (a->IsImageArea() && ratio > 0) {  // the frames keep their shape
                const int cols = std::max(1, a->Cols);
                // Width 10, GapX 0.5 and 3 columns give cells (10 + 0.5) / 3 - 0.5 = 3 wide; a
                // shape of 1.5 then makes them 2 high. A column count below 1 counts as 1, and the
                // area's Height is not touched.
                a->CellWidth = float((double(a->Width) + a->GapX) / cols - a->GapX);
                a->CellHeight = float(a->CellWidth / ratio);
            }
            break;
        }
        case O::VertEqual: {
            const double ratio = a->CellHeight > 0 ? double(a->CellWidth) / a->CellHeight : 0;
            a->Height = r.Height;
            if (a->IsImageArea() && ratio > 0) {
                const int rows = std::max(1, a->Rows);
                a->CellHeight = float((double(a->Height) + a->GapY) / rows - a->GapY);
                a->CellWidth = float(a->CellHeight * ratio);
            }
            break;
        }
        default: break;
        }
    }
    return true;
}

// Does nothing without an editable template and an attached selector; front and back go to the
// preview's own ordering.
void AlignSelection(TLPreviewForm& preview, TAlignOp op) {
    TVorlage& view = preview.Preview();
    if (!view.HasTemplate() || view.ReadOnly() || !view.Selector().Attached()) return;
    if (op == TAlignOp::ToFront) return preview.BringToFront();
    if (op == TAlignOp::ToBack) return preview.SendToBack();
    const std::vector<TBereich*> selected = view.Selector().Items();
    std::vector<TLQTemplateArea*> areas;
    for (TBereich* b : selected) areas.push_back(&b->TmplArea());
    // Nothing to do (and no undo step) for one area, except for the page centring.
    if (areas.size() < 2 && op != TAlignOp::AlignHorz && op != TAlignOp::AlignVert) return;
    // The undo step is pushed before the data changes, so undoing restores the earlier positions.
    view.PushUndo();
    AlignAreas(op, areas, view.PageWidth(), view.PageHeight());
    for (TBereich* b : selected) {
        // Each selected area's control takes its changed data and is repainted.
        b->UpdateBounds(0);
        b->Invalidate();
    }
    view.Selector().Fit();  // the selector follows the areas
    // Reports the change to the preview as an area change.
    preview.PreviewChange(lqchange::AreaChanged);
}

// ---- the palette ---------------------------------------------------------------------------

TSDesignEditForm::TSDesignEditForm(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    // As a Qt::Popup the palette closes itself when the user clicks outside it.
    setObjectName(QStringLiteral("SDesignEditForm"));
    setWindowTitle(QStringLiteral("Ausrichtungspalette"));
    TStepForm::SetTag(this, 459);
    auto* grid = new QGridLayout(this);
    struct TButton {
        const char* Name;
        const char* Caption;
        const char* Hint;
        TAlignOp Op;
    };
    const TButton buttons[] = {
        {"LineUpBtn", "Oben", "Am oberen Rand des Objekts ausrichten", TAlignOp::LineUp},
        {"LineDownBtn", "Unten", "Am unteren Rand des Objekts ausrichten", TAlignOp::LineDown},
        {"VertMiddleBtn", "V-Mitte", "An der vertikalen Mitte des Objekts ausrichten", TAlignOp::VertMiddle},
        {"LineLeftBtn", "Links", "Am linken Rand des Objekts ausrichten", TAlignOp::LineLeft},
        {"LineRightBtn", "Rechts", "Am rechten Rand des Objekts ausrichten", TAlignOp::LineRight},
        {"HorzMiddleBtn", "H-Mitte", "An der horizontalen Mitte des Objekts ausrichten", TAlignOp::HorzMiddle},
        {"VertEqualBtn", "Höhe", "Paßt Bildgröße und Lage an die Vertikale des Objekts an", TAlignOp::VertEqual},
        {"HorzEqualBtn", "Breite", "Paßt Bildgröße und Lage an die Horizontale des Objekts an", TAlignOp::HorzEqual},
        {"HorzDistBtn", "H-Abstände", "Gleiche horizontale Abstände", TAlignOp::HorzDist},
        {"VertDistBtn", "V-Abstände", "Gleiche vertikale Abstände", TAlignOp::VertDist},
        {"AlignHorzBtn", "H-Seite", "Bereich horizontal auf der Seite zentrieren", TAlignOp::AlignHorz},
        {"AlignVertBtn", "V-Seite", "Bereich vertikal auf der Seite zentrieren", TAlignOp::AlignVert},
        {"ToFrontBtn", "Vorne", "Nach vorne setzen", TAlignOp::ToFront},
        {"ToBackBtn", "Hinten", "Nach hinten setzen", TAlignOp::ToBack},
    };
    int n = 0;
    for (const TButton& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.Caption), this);
        button->setObjectName(QLatin1String(b.Name));
        button->setToolTip(QString::fromUtf8(b.Hint));
        // Each button captures its own operation by value.
        connect(button, &QPushButton::clicked, this, [this, op = b.Op] {
            hide();  // after any of its buttons
            if (OnAlign) OnAlign(op);
        });
        // Three buttons per row in table order: the fourteenth, ToBackBtn at n 13, lands in row 4,
        // column 1.
        grid->addWidget(button, n / 3, n % 3);
        ++n;
    }
}

QPushButton* TSDesignEditForm::Button(const char* name) const { return findChild<QPushButton*>(QLatin1String(name)); }

// ---- the step form -------------------------------------------------------------------------

TSDesignForm::TSDesignForm(TLPreviewForm& preview, QWidget* parent)
    : TStepForm(20, 453, QStringLiteral("Bereiche verschieben und anordnen"), 840, parent), FPreview(preview) {
    setObjectName(QStringLiteral("SDesignForm"));
    TakeButton()->hide();  // frames come from the frame pool, which is not part of this form
    // Move and size buttons: repeated every 50 ms while held, the step growing by 5 % each
    // repeat; with Shift one grid unit.
    const auto repeat = [this](const char* name, int tag, const QString& caption, int dx, int dy, int grow) {
        QPushButton* b = Tagged(AddButton(name, caption, [this, dx, dy, grow] {
            TVorlage& view = FPreview.Preview();
            if (!view.HasTemplate() || view.ReadOnly() || !view.Selector().Attached()) return;
            // FStep restarts at 1 on each press and grows by 5 % per repeat, so after ten repeats
            // it is about 1.63 and rounds to 2 pixels. With Shift the step is one grid unit in
            // view pixels and FStep does not grow: grid 1 on a page 20 wide in an 800-pixel view
            // gives 40, and never less than 1.
            double step = FStep;
            if ((QApplication::keyboardModifiers() & Qt::ShiftModifier) && view.PageWidth() > 0)
                step = std::max(1.0, double(view.GridWidth()) * view.width() / view.PageWidth());
            else FStep *= 1.05;
            const int px = int(std::lround(step));
            // Growing and shrinking change width and height by the same amount; ShrinkBtn passes
            // -1.
            if (grow) view.Selector().SizeBy(px * grow, px * grow);
            else view.Selector().MoveBy(px * dx, px * dy);
            FPreview.PreviewChange(lqchange::AreaChanged);
        }), tag);
        b->setAutoRepeat(true);
        b->setAutoRepeatInterval(50);
        // pressed comes before the first click, so every hold starts at one pixel.
        connect(b, &QPushButton::pressed, this, [this] { FStep = 1; });
        return b;
    };
    repeat("LeftBtn", 454, QStringLiteral("links"), -1, 0, 0);
    repeat("RightBtn", 455, QStringLiteral("rechts"), 1, 0, 0);
    repeat("UpBtn", 456, QStringLiteral("oben"), 0, -1, 0);
    repeat("DownBtn", 457, QStringLiteral("unten"), 0, 1, 0);
    repeat("GrowBtn", 439, QStringLiteral("größer"), 0, 0, 1);
    repeat("ShrinkBtn", 440, QStringLiteral("kleiner"), 0, 0, -1);
    // The menu opens below the button's left edge; nothing opens while AlignMenu is unset.
    AlignBtn = Tagged(AddButton("AlignBtn", QStringLiteral("Ausrichten"), [this] {
        if (AlignMenu) AlignMenu->popup(AlignBtn->mapToGlobal(QPoint(0, AlignBtn->height())));
    }), 458);
    DoneBtn = AddDoneButton();
    StartBtn = AddStartButton();
}

// Uses the same condition the button handlers check, so a button is disabled exactly when its
// handler would do nothing.
void TSDesignForm::Refresh() {
    const TVorlage& view = FPreview.Preview();
    const bool selection = view.HasTemplate() && !view.ReadOnly() && view.Selector().Attached();
    for (const char* name : {"LeftBtn", "RightBtn", "UpBtn", "DownBtn", "GrowBtn", "ShrinkBtn", "AlignBtn"})
        findChild<QPushButton*>(QLatin1String(name))->setEnabled(selection);
}
