// The layout preview window: the scroll box and its rulers, the zoom, the page's place in the
// scroll box, the set-up per step and the change codes. Drops are in ULPrevDrop.cpp, the menus,
// commands and in-place editing in ULPrevEdit.cpp.
#include "shell/ULPrev.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "shell/LQLangForm.h"
#include "view/LQGrabWin.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"

namespace {

// Thickness in pixels of both rulers and the corner button; the ruler's tick lengths are fractions
// of it (10, 6 and 4 pixels).
constexpr int kRulerSize = 20;
// Factor of one zoom step: ZoomIn multiplies by it and ZoomOut divides, so from 1 the steps run
// 1.1, 1.21, 1.331.
constexpr float kZoomStep = 1.1f;
// Bounds for any zoom other than 0; SetZoom keeps 0 unclamped, and PreviewResize then fits the
// page into the viewport.
constexpr float kMinZoom = 0.1f, kMaxZoom = 10;

// The corner button: left zooms in, right zooms out, any other button and a double click go
// back to zoom 1. Held down, it repeats.
class TCornerButton : public QWidget {
public:
    TCornerButton(TLPreviewForm& form, QWidget* parent) : QWidget(parent), FForm(form) {
        setObjectName(QStringLiteral("TopleftBox"));
        setFixedSize(kRulerSize, kRulerSize);
        setToolTip(QStringLiteral("Zoom"));
        // Interval between repeats once the first, longer wait of mousePressEvent is over.
        FRepeat.setInterval(40);
        // Each timeout repeats the action of the button that was pressed.
        QObject::connect(&FRepeat, &QTimer::timeout, this, [this] { Act(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().buttonText().color());
        p.drawEllipse(QRect(4, 4, 9, 9));
        p.drawLine(12, 12, 16, 16);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The pressed button is kept so that each timer repeat acts for the same button.
        FButton = event->button();
        Act();
        // The first repeat waits as a key's would.
        FRepeat.start(400);
        FRepeat.setInterval(400);
        QTimer::singleShot(400, this, [this] { if (FRepeat.isActive()) FRepeat.setInterval(40); });
    }
    void mouseReleaseEvent(QMouseEvent*) override { FRepeat.stop(); }
    // A double click is preceded by a press that already zoomed once; the double click drops that
    // and returns to zoom 1.
    void mouseDoubleClickEvent(QMouseEvent*) override {
        FRepeat.stop();
        FForm.SetZoom(1);
    }

private:
    void Act() {
        if (FButton == Qt::LeftButton) FForm.ZoomIn();
        else if (FButton == Qt::RightButton) FForm.ZoomOut();
        else {
            // Stopping here keeps a held middle button from resetting the zoom 25 times a second.
            FRepeat.stop();
            FForm.SetZoom(1);
        }
    }
    TLPreviewForm& FForm;
    Qt::MouseButton FButton = Qt::NoButton;
    QTimer FRepeat;
};

}  // namespace

// ---- Rulers ---------------------------------------------------------------------------------

TLQRuler::TLQRuler(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), FOrientation(orientation) {
    // Only the thickness is fixed; the length follows the grid layout.
    if (orientation == Qt::Horizontal) setFixedHeight(kRulerSize);
    else setFixedWidth(kRulerSize);
    setAutoFillBackground(true);
}

void TLQRuler::SetScale(int origin, double pixelsPerCm) {
    // UpdateRulers calls this on every scroll step, so an unchanged scale costs no repaint.
    if (origin == FOrigin && pixelsPerCm == FPixelsPerCm) return;
    FOrigin = origin;
    FPixelsPerCm = pixelsPerCm;
    update();
}

// FOrigin is the ruler pixel where the page's 0 lies; ticks run both ways from it.
void TLQRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().text().color());
    const bool horizontal = FOrientation == Qt::Horizontal;
    const int length = horizontal ? width() : height();
    // The base line lies along the ruler's inner edge, next to the page.
    p.drawLine(horizontal ? QLine(0, height() - 1, width(), height() - 1) : QLine(width() - 1, 0, width() - 1, height()));
    // One unit (cm or inch) per numbered tick; tenths (cm) or eighths (inch) between.
    const bool inch = ModelSettings().DisplayUnit == 2;
    const double unit = FPixelsPerCm * (inch ? kCmPerInch : 1.0);
    // Written as !(unit > 0.5) so that NaN is also caught; with no usable scale only the base line
    // is drawn.
    if (!(unit > 0.5) || !std::isfinite(unit)) return;
    const int parts = inch ? 8 : 10;
    const double step = unit / parts;
    // Label every n-th unit so the numbers do not run into each other.
    const int labelEvery = std::max(1, int(std::ceil(24.0 / unit)));
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    // Tick indices covering the ruler's length; with origin 30 and step 5, first = floor(-6) = -6,
    // the tick at pixel 0.
    const long first = long(std::floor(-FOrigin / step));
    const long last = long(std::ceil((length - FOrigin) / step));
    // Bounds the loop when a tiny step meets a long ruler.
    if (last - first > 100000) return;
    for (long i = first; i <= last; ++i) {
        // Each position is rounded from its index rather than added step by step, so rounding
        // errors do not pile up.
        const int at = FOrigin + int(std::lround(i * step));
        const bool whole = i % parts == 0;
        // For inches (8 parts) this is i % 4 == 0, the half inch; for cm (10 parts) i % 5 == 0,
        // the half cm.
        const bool half = !whole && (i * 2) % parts == 0;
        // Whole units get 10 pixels and halves 6; the other ticks get 4 pixels only when they are
        // at least 3 pixels apart, otherwise they are skipped.
        const int tick = whole ? kRulerSize / 2 : half ? kRulerSize / 3 : (step >= 3 ? kRulerSize / 5 : 0);
        if (tick == 0) continue;
        if (horizontal) p.drawLine(at, kRulerSize - tick, at, kRulerSize - 1);
        else p.drawLine(kRulerSize - tick, at, kRulerSize - 1, at);
        // Only whole ticks use it, so the division is exact; units left of or above the page come
        // out negative.
        const long number = i / parts;
        if (whole && number % labelEvery == 0) {
            const QString label = QString::number(number);
            if (horizontal) p.drawText(at + 2, 9, label);
            else {
                p.save();
                // Vertical labels are turned by 90° and drawn from x 9, just past the tick on the
                // next unit.
                p.translate(9, at + 2);
                p.rotate(90);
                p.drawText(0, 0, label);
                p.restore();
            }
        }
    }
}

