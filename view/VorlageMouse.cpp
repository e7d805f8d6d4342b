// The pointer, the keys of the selection and drops on the layout view. A press goes to the
// selector when it lies on the selector (which decides whether a drag begins), else to the
// topmost area under the pointer, else to the page (rubber band); the moves and the release
// follow the press.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>

#include "platform/qt/Drops.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

namespace {

// Keeps the rubber band in FRubberActive, FRubberStart, FRubberEnd and FRubberRect: PageMouseDown
// starts it, PageMouseMove updates it, and PageMouseUp or CancelRubber ends it. While FSelector
// reports an area drag, moves and releases go to the selector, even past its bounds. After the
// view's own handling, OnMouseDown and OnMouseUp are called for every press and release, with the
// area under the pointer or null. The arrow keys move the selection, and Delete deletes it. Drops
// of local files are handled apart from all other dropped data.
bool drawsBand(TLQEditMode mode) {
    switch (mode) {
    case emSelect: case emZoomIn: case emZoomOut: case emMark:
    case emFrame: case emLine: case emRectangle: case emEllipse:
        return true;
    default:
        return false;
    }
}

}  // namespace

void TVorlage::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers keys = event->modifiers();
    if (Editable() && FTemplate) {
        if (button == Qt::LeftButton) {
            // The selector is tried only while visible, so that a hidden selector's old bounds
            // cannot take a press meant for an area.
            if (FSelector->Visible() && FSelector->Bounds().contains(at)) FSelector->MousePress(button, keys, at);
            else if (TBereich* area = AreaAt(at)) area->MouseDown(button, keys, at);
            else PageMouseDown(button, keys, at);
        } else if (button == Qt::RightButton) {
            // A right press only drops a band in progress; the context menu opens on the release.
            CancelRubber();
        }
    }
    // This runs even when the view is not editable or has no template, so a holder still learns of
    // the press.
    if (OnMouseDown) OnMouseDown(this, AreaAt(at), button, keys, at);
}

void TVorlage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The order matters: a drag the selector began and a band in progress keep the pointer, ahead
    // of any check on where the pointer is now.
    if (FSelector->AreaDrag()) {
        FSelector->MouseMove(event->buttons(), event->modifiers(), at);
    } else if (FRubberActive) {
        PageMouseMove(at);
    } else if (Editable() && FSelector->Visible() && FSelector->Bounds().contains(at)) {
        FSelector->MouseMove(event->buttons(), event->modifiers(), at);
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void TVorlage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers keys = event->modifiers();
    // A release goes to whichever receiver took the moves, so a drag or band ends where it began.
    if (FSelector->AreaDrag()) {
        FSelector->MouseRelease(button, keys, at);
    } else if (FRubberActive) {
        PageMouseUp(button, keys, at);
    } else if (Editable() && FTemplate && button == Qt::RightButton) {
        // On a selection of several areas the menu is for all of them; else for the area
        // under the pointer, or for the page.
        if (FSelector->Items().size() > 1 && FSelector->Bounds().contains(at)) OpenPopup(AreaPopupMenu, at);
        else if (TBereich* area = AreaAt(at)) area->MouseUp(button, keys, at);
        else PageMouseUp(button, keys, at);
    }
    if (OnMouseUp) OnMouseUp(this, AreaAt(at), button, keys, at);
}

void TVorlage::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (OnDoubleClick) OnDoubleClick(this, AreaAt(at), event->button(), event->modifiers(), at);
}

void TVorlage::PageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint at) {
    if (!Editable() || button != Qt::LeftButton) return;
    // A press on the empty page clears the selection, also in modes that draw no band.
    if (FTemplate) FSelector->Clear();
    if (!drawsBand(FEditMode)) return;
    FRubberActive = true;
    FRubberStart = FRubberEnd = at;
    // RectMode is off only in emLine.
    FSelector->Overlay().RectMode = FEditMode != emLine;
}

