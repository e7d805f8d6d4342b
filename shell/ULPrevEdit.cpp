// The layout preview's popup menus and editing commands: order, centring, background, font,
// the keys of the selection and the in-place text editor.
#include "shell/ULPrev.h"

#include "view/LQGrabWin.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"

namespace {

// The colour value is split into red from the lowest byte, green from the next byte and blue from
// the third; the top byte is ignored. For example, 0x0000FF gives pure red (255, 0, 0) and
// 0xFF0000 gives pure blue.
QColor platformColor(std::int32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

}  // namespace

// ---- Menus ----------------------------------------------------------------------------------

void TLPreviewForm::BuildMenus() {
    // Three menus are built: one for the empty page, one for a single area and one for a selection
    // of several areas. The page menu is fixed to the view at the end, while UpdateAreaPopup
    // chooses which of the other two the view opens.
    FPreviewPop = new QMenu(this);
    FPreviewPop->setObjectName(QStringLiteral("PreviewPop"));
    FPreviewPop->addAction(QStringLiteral("Neuer Bereich"), this, [this] { NewAreaAt(FPopupAt); })->setObjectName(QStringLiteral("NewAreaItem"));
    FDeleteBackgroundItem = FPreviewPop->addAction(QStringLiteral("Hintergrund &löschen"), this, [this] { DeleteBackground(); });
    FDeleteBackgroundItem->setObjectName(QStringLiteral("DeleteBackgroundItem"));
    // The cursor is read when the menu opens, not when an item is chosen, so "Neuer Bereich" puts
    // the area where the right click happened. The delete-background item is shown only while
    // there is a background.
    connect(FPreviewPop, &QMenu::aboutToShow, this, [this] {
        FDeleteBackgroundItem->setVisible(FPreview->HasBackground());
        FPopupAt = FPreview->mapFromGlobal(QCursor::pos());
    });

    FAreaPop = new QMenu(this);
    FAreaPop->setObjectName(QStringLiteral("AreaPop"));
    QAction* font = FAreaPop->addAction(QStringLiteral("&Schriftart..."), this, [this] {
        if (TBereich* area = CurrentArea(); area && area->IsTextArea() && Link.FontDialog) Link.FontDialog(*area);
    });
    font->setObjectName(QStringLiteral("FontItem"));
    FAreaPop->addAction(QStringLiteral("&Horizontal"), this, [this] { CenterSelection(true); });
    FAreaPop->addAction(QStringLiteral("&Vertikal"), this, [this] { CenterSelection(false); });
    QMenu* position = FAreaPop->addMenu(QStringLiteral("&Position"));
    position->addAction(QStringLiteral("Nach &vorne bringen"), this, [this] { BringToFront(); });
    position->addAction(QStringLiteral("Nach hinten &schicken"), this, [this] { SendToBack(); });
    QMenu* background = FAreaPop->addMenu(QStringLiteral("&Als Hintergrund"));
    background->setObjectName(QStringLiteral("AsBackgroundMenu"));
    background->addAction(QStringLiteral("ge&streckt"), this, [this] { SetCurrentAsBackground(false); });
    background->addAction(QStringLiteral("ge&kachelt"), this, [this] { SetCurrentAsBackground(true); });
    QMenu* order = FAreaPop->addMenu(QStringLiteral("&Reihenfolgenummer"));
    // There are ten items, 0 to 9. Each one pushes an undo step and then sets that number on every
    // selected area.
    for (int n = 0; n <= 9; ++n)
        order->addAction(QString::number(n), this, [this, n] {
            FPreview->PushUndo();
            FPreview->SetNumberOfSelected(n);
        });
    FAreaPop->addAction(QStringLiteral("Bereich &löschen"), this, [this] {
        FPreview->PushUndo();
        FPreview->DeleteSelected();
    });
    QMenu* properties = FAreaPop->addMenu(QStringLiteral("E&igenschaften"));
    // The menu is refreshed each time it opens: the font and background entries follow the current
    // area, and the properties submenu is emptied and filled again. With no current area, the
    // submenu stays empty.
    connect(FAreaPop, &QMenu::aboutToShow, this, [this, font, background, properties] {
        TBereich* area = CurrentArea();
        font->setEnabled(area && area->IsTextArea());
        background->setEnabled(area && area->HasImage());
        properties->clear();
        if (!area) return;
        // The current area's facts, one line each.
        const TLQTemplateArea& a = area->TmplArea();
        QLocale locale;
        // Without group separators, 1234.5 shows as "1234.5" and never as "1,234.5", so the
        // figures stay short.
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // Converts centimetres to the unit chosen for display, with exactly one decimal.
        const auto unit = [&](double cm) { return locale.toString(CmToDisplayUnit(cm), 'f', 1); };
        QStringList lines;
        if (a.Image()) lines << LangString(1298) + QLatin1Char(' ') + a.Image()->FileName;
        lines << LangString(1301) + QLatin1Char(' ') + unit(a.Left) + QStringLiteral(" x ") + unit(a.Top)
              << LangString(1302) + QLatin1Char(' ') + unit(a.Left + a.Width) + QStringLiteral(" x ") + unit(a.Top + a.Height);
        if (a.IsImageArea()) {
            lines << LangString(1303) + QLatin1Char(' ') + unit(a.CellWidth) + QStringLiteral(" x ") + unit(a.CellHeight);
            if (const QSize px = area->ImagePixelSize(); px.width() > 0 && a.CellWidth > 0)
                lines << LangString(1304) + QString::number(Round(a.CellWidth * 100 / (px.width() * kCmPerInch / OutputResolution()))) + QLatin1Char('%');
            lines << LangString(1312) + QLatin1Char(' ') + QString::number(a.Cols) + QStringLiteral(" x ") + QString::number(a.Rows)
                  << LangString(1313) + QLatin1Char(' ') + unit(a.GapX) + QStringLiteral(" / ") + unit(a.GapY);
        }
        lines << LangString(1314) + QLatin1Char(' ') + QString::number(a.Angle) + QStringLiteral("°")
              << LangString(1315) + QLatin1Char(' ') + QString::number(a.AreaNumber);
        // The lines are added as disabled actions, so they can be read but do nothing when
        // clicked.
        for (const QString& line : lines) properties->addAction(line)->setEnabled(false);
    });

    FSelectorPop = new QMenu(this);
    FSelectorPop->setObjectName(QStringLiteral("SelectorPop"));
    // "&Ausrichten" carries the alignment palette's ten items once the arrangement step is here.
    FSelectorPop->addMenu(QStringLiteral("&Ausrichten"))->setObjectName(QStringLiteral("AlignMenu"));
    FSelectorPop->addAction(QStringLiteral("&Horizontal zentrieren"), this, [this] { CenterSelection(true); });
    FSelectorPop->addAction(QStringLiteral("&Vertikal zentrieren"), this, [this] { CenterSelection(false); });
    QMenu* position2 = FSelectorPop->addMenu(QStringLiteral("&Position"));
    position2->addAction(QStringLiteral("Nach &vorne bringen"), this, [this] { BringToFront(); });
    position2->addAction(QStringLiteral("Nach hinten &schicken"), this, [this] { SendToBack(); });
    FSelectorPop->addAction(QStringLiteral("Bereiche &löschen"), this, [this] {
        FPreview->PushUndo();
        FPreview->DeleteSelected();
    });

    // Only the page menu is fixed here. The area menu must be chosen again with UpdateAreaPopup
    // whenever the number of selected areas changes.
    FPreview->PagePopupMenu = FPreviewPop;
    UpdateAreaPopup();
}

void TLPreviewForm::UpdateAreaPopup() {
    // The view opens AreaPopupMenu on an area and on a selection of several.
    FPreview->AreaPopupMenu = FPreview->Selector().Items().size() > 1 ? FSelectorPop : FAreaPop;
}

// ---- Commands -------------------------------------------------------------------------------

void TLPreviewForm::BringToFront() {
    // With nothing selected, the method returns before an undo step is pushed, so the undo history
    // gets no empty entry.
    if (!FPreview->Selector().Attached()) return;
    FPreview->PushUndo();
    // The loop runs over a copy of the selection's list of areas, not the live list.
    for (TBereich* area : std::vector<TBereich*>(FPreview->Selector().Items())) area->SetZOrder(true);
    FPreview->update();
}

void TLPreviewForm::SendToBack() {
    // Works like BringToFront, but each selected area is sent to the back instead.
    if (!FPreview->Selector().Attached()) return;
    FPreview->PushUndo();
    for (TBereich* area : std::vector<TBereich*>(FPreview->Selector().Items())) area->SetZOrder(false);
    FPreview->update();
}

void TLPreviewForm::DeleteSelection() {
    TVorlage& view = *FPreview;
    // Unlike the delete items in the menus, this path first checks that there is a layout, that it
    // is editable and that something is selected, and only then pushes the undo step.
    if (!view.HasTemplate() || view.ReadOnly() || !view.Selector().Attached()) return;
    view.PushUndo();
    view.DeleteSelected();
}

void TLPreviewForm::CenterSelection(bool horizontal) {
    TVorlage& view = *FPreview;
    if (!view.Selector().Attached()) return;
    view.PushUndo();
    // The selection as a whole is centred on the page; the areas keep their places to each other.
    const TLQCmBounds b = view.SelectionBounds();
    // Only one axis moves. For example, with a page 21 cm wide and a selection from 2 cm to 8 cm
    // (6 cm wide), dx = (21 − 6) / 2 − 2 = 5.5, so the selection then spans 7.5 to 13.5 cm.
    const float dx = horizontal ? (view.PageWidth() - (b.Right - b.Left)) / 2 - b.Left : 0;
    const float dy = horizontal ? 0 : (view.PageHeight() - (b.Bottom - b.Top)) / 2 - b.Top;
    for (TBereich* area : view.Selector().Items()) {
        area->TmplArea().Left += dx;
        area->TmplArea().Top += dy;
        // Each area rebuilds its bounds after its template coordinates change. Fit runs only after
        // every area has moved, so the selector frame wraps their final positions.
        area->UpdateBounds(0);
    }
    view.Selector().Fit();
}

void TLPreviewForm::SetCurrentAsBackground(bool tiled) {
    TBereich* area = CurrentArea();
    if (!area || !area->HasImage()) return;
    // The area's own image reference is reused, so the background shares the picture and does not
    // load it again.
    SetImageAsBackground(area->TmplArea().ImageRef(), tiled);
}

void TLPreviewForm::SetImageAsBackground(TLQImageRef image, bool tiled) {
    TVorlage& view = *FPreview;
    if (!image || !view.HasTemplate()) return;
    view.PushUndo();
    // The background always covers the whole page with no gaps. Stretched, one cell equals the
    // page. Tiled, one cell is the picture's physical size, so a 5 × 3 cm picture repeats across a
    // 21 × 29.7 cm page.
    auto background = std::make_unique<TLQTemplateArea>(&view.Template());
    background->Width = view.PageWidth();
    background->Height = view.PageHeight();
    background->GapX = background->GapY = 0;
    background->CellWidth = tiled ? float(image->GetCMWidth()) : view.PageWidth();
    background->CellHeight = tiled ? float(image->GetCMHeight()) : view.PageHeight();
    // A tiled picture without a physical size would give empty cells, so nothing is set.
    if (!(background->CellWidth > 0 && background->CellHeight > 0)) return;
    background->SetImage(std::move(image));
    view.SetBackground(std::move(background));
    DefaultChange();
}

void TLPreviewForm::DeleteBackground() {
    if (!FPreview->HasBackground()) return;
    FPreview->PushUndo();
    FPreview->SetBackground(nullptr);
    DefaultChange();
}

void TLPreviewForm::NewAreaAt(QPoint at) {
    TVorlage& view = *FPreview;
    if (!view.HasTemplate() || view.ReadOnly()) return;
    view.PushUndo();
    const QPointF cm = CmAt(at);
    // The click point is turned into page centimetres, and NewArea gets its y value before its x
    // value.
    TBereich* area = view.NewArea(0, 0, float(cm.y()), float(cm.x()));
    if (area) view.Selector().Select(area, true);
}

void TLPreviewForm::ApplyFont(const TLQFont& font, std::int32_t backColor) {
    TBereich* area = CurrentArea();
    if (!area || !area->IsTextArea()) return;
    FPreview->PushUndo();
    // The font and the background colour change together in a single undo step. An open text
    // editor is then placed again, so its font and colours match the new ones.
    area->TmplArea().Text.Font = font;
    area->TmplArea().Text.BackColor = backColor;
    area->UpdateBounds(1);
    if (TextEditorOpen()) PlaceTextEditor();
}

// Returns true when the form has handled the key, and false to leave the key to the view. A
// read-only view, an open text editor or an empty selection means no key is handled here.
bool TLPreviewForm::KeyDown(int key, Qt::KeyboardModifiers keys) {
    TVorlage& view = *FPreview;
    if (view.ReadOnly() || TextEditorOpen() || !view.Selector().Attached()) return false;
    const bool ctrl = keys & Qt::ControlModifier, shift = keys & Qt::ShiftModifier;
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: break;
    }
    if (dx || dy) {
        // Ctrl+arrow changes the columns and rows only when the link provides that handler.
        // Ctrl+Shift+arrow and plain arrows go on to the move handler.
        if (ctrl && !shift && Link.ColumnsRows) {
            // Left and up: fewer columns and rows; right and down: more.
            Link.ColumnsRows(dx, dy);
            return true;
        }
        if (Link.MoveButton) {
            Link.MoveButton(dx, dy);
            return true;
        }
        return false;  // the view moves the selection itself
    }
    if (key == Qt::Key_Plus || key == Qt::Key_Minus) {
        const int grow = key == Qt::Key_Plus ? 1 : -1;
        // Plus grows and minus shrinks the selection by one step in both directions, through the
        // link's handler if it has one.
        if (Link.SizeButton) Link.SizeButton(grow);
        else view.Selector().SizeBy(grow, grow);
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (!ctrl) return false;
        // The next (Ctrl+Shift: the previous) area in the layout's order becomes current.
        const int count = view.AreaCount();
        // The selection is known to be non-empty here, because Attached was checked at the top, so
        // front() is valid.
        TBereich* current = view.Selector().Items().front();
        int index = 0;
        while (index < count && view.AreaControl(index) != current) ++index;
        const bool back = shift || key == Qt::Key_Backtab;
        // Adding count − 1 instead of subtracting 1 keeps the modulo from going negative. With 5
        // areas, going back from index 0 gives (0 + 4) % 5 = 4, and going forward from 4 gives 0.
        // If the current area is not found, index is count, so the next area becomes index 1.
        index = (index + (back ? count - 1 : 1)) % count;
        view.Selector().Select(view.AreaControl(index), true);
        return true;
    }
    return false;  // Delete and the rest: the view's own
}