// ---- The window -----------------------------------------------------------------------------

TLPreviewForm::TLPreviewForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LPreviewForm"));
    // Row 0 holds the headline over both columns, row 1 the corner button and the top ruler, row 2
    // the left ruler and the scroll box, which takes all the stretch.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* headline = new QLabel(QStringLiteral("Vorschau"), this);
    headline->setObjectName(QStringLiteral("HeadlinePanel"));
    headline->setProperty(kTagProperty, 460);  // translated with the main window
    headline->setContentsMargins(4, 2, 4, 2);
    grid->addWidget(headline, 0, 0, 1, 2);

    FTopleftBox = new TCornerButton(*this, this);
    FTopRuler = new TLQRuler(Qt::Horizontal, this);
    FTopRuler->setObjectName(QStringLiteral("TopRuler"));
    FLeftRuler = new TLQRuler(Qt::Vertical, this);
    FLeftRuler->setObjectName(QStringLiteral("LeftRuler"));
    FScrollBox = new QScrollArea(this);
    FScrollBox->setObjectName(QStringLiteral("PreviewScrollBox"));
    // The canvas keeps the size PreviewResize gives it, which may exceed the viewport and so
    // scroll.
    FScrollBox->setWidgetResizable(false);
    FScrollBox->setBackgroundRole(QPalette::Dark);
    grid->addWidget(FTopleftBox, 1, 0);
    grid->addWidget(FTopRuler, 1, 1);
    grid->addWidget(FLeftRuler, 2, 0);
    grid->addWidget(FScrollBox, 2, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    // Made without a parent; setWidget gives the scroll box ownership.
    FCanvas = new QWidget;
    FCanvas->setObjectName(QStringLiteral("PreviewCanvas"));
    FScrollBox->setWidget(FCanvas);
    FPreview = new TVorlage(FCanvas);
    FPreview->setObjectName(QStringLiteral("Preview"));
    // Hidden until a template is loaded; ShowForStep shows it only when HasTemplate.
    FPreview->hide();
    // The plain text editor lies hidden on the canvas beside the page, with no wrapping or scroll
    // bars of its own; the event filter passes its events to this form first.
    FPrevMemo = new QPlainTextEdit(FCanvas);
    FPrevMemo->setObjectName(QStringLiteral("PrevMemo"));
    FPrevMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FPrevMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FPrevMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FPrevMemo->hide();
    FPrevMemo->installEventFilter(this);

    // Tracking makes the rulers follow a scroll bar while it is dragged, not only on release.
    for (QScrollBar* bar : {FScrollBox->horizontalScrollBar(), FScrollBox->verticalScrollBar()}) {
        bar->setTracking(true);
        connect(bar, &QScrollBar::valueChanged, this, [this] { UpdateRulers(); });
    }

    // Every change code of the view goes to PreviewChange; the view's bool out-parameter is left
    // untouched.
    FPreview->OnChange = [this](TVorlage*, int code, bool&) { PreviewChange(code); };
    FPreview->OnAreaDragOver = [this](TVorlage*, TBereich* area, const QMimeData* data, QPoint at, bool& accept) {
        accept = AcceptsDrag(area, data);
        // The whole conjunction is the ternary's condition: the highlight counts the marked pool
        // images only for an accepted drag of pool images onto an area, and is 0 otherwise.
        HighlightFrom(accept ? area : nullptr, accept && area && data->hasFormat(QString::fromLatin1(kPoolImagesMime)) &&
                                                       Link.MarkedImages ? int(Link.MarkedImages().size()) : 0);
        (void)at;
    };
    FPreview->OnAreaDragDrop = [this](TVorlage*, TBereich* area, const QMimeData* data, QPoint at) { DropOn(area, data, at); };
    FPreview->OnKeyDown = [this](TVorlage*, int key, Qt::KeyboardModifiers keys, bool& handled) { handled = KeyDown(key, keys); };
    // A left double click on an editable view opens in-place text editing for text areas and crop
    // editing for image areas; other areas and buttons do nothing.
    FPreview->OnDoubleClick = [this](TVorlage*, TBereich* area, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
        if (button != Qt::LeftButton || !area || !FPreview->Editable()) return;
        if (area->IsTextArea()) BeginTextEdit(*area);
        else if (area->IsImageArea()) BeginCropEdit(*area);
    };
    FPreview->OnMouseUp = [this](TVorlage*, TBereich*, Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
        if (button != Qt::LeftButton || !FPreview->Editable()) return;
        const TLQEditMode mode = FPreview->EditMode();
        if (mode == emZoomIn || mode == emZoomOut) {
            // Ctrl reverses the zoom tool: the comparison with != acts as an exclusive or.
            const bool out = (mode == emZoomOut) != bool(keys & Qt::ControlModifier);
            if (out) ZoomOut(at);
            else ZoomIn(at);
        } else if (mode == emFrame || mode == emLine || mode == emRectangle || mode == emEllipse) {
            // In the drawing modes, releasing the button turns the band drawn into a new area.
            FPreview->NewAreaFromBand();
        }
    };
    BuildMenus();
    SetRulersVisible(Options().ShowRulers);
}

