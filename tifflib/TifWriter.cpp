/*
 * Writes one DIB as a TIFF page at the end of a target and links it in as the last page. writePage
 * picks the compression and strip height from WriteOptions. place() then readies the target: an
 * empty one gets a header, and an existing one gives its byte order and the next-IFD field of its
 * last IFD. StripWriter appends the encoded strips, fixedTags and TagList build the entries in the
 * target's byte order, and writeDirectory appends the large values, any subdirectories and the
 * IFD. Only the last step overwrites existing bytes, by patching the link, so an earlier failure
 * leaves the existing page chain unchanged.
 */
#include "tifflib/TifWriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "platform/Dib.h"
#include "tifflib/TifDirectory.h"
#include "tifflib/TifEncode.h"
#include "tifflib/TifRows.h"
#include "tifflib/Vellum32.h"

namespace vellum {

namespace {

// Casts through unsigned char so that bytes above 127 never reach toupper as negative values.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

constexpr char kSoftware[] = "Lumquil Vellum32";
// Encoder output is appended once it reaches 1 MiB, so a large strip never sits whole in memory.
constexpr std::size_t kFlushAt = 1 << 20;

enum : std::uint16_t { kShort = 3, kLong = 4, kRational = 5, kAscii = 2 };

// One directory entry being written: its values already in the file's byte order.
using OutTag = ExtraTag;

class TagList {
public:
    explicit TagList(ByteOrder order) : order_(order) {}
    // Each value is truncated to its low 16 bits; callers pass only values that fit, or use
    // number().
    void shorts(std::uint16_t tag, const std::vector<std::uint32_t>& v) {
        OutTag t{tag, kShort, std::uint32_t(v.size()), std::vector<std::uint8_t>(2 * v.size())};
        for (std::size_t i = 0; i < v.size(); ++i) order_.put16(&t.data[2 * i], std::uint16_t(v[i]));
        add(std::move(t));
    }
    void longs(std::uint16_t tag, const std::vector<std::uint32_t>& v) {
        OutTag t{tag, kLong, std::uint32_t(v.size()), std::vector<std::uint8_t>(4 * v.size())};
        for (std::size_t i = 0; i < v.size(); ++i) order_.put32(&t.data[4 * i], v[i]);
        add(std::move(t));
    }
    // SHORT when it fits 16 bits, else LONG.
    void number(std::uint16_t tag, std::uint32_t v) {
        if (v < 65536) shorts(tag, {v});
        else longs(tag, {v});
    }
    void rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den) {
        OutTag t{tag, kRational, 1, std::vector<std::uint8_t>(8)};
        order_.put32(&t.data[0], num);
        order_.put32(&t.data[4], den);
        add(std::move(t));
    }
    // The count includes the terminating NUL, which TIFF ASCII values require: "abc" has a count
    // of 4 and 4 data bytes.
    void text(std::uint16_t tag, const std::string& s) {
        OutTag t{tag, kAscii, std::uint32_t(s.size() + 1), std::vector<std::uint8_t>(s.begin(), s.end())};
        t.data.push_back(0);
        add(std::move(t));
    }
    // Adds the tag only if no tag with that number is already listed, so built-in tags win over
    // copied ones, and the first of two copies wins.
    void extra(const ExtraTag& e) {
        if (std::none_of(tags_.begin(), tags_.end(), [&](const OutTag& t) { return t.tag == e.tag; }))
            tags_.push_back(e);
    }
    // IFD entries must be in ascending tag order; the stable sort keeps the insertion order of
    // equal numbers.
    std::vector<OutTag>& sorted() {
        std::stable_sort(tags_.begin(), tags_.end(), [](const OutTag& a, const OutTag& b) { return a.tag < b.tag; });
        return tags_;
    }
private:
    void add(OutTag t) { tags_.push_back(std::move(t)); }
    ByteOrder order_;
    std::vector<OutTag> tags_;
};

// Scales pixels per metre to a rounded per-inch count, e.g. 11811 gives 300. Zero or negative
// input, which rounds below 1, falls back to 300, and the result is capped so it fits 32 bits.
std::uint32_t dpiOf(std::int32_t pelsPerMeter) {
    const double dpi = std::floor(double(std::max(pelsPerMeter, 0)) * 0.025400050800101603 + 0.5);
    return dpi < 1 ? 300 : std::uint32_t(std::min(dpi, 4e9));
}

// Built once: entry i holds i with its bit order reversed, e.g. 0x01 to 0x80 and 0x03 to 0xC0. It
// is used for FillOrder 2.
const std::array<std::uint8_t, 256>& reversedBits() {
    static const std::array<std::uint8_t, 256> t = [] {
        std::array<std::uint8_t, 256> r{};
        for (int i = 0; i < 256; ++i)
            for (int b = 0; b < 8; ++b) r[std::size_t(i)] |= std::uint8_t(((i >> b) & 1) << (7 - b));
        return r;
    }();
    return t;
}

// Where the new page goes: a new file gets its header, an existing one is checked and its
// last IFD's next field remembered.
struct Placement {
    ByteOrder order;
    // Offset of the 4-byte field that must receive the new IFD's offset; 4 is the header's
    // first-IFD field.
    std::uint64_t linkField = 4;
    std::uint32_t error = 0;
};

Placement place(TifTarget& t) {
    Placement p;
    if (t.size() == 0) {
        // Little-endian header with a zero first-IFD offset; writePage later fills this at
        // linkField 4.
        const std::uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
        if (!t.writeAt(0, header, 8)) p.error = kErrWrite;
        return p;
    }
    const std::optional<TifFile> file = TifFile::open(t);
    if (!file) {
        p.error = kErrRead;
        return p;
    }
    p.order = file->order();
    // With no IFDs yet, linkField stays at the header's field.
    if (!file->ifds().empty()) p.linkField = file->nextFieldOf(file->ifds().back());
    const std::uint8_t zero = 0;
    // Pads an odd-length file by one byte so the strips that follow start on a word boundary.
    if ((t.size() & 1) && !t.append(&zero, 1)) p.error = kErrWrite;
    return p;
}

class StripWriter {
public:
    StripWriter(TifTarget& t, const PageWrite& pw, const lqp::DibHeader& h, const std::uint8_t* pixels,
                std::uint32_t compression)
        : t_(t), pw_(pw), h_(h), pixels_(pixels), compression_(compression),
          bytesPerRow_((std::uint64_t(h.width) * h.bitCount + 7) / 8),
          reverse_(h.bitCount == 1 && pw.options.get("TIFF_FILLORDER").has_value()) {}