// ---- The in-place text editor ---------------------------------------------------------------

bool TLPreviewForm::TextEditorOpen() const { return FEdited && !FPrevMemo->isHidden(); }

// Any edit already open is committed first. The area's lines are then joined with newlines into
// one plain text for the editor.
void TLPreviewForm::BeginTextEdit(TBereich& area) {
    if (!area.IsTextArea() || FPreview->ReadOnly()) return;
    EndInPlaceEdit();
    FEdited = &area;
    FPrevMemo->setPlainText(area.TmplArea().Text.Lines.join(QLatin1Char('\n')));
    FPrevMemo->show();
    PreviewChange(lqchange::DragEnded);  // places the editor
    FPrevMemo->setFocus();
}

void TLPreviewForm::PlaceTextEditor() {
    if (!FEdited) return;
    const TLQText& text = FEdited->TmplArea().Text;
    QPalette palette = FPrevMemo->palette();
    // A negative background colour means no background, and the editor shows white instead.
    palette.setColor(QPalette::Base, text.BackColor < 0 ? QColor(Qt::white) : platformColor(text.BackColor));
    palette.setColor(QPalette::Text, platformColor(text.Font.Color));
    FPrevMemo->setPalette(palette);
    // The font at the page's scale: points × (view pixels per cm) × 2.54 / 72.
    QFont font(text.Font.Name);
    font.setBold(text.Font.Bold);
    font.setItalic(text.Font.Italic);
    font.setUnderline(text.Font.Underline);
    font.setStrikeOut(text.Font.StrikeOut);
    const double page = FPreview->PageHeight();
    // For example, 12 pt with a view 1000 px high and a page 29.7 cm high gives 12 × (1000 / 29.7)
    // × 2.54 / 72 ≈ 14 px. With no page height the size falls back to 12 px, and it is capped at
    // 2000 px.
    const int pixels = page > 0 ? std::max(1, Round(text.Font.Size * (FPreview->height() / page) * kCmPerInch / 72)) : 12;
    font.setPixelSize(std::min(pixels, 2000));
    FPrevMemo->setFont(font);
    const int lines = std::max<int>(1, FPrevMemo->document()->blockCount());
    const QRect r = FEdited->AreaRect().translated(FPreview->pos());
    // The editor is 5 px wider than the area on each side. It is one spare line taller than its
    // text, so it grows as lines are typed.
    FPrevMemo->setGeometry(r.left() - 5, r.top(), r.width() + 10, (lines + 1) * QFontMetrics(font).height() + 4);
    FPrevMemo->raise();
}