TLPreviewForm::~TLPreviewForm() = default;

void TLPreviewForm::SetRulersVisible(bool on) {
    FTopRuler->setVisible(on);
    FLeftRuler->setVisible(on);
    // The corner button comes and goes with the rulers, since it fills their corner.
    FTopleftBox->setVisible(on);
}

// isHidden, not isVisible, so the answer holds while the form itself is not shown.
bool TLPreviewForm::RulersVisible() const { return !FTopRuler->isHidden(); }

void TLPreviewForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each show applies the current step's set-up again.
    ShowForStep(Step());
}

void TLPreviewForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PreviewResize();
}

void TLPreviewForm::ShowForStep(int step) {
    TVorlage& view = *FPreview;
    // The update lock keeps PreviewChange and DefaultChange from reacting to the change codes the
    // settings below raise; EndUpdate then repaints once.
    BeginUpdate(false);
    // Start and Print are read-only: the selection and undo are cleared, file drops are off, help
    // lines show only at Start and the printable border only in Print.
    if (step == lqstep::Start || step == lqstep::Print) {
        view.Selector().Clear();
        const bool helpLines = step == lqstep::Start;
        view.SetHelpLines(helpLines);
        if (Link.HelpLinesChecked) Link.HelpLinesChecked(helpLines);
        view.SetDropFilesEnabled(false);
        view.SetShowPrintable(step == lqstep::Print && (Link.PrintableChecked ? Link.PrintableChecked() : Options().ShowPrintable));
        view.SetReadOnly(true);
        view.ClearUndo();
    } else {
        // In the editing steps any open in-place editor is closed before the view becomes
        // editable.
        EndInPlaceEdit();
        view.SetReadOnly(false);
        view.SetHelpLines(true);
        if (Link.HelpLinesChecked) Link.HelpLinesChecked(true);
        view.SetDropFilesEnabled(true);
        view.SetShowPrintable(Link.PrintableChecked ? Link.PrintableChecked() : Options().ShowPrintable);
    }
    view.SetShowGrid(Link.SnapChecked ? Link.SnapChecked() : Options().GridEnabled);
    view.SetGrid(Options().GridWidth, Options().GridHeight);
    // The page's size comes from PreviewResize, not from the view fitting itself.
    view.FitToPage = false;
    EndUpdate(false);
    view.setVisible(view.HasTemplate());
    PreviewResize();
}