    std::uint64_t bytesPerRow() const { return bytesPerRow_; }

    // Appends the strips one after another at the end of the target, recording each strip's offset
    // and byte count. It returns 0, kErrWrite when an offset passes 32 bits or an append fails, or
    // kErrCancelled.
    std::uint32_t write(std::uint32_t rowsPerStrip, std::vector<std::uint32_t>& offsets, std::vector<std::uint32_t>& counts) {
        auto encoder = makeRowEncoder(compression_, std::uint32_t(h_.width));
        std::vector<std::uint8_t> row(bytesPerRow_), out;
        const std::uint64_t total = bytesPerRow_ * std::uint64_t(h_.height);
        const lqp::DibRows<const std::uint8_t> rows(pixels_, std::size_t(lqp::dibRowSize(h_)), h_.height);
        std::uint64_t done = 0, reported = 0;
        // Progress is reported after each 2 % of the raw bytes. For example, a total of 1,000,000
        // gives a step of 20,000. A total under 50 gives a step of 0, so every row reports.
        const std::uint64_t step = total / 50;
        for (std::uint32_t y = 0; y < std::uint32_t(h_.height); y += rowsPerStrip) {
            const std::uint64_t start = t_.size();
            // Strip offsets are 32-bit LONGs, so data starting beyond 4 GiB cannot be addressed.
            if (start > 0xFFFFFFFFu) return kErrWrite;
            encoder->startStrip(out);
            for (std::uint32_t r = y; r < std::min<std::uint32_t>(y + rowsPerStrip, std::uint32_t(h_.height)); ++r) {
                const std::uint8_t* src = rows.imageRow(int(r));
                encoder->encodeRow(fileRow(src, row), bytesPerRow_, out);
                // The flush may happen in the middle of a strip; the count below still covers
                // everything appended since start.
                if (out.size() >= kFlushAt && !flush(out)) return kErrWrite;
                done += bytesPerRow_;
                if (done - reported > step) {
                    reported = done;
                    if (!pw_.progress.report(int(done * 100 / total))) return kErrCancelled;
                }
            }
            encoder->endStrip(out);
            if (!flush(out)) return kErrWrite;
            offsets.push_back(std::uint32_t(start));
            // The count is the file growth, which includes all flushes made for this strip.
            counts.push_back(std::uint32_t(t_.size() - start));
        }
        return 0;
    }

private:
    // The file's form of a DIB row: RGB order for 24 bits, the DIB's bytes otherwise.
    const std::uint8_t* fileRow(const std::uint8_t* src, std::vector<std::uint8_t>& row) const {
        if (h_.bitCount != 24) return src;
        swapRedBlue(src, row.data(), std::uint32_t(h_.width));
        return row.data();
    }
    bool flush(std::vector<std::uint8_t>& out) {
        // The reversal is applied to encoded bytes, so a compressed bit stream is stored LSB-first
        // as FillOrder 2 declares.
        if (reverse_)
            for (std::uint8_t& b : out) b = reversedBits()[b];
        const bool ok = t_.append(out.data(), out.size());
        out.clear();
        return ok;
    }

