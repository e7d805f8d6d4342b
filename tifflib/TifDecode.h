// Row decoders of the TIFF reader: strip byte source and one decoder per compression.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tifflib/TifDirectory.h"
#include "tifflib/TifIo.h"

namespace vellum {

// Sequential bytes of one strip, bounded by the data's end. Where the data lies in memory as
// a whole (TifIo::inPlace) they are read there; else from the file in chunks. With FillOrder 2
// every byte is bit-reversed, in a chunk copied out.
class StripSource {
public:
    StripSource(TifIo& io, bool reverseBits);
    // Moves to a strip. Strips usually follow each other, so a strip that starts inside the
    // chunk read last is served from it.
    void start(std::uint64_t offset);
    // The next byte, or -1 at the end of the data.
    int next() {
        if (pos_ == end_ && !refill()) return -1;
        return data_[pos_++];
    }
    // Copies up to n bytes; answers how many were there.
    std::size_t read(std::uint8_t* dst, std::size_t n);
    // The bytes read ahead and not yet taken (refilled when none are left; empty at the end of
    // the data), so that a decoder can work on them in place; take() consumes n of them.
    const std::uint8_t* ahead(std::size_t& available) {
        if (pos_ == end_) refill();
        available = end_ - pos_;
        return data_ + pos_;
    }
    void take(std::size_t n) { pos_ += n; }
    // Whether the bytes are read where the data lies in memory.
    bool inPlace() const { return whole_ != nullptr; }
    // The next n bytes where they stand, taken, when the data holds them as one run in memory;
    // null (nothing taken) when they would have to be copied. Valid until the next call.
    const std::uint8_t* borrow(std::size_t n);

private:
    static constexpr std::size_t kChunk = 65536;  // a read from the file
    bool refill();
    TifIo& io_;
    bool reverse_;
    const std::uint8_t* whole_;        // the data in place, or null
    std::uint64_t size_;               // of the data
    std::vector<std::uint8_t> chunk_;  // the chunk read last, when not in place
    const std::uint8_t* data_;         // whole_ (positions are file offsets) or chunk_.data()
    std::size_t pos_ = 0, end_ = 0;    // next byte and end of what is ready in data_
    std::uint64_t next_ = 0;           // file offset of the next chunk
    std::uint64_t bufAt_ = 0;          // file offset of chunk_[0]
};

// Writable bytes that every row buffer handed to a decoder has past the row's end: a decoder
// may copy whole blocks and spill into them instead of copying the exact length.
constexpr std::size_t kRowSlack = 128;

class RowDecoder {
public:
    virtual ~RowDecoder() = default;
    // Called at the start of every strip: the decoder forgets what it carried.
    virtual void startStrip() = 0;
    // Decodes the next `bytes` bytes of image row and answers where they are: in `out`
    // (followed by kRowSlack spare bytes), or where they stand in the data when they need no
    // decoding (valid until the next call; only to be read). Null when the data ends early or
    // is corrupt beyond repair.
    virtual const std::uint8_t* decodeRow(StripSource& src, std::uint8_t* out, std::size_t bytes) = 0;
};

// The decoder for the page's compression; `width` is the plane's width in pixels.
std::unique_ptr<RowDecoder> makeRowDecoder(const TiffHead& head);

}  // namespace vellum