// ---- The crop pan window ---------------------------------------------------------------------

bool TLPreviewForm::CropWindowOpen() const { return FGrabWin && !FGrabWin->isHidden(); }

void TLPreviewForm::BeginCropEdit(TBereich& area) {
    const TLQTemplateArea& a = area.TmplArea();
    // Without a crop there is no part of the picture to choose: the window would show nothing.
    if (!area.IsImageArea() || !area.HasImage() || FPreview->ReadOnly() || a.Crop.Width <= 0 || a.Crop.Height <= 0)
        return;
    EndInPlaceEdit();
    // The crop window is made once, parented to the canvas and hidden, and then reused for every
    // later crop edit.
    if (!FGrabWin) {
        FGrabWin = new TLQGrabWin(FCanvas);
        FGrabWin->setObjectName(QStringLiteral("GrabWin"));
        FGrabWin->hide();
        // Every change made in the window is written back to the area at once.
        FGrabWin->OnCropChanged = [this] { TakeCropFromWindow(); };
    }
    FEdited = &area;
    FGrabWin->SetImage(a.ImageRef());
    // The size of one cell, centred over the area.
    const QSize size(std::max(1, Round(a.CellWidth * FPreview->PixelsPerCmX())),
                     std::max(1, Round(a.CellHeight * FPreview->PixelsPerCmY())));
    // For example, a cell 5 cm wide at 40 px per cm gives a window 200 px wide, whose left edge is
    // 100 px left of the area's centre.
    const QPoint centre = area.AreaRect().translated(FPreview->pos()).center();
    FGrabWin->setGeometry(QRect(centre - QPoint(size.width() / 2, size.height() / 2), size));
    FGrabWin->SetCrop(a.Crop);  // after the size: the offset is in window pixels
    FGrabWin->show();
    FGrabWin->raise();
    if (Link.SetStatus) Link.SetStatus({});
    if (Link.UpdateCommands) Link.UpdateCommands();
}

