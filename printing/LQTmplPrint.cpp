#include "printing/LQTmplPrint.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <exception>

#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "model/LQAreaGeometry.h"
#include "model/LQAreaShape.h"
#include "model/LQHelpers.h"
#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "model/LQTextLayout.h"
#include "model/LQTmpl.h"
#include "platform/qt/QtColor.h"
#include "printing/LQPrinter.h"

namespace {

constexpr int kTile = 512;

// The rectangle of an area on the device, unturned.
QRect deviceRect(const TLQTemplateArea& area, const TLQDrawSettings& s) {
    const int left = s.Origin.x() + Round(s.PixelsPerCmX * area.Left);
    const int top = s.Origin.y() + Round(s.PixelsPerCmY * area.Top);
    return QRect(left, top, Round(s.PixelsPerCmX * area.Width), Round(s.PixelsPerCmY * area.Height));
}

// The crop rectangle of an image, a zero width or height meaning the whole image.
QRect cropOf(const TLQTemplateArea& area, const TLQDib& dib) {
    const TLQCrop& c = area.Crop;
    if (c.Width <= 0 || c.Height <= 0) return QRect(0, 0, dib.Width(), dib.Height());
    return QRect(c.Left, c.Top, c.Width, c.Height);
}

// One tile: where it lies in the cell, and the part of the source it shows.
struct TTile {
    QRect InCell;   // device pixels, relative to the cell's (or turned copy's) top-left
    QRect Source;   // source pixels
};

// The tiles of a destination of `dest` device pixels showing `source`: 512-pixel columns and
// rows, the last ones shorter, tiles of no size left out; each tile's source rectangle is
// Round(tile × source / destination) wide and high, right of (below) the previous one, cut
// at the source's edge.
std::vector<TTile> tilesOf(const QSize& dest, const QRect& source) {
    std::vector<TTile> tiles;
    if (dest.width() <= 0 || dest.height() <= 0) return tiles;
    const int cols = dest.width() / kTile + 1, rows = dest.height() / kTile + 1;
    const int sourceRight = source.x() + source.width(), sourceBottom = source.y() + source.height();
    int sy = source.y();
    for (int r = 0; r < rows; ++r) {
        const int th = std::min(kTile, dest.height() - r * kTile);
        if (th <= 0) break;
        const int sh = std::min(Round(double(th) * source.height() / dest.height()), sourceBottom - sy);
        int sx = source.x();
        for (int c = 0; c < cols; ++c) {
            const int tw = std::min(kTile, dest.width() - c * kTile);
            if (tw <= 0) break;
            const int sw = std::min(Round(double(tw) * source.width() / dest.width()), sourceRight - sx);
            tiles.push_back({QRect(c * kTile, r * kTile, tw, th), QRect(sx, sy, sw, sh)});
            sx += sw;
        }
        sy += sh;
    }
    return tiles;
}

// The lines of a text area: its text trimmed, split into lines.
QStringList linesOf(const TLQTemplateArea& area) {
    TLQText text;
    text.SetText(area.Text.Text().trimmed());
    return text.Lines;
}

}  // namespace

struct TLQTemplateRenderer::TArea {
    QRect Rect;        // unturned device rectangle
    TLQCellGrid Grid;
    QRect PageClip;
};

TLQTemplateRenderer::TLQTemplateRenderer(const TLQDrawSettings& settings, TLQDrawProgress progress)
    : FSettings(settings), FProgress(std::move(progress)) {}

int TLQTemplateRenderer::ProgressTotal(const TLQTemplate& layout) const {
    int total = 5;
    for (const auto& area : layout.Areas) {
        if (!area->IsImageArea() || !area->Image() || !area->Image()->HasPixelObject()) continue;
        const int a = Round(area->CellWidth * FSettings.PixelsPerCmX) / kTile;
        const int b = Round(area->CellHeight * FSettings.PixelsPerCmY) / kTile;
        total += (2 * a + 2) * (b + 1);
    }
    return total;
}

bool TLQTemplateRenderer::Step() {
    ++FCounter;
    if (FProgress && !FProgress(std::min(100, Round(FCounter * 100.0 / FTotal)))) FStopped = true;
    return !FStopped;
}

