// The area control: layout, content and the mouse. Painting is in BereichPaint.cpp, the
// clipboard record in BereichClip.cpp.
#include "view/Bereich.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "imaging/LQDib.h"
#include "model/LQAreaGeometry.h"
#include "model/LQHelpers.h"
#include "model/LQMeasures.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

// Rounds and clamps to within kFarPixels either way, so a far-off or huge size in cm cannot
// overflow the ints of a QRect.
int ViewPixel(double pixels) { return std::clamp(Round(pixels), -kFarPixels, kFarPixels); }

// Copies the text with its font size held to 1 to kMaxTextPoints: a size of 0 becomes 1.
TLQText DrawableText(const TLQText& text) {
    TLQText drawable = text;
    drawable.Font.Size = std::clamp(text.Font.Size, 1, kMaxTextPoints);
    return drawable;
}

TBereich::TBereich(TVorlage& view, TLQTemplateArea& area) : FView(view), FArea(area) {}

TBereich::~TBereich() = default;

// Repaints only on a real change; the same holds for SetMarked.
void TBereich::SetActive(bool active) {
    if (FActive == active) return;
    FActive = active;
    Invalidate();
}

void TBereich::SetMarked(bool marked) {
    if (FMarked == marked) return;
    FMarked = marked;
    Invalidate();
}

bool TBereich::HasImage() const {
    const TLQImage* image = FArea.Image();
    return image && image->HasPixelObject();
}

// Uses FBounds, which covers the rotated corners, so a turned area is repainted whole. Nothing is
// invalidated while the area is not visible.
void TBereich::Invalidate() const {
    if (FVisible) FView.InvalidateRect(FBounds);
}

// Marks the scaled picture as absent, with -1 and 0 as the "none" stamp and key.
void TBereich::DropScaledImage() {
    FScaledImage = QImage();
    FScaledMaskStamp = -1;
    FScaledSourceKey = 0;
}

std::array<QPoint, 4> TBereich::TurnedCorners(const QRect& rect) const { return RotatedCorners(rect, FArea.Angle, false); }

// If the DIB is busy and the try-lock fails, the last known FMasked is returned. With no image it
// is reset to false.
bool TBereich::ImageMasked() {
    if (!HasImage()) return FMasked = false;
    const std::shared_ptr<TLQDib> dib = FArea.Image()->Dib();
    if (TLQDibTryLock locked(*dib); locked) FMasked = dib->HasMask();
    return FMasked;
}

// As with ImageMasked, a busy DIB yields the size last read, which is empty if it was never read.
QSize TBereich::ImagePixelSize() {
    if (!HasImage()) return {};
    const std::shared_ptr<TLQDib> dib = FArea.Image()->Dib();
    if (TLQDibTryLock locked(*dib); locked) FImageSize = QSize(dib->Width(), dib->Height());
    return FImageSize;
}

// ---- Geometry -------------------------------------------------------------------------------

void TBereich::SetBounds(const QRect& areaRect) {
    // The old bounds are invalidated before the change and the new ones after it, so both regions
    // are repainted.
    Invalidate();
    FAreaRect = areaRect;
    FBounds = FArea.Angle != 0 ? BoundsOf(TurnedCorners(areaRect)) : areaRect;
    Invalidate();
}

