/*
 * Reads PCX images from memory into 24-bit DIBs, and writes DIBs as RLE-encoded PCX files.
 * PcxDecoder::readHeader checks the 128-byte header, works out the window size and the plane
 * layout, and builds the colour table. decode relies on those fields: it checks that the data can
 * hold every line, creates the DIB, and pulls each line from a LineDecoder, whose run state
 * carries over between lines. The writer picks one of four layouts from the DIB's depth and colour
 * table. It encodes each plane of each line separately, appends a 256-colour palette for 8-bit
 * DIBs, and writes the file in one piece.
 */
#include "rastervane/RVPcx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "rastervane/RVCodec.h"

namespace rv {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::uint8_t kPaletteMarker = 0x0C;
// The marker byte followed by 256 red, green, blue triples, located at the very end of the file.
constexpr std::size_t kTrailingPaletteSize = 1 + 768;

bool fail(int code, const std::string& text) {
    RVSetLastError(code, "PCX: " + text);
    return false;
}

// Converts to the DIB's pixels per metre. For example, 72 dpi becomes 72 / 0.0254 = 2834.6, which
// rounds to 2835.
std::int32_t dpiToPelsPerMeter(int dpi) { return std::int32_t(std::lround(dpi / 0.0254)); }

// Reads the encoded scan lines one at a time. A run may continue into the next line, as some
// writers let it.
class LineDecoder {
public:
    LineDecoder(std::span<const std::uint8_t> data, bool rle) : r_(data), rle_(rle) {}
    // Without RLE, every byte is a literal. With RLE, a byte of 0xC0 or above carries a count in
    // its low 6 bits, and the next byte is the value. A count of 0 (the byte 0xC0) yields nothing,
    // and the loop reads on.
    bool next(std::uint8_t* out, std::size_t length) {
        for (std::size_t i = 0; i < length;) {
            if (runLength_ == 0) {
                const std::uint8_t b = r_.u8();
                if (!r_.ok()) return false;
                if (rle_ && b >= 0xC0) {
                    runLength_ = b & 0x3F;
                    runValue_ = r_.u8();
                    if (!r_.ok()) return false;
                    continue;
                }
                out[i++] = b;
                continue;
            }
            // Fills only what the line still needs; the rest of the run is kept for the next call.
            // For example, a run of 10 with 4 bytes left writes 4 and leaves 6.
            const std::size_t n = std::min<std::size_t>(runLength_, length - i);
            std::memset(out + i, runValue_, n);
            i += n;
            runLength_ -= n;
        }
        return true;
    }

private:
    ByteReader r_;
    bool rle_;
    // Kept as a member rather than a local, because this is what lets a run cross from one line
    // into the next.
    std::size_t runLength_ = 0;
    std::uint8_t runValue_ = 0;
};

class PcxDecoder {
public:
    explicit PcxDecoder(std::span<const std::uint8_t> data) : data_(data) {}
    bool readHeader();
    bool decode(OutputDib& dib, const RVProgress& progress);

private:
    void lineToBgr(const std::uint8_t* line, std::uint8_t* out);