bool TLQTemplateRenderer::DrawPage(QPainter& painter, const TLQTemplate& layout, float pageWidth, float pageHeight) {
    FStopped = false;
    FError.clear();
    if (FProgress && !FProgress(0)) {
        FStopped = true;
        return false;
    }
    FTotal = ProgressTotal(layout);
    FCounter = 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!FSettings.Clip.isEmpty()) painter.setClipRect(FSettings.Clip);
    bool ok = true;
    try {
        for (const auto& area : layout.Areas)
            if (!(ok = DrawArea(painter, *area, pageWidth, pageHeight))) break;
    } catch (const std::exception& e) {
        FError = LangString(1330) + QLatin1Char('\n') + QString::fromLocal8Bit(e.what());
        ok = false;
    }
    painter.restore();
    if (ok && FProgress) FProgress(100);
    return ok;
}

bool TLQTemplateRenderer::DrawArea(QPainter& painter, const TLQTemplateArea& area, float pageWidth, float pageHeight) {
    TArea at;
    at.Rect = deviceRect(area, FSettings);
    at.Grid = area.IsBackground() ? BackgroundGridOf(area, pageWidth, pageHeight) : CellGridOf(area);
    at.PageClip = FSettings.Clip;
    if (DrawAreaShape(painter, area, at.Rect, FSettings.PixelsPerCmX)) return true;
    if (area.IsImageArea() && area.Image() && area.Image()->HasPixelObject()) return DrawImageArea(painter, area, at);
    if (!linesOf(area).isEmpty()) DrawText(painter, area, at);
    return true;
}

bool TLQTemplateRenderer::DrawImageArea(QPainter& painter, const TLQTemplateArea& area, const TArea& at) {
    TLQImage& image = *area.Image();
    const std::shared_ptr<TLQDib> dib = image.Dib();
    const QSize cell(Round(area.CellWidth * FSettings.PixelsPerCmX), Round(area.CellHeight * FSettings.PixelsPerCmY));
    bool asleep = false;
    bool ok = false;
    {
        const TLQDibLock locked(*dib);
        // A picture parked in a file or still in its own file is read now and let go afterwards.
        asleep = !dib->HasPixels();
        // Read so, an unturned picture is read only as large as its cells need (a smaller
        // JPEG decode), and those pixels go as soon as its tiles are made.
        TLQDib reduced;
        reduced.OnProgress = [](TLQDib*, short, const QString&, bool&) {};
        const bool mayReduce = asleep && area.Angle % 360 == 0;
        QRect crop = cropOf(area, *dib);
        ok = Wake(*dib, image.FileName, mayReduce ? &reduced : nullptr, crop, cell, crop) &&
             DrawCells(painter, area, at, reduced.HasPixels() ? reduced : *dib, crop, image.FileName);
    }
    // Parked again once the lock is given back (it parks only an image no one holds).
    if (asleep) image.MakeDormant();
    return ok;
}

bool TLQTemplateRenderer::Wake(TLQDib& dib, const QString& fileName, TLQDib* reduced, const QRect& crop,
                               const QSize& cell, QRect& used) {
    // Reading reports no percentages of its own (they would run the page's bar back to 0),
    // but a stop asked for meanwhile ends the reading.
    const TLQDib::TRVMesProgress own = dib.OnProgress;
    dib.OnProgress = [this](TLQDib*, short, const QString&, bool& cancel) {
        cancel = FProgress && !FProgress(-1);
        // A reading ended by the stop is a stopped job, not an unreadable picture.
        if (cancel) FStopped = true;
    };
    // The reduced picture must hold at least the cell's device pixels across the crop, so that
    // the resampler only ever reduces it further; a picture not of the size the crop was taken
    // from is read whole.
    const int fullWidth = dib.Width(), fullHeight = dib.Height();
    const rv::WantedSize wanted = [&](int w, int h) {
        if (w != fullWidth || h != fullHeight || crop.width() <= 0 || crop.height() <= 0) return std::pair(w, h);
        return std::pair(int(std::ceil(double(cell.width()) * w / crop.width())),
                         int(std::ceil(double(cell.height()) * h / crop.height())));
    };
    if (reduced && fullWidth > 0 && fullHeight > 0 && dib.ReadReducedInto(wanted, *reduced)) {
        const double sx = double(reduced->Width()) / fullWidth, sy = double(reduced->Height()) / fullHeight;
        const QRect scaled(QPoint(Round(crop.left() * sx), Round(crop.top() * sy)),
                           QPoint(Round((crop.left() + crop.width()) * sx) - 1, Round((crop.top() + crop.height()) * sy) - 1));
        if (scaled.width() >= cell.width() && scaled.height() >= cell.height() && !FStopped) {
            dib.OnProgress = own;
            used = scaled;
            return true;
        }
        reduced->AttachDib(nullptr);
    }
    const bool awake = !FStopped && dib.GetDibHandle() != nullptr;
    dib.OnProgress = own;
    if (!awake && !FStopped) FError = LangString(1512) + QLatin1Char(' ') + fileName;
    return awake;
}