void TLPreviewForm::BeginUpdate(bool lockRepaint) {
    ++FUpdateLock;
    // FRepaintLock pauses repainting only on its first lock; calls must pair with the same flag,
    // or the counters stay unbalanced.
    if (lockRepaint && FRepaintLock++ == 0) setUpdatesEnabled(false);
}

void TLPreviewForm::EndUpdate(bool lockRepaint) {
    // Neither counter goes below zero; once both reach zero the form and every child widget are
    // repainted.
    if (FUpdateLock > 0) --FUpdateLock;
    if (lockRepaint && FRepaintLock > 0 && --FRepaintLock == 0) setUpdatesEnabled(true);
    if (FUpdateLock == 0 && FRepaintLock == 0) {
        update();
        for (QWidget* child : findChildren<QWidget*>()) child->update();
    }
}

// ---- The page in the scroll box -------------------------------------------------------------

void TLPreviewForm::PreviewResize() {
    TVorlage& view = *FPreview;
    const QSize box = FScrollBox->maximumViewportSize();
    if (!view.HasTemplate() || box.isEmpty()) return;
    QSize available = box;
    bool centred = true;
    // Read-only steps fit the page into the viewport less a screen-based margin: a 1920x1080
    // screen takes off 48 by 36 pixels.
    if (view.ReadOnly()) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QSize s = screen ? screen->size() : QSize(1280, 1024);
        available -= QSize(Round(s.width() * 0.025), Round(s.height() / 30.0));
    } else if (FZoom > 0) {
        // When editing, the page is fitted into the viewport times the zoom: 800x600 at 1.21 gives
        // 968x726, centred only below zoom 1, otherwise at the top left; zoom 0 keeps the centred
        // fit to the viewport.
        available = QSize(Round(box.width() * double(FZoom)), Round(box.height() * double(FZoom)));
        centred = FZoom < 1;
    }
    // FittedSize is never asked for less than 1x1.
    available = available.expandedTo(QSize(1, 1));
    const QSize page = view.FittedSize(available);
    // The canvas is at least the viewport, so a smaller page can be centred in it.
    const QSize canvas = page.expandedTo(box);
    FCanvas->resize(canvas);
    const QPoint at = centred ? QPoint((canvas.width() - page.width()) / 2, (canvas.height() - page.height()) / 2) : QPoint();
    const bool resized = view.size() != page;
    view.setGeometry(QRect(at, page));
    if (!resized) view.LayoutAreas();  // a new size lays the areas out itself
    // An open text editor is moved along with its area.
    if (TextEditorOpen()) PlaceTextEditor();
    UpdateRulers();
}

void TLPreviewForm::UpdateRulers() {
    // The page's top left in viewport coordinates, which already includes the scrolling.
    const QPoint origin = FPreview->mapTo(FScrollBox->viewport(), QPoint(0, 0));
    // The rulers start where the scroll box's viewport starts.
    const QPoint offset = FScrollBox->viewport()->mapTo(this, QPoint()) ;
    // Taking away the ruler's own position gives the page's 0 in the ruler's coordinates, so ticks
    // line up with the page edge.
    FTopRuler->SetScale(origin.x() + offset.x() - FTopRuler->x(), FPreview->PixelsPerCmX());
    FLeftRuler->SetScale(origin.y() + offset.y() - FLeftRuler->y(), FPreview->PixelsPerCmY());
}