void TBereich::UpdateBounds(int textFit) {
    TLQTemplateArea& a = FArea;
    Invalidate();

    const bool masked = ImageMasked();
    // The area counts as opaque only when the view is editable and the area is an unrotated,
    // unmasked image area, not letterboxed, and not a multi-cell grid over a background.
    FOpaque = FView.Editable() && IsImageArea() && a.Angle == 0 &&
              !(FView.HasBackground() && (a.Cols > 1 || a.Rows > 1)) && !FView.Letterbox() && !masked;

    const double W = FView.PageWidth(), H = FView.PageHeight();
    // Without a positive page size, the pixel rectangles keep their old values and nothing is
    // drawn or hit.
    FVisible = W > 0 && H > 0;
    if (FVisible) {
        const double sx = FView.PixelsPerCmX(), sy = FView.PixelsPerCmY();
        if (IsImageArea()) {
            // Image areas hold whole cells.
            if (a.Cols == 0) a.Cols = std::max(1, Trunc((double(a.Width) + a.GapX) / (double(a.CellWidth) + a.GapX)));
            if (a.Rows == 0) a.Rows = std::max(1, Trunc((double(a.Height) + a.GapY) / (double(a.CellHeight) + a.GapY)));
            // The size is then made exactly whole cells: (3 + 0.5) * 3 - 0.5 = 10.
            a.Width = float((double(a.CellWidth) + a.GapX) * a.Cols - a.GapX);
            a.Height = float((double(a.CellHeight) + a.GapY) * a.Rows - a.GapY);
            if (FView.FitToPage) {
                if (a.Left < 0) a.Left = 0;
                // Shrinks to the page's right edge keeping the ratio; the size checks keep the
                // division by the height from being by zero.
                if (a.Left + a.Width > W && a.Width > 0 && a.Height > 0) {
                    const double ratio = double(a.Width) / a.Height;
                    a.Width = float(W - a.Left);
                    a.Height = float(a.Width / ratio);
                }
                if (a.Top < 0) a.Top = 0;
                if (a.Top + a.Height > H && a.Width > 0 && a.Height > 0) {
                    const double ratio = double(a.Width) / a.Height;
                    a.Height = float(H - a.Top);
                    a.Width = float(a.Height * ratio);
                }
            }
        }
        // Each edge is rounded, not the size, so areas that touch in cm also touch in pixels.
        const int left = ViewPixel(a.Left * sx), top = ViewPixel(a.Top * sy);
        QRect r(left, top, ViewPixel((double(a.Left) + a.Width) * sx) - left, ViewPixel((double(a.Top) + a.Height) * sy) - top);
        // With textFit 1, a text area takes its measured size. FAreaRect is set first because
        // StoreBounds reads it to write the size back in cm.
        if (textFit == 1 && IsTextArea()) {
            r.setSize(MeasureText());
            FAreaRect = r;
            StoreBounds();
        }
        // Brings the angle into 0 to 359: -90 becomes 270 and 450 becomes 90.
        if (a.Angle != 0) a.Angle = ((a.Angle % 360) + 360) % 360;
        FAreaRect = r;
        FBounds = a.Angle != 0 ? BoundsOf(TurnedCorners(r)) : r;
    }
    if (IsImageArea()) FrameRatio = a.CellWidth / a.CellHeight;

    // Numbering: only image areas carry a number; an empty one gets the next free number.
    if (!IsImageArea()) a.AreaNumber = 0;
    else if (!a.Image() && a.AreaNumber == 0 && FView.AreaCount() > 0) a.AreaNumber = FView.NextAreaNumber();

    TLQSelector& selector = FView.Selector();
    // Refits the selection frame to the new bounds.
    if (selector.IsSelected(this)) selector.Fit();
    Invalidate();
    FView.Change(lqchange::AreaChanged);
}

void TBereich::StoreBounds() {
    const double W = FView.PageWidth(), H = FView.PageHeight();
    if (!(W > 0 && H > 0) || FView.width() <= 0 || FView.height() <= 0) return;
    // Converts pixels to cm using the page size over the widget's size, the inverse of the pixel
    // mapping. It does nothing while either the page or the widget has no size.
    const double cmX = W / FView.width(), cmY = H / FView.height();
    FArea.Left = float(FAreaRect.x() * cmX);
    FArea.Top = float(FAreaRect.y() * cmY);
    FArea.Width = float(FAreaRect.width() * cmX);
    FArea.Height = float(FAreaRect.height() * cmY);
}

bool TBereich::HitTest(QPoint viewPoint) const {
    if (!FVisible) return false;
    const QRect& r = FAreaRect;
    if (FArea.Kind == TLQTemplateArea::Line) {
        // A line's rectangle may have no height or width: the pointer reaches it within the
        // pen's half width and 2 pixels.
        const int reach = std::clamp(Round(FArea.LineWidth * FView.PixelsPerCmX() / 2), 0, kFarPixels) + 2;
        return r.adjusted(-reach, -reach, reach, reach).contains(viewPoint);
    }
    if (FArea.Kind == TLQTemplateArea::Ellipse) {
        if (r.width() <= 0 || r.height() <= 0) return false;
        const double rx = r.width() / 2.0, ry = r.height() / 2.0;
        // Tests the pixel's centre (+0.5) in the ellipse's normalised form, where points inside
        // give a value of at most 1.
        const double dx = (viewPoint.x() + 0.5 - (r.x() + rx)) / rx, dy = (viewPoint.y() + 0.5 - (r.y() + ry)) / ry;
        return dx * dx + dy * dy <= 1;
    }
    // A turned area is tested by turning the point back by -Angle around the rectangle's centre
    // and checking the unturned rectangle.
    const QPoint p = FArea.Angle != 0 ? RotatePoint(viewPoint, r.center(), -FArea.Angle) : viewPoint;
    return r.contains(p);
}

