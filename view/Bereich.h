// TBereich: the on-screen control of one template area inside the layout view. It is not a
// widget: the view paints it, hit-tests it and hands it its mouse presses. It turns the area's
// centimetres into a pixel rectangle at the view's size, paints the area (shape, image cells,
// number label, text, outline), and writes pixel changes made by dragging back into
// centimetres.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "model/LQAreaGeometry.h"
#include "model/LQTextLayout.h"
#include "model/LQTmpl.h"

class QPainter;
class TVorlage;
class TLQValueReader;
class TLQValueWriter;

class TBereich {
public:
    // The control of `area`, an area of the view's template (not owned).
    TBereich(TVorlage& view, TLQTemplateArea& area);
    ~TBereich();
    TBereich(const TBereich&) = delete;
    TBereich& operator=(const TBereich&) = delete;

    TVorlage& View() const { return FView; }
    TLQTemplateArea& TmplArea() const { return FArea; }

    float FrameRatio = 0;      // CellWidth / CellHeight of an image area, set by every layout
    bool IsBackground = false; // stored only
    QColor Color = Qt::white;
    bool Active() const { return FActive; }
    // An active area is outlined in red.
    void SetActive(bool active);
    bool Marked() const { return FMarked; }
    // A drop target: its empty cells are shown in the highlight colour.
    void SetMarked(bool marked);

    // ---- geometry, in view pixels ----
    // The control's rectangle: the area's, or for a turned area the box around it.
    QRect Bounds() const { return FBounds; }
    // The area's own (unturned) rectangle, centred in Bounds.
    QRect AreaRect() const { return FAreaRect; }
    bool Visible() const { return FVisible; }
    // Covers what lies under it wholly (an upright image area without gaps to a background,
    // letterboxing or a mask): the page beneath need not be painted.
    bool Opaque() const { return FOpaque; }
    // The area's own rectangle becomes `areaRect` (the selector sets it after a drag); the
    // centimetres follow only with StoreBounds.
    void SetBounds(const QRect& areaRect);

    // Lays the area out at the view's size (cells, page fit, numbering); `textFit` 1 also
    // sizes a text area to its text. Change 0.
    void UpdateBounds(int textFit);
    // The pixel rectangle back into Left, Top, Width and Height.
    void StoreBounds();

    // ---- content ----
    // Puts `image` into the area (empty: takes the image out). An image without a size is
    // refused and the area keeps its image (false). Fires change 12 before it changes.
    bool SetImage(TLQImageRef image);
    // As SetImage for an image area; a crop of width ≥ 0 is stored (clamped to the image).
    bool SetImageCropped(TLQImageRef image, const TLQCrop& crop);
    // The cell size of `format` (none: 0), counts derived anew.
    void ApplyFormat(const TLQFrame* format);
    // The text preset's text into the area, no gaps. Change 0.
    void ApplyText(const TLQText& text);
    // An image area's number; a text area's placeholders are pointed at area `number`.
    void SetNumber(int number);
    // A text area's placeholders that point at area `from` point at area `to` instead.
    void RenumberPlaceholders(int from, int to);
    // The size on screen a text area needs for its text (each side at least 10 pixels);
    // empty for other areas.
    QSize MeasureText() const;
    // To the front (last in the template) or the back (first, or second behind a background).
    void SetZOrder(bool topMost);
    bool HitTest(QPoint viewPoint) const;

    // Whether the image has a mask, and its size in pixels, asked without waiting for a job
    // that holds the image (the last answer otherwise).
    bool ImageMasked();
    QSize ImagePixelSize();
    // The size `area`'s text needs on `view` (MeasureText for an area with another font size).
    static QSize MeasureTextOf(const TLQTemplateArea& area, const TVorlage& view);

    bool IsImageArea() const { return FArea.IsImageArea(); }
    bool HasImage() const;
    bool IsTextArea() const { return FArea.IsTextArea(); }
    bool IsShape() const { return FArea.Kind >= TLQTemplateArea::Line; }