bool TLQTemplateRenderer::DrawCells(QPainter& painter, const TLQTemplateArea& area, const TArea& at, TLQDib& dib,
                                    const QRect& crop, const QString& fileName) {
    const int cw = Round(area.CellWidth * FSettings.PixelsPerCmX);
    const int ch = Round(area.CellHeight * FSettings.PixelsPerCmY);
    const bool turned = area.Angle % 360 != 0;
    // A turned area shows a turned copy of the crop, whose corners are white.
    TLQDib turnedCopy;
    turnedCopy.OnProgress = [](TLQDib*, short, const QString&, bool&) {};
    TLQDib* source = &dib;
    QRect sourceRect = crop;
    QSize dest(cw, ch);
    if (turned) {
        if (!turnedCopy.CopyRect(dib.GetDibHandle(), crop.x(), crop.y(), crop.width(), crop.height()) ||
            !turnedCopy.Rotate(area.Angle)) {
            FError = LangString(1512) + QLatin1Char(' ') + fileName;
            return false;
        }
        source = &turnedCopy;
        sourceRect = QRect(0, 0, turnedCopy.Width(), turnedCopy.Height());
        dest = QSize(Round(double(turnedCopy.Width()) * cw / crop.width()),
                     Round(double(turnedCopy.Height()) * ch / crop.height()));
    }

    // Where the tiles go: the cells of the area, each as the top-left the tiles are laid out
    // from and, when turned, the polygon drawing is kept inside.
    const std::vector<QRect> cells = CellRects(at.Grid, at.Rect.topLeft(), FSettings.PixelsPerCmX,
                                               FSettings.PixelsPerCmY, TCellRounding::Device);
    std::vector<QPainterPath> shapes;
    std::vector<QPoint> origins;
    const std::array<QPoint, 4> areaPolygon = RotatedCorners(at.Rect, area.Angle, false);
    for (const QRect& cell : cells) {
        if (!turned) {
            origins.push_back(cell.topLeft());
            continue;
        }
        const std::array<QPointF, 4> corners = TurnedCell(areaPolygon, at.Rect, cell);
        QPainterPath shape;
        shape.addPolygon(QPolygonF(corners.begin(), corners.end()));
        shapes.push_back(shape);
        const QRectF bounds = shape.boundingRect();
        origins.emplace_back(Round(bounds.left()), Round(bounds.top()));
    }

    // Draws one tile into cell i: kept to its rectangle (and the cell's polygon when turned).
    const auto drawTile = [&](std::size_t i, const TTile& tile, const QImage& picture) {
        const QRect target = tile.InCell.translated(origins[i]);
        painter.save();
        if (turned) painter.setClipPath(shapes[i], at.PageClip.isEmpty() ? Qt::ReplaceClip : Qt::IntersectClip);
        painter.setClipRect(target, turned || !at.PageClip.isEmpty() ? Qt::IntersectClip : Qt::ReplaceClip);
        if (!picture.isNull()) painter.drawImage(target, picture);
        else source->DrawPart(painter, target, tile.Source);  // no tile: the picture itself, stretched
        painter.restore();
    };

    // A raster device may round an image's far edges outwards by a pixel; so that this never
    // paints over a neighbour, every cell is drawn whole, tile by tile from its top-left, before
    // the next. An area of several cells keeps its tiles until they are all made.
    const bool oneCell = origins.size() == 1;
    std::vector<std::pair<TTile, QImage>> made;
    const TLQCorrection correction = FSettings.Profile ? FSettings.Profile->CorrectionFor(dib.IsGray()) : TLQCorrection{};
    const int device = FSettings.DeviceResolution, tileResolution = FSettings.TileResolution;
    const bool reduced = tileResolution > 0 && tileResolution != device;
    for (const TTile& tile : tilesOf(dest, sourceRect)) {
        if (tile.Source.width() <= 0 || tile.Source.height() <= 0) continue;
        // A tile made at a lower resolution is stretched by the device.
        const QSize pixels = reduced ? QSize(Round(double(tile.InCell.width()) * tileResolution / device),
                                             Round(double(tile.InCell.height()) * tileResolution / device))
                                     : tile.InCell.size();
        const std::unique_ptr<TLQDib> scaled =
            source->MakeScaledPart(std::max(1, pixels.width()), std::max(1, pixels.height()), tile.Source,
                                   FSettings.Profile ? &correction : nullptr, FSettings.FilterIndex, FSettings.ResampleMode);
        ++FTilesMade;
        // One picture of the tile serves every cell (a PDF embeds it once).
        QImage picture = scaled ? scaled->ToQImage(0, scaled->Height()) : QImage();
        if (oneCell) drawTile(0, tile, picture);
        else made.emplace_back(tile, std::move(picture));
        if (!Step()) return false;
    }
    for (std::size_t i = 0; i < origins.size() && !oneCell; ++i)
        for (const auto& [tile, picture] : made) drawTile(i, tile, picture);
    return true;
}