// ---- Zoom -----------------------------------------------------------------------------------

QPointF TLPreviewForm::ZoomCentre(std::optional<QPoint> at) const {
    // Answers a point as a fraction of the page's size: at x 250 on a 1000-pixel page, 0.25; this
    // survives the page's resize.
    const QSize size = FPreview->size();
    // An empty page zooms about its middle.
    if (size.isEmpty()) return {0.5, 0.5};
    QPointF point;
    // The point given comes first, then the centre of a single selected area, then the centre of
    // the visible part of the page.
    if (at) point = *at;
    else if (const TBereich* area = CurrentArea()) point = QRectF(area->Bounds()).center();
    else {
        // The negated page position gives the viewport's top left in page coordinates.
        const QRect visible(-FPreview->mapTo(FScrollBox->viewport(), QPoint()), FScrollBox->viewport()->size());
        point = QRectF(visible.intersected(FPreview->rect())).center();
    }
    return {point.x() / size.width(), point.y() / size.height()};
}

void TLPreviewForm::ScrollTo(QPointF fraction) {
    // The page's position on the canvas is added, since the scroll bars scroll the canvas.
    const QPoint target = FPreview->pos() + QPoint(Round(fraction.x() * FPreview->width()), Round(fraction.y() * FPreview->height()));
    const QSize viewport = FScrollBox->viewport()->size();
    // The fraction's point is put in the viewport's middle; values out of range are clamped by the
    // scroll bars.
    FScrollBox->horizontalScrollBar()->setValue(target.x() - viewport.width() / 2);
    FScrollBox->verticalScrollBar()->setValue(target.y() - viewport.height() / 2);
    UpdateRulers();
}

void TLPreviewForm::SetZoom(float zoom, std::optional<QPoint> about) {
    if (!std::isfinite(zoom)) return;
    // 0 stays 0 (fit); any other zoom is clamped to 0.1..10.
    if (zoom != 0) zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == FZoom) return;
    // The centre is taken before the resize, so the same page point is in the middle afterwards.
    const QPointF target = ZoomCentre(about);
    FZoom = zoom;
    // The view clamps its own zoom to 1..10; the page's size here follows FZoom.
    FPreview->SetZoom(zoom > 0 ? zoom : 1);
    BeginUpdate(false);
    // The resize runs with the view's outline mode on, inside an update lock so its change codes
    // are ignored.
    FPreview->SetOutlineMode(true);
    PreviewResize();
    FPreview->SetOutlineMode(false);
    EndUpdate(false);
    ScrollTo(target);
    DefaultChange();
}

// From zoom 0 the steps start at 1, so ZoomIn gives 1.1 and ZoomOut about 0.91.
void TLPreviewForm::ZoomIn(std::optional<QPoint> at) { SetZoom((FZoom > 0 ? FZoom : 1) * kZoomStep, at); }

void TLPreviewForm::ZoomOut(std::optional<QPoint> at) { SetZoom((FZoom > 0 ? FZoom : 1) / kZoomStep, at); }

// ---- Change codes ---------------------------------------------------------------------------

TBereich* TLPreviewForm::CurrentArea() const {
    const auto& items = FPreview->Selector().Items();
    // No selection or several selected areas give null.
    return items.size() == 1 ? items.front() : nullptr;
}

