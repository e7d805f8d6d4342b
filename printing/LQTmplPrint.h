// Drawing a layout page on a device: the one routine behind printing, PDF files, bitmap
// exports and template thumbnails. It works on any QPainter; what differs between devices is
// passed in (TLQDrawSettings): pixels per centimetre, where the page lies, the resolutions,
// the resampling filter and the colour profile.
//
// Areas are drawn in list order (the first is the bottom one; the background area's cell is
// repeated over the whole page). Cells come from the model's cell geometry with device
// rounding (every cell the same size), texts from the model's text layout measured at the
// output resolution: the screen uses the same calls, so cells and letters are where the
// screen shows them.
//
// Images are resampled tile by tile: the cell is cut into tiles of 512 × 512 device pixels,
// each made once from the part of the picture it shows (with the filter and the profile, at
// the tile resolution) and drawn into every cell of the area; in a PDF a tile repeated in N
// cells is embedded once. An image whose pixels are parked or still in their file is read
// for its area and let go again afterwards, so only one large picture is in memory at a time.
//
// The routine draws texts as the template holds them: hand it a job copy
// (TLQTemplate::MakeJobCopy), whose placeholders are resolved.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

#include "imaging/LQResample.h"

class QPainter;
class TLQDib;
class TLQPrinter;
class TLQProfile;
class TLQTemplate;
class TLQTemplateArea;

// How the page lies on one device.
struct TLQDrawSettings {
    double PixelsPerCmX = 0;      // device pixels per centimetre
    double PixelsPerCmY = 0;
    QPoint Origin;                // the device pixel of the page's corner (0 cm, 0 cm)
    QRect Clip;                   // what may be drawn on (empty: everything)
    int DeviceResolution = 300;   // dots per inch of the device
    int TileResolution = 0;       // dots per inch tiles are resampled at (0: the device's)
    int MeasureDpi = 300;         // the output resolution texts are measured at
    int FilterIndex = 4;          // 0: tiles are the picture's own pixels, stretched
    TLQResampleMode ResampleMode = TLQResampleMode::Plain;
    const TLQProfile* Profile = nullptr;  // colour corrections for tiles, or none
};

// Told the percentage done (0..100), answers false to stop. While a picture is being read the
// renderer only asks whether to stop, with a percentage of -1 (nothing to show).
using TLQDrawProgress = std::function<bool(int percent)>;

class TLQTemplateRenderer {
public:
    explicit TLQTemplateRenderer(const TLQDrawSettings& settings, TLQDrawProgress progress = {});

    // Draws the page of `pageWidth` × `pageHeight` cm: progress 0 first (a stop answered there
    // draws nothing), every area, progress 100 last. False when stopped or when an area failed
    // (ErrorText says why).
    bool DrawPage(QPainter& painter, const TLQTemplate& layout, float pageWidth, float pageHeight);
    // Draws one area; false when stopped or failed.
    bool DrawArea(QPainter& painter, const TLQTemplateArea& area, float pageWidth, float pageHeight);

    // The units of progress a page counts: 5, and (2a + 2) × (b + 1) for every image area
    // with a picture, where a and b are the cell's width and height in device pixels divided
    // by 512 (cut to whole numbers). The counter goes up by one per tile made.
    int ProgressTotal(const TLQTemplate& layout) const;
    // Tiles made since the renderer was made (each tile once, however many cells show it).
    int TilesMade() const { return FTilesMade; }
    bool Stopped() const { return FStopped; }
    // Why drawing failed; empty when it did not, or when it was stopped.
    const QString& ErrorText() const { return FError; }

private:
    struct TArea;
    bool DrawImageArea(QPainter& painter, const TLQTemplateArea& area, const TArea& at);
    bool Wake(TLQDib& dib, const QString& fileName, TLQDib* reduced, const QRect& crop, const QSize& cell, QRect& used);
    bool DrawCells(QPainter& painter, const TLQTemplateArea& area, const TArea& at, TLQDib& dib, const QRect& crop,
                   const QString& fileName);
    void DrawText(QPainter& painter, const TLQTemplateArea& area, const TArea& at);
    bool Step();

    TLQDrawSettings FSettings;
    TLQDrawProgress FProgress;
    int FTotal = 5;
    int FCounter = 0;
    int FTilesMade = 0;
    bool FStopped = false;
    QString FError;
};

// The settings for a printer's document (full page, origin at the paper's corner, clipped to
// its printable area and the page).
TLQDrawSettings PrinterDrawSettings(const TLQPrinter& printer, float pageWidth, float pageHeight);

// ---- Drawing a template into a rectangle of a canvas --------------------------------------

enum class TLQDrawMode {
    Full = 1,       // everything, images resampled: the bitmap export
    Schematic = 2,  // outlines of cells and texts and the template's name: thumbnails
};

// What a full drawing needs beyond the canvas: the canvas's resolution (for images and text
// widths), the filter, the resolution limit and the reduction mode (the user's settings,
// taken when the job starts).
struct TLQCanvasOptions {
    double PixelsPerCm = 0;  // the page's scale; 0: as large as the rectangle holds
    int Resolution = 300;
    int FilterIndex = 4;
    int MaxResolution = 0;
    TLQResampleMode ResampleMode = TLQResampleMode::Plain;
};

// Draws `layout` (its page size) into `rect`, centred: at `options.PixelsPerCm`, or as large
// as fits when that is 0. Full: the page
// filled white and drawn like a print, with progress and stop as in DrawPage. Schematic: the
// page outlined with a 2-pixel pen (white when `colour` is white, else black) and filled with
// `caption` when the first area is the background, else white; image cells as rectangles
// (`caption` when their image has a file name, else white); text areas as dotted outlines;
// below the page the template's name, centred. False when stopped or failed.
bool DrawTemplate(QPainter& painter, const TLQTemplate& layout, const QRect& rect, TLQDrawMode mode,
                  const QColor& colour, const TLQCanvasOptions& options = {}, TLQDrawProgress progress = {},
                  QString* errorText = nullptr);

// The resolution images are resampled at for a device of `resolution` dpi under a limit
// (0: none): halved until it is not above the limit.
int LimitedResolution(int resolution, int limit);