    TifTarget& t_;
    const PageWrite& pw_;
    const lqp::DibHeader& h_;
    const std::uint8_t* pixels_;
    std::uint32_t compression_;
    std::uint64_t bytesPerRow_;
    bool reverse_;
};

void fixedTags(TagList& tags, const PageWrite& pw, const lqp::DibHeader& h, const std::uint8_t* table,
               std::uint32_t compression, std::uint32_t rowsPerStrip) {
    const int bits = h.bitCount;
    // Codes 2, 3 and 4 are the CCITT fax schemes.
    const bool fax = compression >= 2 && compression <= 4;
    tags.longs(254, {0});
    tags.number(256, std::uint32_t(h.width));
    tags.number(257, std::uint32_t(h.height));
    tags.shorts(258, bits == 24 ? std::vector<std::uint32_t>{8, 8, 8} : std::vector<std::uint32_t>{std::uint32_t(bits)});
    tags.shorts(259, {compression});
    // PhotometricInterpretation: 1-bit uses 0 under fax compression and 1 otherwise, 24-bit uses 2
    // (RGB), and 4- and 8-bit use 3 (palette).
    tags.shorts(262, {bits == 1 ? (fax ? 0u : 1u) : bits == 24 ? 2u : 3u});
    // It is set when the option merely exists, whatever its value, matching StripWriter's
    // reverse_.
    if (bits == 1 && pw.options.get("TIFF_FILLORDER")) tags.shorts(266, {2});
    tags.shorts(277, {bits == 24 ? 3u : 1u});
    tags.number(278, rowsPerStrip);
    // Resolution is stored as the rational dpi*100/100, e.g. 300 becomes 30000/100; an option
    // overrides the DIB's value.
    tags.rational(282, pw.options.number("TIFF_XRES").value_or(dpiOf(h.xPelsPerMeter)) * 100, 100);
    tags.rational(283, pw.options.number("TIFF_YRES").value_or(dpiOf(h.yPelsPerMeter)) * 100, 100);
    // T4Options for Group 3.
    if (compression == 3) tags.longs(292, {4});
    tags.shorts(296, {2});
    tags.text(305, kSoftware);
    const std::pair<std::uint16_t, const char*> texts[] = {
        {306, "TIFF_DATETIME"}, {315, "TIFF_ARTIST"}, {316, "TIFF_HOSTCOMPUTER"}, {33432, "TIFF_COPYRIGHT"}};
    for (const auto& [tag, key] : texts)
        if (auto v = pw.options.get(key)) tags.text(tag, *v);
    if (bits == 4 || bits == 8) {
        // The map always has 2^bits entries per channel. Palette slots beyond the DIB's colour
        // count stay 0.
        const std::uint32_t n = 1u << bits, used = std::min<std::uint32_t>(lqp::dibColorCount(h), n);
        std::vector<std::uint32_t> map(3 * n, 0);
        for (std::uint32_t i = 0; i < used; ++i) {
            // DIB entries are blue, green, red, spare. Times 257 widens 8 bits to 16, e.g. 255
            // becomes 65535. The red, green and blue blocks follow each other.
            map[i] = table[4 * i + 2] * 257u;
            map[n + i] = table[4 * i + 1] * 257u;
            map[2 * n + i] = table[4 * i] * 257u;
        }
        tags.shorts(320, map);
    }
    // Copied tags come last, so extra() drops any that repeat a number set above.
    for (const ExtraTag& e : pw.extraTags) tags.extra(e);
}

// Writes the directories that tags point to, the arrays that do not fit a value field, then
// the IFD; answers the IFD's offset.
std::optional<std::uint64_t> writeDirectory(TifTarget& t, ByteOrder order, std::vector<OutTag>& tags) {
    for (OutTag& tag : tags) {
        // The subdirectory is written first so that its offset is known before this IFD is built.
        // The tag then holds 4 bytes with the offset and a count of 1, and keeps its type.
        if (tag.directory.empty()) continue;
        TagList entries(order);
        for (const ExtraTag& e : tag.directory) entries.extra(e);
        const std::optional<std::uint64_t> at = writeDirectory(t, order, entries.sorted());
        if (!at) return std::nullopt;
        tag.count = 1;
        tag.data.assign(4, 0);
        order.put32(tag.data.data(), std::uint32_t(*at));
    }
    // Count, 12 bytes per entry, then a zero next-IFD field, which marks the last IFD. For
    // example, 15 tags give 186 bytes.
    std::vector<std::uint8_t> ifd(2 + 12 * tags.size() + 4, 0);
    order.put16(ifd.data(), std::uint16_t(tags.size()));
    const std::uint8_t zero = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        std::uint8_t* e = ifd.data() + 2 + 12 * i;
        order.put16(e, tags[i].tag);
        order.put16(e + 2, tags[i].type);
        order.put32(e + 4, tags[i].count);
        // Values of up to 4 bytes go left-justified into the value field; the buffer's zero fill
        // pads the rest.
        if (tags[i].data.size() <= 4) {
            std::copy(tags[i].data.begin(), tags[i].data.end(), e + 8);
            continue;
        }
        // Larger values are appended at an even offset before the IFD, and the field holds that
        // offset.
        if ((t.size() & 1) && !t.append(&zero, 1)) return std::nullopt;
        if (t.size() > 0xFFFFFFFFu) return std::nullopt;
        order.put32(e + 8, std::uint32_t(t.size()));
        if (!t.append(tags[i].data.data(), tags[i].data.size())) return std::nullopt;
    }
    // The IFD itself must start on a word boundary.
    if ((t.size() & 1) && !t.append(&zero, 1)) return std::nullopt;
    const std::uint64_t at = t.size();
    if (at > 0xFFFFFFFFu || !t.append(ifd.data(), ifd.size())) return std::nullopt;
    return at;
}

}  // namespace