// ---- Content --------------------------------------------------------------------------------

namespace {

// `crop` kept inside an image of w × h pixels; an empty crop stays empty.
TLQCrop clampedCrop(TLQCrop crop, int w, int h) {
    // Clamps the origin into the image, then the size to what remains: Left 120 with Width 50 on a
    // 100-pixel-wide image becomes Left 99 with Width 1.
    if (crop.Width <= 0 || crop.Height <= 0 || w <= 0 || h <= 0) return crop;
    crop.Left = std::clamp(crop.Left, 0, w - 1);
    crop.Top = std::clamp(crop.Top, 0, h - 1);
    crop.Width = std::clamp(crop.Width, 1, w - crop.Left);
    crop.Height = std::clamp(crop.Height, 1, h - crop.Top);
    return crop;
}

}  // namespace

bool TBereich::SetImage(TLQImageRef image) {
    // An image without a physical size cannot give the area a cell: refuse it before
    // anything of the old image is given up.
    double cmWidth = 0, cmHeight = 0;
    if (image) {
        cmWidth = image->GetCMWidth();
        cmHeight = image->GetCMHeight();
        if (!(cmWidth > 0 && cmHeight > 0)) return false;
    }
    // The view is told before anything about the old image changes.
    FView.Change(lqchange::ImageAboutToChange);
    TLQTemplateArea& a = FArea;
    a.SetImage({});
    DropScaledImage();
    FKeptSource = QImage();
    FKeptSourceImage = {};
    if (image) {
        // A new image starts uncropped; SetImageCropped sets the crop afterwards.
        a.Crop = {};
        // A non-image area takes the image's physical size as its single cell.
        if (!IsImageArea()) {
            a.CellWidth = float(cmWidth);
            a.CellHeight = float(cmHeight);
            a.Rows = a.Cols = 1;
        }
        const double W = FView.PageWidth(), H = FView.PageHeight();
        if (IsImageArea() && W > 0 && H > 0) {
            // A cell larger than the rest of the page shrinks keeping its ratio.
            const double ratio = double(a.CellWidth) / a.CellHeight;
            // For example, with a page width of 21, Left 15 and a cell of 10 by 5 (ratio 2), the
            // cell becomes 6 by 3.
            if (a.Left + a.CellWidth > W && W - a.Left > 0) {
                a.CellWidth = float(W - a.Left);
                a.CellHeight = float(a.CellWidth / ratio);
            }
            if (a.Top + a.CellHeight > H && H - a.Top > 0) {
                a.CellHeight = float(H - a.Top);
                a.CellWidth = float(a.CellHeight * ratio);
            }
        }
        a.SetImage(std::move(image));
        // Recomputes the size and pixel rectangles from the new cell; a text area is also refitted
        // to its text.
        UpdateBounds(1);
    }
    // With a null image, the old image is only cleared and the area repainted.
    Invalidate();
    return true;
}

bool TBereich::SetImageCropped(TLQImageRef image, const TLQCrop& crop) {
    if (!IsImageArea()) return false;
    // The raw pointer only records whether an image was given, since image is moved into SetImage.
    TLQImage* taken = image.get();
    if (!SetImage(std::move(image))) return false;
    // The crop is applied only when an image was set and the crop's width is not negative;
    // otherwise the crop that SetImage reset stays empty.
    if (taken && crop.Width >= 0) {
        // A crop beyond the image is cut to it (painting also keeps inside the image, so an
        // image busy with a job now is cut when it is drawn).
        const QSize size = ImagePixelSize();
        FArea.Crop = clampedCrop(crop, size.width(), size.height());
        DropScaledImage();
        Invalidate();
    }
    return true;
}

void TBereich::ApplyFormat(const TLQFrame* format) {
    // A null format gives zero cells. Rows and Cols go to 0 so that UpdateBounds derives them
    // again from the current size.
    FArea.CellWidth = format ? format->Width : 0;
    FArea.CellHeight = format ? format->Height : 0;
    FArea.Rows = FArea.Cols = 0;
    DropScaledImage();
    UpdateBounds(1);
}

void TBereich::ApplyText(const TLQText& text) {
    FArea.Text = text;
    FArea.TextName = text.Name;
    // Text areas keep no gaps between cells.
    FArea.GapX = FArea.GapY = 0;
    FTextCache.Valid = false;
    UpdateBounds(1);
    FView.Change(lqchange::AreaChanged);
}

