/*
 * Lays out a pool's cells in columns on a vertically scrolled viewport and maps between element
 * indexes, cell numbers and points. Cell numbers count from the top left. With the extra cell on,
 * cell 0 holds it as index −1 and element i sits in cell i + 1. Relayout must run after the
 * setters and runs on every resize; it fixes widths, columns, rows and the scroll range and keeps
 * FCurrent on an element. Painting draws each visible cell's frame and fill and leaves the content
 * to PaintCell or PaintEmpty. Mouse and key events select cells and call the pool's callbacks,
 * with FArmed and FDragged tracking whether a left press turned into a drag.
 */
#include "shell/SetPoolGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

#include "lang/LQLang.h"
#include "shell/PoolStepLink.h"
#include "shell/ULPrev.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

TSetPoolGrid::TSetPoolGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(false);
    // Thumb tracking: the cells follow the thumb while it is dragged.
    verticalScrollBar()->setTracking(true);
}

// Out-of-range settings are clamped: 0 becomes 1 and 9 becomes 5.
void TSetPoolGrid::SetColumnSetting(int columns) { FSetting = std::clamp(columns, 1, 5); }

int TSetPoolGrid::CellCount() const {
    // An empty pool still counts one cell, which PaintOne draws as the empty cell.
    const int n = FCount + (FExtra ? 1 : 0);
    return n < 1 ? 1 : n;
}

void TSetPoolGrid::Relayout() {
    const int width = viewport()->width();
    // Outside the pool bar, a 420-pixel viewport with setting 4 gives (420 − 20) / 4 = 100-pixel
    // columns.
    int columns = FSetting;
    if (FInPoolBar) {
        FColumnWidth = 72;
        // A 300-pixel viewport gives 4 columns of 72 pixels. Anything narrower than 72 still gives
        // one column.
        columns = std::max(1, width / 72);
    } else {
        // Never below the room the labels and outline need, however narrow the window.
        FColumnWidth = std::max(24, (width - 20) / FSetting);
    }
    const int n = CellCount();
    // Fewer cells than columns narrow the grid to the cells, but the rows are divided by the full
    // column count. For example, 7 cells in 3 columns give 3 rows, and 2 cells with 5 columns give
    // 1 row of 2.
    FColumns = n < columns ? n : columns;
    FRows = (n - 1) / columns + 1;
    UpdateScrollBar();
    // A current cell that no longer holds an element falls back to cell (0, 0). That is the extra
    // cell when it is on, or else the first element, or kNoCell when neither exists.
    if (!HoldsElement(FCurrent)) FCurrent = HoldsElement(IndexOfCell(0, 0)) ? IndexOfCell(0, 0) : kNoCell;
    // Runs even when the current cell did not change.
    if (OnSelect) OnSelect(FCurrent);
    viewport()->update();
}

void TSetPoolGrid::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(RowHeight());
    // The range is the content height beyond the viewport. Example: 3 rows of 92 pixels (72 + 20)
    // in a 200-pixel viewport give 0..76.
    bar->setRange(0, std::max(0, FRows * RowHeight() - viewport()->height()));
}

// Example: with 4 columns and the extra cell on, cell (1, 2) gives 2 × 4 + 1 − 1 = 8.
int TSetPoolGrid::IndexOfCell(int column, int row) const { return row * FColumns + column - (FExtra ? 1 : 0); }

QRect TSetPoolGrid::CellRect(int index) const {
    // Turns the index back into a cell number, so kExtraCell becomes cell 0. The rectangle is then
    // moved up by the scroll value.
    const int cellNo = index + (FExtra ? 1 : 0);
    const int columns = std::max(1, FColumns);
    return QRect((cellNo % columns) * FColumnWidth, (cellNo / columns) * RowHeight() - verticalScrollBar()->value(),
                 FColumnWidth, RowHeight());
}

int TSetPoolGrid::IndexAt(QPoint p) const {
    const int y = p.y() + verticalScrollBar()->value();
    // Points right of the last column or below the last row are outside. A point over an unfilled
    // cell of the last row still gives an index, which HoldsElement rejects.
    if (FColumnWidth <= 0 || p.x() < 0 || y < 0 || p.x() >= FColumns * FColumnWidth || y >= FRows * RowHeight())
        return kNoCell;
    return IndexOfCell(p.x() / FColumnWidth, y / RowHeight());
}

bool TSetPoolGrid::HoldsElement(int index) const {
    // The extra index holds only while the extra cell is on.
    if (index == kExtraCell) return FExtra;
    return index >= 0 && index < FCount;
}

