/*
 * Picks the frame source from the exact value of LUMQUIL_VIDEO_SOURCE; any other value, or none at
 * all, gives the V4L2 source.
 */
#include "capture/FrameSource.h"

#include <QByteArray>

#include "capture/TestFrameSource.h"
#include "capture/V4L2Source.h"

std::unique_ptr<TLQFrameSource> MakeFrameSource() {
    const QByteArray choice = qgetenv("LUMQUIL_VIDEO_SOURCE");
    if (choice == "test") return std::make_unique<TLQTestFrameSource>(TLQTestFrameSource::TEncoding::YUYV);
    if (choice == "test-rgb") return std::make_unique<TLQTestFrameSource>(TLQTestFrameSource::TEncoding::RGB24);
    return std::make_unique<TLQV4L2Source>();
}
