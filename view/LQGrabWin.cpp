/*
 * Shows the part of an image's preview that a crop chooses, stretched over the window, and lets
 * the user pan that part with the grab hand. SetImage keeps the image and takes its preview only
 * while the picture's DIB can be locked. SetCrop turns the crop's left and top into a window
 * offset, drags move that offset within the picture, and Crop turns it back into image pixels.
 * OnCropChanged runs once, at the release of a drag.
 */
#include "view/LQGrabWin.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <cmath>

#include "imaging/LQDib.h"
#include "model/LQMeasures.h"

TLQGrabWin::TLQGrabWin(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LQGrabWin"));
    resize(105, 105);
    setCursor(Qt::OpenHandCursor);
}

void TLQGrabWin::SetImage(TLQImageRef image) {
    FImage = std::move(image);
    // The preview is cleared first, so it stays empty when there is no image or the lock is not
    // taken. paintEvent then draws only the border.
    FPreview = QImage();
    if (FImage) {
        const std::shared_ptr<TLQDib> dib = FImage->Dib();
        if (TLQDibTryLock locked(*dib); locked) FPreview = FImage->GetPreview();
    }
    update();
}

QSize TLQGrabWin::PictureSize() const {
    if (!FImage) return {};
    const std::shared_ptr<TLQDib> dib = FImage->Dib();
    return {dib->Width(), dib->Height()};
}

void TLQGrabWin::SetCrop(const TLQCrop& crop) {
    FCrop = crop;
    if (crop.Width <= 0 || crop.Height <= 0) FOffset = {};
    else FOffset = QPoint(Round(double(crop.Left) * width() / crop.Width), Round(double(crop.Top) * height() / crop.Height));
    update();
}

TLQCrop TLQGrabWin::Crop() const {
    TLQCrop c = FCrop;
    if (width() > 0 && height() > 0 && c.Width > 0 && c.Height > 0) {
        // The inverse of SetCrop: offset 50, crop width 400 and window width 100 give left 200.
        c.Left = Round(double(c.Width) * FOffset.x() / width());
        c.Top = Round(double(c.Height) * FOffset.y() / height());
    }
    return c;
}

void TLQGrabWin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSize picture = PictureSize();
    if (!FPreview.isNull() && picture.width() > 0 && picture.height() > 0 && FCrop.Width > 0 && FCrop.Height > 0) {
        // fx and fy scale image pixels to preview pixels. The source turns the offset back into
        // image pixels and then into preview pixels.
        const double fx = double(FPreview.width()) / picture.width(), fy = double(FPreview.height()) / picture.height();
        const QRect source(Round(FOffset.x() * FCrop.Width * fx / width()), Round(FOffset.y() * FCrop.Height * fy / height()),
                           Round(FCrop.Width * fx), Round(FCrop.Height * fy));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), FPreview, source);
    } else if (!FPreview.isNull()) {
        // Without a usable crop, the whole preview fills the window.
        painter.drawImage(rect(), FPreview);
    }
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    qDrawShadeRect(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
}

bool TLQGrabWin::CanMove() const {
    const QSize picture = PictureSize();
    if (FCrop.Width <= 0 || FCrop.Height <= 0) return false;
    // The picture at the window's scale (the crop fills the window) against the window.
    const double scaledWidth = double(picture.width()) / FCrop.Width * width() * FZoom;
    const double scaledHeight = double(picture.height()) / FCrop.Height * height() * FZoom;
    return scaledWidth > width() || scaledHeight > height();
}

void TLQGrabWin::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    FLast = event->position().toPoint();
    // A press only starts a drag when there is room to move.
    FDragging = CanMove();
    if (FDragging) setCursor(Qt::ClosedHandCursor);
}

void TLQGrabWin::mouseMoveEvent(QMouseEvent* event) {
    if (!FDragging || FCrop.Width <= 0 || FCrop.Height <= 0) return;
    const QPoint p = event->position().toPoint();
    // A move that truncates to nothing still counts as one pixel in its direction.
    const auto step = [this](int from, int to) {
        // The step is from - to, so a move to the right lowers the offset. It is divided by FZoom.
        const int d = int(std::trunc((from - to) / FZoom));
        return d != 0 || from == to ? d : (from > to ? 1 : -1);
    };
    const QSize picture = PictureSize();
    // The largest offset is the scaled picture's size minus the window's, e.g. 200 - 100 = 100. It
    // is 0 when the picture does not overflow.
    const int maxX = std::max(0, Round(double(picture.width()) / FCrop.Width * width()) - width());
    const int maxY = std::max(0, Round(double(picture.height()) / FCrop.Height * height()) - height());
    FOffset.setX(std::clamp(FOffset.x() + step(FLast.x(), p.x()), 0, maxX));
    FOffset.setY(std::clamp(FOffset.y() + step(FLast.y(), p.y()), 0, maxY));
    // Each step is measured from the previous event, not from the press.
    FLast = p;
    update();
}

void TLQGrabWin::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !FDragging) return;
    FDragging = false;
    setCursor(Qt::OpenHandCursor);
    // The crop is reported only when the drag ends, not on every move.
    if (OnCropChanged) OnCropChanged();
}
