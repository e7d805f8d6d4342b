/*
 * Implements the shared codec helpers: a bounds-checked byte cursor, the 24-bit output DIB that
 * readers fill, a read-only view that turns any supported DIB row into blue, green, red triples,
 * and whole-file reading and replace-on-success writing. OutputDib keeps its block locked from
 * create() until release(), and InputDib keeps it locked from open() until destruction, so their
 * row pointers stay valid for that long. InputDib::rowToBgr sends palette depths through
 * ColorTable and 16- and 32-bit depths through MaskedComponent, which RVTDib::PixelAt also uses.
 * The file helpers record failures with RVSetLastError and answer false.
 */
#include "rastervane/RVCodec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Files.h"
#include "rastervane/RVDib.h"

namespace rv {

// ---- ByteReader ----

std::uint8_t ByteReader::u8() {
    // A failed read yields 0, and bytes() has already marked the reader failed, so one ok() check
    // after a group of reads covers every value.
    const auto b = bytes(1);
    return b.empty() ? 0 : b[0];
}
std::uint16_t ByteReader::le16() {
    const auto b = bytes(2);
    return b.empty() ? 0 : lqp::getLe16(b.data());
}
std::uint32_t ByteReader::le32() {
    const auto b = bytes(4);
    return b.empty() ? 0 : lqp::getLe32(b.data());
}
std::uint16_t ByteReader::be16() {
    const auto b = bytes(2);
    // Built by hand: the bytes 0x12 0x34 give 0x1234.
    return b.empty() ? 0 : std::uint16_t((b[0] << 8) | b[1]);
}
std::uint32_t ByteReader::be32() {
    const auto b = bytes(4);
    return b.empty() ? 0 : (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

// Failure is sticky: once ok_ is false every later read fails even if enough bytes remain, and
// pos_ jumps to the end so remaining() is 0 and atEnd() is true. Asking for exactly remaining()
// bytes succeeds and leaves the reader at the end.
std::span<const std::uint8_t> ByteReader::bytes(std::size_t n) {
    if (!ok_ || n > remaining()) {
        ok_ = false;
        pos_ = data_.size();
        return {};
    }
    const auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
}

// An offset equal to the size is allowed and positions at the end. Because seek answers ok_, a
// valid seek on an already failed reader moves pos_ but still answers false.
bool ByteReader::seek(std::size_t offset) {
    if (offset > data_.size()) {
        ok_ = false;
        return false;
    }
    pos_ = offset;
    return ok_;
}

// ---- OutputDib ----

bool OutputDib::create(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        RVSetLastError(kRVErrFormat, "Invalid image size");
        return false;
    }
    // Limits are checked in 64 bits before narrowing to int32. For example, 70000 × 70000 is 4.9e9
    // pixels, which is far above the default 2^27, so it is refused here instead of overflowing.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || std::uint64_t(width) * std::uint64_t(height) > RVImageLimit()) {
        RVSetLastError(kRVErrTooLarge, "Image is too large");
        return false;
    }
    // CreateDib records its own error on failure, so none is set here.
    block_.reset(RVTDib::CreateDib(std::int32_t(width), std::int32_t(height), 24));
    if (!block_) return false;
    // The block stays locked until release(), because header_ and rows_ point into it.
    header_ = static_cast<std::uint8_t*>(lqMemLock(block_.get()));
    width_ = int(width);
    rows_ = lqp::dibRows(header_, lqp::readDibHeader(header_));
    return true;
}

void OutputDib::setResolution(std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter) {
    // Offsets 24 and 28 are the horizontal and vertical pixels-per-metre fields of the info
    // header.
    lqp::putLe32(header_ + 24, std::uint32_t(xPelsPerMeter));
    lqp::putLe32(header_ + 28, std::uint32_t(yPelsPerMeter));
}

HLQMEM OutputDib::release() {
    if (header_) lqMemUnlock(block_.get());
    header_ = nullptr;
    rows_ = {};
    return block_.release();
}

// ---- InputDib ----

bool InputDib::open(HLQMEM dib) {
    // On failure, RVCheckDib has recorded the error and dib_ stays null, so the destructor unlocks
    // nothing.
    if (!RVCheckDib(dib, &info_)) return false;
    handle_ = dib;
    dib_ = static_cast<const std::uint8_t*>(lqMemLock(dib));
    rows_ = lqp::dibRows(dib_, info_);
    if (info_.bitCount <= 8) {
        // The colour table follows the info_.size-byte header as blue, green, red, reserved quads.
        // colors_ holds them for index lookups, and table_ keeps the raw bytes.
        table_ = {dib_ + info_.size, std::size_t(lqp::dibColorCount(info_)) * 4};
        for (std::size_t i = 0; i < table_.size() / 4; ++i) colors_.set(i, table_[i * 4 + 2], table_[i * 4 + 1], table_[i * 4]);
    }
    if (info_.compression == lqp::kBiBitfields) {
        // With bit fields, three 32-bit masks sit right after the fixed header in red, green, blue
        // order. Otherwise 16 bits means 5-5-5 and 32 bits means 8-8-8, while 24-bit and palette
        // DIBs leave the masks at 0 because rowToBgr never reads them.
        for (int i = 0; i < 3; ++i) masks_[i] = lqp::getLe32(dib_ + lqp::kDibHeaderSize + 4 * i);
    } else if (info_.bitCount == 16) {
        masks_[0] = 0x7C00; masks_[1] = 0x03E0; masks_[2] = 0x001F;
    } else if (info_.bitCount == 32) {
        masks_[0] = 0xFF0000; masks_[1] = 0xFF00; masks_[2] = 0xFF;
    }
    return true;
}

InputDib::~InputDib() {
    if (dib_) lqMemUnlock(handle_);
}

QList<QRgb> InputDib::palette() const {
    QList<QRgb> out;
    // The i + 3 bound skips a trailing partial quad.
    for (std::size_t i = 0; i + 3 < table_.size(); i += 4) out.append(qRgb(table_[i + 2], table_[i + 1], table_[i]));
    return out;
}

void ColorTable::toBgr(const std::uint8_t* indices, int width, std::uint8_t* out) const {
    for (int x = 0; x < width; ++x, out += 3) std::memcpy(out, entries_[indices[x]].data(), 3);
}

std::uint8_t MaskedComponent(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) return 0;
    // Example: mask 0x07E0 holding component 32 gives shift 5, width 6 and max 63, so the result
    // is 32 × 255 / 63 = 129. Doing the arithmetic in 64 bits lets a full 32-bit mask work.
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const std::uint64_t v = (value & mask) >> shift;
    const std::uint64_t max = (std::uint64_t(1) << width) - 1;
    return std::uint8_t(v * 255 / max);
}

