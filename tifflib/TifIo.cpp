/*
 * Gives the decoders offset-based access to a TIFF image held in a disk file, a locked memory
 * stream or a growable byte buffer. FileIo owns a file descriptor and closes it when destroyed. It
 * reads and writes with pread and pwrite, and a file opened only for reading is mapped through
 * FileMap the first time its bytes are wanted in place. StreamIo keeps its block locked for as
 * long as it lives. BufferTarget grows a vector on writes, up to the largest memory block.
 */
#include "tifflib/TifIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tifflib/TifMap.h"

namespace vellum {

namespace {

class FileIo : public TifTarget {
public:
    // `mayMap`: the file is only read, so its bytes may be mapped for reading in place.
    FileIo(int fd, bool mayMap) : fd_(fd), mayMap_(mayMap) {
        struct stat st {};
        // The size is taken once here; if fstat fails it stays 0, and FileMap::create refuses a
        // size of 0.
        if (::fstat(fd_, &st) == 0) size_ = std::uint64_t(st.st_size);
    }
    ~FileIo() override {
        map_.reset();
        ::close(fd_);
    }
    std::size_t readAt(std::uint64_t offset, void* dst, std::size_t n) override {
        std::size_t done = 0;
        auto* out = static_cast<char*>(dst);
        // pread may move fewer bytes than asked, so the loop retries after EINTR and stops at end
        // of file or on an error. For example, 100 bytes asked at offset 950 of a 1000-byte file
        // yield 50.
        while (done < n) {
            const ssize_t got = ::pread(fd_, out + done, n - done, off_t(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += std::size_t(got);
        }
        return done;
    }
    std::uint64_t size() const override { return size_; }
    const std::uint8_t* inPlace() override {
        if (mayMap_ && !map_) {
            map_ = FileMap::create(fd_, size_);
            // A failed map clears mayMap_, so later calls answer null at once and every read goes
            // through readAt.
            mayMap_ = map_ != nullptr;  // one attempt
        }
        return map_ ? map_->data() : nullptr;
    }
    void willRead(std::uint64_t from, std::uint64_t to) override {
        if (map_) map_->populate(from, to);
    }
    bool readInPlace(void (*body)(void*), void* context) override {
        // Without a map there is nothing to guard, and the base class runs body directly.
        if (!map_) return TifTarget::readInPlace(body, context);
        return map_->guarded(body, context);
    }
    bool writeAt(std::uint64_t offset, const void* src, std::size_t n) override {
        std::size_t done = 0;
        const auto* in = static_cast<const char*>(src);
        while (done < n) {
            const ssize_t put = ::pwrite(fd_, in + done, n - done, off_t(offset + done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            done += std::size_t(put);
        }
        // Only the bytes actually written extend the size: 10 bytes written at 995 into a
        // 1000-byte file make it 1005.
        size_ = std::max(size_, offset + done);
        return done == n;
    }
private:
    int fd_;
    bool mayMap_;
    std::unique_ptr<FileMap> map_;
    std::uint64_t size_ = 0;
};

class StreamIo : public TifIo {
public:
    StreamIo(HLQMEM h, const std::uint8_t* data, std::uint64_t length) : h_(h), data_(data), length_(length) {
        lqMemLock(h_);  // held for the call, so the block cannot move under the reader
    }
    ~StreamIo() override { lqMemUnlock(h_); }
    std::size_t readAt(std::uint64_t offset, void* dst, std::size_t n) override {
        // An offset at or past the end, or a zero count, moves nothing.
        if (offset >= length_ || n == 0) return 0;
        const std::size_t count = std::size_t(std::min<std::uint64_t>(n, length_ - offset));
        std::memcpy(dst, data_ + offset, count);
        return count;
    }
    std::uint64_t size() const override { return length_; }
    const std::uint8_t* inPlace() override { return data_; }
private:
    HLQMEM h_;
    const std::uint8_t* data_;
    std::uint64_t length_;
};

}  // namespace

std::size_t BufferTarget::readAt(std::uint64_t offset, void* dst, std::size_t n) {
    if (offset >= data_.size() || n == 0) return 0;
    const std::size_t count = std::size_t(std::min<std::uint64_t>(n, data_.size() - offset));
    std::memcpy(dst, data_.data() + offset, count);
    return count;
}

bool BufferTarget::writeAt(std::uint64_t offset, const void* src, std::size_t n) {
    if (offset + n > kLqMemMaxBlock) return false;  // a stream must fit one memory block
    if (fixed_ && offset + n > data_.size()) return false;
    // resize zero-fills any gap, so a write at offset 20 into a 10-byte buffer leaves bytes 10 to
    // 19 as zeros.
    if (offset + n > data_.size()) data_.resize(std::size_t(offset + n));
    if (n) std::memcpy(data_.data() + offset, src, n);
    return true;
}

std::unique_ptr<TifTarget> openFileForUpdate(const std::string& path, bool create) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd < 0) return nullptr;
    // A file opened for update is never mapped, because its bytes may change through writeAt.
    return std::make_unique<FileIo>(fd, false);
}

std::unique_ptr<TifIo> openFileForRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<FileIo>(fd, true);
}

std::unique_ptr<TifIo> openStreamForRead(const void* address, std::uint32_t length) {
    HLQMEM h = address ? lqMemHandleOf(address) : nullptr;
    if (!h) return nullptr;
    // Bounded by the block's size: a length of 5000 on a 4096-byte block leaves 4096 valid bytes.
    const std::uint64_t valid = std::min<std::uint64_t>(length, lqMemSize(h));
    return std::make_unique<StreamIo>(h, static_cast<const std::uint8_t*>(address), valid);
}

}  // namespace vellum