void TLQTemplateRenderer::DrawText(QPainter& painter, const TLQTemplateArea& area, const TArea& at) {
    const QStringList lines = linesOf(area);
    const QPoint centre((at.Rect.left() + at.Rect.left() + at.Rect.width()) / 2,
                        (at.Rect.top() + at.Rect.top() + at.Rect.height()) / 2);
    if (area.Text.BackColor >= 0) {
        const QColor back = lqp::toQColor(lqp::ColorRef(area.Text.BackColor));
        const std::array<QPoint, 4> corners = RotatedCorners(at.Rect, area.Angle, false);
        painter.save();
        painter.setPen(back);
        painter.setBrush(back);
        painter.drawPolygon(corners.data(), int(corners.size()));
        painter.restore();
    }
    TLQTextFrame frame;
    frame.Box = at.Rect;
    frame.Centre = centre;
    frame.Angle = area.Angle;
    frame.PixelsPerCmX = FSettings.PixelsPerCmX;
    frame.PixelsPerCmY = FSettings.PixelsPerCmY;
    frame.MeasureDpi = FSettings.MeasureDpi;
    DrawPlacedText(painter, PlaceText(lines, area.Text, frame), lqp::toQColor(lqp::ColorRef(area.Text.Font.Color)));
}

int LimitedResolution(int resolution, int limit) {
    if (limit > 0)
        while (resolution > limit) resolution >>= 1;
    return resolution;
}

TLQDrawSettings PrinterDrawSettings(const TLQPrinter& printer, float pageWidth, float pageHeight) {
    TLQDrawSettings s;
    // The exact pixels per centimetre: cells and gaps are as long on paper as the layout says.
    s.PixelsPerCmX = printer.ResolutionX() / kCmPerInch;
    s.PixelsPerCmY = printer.ResolutionY() / kCmPerInch;
    // The page's corner is the paper's corner; drawing keeps to the printable area and the page.
    s.Origin = QPoint(0, 0);
    const QRect printable(printer.PhysicalOffsetX(), printer.PhysicalOffsetY(), printer.PrintableWidth(),
                          printer.PrintableHeight());
    s.Clip = printable.intersected(QRect(0, 0, printer.CmToDeviceX(pageWidth), printer.CmToDeviceY(pageHeight)));
    s.DeviceResolution = printer.ResolutionX();
    s.TileResolution = printer.EffectiveResolution();
    s.MeasureDpi = printer.ResolutionX();
    s.FilterIndex = printer.FilterIndex;
    s.ResampleMode = printer.ResampleMode;
    s.Profile = printer.Profile.get();
    return s;
}