bool TSetPoolGrid::SelectIndex(int index) {
    const bool taken = HoldsElement(index);
    // A cell without an element leaves FCurrent as it is, and so does reselecting the current
    // cell.
    if (taken && index != FCurrent) {
        FCurrent = index;
        // Keep the new current cell in sight.
        const QRect r = CellRect(index);
        QScrollBar* bar = verticalScrollBar();
        // Scrolls just far enough to bring the cell's top or bottom edge into the viewport.
        if (r.top() < 0) bar->setValue(bar->value() + r.top());
        else if (r.bottom() >= viewport()->height()) bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1);
    }
    // Runs even on a refused attempt, so after every click the pool hears the current cell.
    if (OnSelect) OnSelect(FCurrent);
    viewport()->update();
    return taken;
}

QFont TSetPoolGrid::LabelFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    return font;
}

void TSetPoolGrid::DrawCross(QPainter& painter, const QRect& square) {
    painter.save();
    painter.setPen(QPen(Qt::red, 1));
    const int s = square.width();
    // Both diagonals of a square whose height is taken from the rectangle's width.
    painter.drawLine(square.left(), square.top(), square.left() + s - 1, square.top() + s - 1);
    painter.drawLine(square.left() + s - 1, square.top(), square.left(), square.top() + s - 1);
    painter.restore();
}

// ---- painting --------------------------------------------------------------------------------

void TSetPoolGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QColor gridColour = palette().color(QPalette::Base);
    painter.fillRect(viewport()->rect(), gridColour);
    painter.setFont(LabelFont());
    // Every slot of the full grid is visited. Slots of the last row with no element are filled in
    // the grid colour.
    for (int cellNo = 0; cellNo < FRows * FColumns; ++cellNo) PaintOne(painter, cellNo);
}

void TSetPoolGrid::PaintOne(QPainter& painter, int cellNo) {
    const int index = cellNo - (FExtra ? 1 : 0);
    const QRect cell = CellRect(index);
    // Cells scrolled out of the viewport are skipped.
    if (!cell.intersects(viewport()->rect())) return;
    const QPalette& pal = palette();
    const QColor gridColour = pal.color(QPalette::Base);
    // An empty pool (no elements and no extra cell) still draws cell 0 framed, with the empty
    // content.
    const bool empty = FCount == 0 && !FExtra;
    if (!HoldsElement(index) && !(empty && cellNo == 0)) {
        painter.fillRect(cell, gridColour);  // beyond the last element
        return;
    }
    const bool selected = !empty && index == FCurrent;
    const QColor fill = selected ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Button);
    // The raised frame: one pixel of grid colour, one black, then a two-pixel bevel.
    painter.save();
    painter.setPen(gridColour);
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.drawRect(cell.adjusted(1, 1, -2, -2));
    const QRect bevel = cell.adjusted(2, 2, -3, -3);
    for (int i = 0; i < 2; ++i) {
        const QRect b = bevel.adjusted(i, i, -i, -i);
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(b.topLeft(), b.topRight());
        painter.drawLine(b.topLeft(), b.bottomLeft());
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(b.bottomLeft(), b.bottomRight());
        painter.drawLine(b.topRight(), b.bottomRight());
    }
    // For a 72 × 92 cell, the fill is the 64 × 84 area from (4, 4), inside the frame and bevel.
    painter.fillRect(cell.adjusted(4, 4, -4, -4), fill);
    painter.restore();

    // The empty pool's cell is passed with index kNoCell.
    const TCellPaint what{empty ? kNoCell : index, cell, selected, selected ? QColor(Qt::white) : QColor(Qt::black), fill};
    painter.save();
    painter.setFont(LabelFont());
    if (empty) {
        if (PaintEmpty) {
            PaintEmpty(painter, what);
        } else {
            const QRect inner = cell.adjusted(EmptyInset, EmptyInset, -EmptyInset, -EmptyInset);
            DrawCross(painter, QRect(inner.left(), inner.top(), inner.width(), inner.width()));
            painter.setPen(Qt::black);
            const int h = painter.fontMetrics().height();
            // Text 1020 is centred over EmptyTextWidth pixels on the bottom line of the inset
            // area.
            painter.drawText(QRect(inner.left() + (inner.width() - EmptyTextWidth) / 2, inner.bottom() - h, EmptyTextWidth, h),
                             Qt::AlignCenter, LangString(1020));
        }
    } else if (PaintCell) {
        // The pen is preset to the writing colour. Whatever PaintCell changes is undone by the
        // restore below.
        painter.setPen(what.Writing);
        PaintCell(painter, what);
    }
    painter.restore();
    // The dotted focus rectangle appears only on the selected cell while the grid has focus.
    if (selected && hasFocus()) {
        painter.save();
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(cell.adjusted(5, 5, -6, -6));
        painter.restore();
    }
}

void TSetPoolGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Relayout runs on every resize, so the columns and the scroll range follow the width and
    // height.
    Relayout();
}

// ---- mouse and keys --------------------------------------------------------------------------

void TSetPoolGrid::mousePressEvent(QMouseEvent* event) {
    const int index = IndexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        // With RightOnRelease set, the press is ignored and mouseReleaseEvent handles the right
        // button.
        if (RightOnRelease) return;
        // Selecting first means OnRightButton finds the clicked element already current.
        if (HoldsElement(index)) SelectIndex(index);
        if (OnRightButton) OnRightButton(index, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    FArmed = true;
    FDragged = false;
    // A press on no element still runs SelectIndex, which then only reports the unchanged current
    // cell.
    SelectIndex(index);
}

void TSetPoolGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!FArmed || !(event->buttons() & Qt::LeftButton)) return;
    const int index = IndexAt(event->position().toPoint());
    // The extra cell and cells without an element never start a drag.
    if (!HoldsElement(index) || index == kExtraCell) return;
    // Once per press: the drag runs modally and the press is spent with it.
    FArmed = false;
    FDragged = true;
    if (OnStartDrag) OnStartDrag(index);
}

void TSetPoolGrid::mouseReleaseEvent(QMouseEvent* event) {
    const int index = IndexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        if (!RightOnRelease) return;
        if (HoldsElement(index)) SelectIndex(index);
        if (OnRightButton) OnRightButton(index, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Read before clearing, so a release that ends a drag does not count as a click.
    const bool dragged = FDragged;
    FArmed = FDragged = false;
    if (!dragged && OnLeftRelease) OnLeftRelease(index);
}

void TSetPoolGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    FArmed = true;  // the second press of the pair may also start a drag
    FDragged = false;
    // The second press of the pair selects as a first press does.
    const int index = IndexAt(event->position().toPoint());
    SelectIndex(index);
    // Called even when the index holds no element, or is kNoCell.
    if (OnDoubleClick) OnDoubleClick(index);
}

void TSetPoolGrid::keyPressEvent(QKeyEvent* event) {
    int column = 0, row = 0;
    // With no current cell, the keys start from cell 0. Example: current 5 with the extra cell and
    // 4 columns gives cell 6, which is column 2, row 1.
    const int cellNo = FCurrent == kNoCell ? 0 : FCurrent + (FExtra ? 1 : 0);
    column = cellNo % std::max(1, FColumns);
    row = cellNo / std::max(1, FColumns);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!EnterOnRelease && OnEnter) OnEnter();
        return;
    case Qt::Key_Delete: return;  // on release
    case Qt::Key_Left: --column; break;
    case Qt::Key_Right: ++column; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Home: column = row = 0; break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    // Moves off the grid are ignored. A move onto a cell without an element, such as Right past
    // the last element of a short last row, is refused by SelectIndex.
    if (column >= 0 && column < FColumns && row >= 0 && row < FRows) SelectIndex(IndexOfCell(column, row));
}

void TSetPoolGrid::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeated releases are skipped, so a held Enter or Delete acts once.
    if (event->isAutoRepeat()) return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (EnterOnRelease && OnEnter) OnEnter();
        return;
    case Qt::Key_Delete:
        if (OnDelete) OnDelete();
        return;
    default: QAbstractScrollArea::keyReleaseEvent(event);
    }
}

// ---- dragging onto the layout ----------------------------------------------------------------

void RunSetPoolDrag(const TPoolStepLink& link, const std::function<void()>& run) {
    // The QPointer turns to null if the preview is destroyed while the drag runs.
    QPointer<TLPreviewForm> preview = link.ShownPreview ? link.ShownPreview() : nullptr;
    TBereich* remembered = preview ? preview->CurrentArea() : nullptr;
    // The remembered area leaves the selection for the length of the drag.
    if (remembered) preview->Preview().Selector().Clear();
    run();
    if (!remembered || !preview) return;
    // The drop may have rebuilt the areas: select the remembered one only while it still exists.
    TVorlage& view = preview->Preview();
    // The remembered pointer is only compared until it is found again among the current areas.
    // Only then is it selected.
    for (int i = 0; i < view.AreaCount(); ++i)
        if (view.AreaControl(i) == remembered) {
            view.Selector().Select(remembered, true);
            break;
        }
}