void TVorlage::PageMouseMove(QPoint at) {
    if (!FRubberActive) return;
    FRubberEnd = at;
    // From 8 pixels before the start to 8 pixels past the pointer, as the selector's bands.
    const QPoint d = at - FRubberStart;
    // The band runs from kSelectorMargin before the start to kSelectorMargin past the pointer:
    // with margin m, start (100,50) and pointer (130,70) give a rectangle at (100−m, 50−m) sized
    // (30+2m, 20+2m).
    FSelector->Overlay().SetBand(QRect(FRubberStart - QPoint(kSelectorMargin, kSelectorMargin),
                                       QSize(d.x() + 2 * kSelectorMargin, d.y() + 2 * kSelectorMargin)),
                                 0);
}

void TVorlage::PageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint at) {
    if (button == Qt::RightButton) {
        if (FRubberActive) CancelRubber();
        else if (Editable()) OpenPopup(PagePopupMenu, at);
        return;
    }
    if (button != Qt::LeftButton || !FRubberActive) return;
    FRubberEnd = at;
    // The band is normalised from both corners whatever the drag direction: start (100,50) and
    // release (60,80) give top-left (60,50), size 40×30.
    const QRect band(QPoint(std::min(FRubberStart.x(), at.x()), std::min(FRubberStart.y(), at.y())),
                     QSize(std::abs(at.x() - FRubberStart.x()), std::abs(at.y() - FRubberStart.y())));
    if (FEditMode == emSelect || FEditMode == emMark) {
        // Every area wholly inside the band joins the selection.
        for (const auto& control : FAreaControls)
            if (control->Visible() && band.contains(control->Bounds())) FSelector->Select(control.get(), false);
    }
    // FRubberRect keeps the last band after it ends, also in modes that select nothing.
    FRubberRect = band;
    FRubberActive = false;
    FSelector->Overlay().Hide();
}

void TVorlage::CancelRubber() {
    if (!FRubberActive) return;
    FRubberActive = false;
    FSelector->Overlay().Hide();
}

void TVorlage::OpenPopup(QMenu* menu, QPoint at) {
    if (menu) menu->popup(mapToGlobal(at));
}

void TVorlage::SelectionKey(int key, Qt::KeyboardModifiers keys) {
    if (!Editable() || !FSelector->Attached()) return;
    if (key == Qt::Key_Delete) {
        // The undo state is saved before the deletion so that it can be taken back.
        PushUndo();
        DeleteSelected();
        return;
    }
    // One pixel per press; with Shift one grid step.
    int step = 1;
    // The grid width is turned into pixels with a floor of 1, so a grid under one pixel still
    // moves the selection.
    if ((keys & Qt::ShiftModifier) && FGridWidth > 0) step = std::max(1, ToPixelsX(FGridWidth));
    switch (key) {
    case Qt::Key_Left: FSelector->MoveBy(-step, 0); break;
    case Qt::Key_Right: FSelector->MoveBy(step, 0); break;
    case Qt::Key_Up: FSelector->MoveBy(0, -step); break;
    case Qt::Key_Down: FSelector->MoveBy(0, step); break;
    default: break;
    }
}

// ---- Drops ----------------------------------------------------------------------------------

void TVorlage::dragEnterEvent(QDragEnterEvent* event) { AcceptDrag(event); }

void TVorlage::dragMoveEvent(QDragMoveEvent* event) { AcceptDrag(event); }

// Enter and move both use this. For local files only FDropFiles decides. For other data the
// callback sets accept, and without a callback the drag is ignored.
void TVorlage::AcceptDrag(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    bool accept = false;
    if (!lqp::droppedLocalFiles(event->mimeData()).isEmpty()) accept = FDropFiles;
    else if (OnAreaDragOver) OnAreaDragOver(this, AreaAt(at), event->mimeData(), at, accept);
    if (accept) event->acceptProposedAction();
    else event->ignore();
}

void TVorlage::dropEvent(QDropEvent* event) {
    const QPoint at = event->position().toPoint();
    const QStringList files = lqp::droppedLocalFiles(event->mimeData());
    if (!files.isEmpty()) {
        // Files are refused without accepting the drop. Otherwise each file goes to OnDropFile in
        // the order given.
        if (!FDropFiles) return;
        event->acceptProposedAction();
        for (const QString& file : files)
            if (OnDropFile) OnDropFile(this, file);
        return;
    }
    if (OnAreaDragDrop) OnAreaDragDrop(this, AreaAt(at), event->mimeData(), at);
    // A drop that is not of files is accepted whatever the callback did or whether one is set.
    event->acceptProposedAction();
}
