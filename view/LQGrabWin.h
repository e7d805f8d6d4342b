// TLQGrabWin: the crop pan window. It lies exactly over an image area's cell and shows the
// part of the picture the area's crop chooses, stretched to the window. Dragging with the grab
// hand moves that part over the picture without changing its size; reading the crop back
// gives the area its new crop.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

#include "model/LQImage.h"
#include "model/LQTmpl.h"

class TLQGrabWin : public QWidget {
    Q_OBJECT
public:
    explicit TLQGrabWin(QWidget* parent = nullptr);

    // The picture shown (held by reference); the window repaints.
    void SetImage(TLQImageRef image);
    TLQImage* Image() const { return FImage.get(); }
    // Stores the crop (image pixels) and places the window over the picture:
    // offset = Round(crop left × window width / crop width) (top likewise); (0, 0) for a crop
    // without width or height.
    void SetCrop(const TLQCrop& crop);
    // The crop the window now shows: left = Round(crop width × offset x / window width), top
    // likewise; width and height as set.
    TLQCrop Crop() const;
    // Writes Crop() into the area.
    void ApplyTo(TLQTemplateArea& area) const { area.Crop = Crop(); }
    QPoint Offset() const { return FOffset; }
    double Zoom() const { return FZoom; }
    bool Dragging() const { return FDragging; }
    // Runs when a drag ends (the preview then reads the crop back).
    std::function<void()> OnCropChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The picture's size in image pixels (0 without one).
    QSize PictureSize() const;
    // True when the crop, scaled to the window, leaves room to move in either direction.
    bool CanMove() const;

    TLQImageRef FImage;
    QImage FPreview;  // the copy drawn (the interface never waits for a picture a job holds)
    TLQCrop FCrop;
    QPoint FOffset;
    double FZoom = 1.0;
    bool FDragging = false;
    QPoint FLast;
};
