/*
 * Reads and writes TGA images. A decoder turns the 18-byte header, the optional ID field, the
 * colour map and the raw or run-length pixel data into an output DIB of 3-byte pixels. A writer
 * stores a DIB as a colour-mapped or true-colour TGA, run-length coded only when that is smaller.
 * TgaDecoder::readHeader must run before decode, because decode relies on the header, colour table
 * and pixel offset it fills in. LooksLikeTga uses the same header check, so a file is recognised
 * exactly when the decoder would accept its header.
 */
#include "rastervane/RVTga.h"

#include <cstring>
#include <vector>

#include "rastervane/RVCodec.h"

namespace rv {

namespace {

constexpr std::size_t kHeaderSize = 18;
// The RLE flag is bit 3 of the image type, so types 9, 10 and 11 are the run-length forms of types
// 1, 2 and 3.
enum ImageType : std::uint8_t { kMapped = 1, kTrueColor = 2, kGray = 3, kRle = 8 };
// These are bits of the descriptor byte for column order and row order; a descriptor of 0 means
// left to right with the bottom row first.
constexpr std::uint8_t kRightToLeft = 0x10;
constexpr std::uint8_t kTopDown = 0x20;

bool fail(int code, const std::string& text) {
    RVSetLastError(code, "TGA: " + text);
    return false;
}

struct Header {
    std::uint8_t idLength = 0;
    std::uint8_t mapType = 0;
    std::uint8_t imageType = 0;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapEntryBits = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t pixelBits = 0;
    std::uint8_t descriptor = 0;
};

// Reads the fixed header field by field, with 16-bit values little-endian; the caller hands it at
// least kHeaderSize bytes.
Header parseHeader(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    Header h;
    h.idLength = r.u8();
    h.mapType = r.u8();
    h.imageType = r.u8();
    h.mapFirst = r.le16();
    h.mapLength = r.le16();
    h.mapEntryBits = r.u8();
    // The origin is not used; placement comes only from the descriptor bits.
    r.skip(4);  // origin
    h.width = r.le16();
    h.height = r.le16();
    h.pixelBits = r.u8();
    h.descriptor = r.u8();
    return h;
}

// These are the sizes pixelToBgr handles: 15 and 16 bits as 5-5-5, and 24 and 32 bits as blue,
// green, red.
bool validEntryBits(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Why the header cannot be read, or empty when it can.
std::string headerProblem(const Header& h) {
    const int base = h.imageType & ~kRle;
    if (h.imageType != base && h.imageType != (base | kRle)) return "unknown image type";
    // Only colour-mapped, true-colour and grey images pass; for example, type 10 gives base 2,
    // which is true colour with RLE.
    if (base != kMapped && base != kTrueColor && base != kGray) return "unsupported image type " + std::to_string(h.imageType);
    if (h.mapType > 1) return "unknown colour map type";
    if (h.mapType == 1 && !validEntryBits(h.mapEntryBits)) return "unsupported colour map entry size";
    // A mapped image must index a present map with one byte per pixel, because decode reads each
    // index as src[x].
    if (base == kMapped && (h.mapType != 1 || h.pixelBits != 8)) return "colour-mapped image without an 8-bit map";
    if (base == kTrueColor && !validEntryBits(h.pixelBits)) return "unsupported pixel size";
    if (base == kGray && h.pixelBits != 8) return "unsupported grey depth";
    if (h.width == 0 || h.height == 0) return "width or height is 0";
    return {};
}

// One pixel of 15/16, 24 or 32 bits as blue, green, red.
void pixelToBgr(const std::uint8_t* p, int bits, std::uint8_t* out) {
    // Two little-endian bytes hold blue in bits 0-4, green in bits 5-9 and red in bits 10-14; the
    // masks leave out bit 15.
    if (bits <= 16) {
        const std::uint32_t v = lqp::getLe16(p);
        out[0] = MaskedComponent(v, 0x001F);
        out[1] = MaskedComponent(v, 0x03E0);
        out[2] = MaskedComponent(v, 0x7C00);
    } else {
        // The first three bytes are blue, green, red; the fourth byte of a 32-bit pixel is
        // dropped.
        std::memcpy(out, p, 3);
    }
}

class TgaDecoder {
public:
    explicit TgaDecoder(std::span<const std::uint8_t> data) : data_(data) {}
    bool readHeader();
    bool decode(OutputDib& dib, const RVProgress& progress);

private:
    bool readPixels(ByteReader& r, std::vector<std::uint8_t>& pixels);

    std::span<const std::uint8_t> data_;
    Header h_;
    std::size_t pixelOffset_ = 0;
    ColorTable colors_;
};

bool TgaDecoder::readHeader() {
    if (data_.size() < kHeaderSize) return fail(kRVErrRead, "file ends inside its header");
    h_ = parseHeader(data_.first(kHeaderSize));
    if (const std::string problem = headerProblem(h_); !problem.empty()) return fail(kRVErrUnsupported, problem);
    ByteReader r(data_);
    // Skips the ID field that follows the header; the colour map, if any, starts right after it.
    r.seek(kHeaderSize + h_.idLength);
    if (h_.mapType == 1) {
        // Bytes per entry round up: 15 bits take 2, 24 bits take 3 and 32 bits take 4.
        const std::size_t entryBytes = (h_.mapEntryBits + 7) / 8;
        for (std::size_t i = 0; i < h_.mapLength; ++i) {
            const auto e = r.bytes(entryBytes);
            if (e.empty()) return fail(kRVErrRead, "file ends inside the colour map");
            std::uint8_t bgr[3];
            pixelToBgr(e.data(), h_.mapEntryBits, bgr);
            // Entries are stored from index mapFirst on, so pixel values keep the file's
            // numbering; the table is given red, green, blue.
            colors_.set(h_.mapFirst + i, bgr[2], bgr[1], bgr[0]);
        }
    } else if ((h_.imageType & ~kRle) == kGray) {
        // Grey images get an identity ramp, so decode can treat grey levels as indices, just like
        // a mapped image.
        for (std::size_t i = 0; i < 256; ++i) colors_.set(i, std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
    }
    if (!r.ok()) return fail(kRVErrRead, "file ends inside its header");
    // This is where decode starts reading pixels: past the header, the ID field and the colour
    // map.
    pixelOffset_ = r.position();
    return true;
}

// Fills `pixels` with width × height pixels of the file's size, decoding RLE packets (which
// may run on from one row into the next).
bool TgaDecoder::readPixels(ByteReader& r, std::vector<std::uint8_t>& pixels) {
    // Bytes per stored pixel are 1 for 8 bits, 2 for 15 or 16, 3 for 24 and 4 for 32; total is the
    // whole image in that size.
    const std::size_t bpp = (h_.pixelBits + 7) / 8;
    const std::size_t total = std::size_t(h_.width) * h_.height * bpp;
    if (!(h_.imageType & kRle)) {
        const auto raw = r.bytes(total);
        if (raw.empty()) return fail(kRVErrRead, "file ends inside the pixel data");
        pixels.assign(raw.begin(), raw.end());
        return true;
    }
    // A packet of at most 128 pixels takes at least 1 + bpp bytes: refuse files that are too
    // short before allocating.
    if (r.remaining() < (total / bpp + 127) / 128 * (1 + bpp)) return fail(kRVErrRead, "file ends inside the pixel data");
    // With the check above, a 1000 × 1000 image at 24 bits needs at least 7813 packets of 4 bytes
    // each (31 252 bytes) before this 3 000 000-byte buffer is made.
    pixels.resize(total);
    for (std::size_t pos = 0; pos < total;) {
        const std::uint8_t packet = r.u8();
        // The low seven bits give 1 to 128 pixels. The count is cut to the pixels still missing,
        // so a last packet that reaches past the image fills only what remains. The count is never
        // zero, because total is a multiple of bpp.
        const std::size_t count = std::min<std::size_t>((packet & 0x7F) + 1, (total - pos) / bpp);
        // With the high bit set, this is a run packet: one pixel value repeated count times.
        // Otherwise it is a raw packet of count literal pixels.
        if (packet & 0x80) {
            const auto value = r.bytes(bpp);
            if (value.empty()) return fail(kRVErrRead, "file ends inside the pixel data");
            for (std::size_t i = 0; i < count; ++i, pos += bpp) std::memcpy(&pixels[pos], value.data(), bpp);
        } else {
            const auto run = r.bytes(count * bpp);
            if (run.empty()) return fail(kRVErrRead, "file ends inside the pixel data");
            std::memcpy(&pixels[pos], run.data(), count * bpp);
            pos += count * bpp;
        }
    }
    return true;
}

bool TgaDecoder::decode(OutputDib& dib, const RVProgress& progress) {
    if (!dib.create(h_.width, h_.height)) return false;
    ByteReader r(data_);
    r.seek(pixelOffset_);
    std::vector<std::uint8_t> pixels;
    if (!readPixels(r, pixels)) return false;
    const std::size_t bpp = (h_.pixelBits + 7) / 8;
    // Grey and colour-mapped images both go through colors_, with one byte index per pixel.
    const bool indexed = (h_.imageType & ~kRle) != kTrueColor;
    const int w = h_.width;
    RowProgress report(progress, h_.height);
    for (int i = 0; i < h_.height; ++i) {
        const std::uint8_t* src = &pixels[std::size_t(i) * std::size_t(w) * bpp];
        // Top-down files put file row i at row i; bottom-up files, the TGA default, put it at
        // height - 1 - i.
        std::uint8_t* out = dib.row((h_.descriptor & kTopDown) ? i : h_.height - 1 - i);
        for (int x = 0; x < w; ++x) {
            // The right-to-left bit mirrors the columns within each row.
            const int column = (h_.descriptor & kRightToLeft) ? w - 1 - x : x;
            std::uint8_t* px = out + 3 * column;
            if (indexed) std::memcpy(px, colors_.bgr(src[x]), 3);
            else pixelToBgr(src + std::size_t(x) * bpp, h_.pixelBits, px);
        }
        // A false answer from the progress report stops decoding, and decode fails.
        if (!report.row(i + 1)) return false;
    }
    return true;
}

// ---- writing ----

// Encodes one row of pixels; packets never run on into the next row, as TGA 2.0 asks.
void encodeRleRow(const std::uint8_t* raw, std::size_t n, std::size_t bpp, std::vector<std::uint8_t>& out) {
    // Compares two whole pixels of bpp bytes.
    auto same = [&](std::size_t a, std::size_t b) { return std::memcmp(&raw[a * bpp], &raw[b * bpp], bpp) == 0; };
    for (std::size_t i = 0; i < n;) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && same(i, i + run)) ++run;
        // Two or more equal pixels become a run packet: the header 0x80 | (run - 1) followed by
        // one pixel, covering at most 128 pixels.
        if (run > 1) {
            out.push_back(std::uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), &raw[i * bpp], &raw[i * bpp] + bpp);
            i += run;
            continue;
        }
        // A literal packet grows until it reaches 128 pixels or the next two pixels are equal,
        // leaving that pair to start a run. For example, one-byte pixels A A A B C C give 0x82 A,
        // then 0x00 B, then 0x81 C.
        std::size_t literal = 1;
        while (i + literal < n && literal < 128 && !(i + literal + 1 < n && same(i + literal, i + literal + 1))) ++literal;
        out.push_back(std::uint8_t(literal - 1));
        out.insert(out.end(), &raw[i * bpp], &raw[(i + literal) * bpp]);
        i += literal;
    }
}

}  // namespace