// Keys are stored in upper case; an earlier entry with the same key is removed, so the last set
// wins.
void WriteOptions::set(const std::string& key, const std::string& value) {
    const std::string k = upper(key);
    std::erase_if(entries_, [&](const auto& e) { return e.first == k; });
    entries_.emplace_back(k, value);
}

std::optional<std::string> WriteOptions::get(const std::string& key) const {
    const std::string k = upper(key);
    for (const auto& e : entries_)
        if (e.first == k) return e.second;
    return std::nullopt;
}

bool WriteOptions::is(const std::string& key, const std::string& value) const {
    auto v = get(key);
    return v && upper(*v) == upper(value);
}

std::optional<std::uint32_t> WriteOptions::number(const std::string& key) const {
    auto v = get(key);
    // At most 9 digits, so at most 999,999,999, and the accumulation below cannot overflow 32
    // bits. Signs, spaces and an empty value fail.
    if (!v || v->empty() || v->size() > 9) return std::nullopt;
    std::uint32_t n = 0;
    for (char c : *v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + std::uint32_t(c - '0');
    }
    return n;
}

std::uint32_t chooseCompression(const WriteOptions& o, int bits) {
    // Any other TIFF_COMPRESS value falls to the last return of its branch.
    if (!o.is("COMPRESS", "ON")) return 1;
    if (bits == 1) {
        if (o.is("TIFF_COMPRESS", "MODCCITT")) return 2;
        if (o.is("TIFF_COMPRESS", "GROUP3")) return 3;
        if (o.is("TIFF_COMPRESS", "GROUP4")) return 4;
        if (o.is("TIFF_COMPRESS", "LZW")) return 5;
        return 32773;
    }
    if (o.is("TIFF_COMPRESS", "LZW")) return 5;
    if (o.is("TIFF_COMPRESS", "PACKBITS")) return 32773;
    return 1;
}