void TLPreviewForm::PreviewChange(int code) {
    // Ignored while an update lock is held; cases that return skip DefaultChange, cases that break
    // end in it.
    if (FUpdateLock > 0) return;
    switch (code) {
    case lqchange::Zoom:
        PreviewResize();
        if (Link.UpdateCommands) Link.UpdateCommands();
        return;
    case lqchange::PageSize:
        // A new page size starts at the top left before the page is laid out again.
        FScrollBox->horizontalScrollBar()->setValue(0);
        FScrollBox->verticalScrollBar()->setValue(0);
        PreviewResize();
        break;
    case lqchange::Dragging:
        if (Link.SetStatus) Link.SetStatus(FPreview->Selector().DragStatusText());
        return;
    case lqchange::DragEnded:  // also: an in-place editor was opened and is to be placed
        if (Link.SetStatus) Link.SetStatus({});
        if (TextEditorOpen()) PlaceTextEditor();
        if (Link.UpdateCommands) Link.UpdateCommands();
        return;
    case lqchange::Selection:  // ends in-place editing
        UpdateAreaPopup();
        EndInPlaceEdit();
        if (Link.RepaintPool) Link.RepaintPool();
        if (Link.SetStatus) Link.SetStatus({});
        break;
    case lqchange::TemplateReplaced:
        // Acted on only while shown and outside the Start step; ShowForStep runs again from
        // showEvent anyway.
        if (isVisible() && Step() != lqstep::Start) {
            ResolveImages();
            ShowForStep(Step());
        }
        break;
    case lqchange::ImageAboutToChange:
        // The crop window closes, without writing back, before a new image comes in.
        if (CropWindowOpen()) {
            FGrabWin->hide();
            if (FEdited) FEdited->Invalidate();
            FEdited = nullptr;
        }
        return;
    case lqchange::CropChanged:
        // A crop dragged in the view; the crop window's own request to edit in place (as a
        // double click) comes once that window is here.
        break;
    case lqchange::EditMode:
        if (FPreview->EditMode() != emEdit) EndInPlaceEdit();
        break;
    case lqchange::PrintEnded:
    // Printing and saving change only what the status bar shows.
    case lqchange::SaveCount:
        if (Link.RepaintStatusBar) Link.RepaintStatusBar();
        return;
    case lqchange::SavedIntoTemplates:
        if (Link.ReloadTemplatePool) Link.ReloadTemplatePool();
        return;
    case lqchange::AreasPasted:
        // Also sent by the step machine after a step change.
        if (Step() != lqstep::Start) {
            ResolveImages();
            FPreview->update();
        }
        break;
    case lqchange::TemplateLoading:
        PreviewResize();
        return;
    default:
        break;
    }
    DefaultChange();
}

void TLPreviewForm::DefaultChange() {
    if (FUpdateLock > 0) return;
    // The step form is refreshed while the preview is shown, and in the Pages step even when it is
    // hidden.
    if ((isVisible() || Step() == lqstep::Pages) && Link.RefreshStepForm) Link.RefreshStepForm();
    if (Link.SetHint) Link.SetHint(HintText());
    if (Link.UpdateCommands) Link.UpdateCommands();
}

QString TLPreviewForm::HintText() const {
    // With no template the hint is empty.
    if (!FPreview->HasTemplate()) return {};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Lengths in the display unit with one decimal and no group separator.
    const auto unit = [&](double cm) { return locale.toString(CmToDisplayUnit(cm), 'f', 1); };
    QString text = LangString(1018) + unit(FPreview->PageWidth()) + QLatin1Char('x') + unit(FPreview->PageHeight());
    const TBereich* current = CurrentArea();
    // The area's position, size, cell size for image areas and file name follow only when exactly
    // one area is selected.
    if (!current) return text;
    const TLQTemplateArea& a = current->TmplArea();
    text += LangString(1019) + QLatin1Char('(') + unit(a.Left) + QLatin1Char('x') + unit(a.Top) + QStringLiteral(") ") +
            unit(a.Width) + QLatin1Char('x') + unit(a.Height);
    if (a.IsImageArea()) text += QStringLiteral("; [") + unit(a.CellWidth) + QLatin1Char(':') + unit(a.CellHeight) + QLatin1Char(']');
    if (a.Image()) text += QStringLiteral("; ") + a.Image()->FileName;
    return text;
}

void TLPreviewForm::ResolveImages() {
    if (!Link.ResolveAreaImage || !FPreview->HasTemplate()) return;
    TLQTemplate& t = FPreview->Template();
    // Each template area holding an image goes to the host's resolver.
    for (int i = 0; i < t.AreaCount(); ++i)
        if (t.Area(i).Image()) Link.ResolveAreaImage(t.Area(i));
    // The background tile and each control's scaled image are dropped so they are made again from
    // the resolved images; text areas also update their bounds.
    FPreview->DropBackgroundTile();
    for (int i = 0; i < FPreview->AreaCount(); ++i) {
        TBereich* control = FPreview->AreaControl(i);
        if (control->IsTextArea()) control->UpdateBounds(1);
        control->DropScaledImage();
    }
}
