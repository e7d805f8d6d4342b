// Painting an area control, in this order: the shape, the image cells (from the cached scaled
// image or the image's screen copy), the number label, the text, the outline. Cell geometry
// and the text layout are the model's, shared with printing, so that what the screen shows
// is where it prints.
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <new>

#include "imaging/LQDib.h"
#include "model/LQAreaGeometry.h"
#include "model/LQHelpers.h"
#include "model/LQMeasures.h"
#include "platform/qt/QtColor.h"
#include "view/Bereich.h"
#include "view/Vorlage.h"

namespace {

// One pixel wide on the device, whatever the device pixel ratio.
QPen hairline(const QColor& colour, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, 0, style);
    pen.setCosmetic(true);
    return pen;
}

QPolygonF polygonOf(const std::array<QPoint, 4>& corners) {
    return QPolygonF({QPointF(corners[0]), QPointF(corners[1]), QPointF(corners[2]), QPointF(corners[3])});
}

QPolygonF polygonOf(const std::array<QPointF, 4>& corners) { return QPolygonF({corners[0], corners[1], corners[2], corners[3]}); }

// `bitmap` turned by `degrees` counter-clockwise; corners white, or transparent for a picture
// with transparency (a masked image, whose corners must let the page show).
QImage turnedImage(const QImage& bitmap, int degrees) {
    const QImage rotated = bitmap.transformed(QTransform().rotate(-degrees), Qt::SmoothTransformation);
    if (bitmap.hasAlphaChannel() || rotated.isNull()) return rotated;
    QImage out(rotated.size(), QImage::Format_RGB32);
    if (out.isNull()) return out;
    out.fill(Qt::white);
    QPainter(&out).drawImage(0, 0, rotated);
    return out;
}

// The colour of a silver cell of a drop target.
QColor markedColour() { return QPalette().color(QPalette::Active, QPalette::Highlight); }

}  // namespace

qreal DevicePixelRatio(const QPainter& p) {
    // The painter's own scale to the device: also right while the view is rendered into a
    // bitmap of another density.
    const QTransform t = p.deviceTransform();
    return std::max(1.0, std::hypot(t.m11(), t.m12()));
}

void TBereich::Paint(QPainter& p, const QRect& exposed) {
    if (!FVisible) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    PaintShape(p);
    if (IsImageArea()) PaintCells(p, exposed);
    if (FView.HelpLines() && FArea.AreaNumber > 0) PaintLabel(p);
    if (IsTextArea() && !FView.OutlineMode()) PaintText(p);
    PaintOutline(p);
    p.restore();
}

// ---- 1. Shapes ------------------------------------------------------------------------------

void TBereich::PaintShape(QPainter& p) const {
    if (!IsShape()) return;
    // (A pen wider than the far limit is no wider on screen.)
    const int width = std::clamp(Round(FView.PixelsPerCmX() * FArea.LineWidth), 0, kFarPixels);
    QPen pen(lqp::toQColor(lqp::ColorRef(FArea.LineColor)), width);
    pen.setCosmetic(width == 0);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(QBrush(lqp::toQColor(lqp::ColorRef(FArea.FillColor)), FillPattern(FArea.FillStyle)));
    // The outline lies inside the area: its rectangle shrunk by half the pen's width.
    const int half = width / 2;
    const QRect inner = FAreaRect.adjusted(half, half, -half, -half);
    switch (FArea.Kind) {
    case TLQTemplateArea::Line:
        if (const auto ends = LineDiagonal(FAreaRect, FArea.Angle)) p.drawLine(ends->first, ends->second);
        break;
    case TLQTemplateArea::Rectangle:
        p.drawPolygon(polygonOf(TurnedCorners(inner)));
        break;
    case TLQTemplateArea::Ellipse:
        p.drawEllipse(inner);
        break;
    default:
        break;
    }
}

// ---- 2. and 3. Image cells and the scaled image ---------------------------------------------

QImage TBereich::SourceImage() {
    if (!HasImage() || FView.OutlineMode()) return {};
    TLQImage* image = FArea.Image();
    const std::shared_ptr<TLQDib> dib = image->Dib();
    // The interface never waits for a job holding the image: it draws what it took last time.
    if (TLQDibTryLock locked(*dib); locked) {
        FMasked = dib->HasMask();
        FMaskStamp = dib->MaskStamp();
        FImageSize = QSize(dib->Width(), dib->Height());
        const QImage fresh = FMasked ? image->GetMaskPreview() : image->GetPreview();
        if (!fresh.isNull()) {
            FKeptSource = fresh;
            FKeptSourceImage = FArea.ImageRef();
        }
    }
    return FKeptSourceImage.get() == image ? FKeptSource : QImage();
}

