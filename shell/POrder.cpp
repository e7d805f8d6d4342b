/*
 * Offers the order numbers 0 to FHighest as white circles in a TSetPoolGrid, with the grid index
 * used as the number itself. Enter, a double click on a number and the popup's "&Auswählen" all
 * call OnTake. A drag puts the number into FDragged for its duration and sends only an empty
 * kOrderNumberMime payload. SetHighest and resizes rebuild the grid and select the previous number
 * again while it still exists.
 */
#include "shell/POrder.h"

#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include "model/LQOptions.h"
#include "shell/SetPoolGrid.h"
#include "shell/ULPrev.h"

TPOrderForm::TPOrderForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("POrderForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FGrid = new TSetPoolGrid(this);
    FGrid->setObjectName(QStringLiteral("OrderGrid"));
    layout->addWidget(FGrid);
    // A white circle with a black pen of two pixels and the number centred, in "Arial" at half
    // the cell's height.
    FGrid->PaintCell = [](QPainter& p, const TSetPoolGrid::TCellPaint& c) {
        // The circle is the cell's shorter side less 8 pixels, centred, so the two-pixel pen keeps
        // clear of the cell's edges.
        const int side = std::min(c.Cell.width(), c.Cell.height()) - 8;
        const QRect circle(c.Cell.left() + (c.Cell.width() - side) / 2, c.Cell.top() + (c.Cell.height() - side) / 2, side, side);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(circle);
        QFont font(QStringLiteral("Arial"));
        // At least one pixel, so a very small cell still gets a valid font size.
        font.setPixelSize(std::max(1, c.Cell.height() / 2));
        p.setFont(font);
        p.drawText(circle, Qt::AlignCenter, QString::number(c.Index));
        p.restore();
    };
    const auto take = [this] {
        if (OnTake) OnTake();
    };
    FGrid->OnEnter = take;
    FGrid->OnDoubleClick = [this, take](int index) {
        if (FGrid->HoldsElement(index)) take();
    };
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("OrderPopup"));
    FPopup->addAction(QStringLiteral("&Auswählen"), this, take);
    // A right click on empty space opens no menu.
    FGrid->OnRightButton = [this](int index, QPoint global) {
        if (FGrid->HoldsElement(index)) FPopup->popup(global);
    };
    FGrid->OnStartDrag = [this](int index) { StartDrag(index); };
    Relayout();
}

void TPOrderForm::SetHighest(int highest) {
    // Negative values become 0, so number 0 is always offered.
    FHighest = std::max(0, highest);
    Relayout();
}

std::optional<int> TPOrderForm::CurrentNumber() const {
    const int index = FGrid->CurrentIndex();
    if (index >= 0 && index <= FHighest) return index;
    return std::nullopt;
}

void TPOrderForm::Relayout() {
    // The current number is taken before the count changes. Example: with 7 current, SetHighest(5)
    // leaves nothing selected; with 3 current, 3 is selected again.
    const std::optional<int> current = CurrentNumber();
    FGrid->SetCount(FHighest + 1);
    FGrid->SetColumnSetting(Options().PoolGridCols);
    FGrid->Relayout();
    if (current && *current <= FHighest) FGrid->SelectIndex(*current);
}

void TPOrderForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TPOrderForm::StartDrag(int index) {
    // Cells past FHighest carry no number and start no drag.
    if (index < 0 || index > FHighest) return;
    // The pool keeps the number; the preview asks for it (DraggedOrderNumber).
    FDragged = index;
    auto* drag = new QDrag(FGrid);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kOrderNumberMime), QByteArray());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    FDragged.reset();
}