    std::span<const std::uint8_t> data_;
    int bits_ = 0;
    int planes_ = 0;
    std::size_t bytesPerLine_ = 0;
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    int dpiX_ = 0, dpiY_ = 0;
    bool rle_ = true;
    ColorTable colors_;
    std::vector<std::uint8_t> indices_;
};

bool PcxDecoder::readHeader() {
    if (data_.size() < kHeaderSize) return fail(kRVErrRead, "file ends inside its header");
    ByteReader r(data_);
    // The header fields are read before they are checked. The size test above guarantees all 128
    // bytes are there. Byte 64 is skipped, and the palette occupies bytes 16..63.
    const std::uint8_t manufacturer = r.u8();
    const std::uint8_t version = r.u8();
    const std::uint8_t encoding = r.u8();
    bits_ = r.u8();
    const int xMin = r.le16(), yMin = r.le16(), xMax = r.le16(), yMax = r.le16();
    dpiX_ = r.le16();
    dpiY_ = r.le16();
    const auto headerPalette = r.bytes(48);
    r.skip(1);
    planes_ = r.u8();
    bytesPerLine_ = r.le16();
    if (manufacturer != kManufacturer || encoding > 1) return fail(kRVErrFormat, "not a PCX file");
    rle_ = encoding == 1;
    if (xMax < xMin || yMax < yMin) return fail(kRVErrFormat, "invalid image window");
    // The window is inclusive, so xMin 0 and xMax 639 make 640 pixels.
    width_ = xMax - xMin + 1;
    height_ = yMax - yMin + 1;

    // The accepted layouts are: 1-bit planes (1 to 4 of them), a single packed plane of 2, 4 or 8
    // bits, and 8-bit red, green, blue planes with an optional fourth plane that is read but not
    // used.
    const bool planar = bits_ == 1 && planes_ >= 1 && planes_ <= 4;
    const bool packed = planes_ == 1 && (bits_ == 2 || bits_ == 4 || bits_ == 8);
    const bool rgb = bits_ == 8 && (planes_ == 3 || planes_ == 4);
    if (!planar && !packed && !rgb)
        return fail(kRVErrUnsupported, std::to_string(bits_) + " bits in " + std::to_string(planes_) + " planes");
    // Each plane's line must hold the width. For example, 640 pixels at 1 bit need at least 80
    // bytes per line.
    if (bytesPerLine_ * 8 < std::size_t(width_) * std::size_t(bits_))
        return fail(kRVErrFormat, "bytes per line too small for the width");

    if (bits_ == 1 && planes_ == 1) {
        // Only index 1 is set, to white; index 0 keeps whatever the table starts with.
        colors_.set(1, 255, 255, 255);
    } else if (bits_ * planes_ <= 4) {
        // Covers every layout of at most 16 colours (2-bit or 4-bit packed, and 2 to 4 one-bit
        // planes), taking 16 red, green, blue triples from the header.
        for (std::size_t i = 0; i < 16; ++i) colors_.set(i, headerPalette[i * 3], headerPalette[i * 3 + 1], headerPalette[i * 3 + 2]);
    } else if (packed) {
        // Version 5 files carry 256 colours after the image; without them the image is grey.
        const std::size_t end = data_.size();
        // The palette is used only when the file is version 5 or later, is long enough to hold a
        // header plus the palette, and has the marker 769 bytes from the end.
        const bool trailing = version >= 5 && end >= kHeaderSize + kTrailingPaletteSize && data_[end - kTrailingPaletteSize] == kPaletteMarker;
        for (std::size_t i = 0; i < 256; ++i) {
            if (trailing) {
                const std::uint8_t* p = &data_[end - 768 + i * 3];
                colors_.set(i, p[0], p[1], p[2]);
            } else {
                colors_.set(i, std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
            }
        }
    }
    return true;
}

void PcxDecoder::lineToBgr(const std::uint8_t* line, std::uint8_t* out) {
    const int w = int(width_);
    if (bits_ == 8 && planes_ >= 3) {
        const std::uint8_t* red = line;
        const std::uint8_t* green = line + bytesPerLine_;
        const std::uint8_t* blue = line + 2 * bytesPerLine_;
        // The planes are stored red, green, blue, one after another, each bytesPerLine_ long, and
        // are reordered here into the DIB's blue, green, red.
        for (int x = 0; x < w; ++x, out += 3) out[0] = blue[x], out[1] = green[x], out[2] = red[x];
        return;
    }
    if (planes_ == 1) {
        lqp::dibUnpackIndices(line, bits_, w, indices_.data());
    } else {
        // Bit x of plane p is bit p of the colour index.
        for (int x = 0; x < w; ++x) {
            std::uint8_t index = 0;
            for (int p = 0; p < planes_; ++p)
                index |= std::uint8_t(((line[std::size_t(p) * bytesPerLine_ + std::size_t(x / 8)] >> (7 - x % 8)) & 1) << p);
            indices_[std::size_t(x)] = index;
        }
    }
    colors_.toBgr(indices_.data(), w, out);
}

bool PcxDecoder::decode(OutputDib& dib, const RVProgress& progress) {
    // One encoded line holds every plane of a scan line, back to back.
    const std::size_t lineSize = bytesPerLine_ * std::size_t(planes_);
    // An RLE byte pair makes at most 63 bytes, so a file too short for its size is refused
    // before the image is allocated.
    const std::uint64_t encoded = data_.size() - kHeaderSize;
    // Uncompressed data must hold every byte. For example, 1000 encoded bytes allow up to 1000 ×
    // 63 / 2 + 63 = 31563 bytes with RLE, or exactly 1000 without. The subtraction cannot wrap,
    // because readHeader has already required at least 128 bytes.
    const std::uint64_t bound = rle_ ? encoded * 63 / 2 + 63 : encoded;
    if (std::uint64_t(lineSize) * std::uint64_t(height_) > bound) return fail(kRVErrRead, "file ends inside the pixel data");
    if (!dib.create(width_, height_)) return false;
    if (dpiX_ > 0 && dpiY_ > 0) dib.setResolution(dpiToPelsPerMeter(dpiX_), dpiToPelsPerMeter(dpiY_));
    // Sized before the first call to lineToBgr, which writes one index per pixel into this buffer.
    indices_.resize(std::size_t(width_));
    std::vector<std::uint8_t> line(lineSize);
    LineDecoder lines(data_.subspan(kHeaderSize), rle_);
    RowProgress report(progress, int(height_));
    for (int y = 0; y < int(height_); ++y) {
        if (!lines.next(line.data(), lineSize)) return fail(kRVErrRead, "file ends inside the pixel data");
        lineToBgr(line.data(), dib.row(y));
        if (!report.row(y + 1)) return false;
    }
    return true;
}

// ---- writing ----

void encodeLine(const std::uint8_t* line, std::size_t length, std::vector<std::uint8_t>& out) {
    for (std::size_t i = 0; i < length;) {
        std::size_t run = 1;
        while (i + run < length && run < 63 && line[i + run] == line[i]) ++run;
        // A lone byte of 0xC0 or above still needs a count byte (0xC1), or a reader would take it
        // for a count. For example, 41 41 41 42 becomes C3 41 42.
        if (run > 1 || line[i] >= 0xC0) out.push_back(std::uint8_t(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
}

// A two-colour table of black, then white (blue, green, red, reserved entries).
bool isBlackWhite(std::span<const std::uint8_t> table) {
    // Entries are four bytes each, so a size of 8 means exactly two entries. The fourth byte of
    // each entry is not compared.
    return table.size() == 8 && table[0] == 0 && table[1] == 0 && table[2] == 0 && table[4] == 255 && table[5] == 255 && table[6] == 255;
}

}  // namespace

HLQMEM rdpcxstreamdib(std::span<const std::uint8_t> pcx, const RVProgress& progress) {
    return Decode<PcxDecoder>("Loading PCX image", pcx, progress);
}

HLQMEM rdpcxfiledib(const std::string& fileName, const RVProgress& progress) {
    return ReadFileWith(fileName, [&](std::span<const std::uint8_t> data) { return rdpcxstreamdib(data, progress); });
}

bool wrpcxfiledib(const std::string& fileName, HLQMEM dib, const RVProgress& progress) {
    RVSetOperation("Saving PCX image");
    InputDib in;
    if (!in.open(dib) || !RVReport(progress, 0)) return false;
    // The window stores width − 1 and height − 1 in 16 bits each, so 65535 pixels is the most that
    // fits.
    if (in.width() > 0xFFFF || in.height() > 0xFFFF) return fail(kRVErrTooLarge, "images above 65535 pixels cannot be stored");
    const bool mono = in.bits() == 1 && isBlackWhite(in.colorTable());
    // Any depth up to 4 bits, other than a black-and-white 1-bit table, goes out as four 1-bit
    // planes of index bits, with the 16-colour header palette. Depths above 8 go out as three
    // 8-bit planes.
    const bool planar16 = !mono && in.bits() <= 4;
    const bool indexed8 = in.bits() == 8;
    const int bits = mono || planar16 ? 1 : 8;
    const int planes = mono ? 1 : planar16 ? 4 : indexed8 ? 1 : 3;
    // Rounds up to whole 16-bit words. For example, 100 pixels at 1 bit give (100 + 15) / 16 × 2 =
    // 14 bytes, and at 8 bits give 100 bytes.
    const std::size_t bytesPerLine = ((std::size_t(in.width()) * std::size_t(bits) + 15) / 16) * 2;  // even, as required

    std::vector<std::uint8_t> out(kHeaderSize, 0);
    out[0] = kManufacturer;
    // Version 5 with RLE encoding, which is also the version the reader needs before it looks for
    // the trailing palette. The window's minimum corner stays at 0, because the buffer starts
    // zeroed.
    out[1] = 5;
    out[2] = 1;
    out[3] = std::uint8_t(bits);
    lqp::putLe16(&out[8], std::uint16_t(in.width() - 1));
    lqp::putLe16(&out[10], std::uint16_t(in.height() - 1));
    // Converts pixels per metre back to dots per inch, so 2835 becomes 72. Negative or oversized
    // values are clamped into 16 bits.
    lqp::putLe16(&out[12], std::uint16_t(std::clamp<long>(std::lround(in.info().xPelsPerMeter * 0.0254), 0, 0xFFFF)));
    lqp::putLe16(&out[14], std::uint16_t(std::clamp<long>(std::lround(in.info().yPelsPerMeter * 0.0254), 0, 0xFFFF)));
    const auto table = in.colorTable();
    // The DIB's blue, green, red, reserved entries become PCX red, green, blue triples. At most 16
    // are written, and entries not present stay 0.
    if (in.bits() <= 4)
        for (std::size_t i = 0; i < table.size() / 4 && i < 16; ++i)
            out[16 + i * 3] = table[i * 4 + 2], out[17 + i * 3] = table[i * 4 + 1], out[18 + i * 3] = table[i * 4];
    out[65] = std::uint8_t(planes);
    lqp::putLe16(&out[66], std::uint16_t(bytesPerLine));
    lqp::putLe16(&out[68], 1);  // colour

    std::vector<std::uint8_t> line(bytesPerLine * std::size_t(planes));
    std::vector<std::uint8_t> pixels(std::size_t(in.width()) * 3);
    std::vector<std::uint8_t> indices(std::size_t(in.width()));
    RowProgress report(progress, in.height());
    for (int y = 0; y < in.height(); ++y) {
        // Cleared for every row, so that the padding beyond the pixels, and the bits left unset by
        // the planar case, are written as 0.
        std::fill(line.begin(), line.end(), 0);
        if (mono || indexed8) {
            // These rows copy as they are: 1-bit black-and-white pixels and 8-bit indices keep
            // their meaning, because the palette follows the image.
            std::memcpy(line.data(), in.row(y), (std::size_t(in.width()) * std::size_t(bits) + 7) / 8);
        } else if (planar16) {
            lqp::dibUnpackIndices(in.row(y), in.bits(), in.width(), indices.data());
            for (int x = 0; x < in.width(); ++x)
                for (int p = 0; p < 4; ++p)
                    if (indices[std::size_t(x)] >> p & 1) line[std::size_t(p) * bytesPerLine + std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        } else {
            in.rowToBgr(y, pixels.data());
            for (int x = 0; x < in.width(); ++x)
                for (int c = 0; c < 3; ++c) line[std::size_t(c) * bytesPerLine + std::size_t(x)] = pixels[std::size_t(x) * 3 + 2 - std::size_t(c)];
        }
        // Each plane is encoded on its own, so no run crosses a plane or line boundary, even
        // though the reader accepts runs that do.
        for (int p = 0; p < planes; ++p) encodeLine(&line[std::size_t(p) * bytesPerLine], bytesPerLine, out);
        if (!report.row(y + 1)) return false;
    }
    if (indexed8) {
        out.push_back(kPaletteMarker);
        for (std::size_t i = 0; i < 256; ++i) {
            const bool present = i < table.size() / 4;
            // Entries beyond the DIB's table are written as black, so that exactly 768 bytes
            // follow the marker, as the reader expects.
            out.push_back(present ? table[i * 4 + 2] : 0);
            out.push_back(present ? table[i * 4 + 1] : 0);
            out.push_back(present ? table[i * 4] : 0);
        }
    }
    // Nothing touches the file until every row has been encoded, so cancelling midway returns
    // before any write.
    return WriteWholeFile(fileName, out) && RVReport(progress, 100);
}

}  // namespace rv