void InputDib::rowToBgr(int y, std::uint8_t* out) const {
    const std::uint8_t* src = row(y);
    const int w = width();
    switch (bits()) {
    case 24:
        std::memcpy(out, src, std::size_t(w) * 3);
        return;
    case 1: case 4: case 8: {
        // scratch_ is mutable so this const method can reuse one index buffer across rows.
        scratch_.resize(std::size_t(w));
        lqp::dibUnpackIndices(src, bits(), w, scratch_.data());
        colors_.toBgr(scratch_.data(), w, out);
        return;
    }
    default: {
        // Only 16 and 32 bits reach here, so bytes is 2 or 4, and each masked component is written
        // in blue, green, red order.
        const int bytes = bits() / 8;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = bytes == 2 ? lqp::getLe16(src + 2 * x) : lqp::getLe32(src + 4 * x);
            out[3 * x] = MaskedComponent(v, masks_[2]);
            out[3 * x + 1] = MaskedComponent(v, masks_[1]);
            out[3 * x + 2] = MaskedComponent(v, masks_[0]);
        }
    }
    }
}

bool InputDib::isGrayRamp() const {
    // The table must have exactly 256 entries (1024 bytes), and entry i must have blue, green and
    // red all equal to i.
    if (bits() != 8 || table_.size() != 256 * 4) return false;
    for (std::size_t i = 0; i < 256; ++i)
        if (table_[i * 4] != i || table_[i * 4 + 1] != i || table_[i * 4 + 2] != i) return false;
    return true;
}

// ---- files ----

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxBytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        RVSetLastError(kRVErrOpen, "Can't open file " + path + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    // fstat on the opened stream checks the very file that will be read. Non-regular files are
    // refused because their size does not describe their content.
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        RVSetLastError(kRVErrOpen, "Not a regular file: " + path);
        return false;
    }
    // The size is checked before resizing, so an oversized file never allocates.
    if (std::uint64_t(st.st_size) > maxBytes) {
        std::fclose(f);
        RVSetLastError(kRVErrTooLarge, "File is too large: " + path);
        return false;
    }
    out.resize(std::size_t(st.st_size));
    // An empty file reads nothing and succeeds with an empty vector. A short read, such as from a
    // file that shrank, clears out and fails.
    const std::size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || got != out.size()) {
        out.clear();
        RVSetLastError(kRVErrRead, "Read error in file " + path);
        return false;
    }
    return true;
}

bool ReadFileStart(const std::string& path, std::size_t count, std::vector<std::uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        RVSetLastError(kRVErrOpen, "Can't open file " + path + ": " + std::strerror(errno));
        return false;
    }
    out.resize(count);
    // A file shorter than count is not an error; out is trimmed to what was actually read.
    const std::size_t got = std::fread(out.data(), 1, count, f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    out.resize(got);
    if (failed) RVSetLastError(kRVErrRead, "Read error in file " + path);
    return !failed;
}

bool WriteFileThrough(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    bool refused = false;  // `write` answered false and has said why
    const lqp::ReplaceResult r = lqp::replaceFile(path, [&](const std::string& temp) {
        std::FILE* f = std::fopen(temp.c_str(), "wb");
        if (!f) return false;
        // refused separates a writer that gave its own reason from a stream or replace failure, so
        // the writer's error is not overwritten.
        refused = !write(f);
        // Flushing and checking ferror catch buffered writes that failed after write() returned,
        // and a failed fclose also fails the attempt.
        const bool good = !refused && std::fflush(f) == 0 && std::ferror(f) == 0;
        return std::fclose(f) == 0 && good;
    });
    if (r == lqp::ReplaceResult::Replaced) return true;
    if (refused) return false;
    // errno is read straight after replaceFile, before any other call can change it.
    const std::string reason = std::strerror(errno);
    if (r == lqp::ReplaceResult::CannotCreate) RVSetLastError(kRVErrOpen, "Can't create file " + path + ": " + reason);
    else RVSetLastError(kRVErrWrite, "Write error in file " + path + ": " + reason);
    return false;
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    // A short write shows in the stream's error state, which WriteFileThrough reports.
    return WriteFileThrough(path, [&](std::FILE* f) {
        // An empty span writes nothing and leaves an empty file.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        return true;
    });
}

}  // namespace rv
