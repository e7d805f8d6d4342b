// A read-only memory map of a file being decoded, so that the decoders read its bytes where
// the kernel keeps them instead of copying them out first.
//
// A map has one danger that reading with pread has not: when another process shortens the
// file meanwhile, the kernel answers a read of a page past the new end with SIGBUS, which
// would end the process. Every read of a map therefore happens inside FileMap::guarded, whose
// signal handler turns such a fault into a failed read. The handler is installed for the
// process once, on the first map, and passes every SIGBUS that is not a guarded read of a map
// on to the handler that was there before (or to the default action). When a later handler
// has replaced it, no map is made any more and files are read with pread.
#pragma once

#include <cstdint>
#include <memory>

namespace vellum {

class FileMap {
public:
    // Maps the first `size` bytes (the size taken when the file was opened) of the open file
    // `fd` for the calling thread, which alone may read it. Null when the file cannot be
    // mapped (size 0, a pipe, a file system without maps) or the SIGBUS handler is not in place.
    static std::unique_ptr<FileMap> create(int fd, std::uint64_t size);
    ~FileMap();
    FileMap(const FileMap&) = delete;
    FileMap& operator=(const FileMap&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }

    // Asks the kernel to bring the pages of [from, to) into the map now, in one call, instead
    // of one page fault every few pages as they are read. Only a hint: errors are ignored.
    void populate(std::uint64_t from, std::uint64_t to) const;

    // Runs body(context), which may read the map. Answers false when a read met a page that
    // the file no longer has: body was then abandoned where it stood, so nothing on the stack
    // between this call and the read may need destroying (locals of plain types only; what
    // owns memory lives in the caller's frame).
    bool guarded(void (*body)(void*), void* context) const;

private:
    FileMap(const std::uint8_t* data, std::uint64_t size, int slot) : data_(data), size_(size), slot_(slot) {}
    const std::uint8_t* data_;
    std::uint64_t size_;
    int slot_;  // the map's entry in the table the signal handler looks in
};

}  // namespace vellum
