// Turns a device frame, whatever its pixel format (YUYV, MJPEG, RGB, …), into 24-bit pixels
// through libv4lconvert: first into top-down blue-green-red rows (the DIB's byte order), from
// which the screen picture and the packed 24-bit DIB are made.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/FrameSource.h"

struct v4lconvert_data;
class TLQDib;

class TLQFrameConverter {
public:
    // `fd` is the device's descriptor (its quirks, e.g. a camera mounted upside down, are then
    // applied); -1 converts frames that no device stands behind.
    explicit TLQFrameConverter(int fd = -1);
    ~TLQFrameConverter();
    TLQFrameConverter(const TLQFrameConverter&) = delete;
    TLQFrameConverter& operator=(const TLQFrameConverter&) = delete;

    bool IsValid() const { return FData != nullptr; }
    // Converts `frame`; false with the reason (a damaged MJPEG frame, an unknown format).
    bool Convert(const TLQRawFrame& frame, QString& error);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The last converted frame as a screen picture (shares nothing with the converter).
    QImage Picture() const;
    // The last converted frame as a packed 24-bit DIB; null when there is none or no memory.
    std::unique_ptr<TLQDib> Dib() const;

private:
    v4lconvert_data* FData = nullptr;
    std::vector<std::uint8_t> FPixels;  // top-down rows, 3 × width bytes each, B G R
    int FWidth = 0, FHeight = 0;
};