QRectF TBereich::SourceRect(const QImage& source) const {
    const QRectF whole(QPointF(0, 0), QSizeF(source.size()));
    const TLQCrop& crop = FArea.Crop;
    if (crop.Width <= 0 || crop.Height <= 0 || FImageSize.isEmpty()) return whole;
    // The crop is in pixels of the full image; the screen copy may be smaller.
    const double fx = double(source.width()) / FImageSize.width(), fy = double(source.height()) / FImageSize.height();
    const QRectF part = QRectF(crop.Left * fx, crop.Top * fy, crop.Width * fx, crop.Height * fy).intersected(whole);
    return part.isEmpty() ? whole : part;
}

void TBereich::UpdateScaledImage(const QImage& source, const QSizeF& cell, qreal dpr) {
    const QSize wanted(Round(cell.width() * dpr), Round(cell.height() * dpr));
    const int angle = FArea.Angle;
    const QRectF from = SourceRect(source);
    // The cell's share of the full image, in the image's own pixels.
    const double toImage = FImageSize.isEmpty() ? 1.0 : double(FImageSize.width()) / source.width();
    const QSizeF imagePart = from.size() * toImage;
    const bool smallCell = wanted.width() < imagePart.width() && wanted.height() < imagePart.height() &&
                           double(wanted.width()) * wanted.height() * 3 < 1000000;
    if ((!smallCell && angle == 0 && !FMasked) || wanted.isEmpty()) {
        DropScaledImage();
        return;
    }
    const bool current = !FScaledImage.isNull() && std::abs(FScaledCell.width() - wanted.width()) <= 3 &&
                         std::abs(FScaledCell.height() - wanted.height()) <= 3 && FScaledAngle == angle &&
                         (!FMasked || FScaledMaskStamp == FMaskStamp) && FScaledFrom == from &&
                         FScaledSourceKey == source.cacheKey();
    if (current) return;
    DropScaledImage();
    try {
        QImage scaled;
        if (ModelSettings().PreviewMode > 1 && !FMasked) {
            // Full quality: the pixel object draws itself at the cell's size.
            const std::shared_ptr<TLQDib> dib = FArea.Image()->Dib();
            if (TLQDibTryLock locked(*dib); locked) {
                scaled = QImage(wanted, QImage::Format_RGB32);
                if (!scaled.isNull()) {
                    scaled.fill(Qt::white);
                    QPainter painter(&scaled);
                    const QRectF part(from.topLeft() * toImage, imagePart);
                    if (!dib->DrawPart(painter, QRect(QPoint(0, 0), wanted), part.toAlignedRect())) scaled = QImage();
                }
            }
        }
        if (scaled.isNull()) {
            const QImage part = from == QRectF(source.rect()) ? source : source.copy(from.toAlignedRect());
            scaled = part.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (angle != 0 && !scaled.isNull()) scaled = turnedImage(scaled, angle);
        if (scaled.isNull()) return;  // not cached: the cell is drawn from the screen copy
        scaled.setDevicePixelRatio(dpr);
        FScaledImage = std::move(scaled);
        FScaledCell = wanted;
        FScaledAngle = angle;
        FScaledMaskStamp = FMasked ? FMaskStamp : -1;
        FScaledFrom = from;
        FScaledSourceKey = source.cacheKey();
    } catch (const std::bad_alloc&) {
        DropScaledImage();
    }
}

TLQCellGrid TBereich::ScreenGrid(double sx, double sy) const {
    TLQCellGrid grid = CellGridOf(FArea);
    // Cells larger than the far limit, cells stepping backwards, and cells that start beyond
    // twice the far limit from the area cannot be seen: none of them is laid out.
    if (!(grid.CellWidth * sx < kFarPixels && grid.CellHeight * sy < kFarPixels)) return {};
    grid.GapX = std::clamp(grid.GapX, -grid.CellWidth, float(kFarPixels / sx));
    grid.GapY = std::clamp(grid.GapY, -grid.CellHeight, float(kFarPixels / sy));
    const double stepX = (grid.CellWidth + grid.GapX) * sx, stepY = (grid.CellHeight + grid.GapY) * sy;
    if (stepX > 0) grid.Cols = int(std::min<double>(grid.Cols, 2.0 * kFarPixels / stepX + 1));
    if (stepY > 0) grid.Rows = int(std::min<double>(grid.Rows, 2.0 * kFarPixels / stepY + 1));
    return grid;
}

void TBereich::PaintCellOutline(QPainter& p, const QRect& cell, const std::array<QPointF, 4>* turned) const {
    // Without help lines an empty cell is not shown: the page shows through, as on paper.
    QPen pen;
    QColor fill;
    if (FView.OutlineMode() && (FView.Editable() || FView.HelpLines())) {
        pen = hairline(Qt::black, Qt::DotLine);
        fill = Qt::white;
    } else if (FView.HelpLines()) {
        pen = hairline(Qt::black);
        fill = FMarked ? markedColour() : QColor(Qt::lightGray);
    } else {
        return;
    }
    p.setPen(pen);
    p.setBrush(fill);
    if (turned) p.drawPolygon(polygonOf(*turned));
    else p.drawRect(cell.adjusted(0, 0, -1, -1));
}

void TBereich::PaintCells(QPainter& p, const QRect& exposed) {
    const double sx = FView.PixelsPerCmX(), sy = FView.PixelsPerCmY();
    const TLQCellGrid grid = ScreenGrid(sx, sy);
    if (grid.Cols == 0) return;
    const std::vector<QRect> cells = CellRects(grid, FAreaRect.topLeft(), sx, sy, TCellRounding::Screen);
    const bool turned = FArea.Angle != 0;
    const std::array<QPoint, 4> polygon = TurnedCorners(FAreaRect);

    const QImage source = SourceImage();
    if (source.isNull()) {
        DropScaledImage();
        for (const QRect& cell : cells) {
            if (turned) {
                const std::array<QPointF, 4> corners = TurnedCell(polygon, FAreaRect, cell);
                PaintCellOutline(p, cell, &corners);
            } else if (cell.intersects(exposed)) {
                PaintCellOutline(p, cell, nullptr);
            }
        }
        return;
    }

    const qreal dpr = DevicePixelRatio(p);
    const QRectF from = SourceRect(source);
    const bool cropped = FArea.Crop.Width > 0 && FArea.Crop.Height > 0;
    const QSizeF cellSize(grid.CellWidth * sx, grid.CellHeight * sy);
    // Letterboxed, the picture keeps its aspect inside the cell; otherwise it fills the cell.
    const bool letterboxed = FView.Letterbox() && !cropped && !turned;
    const auto placeIn = [&](const QRect& cell) {
        return letterboxed ? FitRect(QRect(0, 0, cell.width(), cell.height()), Round(from.width()), Round(from.height()))
                                 .translated(cell.topLeft())
                           : cell;
    };
    const QRect nominal(0, 0, Round(cellSize.width()), Round(cellSize.height()));
    UpdateScaledImage(source, turned ? cellSize : QSizeF(placeIn(nominal).size()), dpr);

    for (const QRect& cell : cells) {
        if (!turned) {
            if (!cell.intersects(exposed)) continue;
            const QRect dest = placeIn(cell);
            if (!FScaledImage.isNull()) {
                p.drawImage(QRectF(dest), FScaledImage);
            } else {
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                p.drawImage(QRectF(dest), source, from);
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            }
            continue;
        }
        // A turned cell: the turned picture centred on the cell, clipped to the cell's corners.
        const std::array<QPointF, 4> corners = TurnedCell(polygon, FAreaRect, cell);
        const QPolygonF shape = polygonOf(corners);
        if (!shape.boundingRect().intersects(exposed)) continue;
        const QPointF centre = (corners[0] + corners[2]) / 2;
        p.save();
        QPainterPath path;
        path.addPolygon(shape);
        p.setClipPath(path, Qt::IntersectClip);
        if (!FScaledImage.isNull()) {
            const QSizeF size = QSizeF(FScaledImage.size()) / dpr;
            p.drawImage(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), FScaledImage);
        } else {
            // No cached picture could be made: the screen copy, turned while it is drawn.
            p.translate(centre);
            p.rotate(-FArea.Angle);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(QRectF(-cell.width() / 2.0, -cell.height() / 2.0, cell.width(), cell.height()), source, from);
        }
        p.restore();
    }
}