namespace {

// The colour thumbnails fill marked parts with: the interface's highlight.
QColor captionColour() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight); }

QFont labelFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    return font;
}

void drawSchematic(QPainter& painter, const TLQTemplate& layout, const QRect& page, double r, const QColor& colour) {
    const QColor caption = captionColour();
    painter.setPen(QPen(colour == QColor(Qt::white) ? Qt::white : Qt::black, 2));
    painter.setBrush(!layout.Areas.empty() && layout.Areas.front()->IsBackground() ? caption : QColor(Qt::white));
    painter.drawRect(page);
    TLQDrawSettings s;
    s.PixelsPerCmX = s.PixelsPerCmY = r;
    s.Origin = page.topLeft();
    for (const auto& area : layout.Areas) {
        const QRect rect = deviceRect(*area, s);
        if (area->IsImageArea() && !area->IsBackground()) {
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(area->Image() && !area->Image()->FileName.isEmpty() ? caption : QColor(Qt::white));
            for (const QRect& cell : CellRects(CellGridOf(*area), rect.topLeft(), r, r, TCellRounding::Device)) {
                if (area->Angle % 360 == 0) {
                    painter.drawRect(cell);
                    continue;
                }
                const std::array<QPointF, 4> corners = TurnedCell(RotatedCorners(rect, area->Angle, false), rect, cell);
                painter.drawPolygon(corners.data(), int(corners.size()));
            }
        } else if (area->IsTextArea()) {
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            const std::array<QPoint, 4> corners = RotatedCorners(rect, area->Angle, false);
            painter.drawPolygon(corners.data(), int(corners.size()));
        }
    }
}

}  // namespace

bool DrawTemplate(QPainter& painter, const TLQTemplate& layout, const QRect& rect, TLQDrawMode mode, const QColor& colour,
                  const TLQCanvasOptions& options, TLQDrawProgress progress, QString* errorText) {
    const double w = layout.Page.Width, h = layout.Page.Height;
    if (!(w > 0) || !(h > 0) || rect.isEmpty()) return false;
    painter.save();
    const QFont font = labelFont();
    painter.setFont(font);
    // A thumbnail keeps a line for the name below the page; a full drawing is the page alone.
    const int nameLine = mode == TLQDrawMode::Schematic ? QFontMetrics(font, painter.device()).height() : 0;
    double r = options.PixelsPerCm > 0 ? options.PixelsPerCm : std::min(rect.width() / w, (rect.height() - nameLine) / h);
    if (!(r > 0)) r = 1;
    const QSize size(Round(w * r), Round(h * r));
    const QRect page(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - nameLine - size.height()) / 2,
                     size.width(), size.height());
    bool ok = true;
    if (mode == TLQDrawMode::Schematic) {
        drawSchematic(painter, layout, page, r, colour);
        painter.setPen(colour == captionColour() ? Qt::white : Qt::black);
        painter.drawText(QRect(rect.x(), page.bottom() + 1, rect.width(), nameLine), Qt::AlignHCenter | Qt::AlignTop, layout.Name);
    } else {
        painter.setClipRect(page);
        painter.fillRect(page, Qt::white);
        TLQDrawSettings s;
        s.PixelsPerCmX = s.PixelsPerCmY = r;
        s.Origin = page.topLeft();
        s.Clip = page;
        s.DeviceResolution = options.Resolution;
        s.TileResolution = LimitedResolution(options.Resolution, options.MaxResolution);
        s.MeasureDpi = options.Resolution;
        s.FilterIndex = options.FilterIndex;
        s.ResampleMode = options.ResampleMode;
        TLQTemplateRenderer renderer(s, std::move(progress));
        ok = renderer.DrawPage(painter, layout, float(w), float(h));
        if (errorText) *errorText = renderer.ErrorText();
    }
    painter.restore();
    return ok;
}