// An image area stores the number itself; any other area has it written into the text's
// placeholders instead.
void TBereich::SetNumber(int number) {
    if (IsImageArea()) {
        FArea.AreaNumber = number;
        Invalidate();
        return;
    }
    ReplacePlaceholders(std::nullopt, number);
}

void TBereich::RenumberPlaceholders(int from, int to) { ReplacePlaceholders(from, to); }

void TBereich::ReplacePlaceholders(std::optional<int> from, int to) {
    if (!IsTextArea()) return;
    // "<" + image word + digits + "_": the digits (one or two, so that the "_" lies within
    // the three characters after the word) become the new number.
    const QString word = QRegularExpression::escape(QLatin1Char('<') + ModelSettings().ImageWord);
    // Captures one or two digits after the escaped "<" and image word, and requires a "_" right
    // after them without consuming it. With word W, "<W07_" and from 7 becomes "<W12_" for to 12,
    // because "07" reads as 7.
    const QRegularExpression placeholder(word + QStringLiteral("(\\d{1,2})(?=_)"));
    for (QString& line : FArea.Text.Lines) {
        QString out;
        qsizetype done = 0;
        // Text between matches is copied unchanged. A skipped match leaves done where it is, so it
        // is copied as it was.
        for (QRegularExpressionMatchIterator it = placeholder.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (from && m.captured(1).toInt() != *from) continue;
            out += line.mid(done, m.capturedStart(1) - done) + QString::number(to);
            done = m.capturedEnd(1);
        }
        line = out + line.mid(done);
    }
    FTextCache.Valid = false;
    Invalidate();
}

QSize TBereich::MeasureText() const { return IsTextArea() ? MeasureTextOf(FArea, FView) : QSize(); }

QSize TBereich::MeasureTextOf(const TLQTemplateArea& area, const TVorlage& view) {
    // With ResolvedSize, the text is measured with its placeholders expanded, while the font still
    // comes from the area's own text.
    QStringList lines = area.Text.Lines;
    if (view.ResolvedSize) {
        TLQText expanded;
        expanded.SetText(area.ExpandText());
        lines = expanded.Lines;
    }
    // Measured at the output resolution, as printing measures, then brought to the screen.
    const int resolution = OutputResolution();
    const TLQText text = DrawableText(area.Text);
    // The font's pixel size at the output resolution is points times resolution / 72: 12 pt at 600
    // dpi gives 100 pixels.
    const QFont font = DeviceFont(text.Font, Round(text.Font.Size * double(resolution) / 72));
    const QSizeF measured = MeasureLines(lines, font);
    // Device pixels become screen pixels at pixels per cm times cm per inch, divided by the
    // device's dots per inch. Each side is kept between 10 and kFarPixels.
    const double toScreenX = view.PixelsPerCmX() * kCmPerInch / resolution;
    const double toScreenY = view.PixelsPerCmY() * kCmPerInch / resolution;
    return QSize(std::clamp(Round(measured.width() * toScreenX), 10, kFarPixels),
                 std::clamp(Round(measured.height() * toScreenY), 10, kFarPixels));
}

void TBereich::SetZOrder(bool topMost) { FView.MoveToFront(*this, topMost); }

// ---- Mouse ----------------------------------------------------------------------------------

void TBereich::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
    // Only the left button acts on a press.
    if (button != Qt::LeftButton) return;
    TLQSelector& selector = FView.Selector();
    switch (FView.EditMode()) {
    case emSelect:
    case emRotate:
        // Ctrl lets a rubber band start on top of an area.
        if (keys & Qt::ControlModifier) FView.PageMouseDown(button, keys, at);
        else selector.SelectAndDrag(this, !(keys & Qt::ShiftModifier), at);
        break;
    case emEdit:
        selector.Select(this, true);
        break;
    case emMark:
        selector.SelectAndDrag(this, false, at);
        break;
    case emOrder:
        // In numbering mode, each click gives the area the next value of the view's counter.
        SetNumber(++FView.NumberCounter);
        FView.Change(lqchange::AreaChanged);
        break;
    // Any other mode passes the press to the page.
    default:
        FView.PageMouseDown(button, keys, at);
    }
}

void TBereich::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
    const TLQEditMode mode = FView.EditMode();
    // Only a right-button release in select or rotate mode without Ctrl selects this area and
    // opens the area menu at the pointer.
    if (button != Qt::RightButton || (mode != emSelect && mode != emRotate) || (keys & Qt::ControlModifier)) return;
    FView.Selector().Select(this, true);
    FView.Change(lqchange::Selection);
    FView.OpenPopup(FView.AreaPopupMenu, at);
}
