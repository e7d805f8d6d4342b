// Building blocks shared by the pack's readers and writers: a bounded byte reader, the 24-bit
// output image of every reader, a read-only view of a DIB handed to a writer, whole-file
// reading and writing a file so that it is replaced only when everything was written.
#pragma once

#include <QList>
#include <QRgb>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/Dib.h"
#include "platform/MemBlock.h"
#include "rastervane/RVError.h"

namespace rv {

// Reads little- and big-endian values from a byte span. A read past the end answers 0 and
// marks the reader failed; callers check ok() once after a group of reads.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}
    std::uint8_t u8();
    std::uint16_t le16();
    std::uint32_t le32();
    std::uint16_t be16();
    std::uint32_t be32();
    // The next n bytes, or an empty span (and failure) when fewer remain.
    std::span<const std::uint8_t> bytes(std::size_t n);
    void skip(std::size_t n) { bytes(n); }
    bool seek(std::size_t offset);
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ >= data_.size(); }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// The 24-bit DIB a reader fills, addressed by image rows from the top.
class OutputDib {
public:
    // Records the pack's last error and answers false when the size is invalid or too large.
    bool create(std::int64_t width, std::int64_t height);
    std::uint8_t* row(int y) const { return rows_.imageRow(y); }
    int width() const { return width_; }
    int height() const { return rows_.height(); }
    void setResolution(std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter);
    // Hands the finished DIB to the caller (unlocked).
    HLQMEM release();

private:
    lqp::MemOwner block_;
    std::uint8_t* header_ = nullptr;
    lqp::DibRows<std::uint8_t> rows_;
    int width_ = 0;
};

// Up to 256 colours; every entry not set is black, so any 8-bit index is safe to look up.
class ColorTable {
public:
    void set(std::size_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        if (index < 256) entries_[index] = {blue, green, red};
    }
    const std::uint8_t* bgr(std::uint8_t index) const { return entries_[index].data(); }
    // Colours of `width` indices as blue, green, red triples.
    void toBgr(const std::uint8_t* indices, int width, std::uint8_t* out) const;

private:
    std::array<std::array<std::uint8_t, 3>, 256> entries_ {};
};

// A writer's read-only view of a valid DIB of 1, 4, 8, 16, 24 or 32 bits.
class InputDib {
public:
    // Records kRVErrBadDib and answers false for a missing or invalid DIB.
    bool open(HLQMEM dib);
    ~InputDib();
    const lqp::DibHeader& info() const { return info_; }
    // The whole packed DIB (header, colour table, rows).
    const std::uint8_t* data() const { return dib_; }
    int width() const { return info_.width; }
    int height() const { return info_.height; }
    int bits() const { return info_.bitCount; }
    const std::uint8_t* row(int y) const { return rows_.imageRow(y); }
    std::size_t rowSize() const { return rows_.rowSize(); }
    // The colour table (entries in blue, green, red, reserved order), empty above 8 bits.
    std::span<const std::uint8_t> colorTable() const { return table_; }
    QList<QRgb> palette() const;
    // Image row y as blue, green, red triples (width × 3 bytes into `out`).
    void rowToBgr(int y, std::uint8_t* out) const;
    // True for an 8-bit DIB whose colour table is the grey ramp 0..255.
    bool isGrayRamp() const;

private:
    HLQMEM handle_ = nullptr;
    const std::uint8_t* dib_ = nullptr;
    lqp::DibRows<const std::uint8_t> rows_;
    std::span<const std::uint8_t> table_;
    ColorTable colors_;
    mutable std::vector<std::uint8_t> scratch_;
    lqp::DibHeader info_;
    std::uint32_t masks_[3] = {0, 0, 0};
};

// Scales the bits of `value` selected by `mask` to 0..255 (v × 255 / max, truncated; a 5-bit
// component 4 gives 32).
std::uint8_t MaskedComponent(std::uint32_t value, std::uint32_t mask);

// Reads a whole file (at most maxBytes) into `out`; records kRVErrOpen / kRVErrRead /
// kRVErrTooLarge and answers false on failure.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxBytes = std::uint64_t(1) << 31);

// Runs a stream reader on the whole of a file.
template <typename StreamReader>
HLQMEM ReadFileWith(const std::string& fileName, StreamReader&& read) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(fileName, bytes)) return nullptr;
    return read(std::span<const std::uint8_t>(bytes));
}

// Runs a decoder (constructed on the data; readHeader(), then decode(dib, progress)) with the
// operation text and the first and last progress report around it.
template <typename Decoder>
HLQMEM Decode(const char* operation, std::span<const std::uint8_t> data, const RVProgress& progress) {
    RVSetOperation(operation);
    if (!RVReport(progress, 0)) return nullptr;
    Decoder decoder(data);
    OutputDib dib;
    if (!decoder.readHeader() || !decoder.decode(dib, progress) || !RVReport(progress, 100)) return nullptr;
    return dib.release();
}

// Reads at most the first `count` bytes of a file (fewer when it is shorter).
bool ReadFileStart(const std::string& path, std::size_t count, std::vector<std::uint8_t>& out);

// Writes a file through lqp::replaceFile (platform/Files.h): `write` fills the new version
// through a stdio stream, and only when it answers true and every byte reached the disk does
// that version replace the file; otherwise the file stays as it was. Records kRVErrOpen when
// no new version can be made and kRVErrWrite when writing or replacing fails; a `write` that
// answers false has recorded its own reason.
bool WriteFileThrough(const std::string& path, const std::function<bool(std::FILE* file)>& write);

// Writes bytes to a file through WriteFileThrough.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Reports progress every time the row count passes another step of 1/50 of the rows.
class RowProgress {
public:
    RowProgress(const RVProgress& progress, int rows) : progress_(progress), rows_(rows), step_(rows / 50 > 0 ? rows / 50 : 1) {}
    bool start() { return RVReport(progress_, 0); }
    bool row(int done) { return (done % step_) != 0 || RVReport(progress_, int(std::int64_t(done) * 100 / rows_)); }
    bool finish() { return RVReport(progress_, 100); }

private:
    const RVProgress& progress_;
    int rows_;
    int step_;
};

}  // namespace rv