    // ---- painting ----
    // Paints the area; only what lies in `exposed` (view pixels) needs to be drawn.
    void Paint(QPainter& painter, const QRect& exposed);
    // Repaints the control's rectangle on the view.
    void Invalidate() const;
    // The cached scaled image: the image at the size of a cell on screen (turned with the
    // area), kept while the cell size stays within 3 pixels.
    const QImage& ScaledImage() const { return FScaledImage; }
    int ScaledAngle() const { return FScaledAngle; }
    int ScaledMaskStamp() const { return FScaledMaskStamp; }
    void DropScaledImage();

    // ---- mouse, in view coordinates (the view calls them while editable) ----
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at);

private:
    // The screen copy of the image's pixels to draw from: its preview (or mask preview),
    // refreshed when the image is free, else the copy kept from before. Null: draw outlines.
    QImage SourceImage();
    // The part of `source` to show: the crop scaled from image pixels to the source's.
    QRectF SourceRect(const QImage& source) const;
    void ReplacePlaceholders(std::optional<int> from, int to);
    void PaintShape(QPainter& p) const;
    void PaintCells(QPainter& p, const QRect& exposed);
    // The area's cells as the screen lays them out (empty: none can be seen).
    TLQCellGrid ScreenGrid(double sx, double sy) const;
    void PaintCellOutline(QPainter& p, const QRect& cell, const std::array<QPointF, 4>* turned) const;
    void PaintLabel(QPainter& p) const;
    void PaintText(QPainter& p);
    void PaintOutline(QPainter& p) const;
    // Makes FScaledImage for a cell of `cell` view pixels when the rules ask for one.
    void UpdateScaledImage(const QImage& source, const QSizeF& cell, qreal dpr);
    // The unturned rectangle's corners turned by the area's angle (left-top first, clockwise).
    std::array<QPoint, 4> TurnedCorners(const QRect& rect) const;

    TVorlage& FView;
    TLQTemplateArea& FArea;
    bool FActive = false;
    bool FMarked = false;
    bool FVisible = false;
    bool FOpaque = false;
    QRect FBounds;
    QRect FAreaRect;

    QImage FScaledImage;
    int FScaledAngle = 0;
    int FScaledMaskStamp = -1;
    QSize FScaledCell;                // the (unturned) cell size it was made for, device pixels
    QRectF FScaledFrom;               // the source part it was made from
    qint64 FScaledSourceKey = 0;      // QImage::cacheKey of the source it was made from
    QImage FKeptSource;               // the last screen copy of the image (drawn while it is busy)
    TLQImageRef FKeptSourceImage;      // the image it was taken from
    bool FMasked = false;
    int FMaskStamp = 0;
    QSize FImageSize;

    // Text placed at the current size, and what it was placed for.
    struct TTextCache {
        QStringList Lines;
        TLQText Style;
        TLQTextFrame Frame;
        TLQTextPlacement Placement;
        bool Valid = false;
    } FTextCache;
};

// Device pixels per view pixel of what `painter` paints on (2 on a high-density screen).
qreal DevicePixelRatio(const QPainter& painter);

// A layout from a file may put an area anywhere and make it any size. On screen no coordinate
// goes beyond ±kFarPixels (over sixteen million pixels: never seen), so that no pixel
// arithmetic can leave the range of int; likewise no text is drawn larger than kMaxTextPoints.
constexpr int kFarPixels = 1 << 24;
constexpr int kMaxTextPoints = 5000;
int ViewPixel(double pixels);
// The text as the screen draws it: its font size kept within 1..kMaxTextPoints.
TLQText DrawableText(const TLQText& text);

// ---- The clipboard record of areas ----
// A private format of the program: the signature, the count of areas, and for each area its
// control's properties (a list of named values), one empty string and the area record of a
// layout file (version 12, written with path "-" and image mode 5).
constexpr int kMaxPastedAreas = 10000;
QByteArray WriteAreaRecords(const std::vector<const TBereich*>& areas);
// Reads what WriteAreaRecords wrote, checked like a file: bounded counts and lengths, every
// value of its expected kind, nothing left over. The new areas belong to `owner` but are not
// in its list yet. False (and `areas` untouched) for anything else.
bool ReadAreaRecords(const QByteArray& bytes, TLQTemplate& owner, std::vector<std::unique_ptr<TLQTemplateArea>>& areas);
