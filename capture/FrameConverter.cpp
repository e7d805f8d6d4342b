/*
 * Converts raw device frames into top-down blue-green-red pixels with libv4lconvert and keeps the
 * last frame that converted. The constructor binds the libv4lconvert state either to a real device
 * descriptor or to a device table that answers only the capability query. Convert writes into a
 * new buffer and replaces FPixels only on success, so Picture and Dib show the last good frame
 * after a damaged one.
 */
#include "capture/FrameConverter.h"

#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>

#include "imaging/LQDib.h"
#include "platform/Dib.h"
#include "platform/MemBlock.h"

namespace {

// libv4lconvert wants a device to ask about its capabilities. Frames without one are
// converted by a device that answers only that it captures video; everything else it is
// asked is "not supported", so no device quirk or software processing applies.
int detachedIoctl(void*, int, unsigned long request, void* arg) {
    // Only the capability query succeeds.
    if (request == VIDIOC_QUERYCAP) {
        auto* cap = static_cast<v4l2_capability*>(arg);
        std::memset(cap, 0, sizeof *cap);
        std::strcpy(reinterpret_cast<char*>(cap->driver), "lumquil");
        std::strcpy(reinterpret_cast<char*>(cap->card), "frames");
        cap->capabilities = cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        return 0;
    }
    // EINVAL is how V4L2 answers a request it does not support.
    errno = EINVAL;
    return -1;
}
ssize_t detachedRead(void*, int, void*, size_t) {
    errno = EINVAL;
    return -1;
}
ssize_t detachedWrite(void*, int, const void*, size_t) {
    errno = EINVAL;
    return -1;
}
libv4l_dev_ops detachedOps() {
    libv4l_dev_ops ops{};
    ops.ioctl = detachedIoctl;
    ops.read = detachedRead;
    ops.write = detachedWrite;
    return ops;
}
// A static table, so its address stays valid for every converter made with it.
const libv4l_dev_ops kDetachedOps = detachedOps();

}  // namespace

TLQFrameConverter::TLQFrameConverter(int fd)
    : FData(fd >= 0 ? v4lconvert_create(fd) : v4lconvert_create_with_dev_ops(-1, nullptr, &kDetachedOps)) {}

TLQFrameConverter::~TLQFrameConverter() {
    if (FData) v4lconvert_destroy(FData);
}

bool TLQFrameConverter::Convert(const TLQRawFrame& frame, QString& error) {
    const TLQFrameFormat& f = frame.Format;
    // The 16384 limit keeps the buffer size in range: 16384 × 3 × 16384 = 805306368 bytes, which
    // still fits in the int passed to v4lconvert_convert.
    if (!FData || f.Width < 1 || f.Height < 1 || f.Width > 16384 || f.Height > 16384 || !frame.Data) {
        error = QStringLiteral("no usable frame");
        return false;
    }
    v4l2_format src{}, dst{};
    src.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    src.fmt.pix.width = std::uint32_t(f.Width);
    src.fmt.pix.height = std::uint32_t(f.Height);
    src.fmt.pix.pixelformat = f.PixelFormat;
    src.fmt.pix.bytesperline = std::uint32_t(f.BytesPerLine);
    // Compressed formats may report no image size; the bytes actually delivered are used then.
    src.fmt.pix.sizeimage = f.SizeImage ? f.SizeImage : std::uint32_t(frame.Size);
    src.fmt.pix.field = V4L2_FIELD_NONE;
    // dst keeps the width, height and field of src, so only the pixel layout changes and no
    // scaling is asked for.
    dst = src;
    dst.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    // Rows are packed with no padding: 640 wide gives 1920 bytes a row and 1920 × 480 = 921600
    // bytes.
    dst.fmt.pix.bytesperline = std::uint32_t(f.Width) * 3;
    dst.fmt.pix.sizeimage = dst.fmt.pix.bytesperline * std::uint32_t(f.Height);
    std::vector<std::uint8_t> pixels(dst.fmt.pix.sizeimage);
    const int n = v4lconvert_convert(FData, &src, &dst, const_cast<std::uint8_t*>(frame.Data), int(frame.Size),
                                     pixels.data(), int(pixels.size()));
    // A negative result (an error) and a frame shorter than the full size both fail, and FPixels
    // keeps the previous frame.
    if (n < int(pixels.size())) {
        error = QString::fromLocal8Bit(v4lconvert_get_error_message(FData));
        // libv4lconvert's message can be empty, so a fixed reason is given then.
        if (error.isEmpty()) error = QStringLiteral("short frame");
        return false;
    }
    FPixels = std::move(pixels);
    FWidth = f.Width;
    FHeight = f.Height;
    return true;
}

QImage TLQFrameConverter::Picture() const {
    if (FPixels.empty()) return {};
    // The QImage wraps FPixels without copying, and copy() detaches it, so the picture outlives
    // the next Convert.
    return QImage(FPixels.data(), FWidth, FHeight, FWidth * 3, QImage::Format_BGR888).copy();
}

std::unique_ptr<TLQDib> TLQFrameConverter::Dib() const {
    if (FPixels.empty()) return nullptr;
    HLQMEM block = lqp::createDib(FWidth, FHeight, 24);
    if (!block) return nullptr;
    auto* dib = static_cast<std::uint8_t*>(lqMemLock(block));
    const lqp::DibHeader header = lqp::readDibHeader(dib);
    const auto rows = lqp::dibRows(dib, header);
    const std::size_t rowBytes = std::size_t(FWidth) * 3;
    // Copied one row at a time because each DIB row is reached through imageRow rather than at a
    // fixed offset from the first.
    for (int y = 0; y < FHeight; ++y) std::memcpy(rows.imageRow(y), FPixels.data() + std::size_t(y) * rowBytes, rowBytes);
    lqMemUnlock(block);
    auto image = std::make_unique<TLQDib>();
    // The block is freed here because no TLQDib has taken it over.
    if (!image->AttachHandle(block)) {
        lqMemFree(block);
        return nullptr;
    }
    return image;
}
