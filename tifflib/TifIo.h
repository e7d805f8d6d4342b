// Random access to a TIFF file image: a disk file or a memory stream (a TIFF file held in a
// movable memory block). Every read is bounded by the data length; a read past the end moves
// only what is there. A file's length is the one it had when it was opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MemBlock.h"

namespace vellum {

class TifIo {
public:
    virtual ~TifIo() = default;
    // Copies up to n bytes from `offset`; answers the number of bytes moved.
    virtual std::size_t readAt(std::uint64_t offset, void* dst, std::size_t n) = 0;
    // Number of valid bytes.
    virtual std::uint64_t size() const = 0;
    bool readExact(std::uint64_t offset, void* dst, std::size_t n) { return readAt(offset, dst, n) == n; }

    // The data as one run of size() bytes in memory (a stream's block, a file's read-only
    // map), for decoders that read it where it is instead of copying it out; null when it is
    // reachable only through readAt. Read it only inside readInPlace.
    virtual const std::uint8_t* inPlace() { return nullptr; }
    // A hint that the in-place bytes [from, to) are read next.
    virtual void willRead(std::uint64_t /*from*/, std::uint64_t /*to*/) {}
    // Runs body(context), which may read the in-place bytes. False when they stopped being
    // readable on the way (a mapped file that another process shortened): body was abandoned
    // where it stood, so its frames may hold only what needs no destroying (FileMap::guarded).
    virtual bool readInPlace(void (*body)(void*), void* context) {
        body(context);
        return true;
    }
};

// A file image that can also be written: a disk file opened for update, or a buffer that a
// memory stream is copied into and committed from only when the whole operation succeeded.
class TifTarget : public TifIo {
public:
    // Writes n bytes at `offset`, growing the data; false when not all could be written.
    virtual bool writeAt(std::uint64_t offset, const void* src, std::size_t n) = 0;
    bool append(const void* src, std::size_t n) { return writeAt(size(), src, n); }
};

class BufferTarget : public TifTarget {
public:
    BufferTarget() = default;
    // `fixedSize`: writes must stay inside the given bytes (an in-place change of a stream).
    explicit BufferTarget(std::vector<std::uint8_t> bytes, bool fixedSize = false)
        : data_(std::move(bytes)), fixed_(fixedSize) {}
    std::size_t readAt(std::uint64_t offset, void* dst, std::size_t n) override;
    std::uint64_t size() const override { return data_.size(); }
    bool writeAt(std::uint64_t offset, const void* src, std::size_t n) override;
    const std::vector<std::uint8_t>& bytes() const { return data_; }
private:
    std::vector<std::uint8_t> data_;
    bool fixed_ = false;
};

// Opens a disk file for reading and writing (created when `create` is set); null on failure.
std::unique_ptr<TifTarget> openFileForUpdate(const std::string& path, bool create);

// Opens a disk file for reading (its bytes mapped into memory when they are first wanted in
// place); null when it cannot be opened.
std::unique_ptr<TifIo> openFileForRead(const std::string& path);
// Views a memory stream given by the address a lock of its block answered and the number of
// valid bytes (bounded by the block's size; in place, those bytes). Null when the address is
// not a locked block.
std::unique_ptr<TifIo> openStreamForRead(const void* address, std::uint32_t length);

}  // namespace vellum