void TLPreviewForm::TakeCropFromWindow() {
    if (!CropWindowOpen() || !FEdited) return;
    const TLQCrop crop = FGrabWin->Crop();
    // An unchanged crop adds no undo step, so simply opening and closing the window leaves the
    // undo history as it was.
    if (crop == FEdited->TmplArea().Crop) return;
    FPreview->PushUndo();
    FEdited->SetImageCropped(FEdited->TmplArea().ImageRef(), crop);
}

void TLPreviewForm::EndInPlaceEdit() {
    // The crop window wins over the text editor. Its crop is taken, the window is hidden and the
    // area is repainted.
    if (CropWindowOpen()) {
        TakeCropFromWindow();
        FGrabWin->hide();
        if (FEdited) FEdited->Invalidate();
        FEdited = nullptr;
        if (Link.RepaintPool) Link.RepaintPool();
        return;
    }
    if (!FEdited) return;
    TBereich* area = FEdited;
    // FEdited is cleared before the editor is hidden. Hiding a focused editor sends FocusOut,
    // which calls this method again through eventFilter, and that second call then stops at the
    // FEdited check.
    FEdited = nullptr;
    const bool wasOpen = !FPrevMemo->isHidden();
    FPrevMemo->hide();
    if (!wasOpen) return;
    const QString typed = FPrevMemo->toPlainText();
    // Only a real change to the text adds an undo step. The typed text is cut to kMaxTextLength
    // characters before it is stored.
    if (typed != area->TmplArea().Text.Lines.join(QLatin1Char('\n'))) {
        FPreview->PushUndo();
        area->TmplArea().Text.SetText(typed.left(kMaxTextLength));
        area->UpdateBounds(1);
    }
    FPreview->setFocus();
}

bool TLPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FPrevMemo) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                // Escape puts the stored text back into the editor first, so EndInPlaceEdit finds
                // no change and writes nothing.
                FPrevMemo->setPlainText(FEdited ? FEdited->TmplArea().Text.Lines.join(QLatin1Char('\n')) : QString());
                EndInPlaceEdit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Moving focus away from the editor commits what was typed.
            EndInPlaceEdit();
        }
        if (event->type() == QEvent::KeyRelease && TextEditorOpen()) PlaceTextEditor();  // grows with its lines
    }
    // Only Escape is consumed. Every other event goes on to the base filter.
    return QWidget::eventFilter(watched, event);
}