std::uint32_t writePage(TifTarget& t, const PageWrite& pw) {
    lqp::MemLock lock(pw.dib);
    if (!lock) return kErrArgument;
    const lqp::DibHeader h = lqp::readDibHeader(lock.data());
    const std::uint32_t compression = chooseCompression(pw.options, h.bitCount);
    // CCITT schemes are accepted only for 1-bit images; a request that would give them for another
    // depth is rejected.
    if (compression >= 2 && compression <= 4 && h.bitCount != 1) return kErrArgument;
    const std::uint64_t bytesPerRow = (std::uint64_t(h.width) * h.bitCount + 7) / 8;
    std::uint32_t rowsPerStrip;
    // An explicit strip height is capped at the image height; 0 is an argument error.
    if (auto n = pw.options.number("TIFF_ROWSPERSTRIP")) {
        if (*n == 0) return kErrArgument;
        rowsPerStrip = std::min<std::uint32_t>(*n, std::uint32_t(h.height));
    } else {
        // Without the option, strips of about 8 KB, from 1 to 200 of them. For example, a
        // 1000×1000 24-bit image has 3,000,000 bytes, which gives 371 clamped to 200 strips and 5
        // rows each.
        const std::uint64_t strips = std::clamp<std::uint64_t>((bytesPerRow * std::uint64_t(h.height) + 8095) / 8096, 1, 200);
        rowsPerStrip = std::uint32_t((std::uint64_t(h.height) + strips - 1) / strips);
    }
    // Strips go after any existing data, so the target must be prepared first.
    const Placement at = place(t);
    if (at.error) return at.error;
    StripWriter strips(t, pw, h, lock.data() + lqp::dibPixelOffset(h), compression);
    std::vector<std::uint32_t> offsets, counts;
    if (std::uint32_t err = strips.write(rowsPerStrip, offsets, counts)) return err;
    TagList tags(at.order);
    // The colour table starts right after the header's size field worth of bytes.
    fixedTags(tags, pw, h, lock.data() + h.size, compression, rowsPerStrip);
    tags.longs(273, offsets);
    tags.longs(279, counts);
    // Strip tags are added after the strips exist, since their offsets and counts are only known
    // then.
    const std::optional<std::uint64_t> ifd = writeDirectory(t, at.order, tags.sorted());
    if (!ifd) return kErrWrite;
    std::uint8_t link[4];
    at.order.put32(link, std::uint32_t(*ifd));
    // Patching the previous link last makes the page visible only when its strips and IFD are
    // complete.
    return t.writeAt(at.linkField, link, 4) ? 0 : kErrWrite;
}

}  // namespace vellum
