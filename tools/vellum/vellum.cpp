// vellum: reads and writes TIFF files through libVellum32.so.
//   vellum info FILE [--stream]
//   vellum convert IN.tif OUT.bmp [--page N] [--bits N] [--stream]
//   vellum convert IN.bmp OUT.tif [--compress none|mh|g3|g4|lzw|packbits] [--bits N] [--append] [--stream]
//   vellum pages FILE swap A B | move A B | delete P | pack [--stream]
//   vellum tags FILE [--page N] [--stream]
//   vellum tag FILE PAGE TAG VALUE | vellum tag FILE PAGE TAG --text TEXT [--stream]
// --stream works on a memory block holding the file (read into it first, written back after).
// Files the tool writes itself (the stream written back, a .bmp) go to a temporary file beside
// the target that is renamed over it once complete, so a failed write leaves the old file.
// Exit status 0 on success; on failure one line on standard error and status 1.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dib.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/MemBlock.h"
#include "tifflib/Vellum32.h"

namespace {

// The options and plain words after the command. page defaults to 0, bits stays empty unless
// --bits is given, and text is engaged only by --text, even when its value is "".
struct Args {
    std::vector<std::string> positional;
    int page = 0;
    std::optional<int> bits;
    bool stream = false;
    bool append = false;
    std::string compress = "none";
    std::optional<std::string> text;
};

bool parseArgs(int argc, char** argv, Args& a) {
    // Starts at 2 because argv[1] is the command, which main reads itself.
    for (int i = 2; i < argc; ++i) {
        const std::string s = argv[i];
        // Consumes the next word as a decimal number. It fails when no word follows or when
        // characters remain after the number, as in "3x".
        auto number = [&](int& out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            out = int(std::strtol(argv[++i], &end, 10));
            return end && *end == '\0';
        };
        if (s == "--stream") {
            a.stream = true;
        } else if (s == "--append") {
            a.append = true;
        } else if (s == "--compress" || s == "--text") {
            if (i + 1 >= argc) return false;
            (s == "--text" ? a.text.emplace() : a.compress) = argv[++i];
        } else if (s == "--page") {
            if (!number(a.page)) return false;
        } else if (s == "--bits") {
            int b = 0;
            if (!number(b)) return false;
            a.bits = b;
        } else if (s.rfind("--", 0) == 0) {
            return false;
        } else {
            a.positional.push_back(s);
        }
    }
    return true;
}

int failure(const std::string& what) {
    std::fprintf(stderr, "vellum: %s\n", what.c_str());
    return 1;
}

// Adds the library's last error code as a number to the message.
int libraryFailure(const std::string& what) {
    return failure(what + " (reason " + std::to_string(lqGetLastError()) + ")");
}

// A byte range that is only pointed to, not owned; it must outlive the write that uses it.
struct Bytes {
    const void* data;
    std::size_t size;
};

// Writes the parts one after the other to `path` through lqp::replaceFile, so that a failed
// write leaves the old file as it was.
bool replaceFile(const std::string& path, std::initializer_list<Bytes> parts) {
    // The lambda writes the temporary file. Closing it before the check makes a failed flush count
    // as a failed write. Only a Replaced result counts as success.
    return lqp::replaceFile(path, [&](const std::string& temp) {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        for (const Bytes& b : parts) f.write(static_cast<const char*>(b.data), std::streamsize(b.size));
        f.close();
        return bool(f);
    }) == lqp::ReplaceResult::Replaced;
}

// A file's bytes in a memory block, locked for the stream exports (an empty stream when the
// file does not exist and `mayBeMissing` is set).
class StreamFile {
public:
    // Reads the whole file into one locked block. The block stays locked for the object's life,
    // and only its address is kept. A missing file is an error unless mayBeMissing is set; then
    // the object is ok with a null address and a length of 0.
    explicit StreamFile(const std::string& path, bool mayBeMissing = false) {
        std::ifstream f(path, std::ios::binary);
        if (!f) {
            if (mayBeMissing) ok_ = true;
            return;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        HLQMEM block = lqMemAlloc(bytes.size());
        // If allocation fails, ok_ stays false and the destructor has nothing to free.
        if (!block) return;
        address_ = lqMemLock(block);
        std::memcpy(address_, bytes.data(), bytes.size());
        length_ = std::uint32_t(bytes.size());
        ok_ = true;
    }
    ~StreamFile() {
        // The handle is recovered from the current address instead of being kept, because a writer
        // may have swapped the block through addressRef.
        if (HLQMEM h = address_ ? lqMemHandleOf(address_) : nullptr) {
            lqMemUnlock(h);
            lqMemFree(h);
        }
    }
    bool ok() const { return ok_; }
    void* address() const { return address_; }
    // These two references let a library call replace the block and its length, for example when
    // the file grows or shrinks.
    void** addressRef() { return &address_; }
    std::uint32_t length() const { return length_; }
    std::uint32_t* lengthRef() { return &length_; }
    // Saves whatever block and length the last library call left.
    bool save(const std::string& path) const { return replaceFile(path, {{address_, length_}}); }
private:
    void* address_ = nullptr;  // the block is found from it: a writer may hand back another one
    std::uint32_t length_ = 0;
    bool ok_ = false;
};

// Uses the stream export when a stream is given and the file-name export otherwise. The reserved
// output is ignored.
short infoOf(const Args& a, const StreamFile* s, short page, std::int32_t& w, std::int32_t& h, short& comp, short& pages,
             short& bpp) {
    std::int32_t reserved = 0;
    if (s) return getinfostream(s->address(), s->length(), page, &w, &h, &comp, &reserved, &pages, &bpp);
    return getinfo(a.positional[0].c_str(), page, &w, &h, &comp, &reserved, &pages, &bpp);
}

int info(const Args& a) {
    if (a.positional.size() != 1) return failure("usage: vellum info FILE [--stream]");
    std::optional<StreamFile> s;
    if (a.stream && !(s.emplace(a.positional[0]), s->ok())) return failure("cannot read " + a.positional[0]);
    short pages = 0;
    // Page 0 is always read, and that first call fills pages, which bounds the rest. With 3 pages,
    // pages 0, 1 and 2 are printed; a reported count of 0 still prints page 0.
    for (short page = 0; page == 0 || page < pages; ++page) {
        std::int32_t w = 0, h = 0;
        short comp = 0, bpp = 0;
        if (infoOf(a, s ? &*s : nullptr, page, w, h, comp, pages, bpp) != 1)
            return libraryFailure("cannot read page " + std::to_string(page) + " of " + a.positional[0]);
        // The compression is printed as an unsigned 16-bit value, so packbits shows as 32773
        // instead of the short's -32763.
        std::printf("page %d: width %d, height %d, bits %d, compression %u, pages %d\n", page, w, h, bpp,
                    unsigned(std::uint16_t(comp)), pages);
    }
    return 0;
}

// Takes the size to write from the DIB header (dibTotalSize), not from the block, and puts the
// 14-byte BMP file header in front.
bool writeBmp(const std::string& path, HLQMEM dib) {
    lqp::MemLock lock(dib);
    const lqp::DibHeader h = lqp::readDibHeader(lock.data());
    const std::uint64_t size = lqp::dibTotalSize(h);
    std::uint8_t fileHeader[14] = {'B', 'M'};
    lqp::putLe32(fileHeader + 2, std::uint32_t(14 + size));
    lqp::putLe32(fileHeader + 10, std::uint32_t(14 + lqp::dibPixelOffset(h)));
    return replaceFile(path, {{fileHeader, 14}, {lock.data(), std::size_t(size)}});
}

int convert(const Args& a) {
    if (a.positional.size() != 2) return failure("usage: vellum convert IN.tif OUT.bmp [--page N] [--bits N] [--stream]");
    HLQMEM dib = nullptr;
    // With --bits the reader is asked to convert to that depth (flag 1). Without it, bits is 0 and
    // the flag is 0.
    const short bits = short(a.bits.value_or(0)), convertFlag = a.bits ? 1 : 0, page = short(a.page);
    short r;
    if (a.stream) {
        StreamFile s(a.positional[0]);
        if (!s.ok()) return failure("cannot read " + a.positional[0]);
        r = readtiffiledibstream(s.address(), s.length(), bits, convertFlag, page, &dib, 0, nullptr, 0, nullptr);
    } else {
        r = readtiffiledib(a.positional[0].c_str(), bits, convertFlag, page, &dib, 0, nullptr, 0, nullptr);
    }
    if (r != 1) return libraryFailure("cannot read page " + std::to_string(page) + " of " + a.positional[0]);
    // Frees the DIB on both returns below.
    lqp::MemOwner owned(dib);
    if (!writeBmp(a.positional[1], dib)) return failure("cannot write " + a.positional[1]);
    return 0;
}

// Reads a .bmp file into a DIB block (the file without its 14-byte file header).
lqp::MemOwner readBmp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (bytes.size() < 14 + lqp::kDibHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') return {};
    lqp::MemOwner dib(lqMemAlloc(bytes.size() - 14));
    if (!dib) return {};
    // The lock is declared after dib, so it is released before dib could free the block.
    lqp::MemLock lock(dib.get());
    std::memcpy(lock.data(), bytes.data() + 14, bytes.size() - 14);
    if (lqp::validateDib(lock.data(), bytes.size() - 14) != lqp::DibCheck::Ok) return {};
    return dib;
}

bool endsWith(const std::string& s, const std::string& tail) {
    // Compares from the ends, ignoring case, so "SCAN.BMP" ends with ".bmp".
    return s.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                                                 [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

int writeTiff(const Args& a) {
    // These are the TIFF compression codes. 32773 does not fit in a short, so it is stored as
    // 32773 - 65536 = -32763, which has the same 16 bits.
    static const std::pair<const char*, short> kCodes[] = {{"none", 1}, {"mh", 2}, {"g3", 3}, {"g4", 4}, {"lzw", 5}, {"packbits", 32773 - 65536}};
    const auto code = std::find_if(std::begin(kCodes), std::end(kCodes), [&](const auto& c) { return a.compress == c.first; });
    if (code == std::end(kCodes)) return failure("unknown compression " + a.compress);
    lqp::MemOwner dib = readBmp(a.positional[0]);
    if (!dib) return failure("cannot read " + a.positional[0] + " as an uncompressed BMP");
    short bits = short(a.bits.value_or(0));
    // Without --bits, the BMP's own bit depth is written.
    if (!a.bits) {
        lqp::MemLock lock(dib.get());
        bits = short(lqp::readDibHeader(lock.data()).bitCount);
    }
    const std::string& out = a.positional[1];
    if (a.stream) {
        // The target may not exist yet, so a new stream starts empty. With --append, the existing
        // bytes are handed to the writer.
        StreamFile s(out, true);
        if (!s.ok()) return failure("cannot read " + out);
        // The writer may replace the block and change the length through the references; the
        // result is saved only when it returns 1.
        if (writetiffiledibstream(s.addressRef(), s.lengthRef(), code->second, bits, a.append, dib.get(), 0, nullptr, 0, nullptr) != 1)
            return libraryFailure("cannot write " + out);
        return s.save(out) ? 0 : failure("cannot write " + out);
    }
    if (writetiffiledib(out.c_str(), code->second, bits, a.append, dib.get(), 0, nullptr, 0, nullptr) != 1)
        return libraryFailure("cannot write " + out);
    return 0;
}

// ANDs into ok, so one flag collects the checks of several words. An empty word is rejected, and
// trailing characters fail the check.
int toNumber(const std::string& s, bool& ok) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    ok = ok && end && *end == '\0' && !s.empty();
    return int(v);
}

int pages(const Args& a) {
    const auto& p = a.positional;
    // Each subcommand is recognised only with its exact word count: swap or move with two pages,
    // delete with one, pack with none.
    const bool two = p.size() == 4 && (p[1] == "swap" || p[1] == "move"), one = p.size() == 3 && p[1] == "delete",
               pack = p.size() == 2 && p[1] == "pack";
    if (!two && !one && !pack) return failure("usage: vellum pages FILE swap A B | move A B | delete P | pack [--stream]");
    bool ok = true;
    // Numbers are parsed only where present; a bad word clears ok for both.
    const short x = short(p.size() > 2 ? toNumber(p[2], ok) : 0), y = short(p.size() > 3 ? toNumber(p[3], ok) : 0);
    if (!ok) return failure("page numbers must be numbers");
    short r;
    if (a.stream) {
        StreamFile s(p[0]);
        if (!s.ok()) return failure("cannot read " + p[0]);
        // swap, move and delete work on the block in place. pack gets the references because it
        // may hand back a different block or length.
        r = p[1] == "swap" ? swappagesstream(s.address(), s.length(), x, y)
          : p[1] == "move" ? movepagestream(s.address(), s.length(), x, y)
          : p[1] == "delete" ? deletepagestream(s.address(), s.length(), x)
          : packtiffstream(s.addressRef(), s.lengthRef(), 0, nullptr);
        // The stream is saved only after a successful call; a failed call falls through to the
        // library error report below.
        if (r == 1 && !s.save(p[0])) return failure("cannot write " + p[0]);
    } else {
        const char* f = p[0].c_str();
        r = p[1] == "swap" ? swappages(f, x, y) : p[1] == "move" ? movepage(f, x, y) : p[1] == "delete" ? deletepage(f, x) : packtiff(f, 0, nullptr);
    }
    return r == 1 ? 0 : libraryFailure(p[1] + " failed on " + p[0]);
}

// Called once for each tag. When text data is given, %.*s prints exactly count characters and does
// not rely on a terminating zero. The last parameter is unused.
void printTag(std::int32_t tag, std::int32_t count, std::int32_t value, const void* data, std::int32_t) {
    if (data) std::printf("%d count %d text \"%.*s\"\n", tag, count, count, static_cast<const char*>(data));
    else std::printf("%d count %d value %d\n", tag, count, value);
}

int tags(const Args& a) {
    if (a.positional.size() != 1) return failure("usage: vellum tags FILE [--page N] [--stream]");
    short r;
    if (a.stream) {
        StreamFile s(a.positional[0]);
        if (!s.ok()) return failure("cannot read " + a.positional[0]);
        r = returntagsstream(s.address(), s.length(), short(a.page), 0, printTag);
    } else {
        r = returntags(a.positional[0].c_str(), short(a.page), 0, printTag);
    }
    return r == 1 ? 0 : libraryFailure("cannot list the tags of page " + std::to_string(a.page));
}

int tag(const Args& a) {
    const auto& p = a.positional;
    // The text form takes FILE PAGE TAG, the number form FILE PAGE TAG VALUE.
    if (p.size() != (a.text ? 3u : 4u)) return failure("usage: vellum tag FILE PAGE TAG VALUE | --text TEXT [--stream]");
    bool ok = true;
    const short page = short(toNumber(p[1], ok)), number = short(toNumber(p[2], ok));
    // VALUE is parsed only in the number form, where p[3] exists.
    const std::int32_t value = a.text ? 0 : toNumber(p[3], ok);
    if (!ok) return failure("page, tag and value must be numbers");
    short r;
    if (a.stream) {
        StreamFile s(p[0]);
        if (!s.ok()) return failure("cannot read " + p[0]);
        // Both calls change the block in place with its current length, so address and length are
        // passed by value.
        r = a.text ? writetagstringstream(s.address(), s.length(), page, number, a.text->c_str())
                   : writetagstream(s.address(), s.length(), page, number, value);
        if (r == 1 && !s.save(p[0])) return failure("cannot write " + p[0]);
    } else {
        r = a.text ? writetagstring(p[0].c_str(), page, number, a.text->c_str()) : writetag(p[0].c_str(), page, number, value);
    }
    return r == 1 ? 0 : libraryFailure("cannot write tag " + p[2]);
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit then fails with EFBIG and is reported (and its
    // temporary file removed) instead of ending the process half way.
    std::signal(SIGXFSZ, SIG_IGN);
    Args a;
    // Without a command word, or with an option that is unknown or lacks its value, only the short
    // usage line is printed.
    if (argc < 2 || !parseArgs(argc, argv, a))
        return failure("usage: vellum info | convert | pages | tags | tag ... (see the source's head comment)");
    const std::string command = argv[1];
    if (command == "info") return info(a);
    // The direction of convert depends on the input's suffix: a .bmp input is written as TIFF, and
    // anything else is read as TIFF and written as BMP. A wrong word count goes to convert(),
    // which prints its usage.
    if (command == "convert" && a.positional.size() == 2 && endsWith(a.positional[0], ".bmp")) return writeTiff(a);
    if (command == "convert") return convert(a);
    if (command == "pages") return pages(a);
    if (command == "tags") return tags(a);
    if (command == "tag") return tag(a);
    return failure("unknown command " + command);
}