// TGA has no signature, so a file counts as TGA only when its header passes the same checks the
// decoder makes.
bool LooksLikeTga(std::span<const std::uint8_t> header) {
    return header.size() >= kHeaderSize && headerProblem(parseHeader(header)).empty();
}

HLQMEM readtgastreamdib(std::span<const std::uint8_t> tga, const RVProgress& progress) {
    return Decode<TgaDecoder>("Loading TGA image", tga, progress);
}

HLQMEM readtgafiledib(const std::string& fileName, const RVProgress& progress) {
    return ReadFileWith(fileName, [&](std::span<const std::uint8_t> data) { return readtgastreamdib(data, progress); });
}

bool writetgafiledib(const std::string& fileName, HLQMEM dib, const RVProgress& progress) {
    RVSetOperation("Saving TGA image");
    InputDib in;
    if (!in.open(dib) || !RVReport(progress, 0)) return false;
    // Width and height are 16-bit header fields.
    if (in.width() > 0xFFFF || in.height() > 0xFFFF) return fail(kRVErrTooLarge, "images above 65535 pixels cannot be stored");
    // Palette images of 8 bits or fewer are stored with one index byte per pixel and a colour map;
    // all others are stored as 24-bit blue, green, red.
    const bool mapped = in.bits() <= 8;
    const std::size_t bpp = mapped ? 1 : 3;
    // The DIB colour table has 4-byte entries, of which the TGA map keeps 3 bytes each.
    const std::size_t colors = in.colorTable().size() / 4;

    // Rows bottom-up, as the DIB holds them and as a TGA stores them by default.
    std::vector<std::uint8_t> raw(std::size_t(in.width()) * std::size_t(in.height()) * bpp);
    RowProgress report(progress, in.height());
    for (int i = 0; i < in.height(); ++i) {
        std::uint8_t* dst = &raw[std::size_t(i) * std::size_t(in.width()) * bpp];
        const int y = in.height() - 1 - i;
        if (mapped) lqp::dibUnpackIndices(in.row(y), in.bits(), in.width(), dst);
        else in.rowToBgr(y, dst);
        if (!report.row(i + 1)) return false;
    }
    std::vector<std::uint8_t> rle;
    const std::size_t rowBytes = std::size_t(in.width()) * bpp;
    for (int i = 0; i < in.height(); ++i) encodeRleRow(&raw[std::size_t(i) * rowBytes], std::size_t(in.width()), bpp, rle);
    // Run-length coding is used only when it is strictly smaller than the raw pixels.
    const bool useRle = rle.size() < raw.size();

    // The header starts zero-filled: no ID field, a map starting at index 0, origin 0 and
    // descriptor 0, so rows run bottom first and left to right.
    std::vector<std::uint8_t> out(kHeaderSize, 0);
    // Byte 1 says whether a map is present; byte 2 holds the image type, with the RLE bit when it
    // is used.
    out[1] = mapped ? 1 : 0;
    out[2] = std::uint8_t((mapped ? kMapped : kTrueColor) | (useRle ? kRle : 0));
    if (mapped) {
        // The map length goes at bytes 5-6 and the 24-bit entry size at byte 7.
        lqp::putLe16(&out[5], std::uint16_t(colors));
        out[7] = 24;
    }
    // Width, height and pixel depth go at bytes 12, 14 and 16.
    lqp::putLe16(&out[12], std::uint16_t(in.width()));
    lqp::putLe16(&out[14], std::uint16_t(in.height()));
    out[16] = std::uint8_t(mapped ? 8 : 24);
    // Each table entry loses its fourth byte, leaving blue, green, red as a 24-bit TGA map entry.
    for (std::size_t i = 0; i < colors; ++i) out.insert(out.end(), &in.colorTable()[i * 4], &in.colorTable()[i * 4] + 3);
    const std::vector<std::uint8_t>& body = useRle ? rle : raw;
    out.insert(out.end(), body.begin(), body.end());
    // 100 is reported only after the whole file has been written.
    return WriteWholeFile(fileName, out) && RVReport(progress, 100);
}

}  // namespace rv