// ---- 4. The number label --------------------------------------------------------------------

void TBereich::PaintLabel(QPainter& p) const {
    const QString label = ModelSettings().ImageWord + QString::number(FArea.AreaNumber);
    QFont font(QStringLiteral("Arial"));
    // From 10 points down to 6 while the label is wider than the area or the area is not
    // twice as high as the label.
    int points = 10;
    QSize size;
    for (;;) {
        font.setPointSize(points);
        const QFontMetrics metrics(font, p.device());
        size = QSize(metrics.horizontalAdvance(label) + 2, metrics.height());
        const bool fits = size.width() <= FAreaRect.width() && FAreaRect.height() >= 2 * size.height();
        if (fits || points < 7) break;
        --points;
    }
    const QRect box(FAreaRect.topLeft(), size);
    p.save();
    p.setFont(font);
    if (FArea.Angle == 0) {
        p.fillRect(box, Qt::white);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, label);
    } else {
        // The box turns with the area about the area's centre.
        const QPoint corner = RotatePoint(box.topLeft(), FAreaRect.center(), FArea.Angle);
        p.translate(corner);
        p.rotate(-FArea.Angle);
        p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        p.setPen(Qt::black);
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, label);
    }
    p.restore();
}

// ---- 5. Text --------------------------------------------------------------------------------

