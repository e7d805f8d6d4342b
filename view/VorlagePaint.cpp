// Painting the page: the background area's picture (tiled from a cached cell), the hatching
// of what the printer cannot print, the grid dots, then the areas in the template's order,
// the selector and the band. Only what the paint event exposes is drawn; during a drag that
// is the strip the band's outline covers.
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "imaging/LQDib.h"
#include "model/LQAreaGeometry.h"
#include "model/LQMeasures.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

namespace {

// Grid dots along one side: at most this many (a hostile grid width must not hang painting).
constexpr int kMaxGridDots = 4096;

}  // namespace

void TVorlage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect exposed = event->rect();
    const QRegion region = event->region();
    p.fillRect(exposed, FColor);
    if (FTemplate) {
        if (!FOutlineMode) PaintBackground(p, exposed);
        if (!FOutlineMode && FShowPrintable) {
            if (FPrinterPending) RefreshPrinterMetrics();
            PaintPrintable(p);
        }
        if (Editable() && !FOutlineMode && FShowGrid && FGridWidth > 0 && FGridHeight > 0) PaintGrid(p, exposed);
        for (const auto& area : FTemplate->Areas) {
            TBereich* control = ControlOf(area.get());
            if (control && control->Visible() && region.intersects(control->Bounds().adjusted(-1, -1, 1, 1)))
                control->Paint(p, exposed);
        }
    }
    FSelector->Paint(p);
    FSelector->Overlay().Paint(p);
}

void TVorlage::resizeEvent(QResizeEvent*) { LayoutAreas(); }

void TVorlage::DropBackgroundTile() {
    FBackgroundTile = QImage();
    FBackgroundPreview = QImage();
    FBackgroundImage = {};
    update();
}

void TVorlage::PaintBackground(QPainter& p, const QRect& exposed) {
    const TLQTemplateArea* background = GetBackground();
    if (!background || !background->IsImageArea() || !background->Image() || !background->Image()->HasPixelObject()) return;
    TLQImage* image = background->Image();
    const int cw = ToPixelsX(background->CellWidth), ch = ToPixelsY(background->CellHeight);
    if (cw <= 0 || ch <= 0 || cw > kFarPixels || ch > kFarPixels) return;
    const TLQCellGrid grid = BackgroundGridOf(*background, FTemplate->Page.Width, FTemplate->Page.Height);
    const qreal dpr = DevicePixelRatio(p);
    const QSize tileSize(Round(cw * dpr), Round(ch * dpr));
    if (FBackgroundImage.get() != image) {
        FBackgroundTile = FBackgroundPreview = QImage();
        FBackgroundPixels = QSize();
    }
    // A tile more than 3 pixels off the cell's size is made again.
    if (!FBackgroundTile.isNull() && (std::abs(FBackgroundTile.width() - tileSize.width()) > 3 ||
                                      std::abs(FBackgroundTile.height() - tileSize.height()) > 3))
        FBackgroundTile = QImage();
    const std::shared_ptr<TLQDib> dib = image->Dib();
    if (TLQDibTryLock locked(*dib); locked) {
        FBackgroundImage = background->ImageRef();
        FBackgroundPreview = image->GetPreview();
        FBackgroundPixels = QSize(dib->Width(), dib->Height());
        const bool worthIt = grid.Cols > 1 && grid.Rows > 1 && tileSize.width() < FBackgroundPixels.width() &&
                             tileSize.height() < FBackgroundPixels.height() &&
                             double(tileSize.width()) * tileSize.height() * 3 < 1000000;
        if (FBackgroundTile.isNull() && worthIt) {
            // The tile is drawn by the picture itself; when that fails there is simply no tile.
            QImage tile(tileSize, QImage::Format_RGB32);
            if (!tile.isNull()) {
                tile.fill(Qt::white);
                QPainter painter(&tile);
                if (dib->Draw(painter, tile.rect())) {
                    painter.end();
                    tile.setDevicePixelRatio(dpr);
                    FBackgroundTile = std::move(tile);
                }
            }
        }
    }
    if (FBackgroundTile.isNull() && FBackgroundPreview.isNull()) return;
    p.save();
    if (FPageFormat && PageWidth() > 0 && PageHeight() > 0) {
        // The template's own page, scaled into the view.
        p.setClipRect(QRect(0, 0, Round(FTemplate->Page.Width / PageWidth() * width()),
                            Round(FTemplate->Page.Height / PageHeight() * height())));
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, FBackgroundTile.isNull());
    // Cells past the view's edge are not drawn (nor computed).
    for (int row = 0; row <= grid.Rows && qint64(row) * ch < height(); ++row) {
        for (int col = 0; col <= grid.Cols && qint64(col) * cw < width(); ++col) {
            const QRect cell(col * cw, row * ch, cw + 1, ch + 1);
            if (!cell.intersects(exposed)) continue;
            if (!FBackgroundTile.isNull()) p.drawImage(cell, FBackgroundTile);
            else p.drawImage(cell, FBackgroundPreview);
        }
    }
    p.restore();
}

void TVorlage::PaintPrintable(QPainter& p) {
    const double W = PageWidth(), H = PageHeight();
    if (!(W > 0 && H > 0)) return;
    const TLQPrinterMetrics& m = FPrinter;
    const double printableWidth = double(m.PrintableWidth) / m.ResolutionX * kCmPerInch;
    const double printableHeight = double(m.PrintableHeight) / m.ResolutionY * kCmPerInch;
    if (printableWidth >= W && printableHeight >= H) return;
    const int left = Round(m.OffsetX * width() * kCmPerInch / m.ResolutionX / W);
    const int right = left + Round(m.PrintableWidth * width() * kCmPerInch / m.ResolutionX / W);
    const int top = Round(m.OffsetY * height() * kCmPerInch / m.ResolutionY / H);
    const int bottom = top + Round(m.PrintableHeight * height() * kCmPerInch / m.ResolutionY / H);
    const QBrush hatch(Qt::red, Qt::BDiagPattern);
    for (const QRect& band : {QRect(0, 0, width(), top + 1), QRect(0, 0, left + 1, height()),
                              QRect(right, 0, width() - right + 1, height()), QRect(0, bottom, width(), height() - bottom + 1)})
        if (band.width() > 0 && band.height() > 0) p.fillRect(band, hatch);
}

void TVorlage::PaintGrid(QPainter& p, const QRect& exposed) {
    const double W = PageWidth(), H = PageHeight();
    // Dots at every multiple of the grid, up to the first one on or past the page's edge.
    const auto positions = [](double step, double page, int (TVorlage::*toPixels)(double) const, const TVorlage& view) {
        std::vector<int> at;
        for (int i = 1; i <= kMaxGridDots; ++i) {
            at.push_back((view.*toPixels)(i * step));
            if (i * step >= page) break;
        }
        return at;
    };
    const std::vector<int> xs = positions(FGridWidth, W, &TVorlage::ToPixelsX, *this);
    const std::vector<int> ys = positions(FGridHeight, H, &TVorlage::ToPixelsY, *this);
    QPolygon dots;
    for (int y : ys) {
        if (y < exposed.y() || y > exposed.y() + exposed.height()) continue;
        for (int x : xs)
            if (x >= exposed.x() && x <= exposed.x() + exposed.width()) dots << QPoint(x, y);
    }
    QPen pen(Qt::blue, 0);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawPoints(dots);
}
