/*
 * Renders one layout page into a new 24-bit DIB and can save it to a file. RenderPageBitmap sizes
 * the bitmap from the page's centimetres and the resolution, fills it white, and lets DrawTemplate
 * paint straight onto its pixels through a QImage that views the DIB's memory. ExportBitmap calls
 * it, then uses the DIB's own writer, and turns exceptions and write failures into error text.
 */
#include "printing/LQExport.h"

#include <QImage>
#include <QPainter>

#include <cstring>

#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"
#include "rastervane/RVError.h"

std::unique_ptr<TLQDib> RenderPageBitmap(const TLQTemplate& layout, const TLQCanvasOptions& options,
                                         TLQDrawProgress progress, QString* errorText) {
    QString error;
    // At 300 dpi a 21 cm width gives Round(300 × 21 / 2.54) = Round(2480.3) = 2480 pixels.
    const int width = Round(options.Resolution * double(layout.Page.Width) * kInchPerCm);
    const int height = Round(options.Resolution * double(layout.Page.Height) * kInchPerCm);
    auto bitmap = std::make_unique<TLQDib>();
    // A handler that does nothing, so the DIB reports no progress of its own.
    bitmap->OnProgress = [](TLQDib*, short, const QString&, bool&) {};
    if (width < 1 || height < 1 || !bitmap->AttachHandle(rv::RVTDib::CreateDib(width, height, 24))) {
        if (errorText) *errorText = LangString(1286);
        return nullptr;
    }
    {
        const TLQDibLock locked(*bitmap);
        // 0xFF bytes make every pixel white, padding included.
        std::memset(bitmap->PixelData(), 0xFF, bitmap->RowSize() * std::size_t(height));
        // The DIB's rows as a picture Qt paints on: blue-green-red bytes, stored bottom-up, so
        // the painter is turned upside down once.
        QImage rows(bitmap->PixelData(), width, height, qsizetype(bitmap->RowSize()), QImage::Format_BGR888);
        QPainter painter(&rows);
        painter.translate(0, height);
        painter.scale(1, -1);
        // At exactly the resolution's pixels per centimetre, as a printer of that resolution.
        TLQCanvasOptions exact = options;
        exact.PixelsPerCm = options.Resolution / kCmPerInch;
        const bool drawn = DrawTemplate(painter, layout, QRect(0, 0, width, height), TLQDrawMode::Full, Qt::white, exact,
                                        std::move(progress), &error);
        // The painter is ended before the DIB is marked changed and before the lock is released,
        // so all painting has reached the pixels.
        painter.end();
        bitmap->Changed();
        if (!drawn) {
            if (errorText) *errorText = error;
            return nullptr;
        }
    }
    // Its resolution, so that other programs show it at its size.
    bitmap->SetCMWidth(layout.Page.Width);
    bitmap->SetCMHeight(layout.Page.Height);
    return bitmap;
}

bool ExportBitmap(const TLQTemplate& layout, const QString& path, const QString& type, const TLQCanvasOptions& options,
                  TLQDrawProgress progress, QString* errorText) {
    const std::unique_ptr<TLQDib> bitmap = RenderPageBitmap(layout, options, std::move(progress), errorText);
    if (!bitmap) return false;
    bool saved = false;
    try {
        saved = bitmap->SaveToFileAs(path, type);
    } catch (const std::exception& e) {
        if (errorText) *errorText = QString::fromLocal8Bit(e.what());
        return false;
    }
    // The reason joins the path with the imaging layer's last error text.
    if (!saved && errorText) *errorText = path + QStringLiteral(": ") + QString::fromStdString(rv::RVLastErrorText());
    return saved;
}