void TBereich::PaintText(QPainter& p) {
    const double sx = FView.PixelsPerCmX(), sy = FView.PixelsPerCmY();
    TLQText expanded;
    expanded.SetText(FArea.ExpandText());
    const QStringList& lines = expanded.Lines;
    if (FArea.Text.BackColor >= 0 && !expanded.Text().trimmed().isEmpty()) {
        const QColor back = lqp::toQColor(lqp::ColorRef(FArea.Text.BackColor));
        p.setPen(hairline(back));
        p.setBrush(back);
        if (FArea.Angle != 0) p.drawPolygon(polygonOf(TurnedCorners(FAreaRect)));
        else p.fillRect(FAreaRect, back);
    }
    // The text box: the area's own rectangle (turned about its centre with the text).
    TLQTextFrame frame;
    frame.Box = FAreaRect;
    frame.Centre = FAreaRect.center();
    frame.Angle = FArea.Angle;
    frame.PixelsPerCmX = sx;
    frame.PixelsPerCmY = sy;
    frame.MeasureDpi = OutputResolution();
    TTextCache& c = FTextCache;
    const TLQText style = DrawableText(FArea.Text);
    const bool current = c.Valid && c.Lines == lines && c.Style == style && c.Frame.Box == frame.Box &&
                         c.Frame.Centre == frame.Centre && c.Frame.Angle == frame.Angle &&
                         c.Frame.PixelsPerCmX == sx && c.Frame.PixelsPerCmY == sy && c.Frame.MeasureDpi == frame.MeasureDpi;
    if (!current) {
        c.Placement = PlaceText(lines, style, frame);
        c.Lines = lines;
        c.Style = style;
        c.Frame = frame;
        c.Valid = true;
    }
    DrawPlacedText(p, c.Placement, lqp::toQColor(lqp::ColorRef(FArea.Text.Font.Color)));
}

// ---- 6. The outline -------------------------------------------------------------------------

void TBereich::PaintOutline(QPainter& p) const {
    if (IsShape() || (!FView.HelpLines() && !FActive)) return;
    p.setBrush(Qt::NoBrush);
    if (FActive) {
        // 3 pixels wide, one pixel inside the area.
        p.setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const QRectF inner = QRectF(FAreaRect).adjusted(2.5, 2.5, -2.5, -2.5);
        if (FArea.Angle != 0) p.drawPolygon(QTransform().translate(FAreaRect.center().x(), FAreaRect.center().y())
                                                .rotate(-FArea.Angle)
                                                .translate(-FAreaRect.center().x(), -FAreaRect.center().y())
                                                .map(QPolygonF(inner)));
        else p.drawRect(inner);
        return;
    }
    p.setPen(hairline(Qt::black, IsImageArea() ? Qt::SolidLine : Qt::DotLine));
    if (FArea.Angle != 0) p.drawPolygon(polygonOf(TurnedCorners(FAreaRect.adjusted(0, 0, -1, -1))));
    else p.drawRect(FAreaRect.adjusted(0, 0, -1, -1));
}
