/*
 * Reads a drawing's groups (a code and its value) one at a time, from ASCII text or from binary
 * data with one- or two-byte codes. The constructor looks at the first bytes once to choose the
 * format, and next() then sends each call to the ASCII or the binary reader. Both readers take
 * their bytes from the Input through peek and consume, using a window that grows, and they fill a
 * caller's Group whose text points into the peeked bytes. The first failure is stored in error_,
 * and after that every call to next() returns false. groups_ counts the groups read, and in binary
 * mode it also serves as the position given in errors.
 */
#include "dxflib/DxfGroups.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lqdxf {

namespace {

constexpr char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // and a final 0 byte
// sizeof kSentinel is also 22, because the array's closing zero byte is part of the binary marker.
constexpr std::size_t kSentinelSize = 22;

// How a group's value is stored in a binary file.
enum class Stored { None, Byte, Int16, Int32, Eight, Double, Text, Chunk, Unknown };

// In ASCII input only the Text answer is used (wideCodes is true there), while the binary reader
// needs every answer to know how many bytes to skip. A code that falls in no range, for example
// 482 or 998, gives Unknown.
Stored storedAs(int code, bool wideCodes) {
    struct Range { int first, last; Stored as; };
    static const Range kRanges[] = {
        {0, 9, Stored::Text},         {10, 59, Stored::Double},     {60, 79, Stored::Int16},
        {80, 89, Stored::Eight},      {90, 99, Stored::Int32},      {100, 109, Stored::Text},
        {110, 149, Stored::Double},   {150, 159, Stored::Int16},    {160, 169, Stored::Eight},
        {170, 179, Stored::Int16},    {180, 209, Stored::Eight},    {210, 239, Stored::Double},
        {270, 289, Stored::Int16},    {290, 299, Stored::Byte},     {300, 309, Stored::Text},
        {310, 319, Stored::Chunk},    {320, 369, Stored::Text},     {370, 389, Stored::Int16},
        {390, 399, Stored::Text},     {400, 409, Stored::Int16},    {410, 419, Stored::Text},
        {420, 429, Stored::Int32},    {430, 439, Stored::Text},     {440, 459, Stored::Int32},
        {460, 469, Stored::Double},   {470, 481, Stored::Text},     {999, 999, Stored::Text},
        {1000, 1003, Stored::Text},   {1004, 1004, Stored::Chunk},  {1005, 1009, Stored::Text},
        {1010, 1059, Stored::Double}, {1060, 1070, Stored::Int16},  {1071, 1071, Stored::Int32}};
    // One-byte-code files give codes 240 to 254 a value of zero bytes. With two-byte codes they
    // fall into no range and give Unknown.
    if (!wideCodes && code >= 240 && code <= 254) return Stored::None;
    for (const Range& r : kRanges)
        if (code >= r.first && code <= r.last) return r.as;
    return Stored::Unknown;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are removed, since the line reader has already cut off the CR and LF.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A whole decimal number in C notation, whatever the locale.
bool parseReal(std::string_view s, double& out) {
    // std::from_chars takes no leading '+' and ignores the locale. For example, " +1.5 " becomes
    // "1.5" and parses; "1.5x", "inf" and "nan" are rejected because the parse must reach the end
    // and give a finite value.
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// The same rules as parseReal, for whole numbers. Overflow gives an error code from from_chars, so
// it is rejected.
bool parseInteger(std::string_view s, std::int64_t& out) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

template <class T>
T little(const std::uint8_t* p) {
    // memcpy avoids reading a value at an unaligned address inside the byte stream.
    T v;
    std::memcpy(&v, p, sizeof v);  // the host is little-endian, as the format
    return v;
}

}  // namespace

// Peeks 24 bytes, which is the marker plus the next two.
GroupReader::GroupReader(Input& in) : in_(in) {
    auto head = in_.peek(kSentinelSize + 2);
    // A binary file's first group is code 0 with the text "SECTION". With one-byte codes the
    // second byte after the marker is therefore 'S'; with two-byte codes both bytes are 0.
    if (head.size() >= kSentinelSize && std::memcmp(head.data(), kSentinel, kSentinelSize) == 0) {
        // The first group is (0, "SECTION"): a second zero byte means two-byte group codes.
        format_ = head.size() >= kSentinelSize + 2 && head[kSentinelSize] == 0 && head[kSentinelSize + 1] == 0
                      ? Format::Binary16
                      : Format::Binary8;
        // Only the marker is consumed, so the first group code is still left to read.
        in_.consume(kSentinelSize);
    } else if (head.size() >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        in_.consume(3);  // a UTF-8 byte order mark
    }
}

// Keeps the first error only, and its line is that of the group that was being read. It returns
// false so that callers can write `return fail(...)`.
bool GroupReader::fail(Reason r) {
    if (!error_) error_ = DxfError{r, groupLine_};
    return false;
}

bool GroupReader::next(Group& g) {
    if (error_) return false;
    const bool ok = format_ == Format::Ascii ? nextAscii(g) : nextBinary(g);
    // A failing input turns into CannotOpen, unless a parse error was already stored, because fail
    // keeps the first error.
    if (!in_.ok()) return fail(Reason::CannotOpen);
    if (ok) ++groups_;
    return ok;
}

// A line ends at LF, CR LF or a lone CR. The search looks at a window that grows up to the
// longest line accepted.
std::optional<std::string_view> GroupReader::readLine() {
    // Starts with 4096 bytes and grows the window four times on each pass (16384, 65536, ...), up
    // to kMaxLineLength + 1.
    std::size_t want = 4096;
    for (;;) {
        const auto all = in_.peek(want);
        // A result shorter than want means no more bytes exist, so a line without an end marker is
        // whole.
        const bool ended = all.size() < want;  // the data ends inside the window
        const auto s = all.first(std::min(all.size(), want));
        if (s.empty()) return std::nullopt;
        const char* p = reinterpret_cast<const char*>(s.data());
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', s.size()));
        const std::size_t searched = lf ? std::size_t(lf - p) : s.size();
        // Only CRs before the first LF count, so in "a\r\nb" the CR at 1 is taken and the CR LF
        // pair is consumed as one.
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', searched));
        // When the CR is the last byte of the window, one more byte is peeked, so that a following
        // LF is not left to be read as an empty line.
        if (cr && std::size_t(cr - p) + 1 == s.size() && !ended) {
            want = s.size() + 1;  // an LF may follow the CR just past the window
            continue;
        }
        if (cr || lf) {
            const std::size_t end = cr ? std::size_t(cr - p) : searched;
            const bool crlf = cr && end + 1 < s.size() && p[end + 1] == '\n';
            in_.consume(end + (crlf ? 2 : 1));
            ++line_;
            // The view points into the peeked bytes, and the line end is left out of it.
            return std::string_view(p, end);
        }
        if (ended) {
            in_.consume(s.size());
            ++line_;
            return std::string_view(p, s.size());
        }
        // The window has reached kMaxLineLength + 1 bytes without any line end, so the line is too
        // long.
        if (want > kMaxLineLength) {
            fail(Reason::LineTooLong);
            return std::nullopt;
        }
        want = std::min(want * 4, kMaxLineLength + 1);
    }
}

bool GroupReader::nextAscii(Group& g) {
    // The group's line is that of its code line, which is one past the lines read so far.
    groupLine_ = line_ + 1;
    const auto codeLine = readLine();
    // Running out of data before a code line is a clean end, and no error is stored.
    if (!codeLine) return false;
    g.line = groupLine_;
    std::int64_t code = 0;
    // Codes must fit in 16 bits signed, from -32768 to 32767.
    if (!parseInteger(*codeLine, code) || code < -32768 || code > 32767) return fail(Reason::Syntax);
    auto value = readLine();
    // A code without a value line is EndOfData, unless readLine has already stored LineTooLong.
    if (!value) return error_ ? false : fail(Reason::EndOfData);
    g.code = int(code);
    g.kind = ValueKind::None;
    if (storedAs(g.code, true) == Stored::Text) {
        g.kind = ValueKind::Text;
        // Names and header variables (codes 0 and 9) are compared by id later, so blanks around
        // them are removed. Other texts keep theirs.
        g.text = g.code == 0 || g.code == 9 ? trimmed(*value) : *value;
    } else if (g.code >= 10 && g.code <= 59) {
        g.kind = ValueKind::Real;
        if (!parseReal(*value, g.real)) return fail(Reason::Syntax);
    } else if (g.code >= 60 && g.code <= 79) {
        g.kind = ValueKind::Integer;
        if (!parseInteger(*value, g.integer)) return fail(Reason::Syntax);
    } else if (g.code >= 90 && g.code <= 99 && parseInteger(*value, g.integer)) {
        g.kind = ValueKind::Integer;  // 32-bit counts and flags: read where they are numbers
    }
    return true;
}

// A zero-terminated text, looked for in a window that grows up to the longest text accepted.
bool GroupReader::readText(Group& g) {
    // 256 bytes at first, then 1024, 4096 and so on, up to kMaxLineLength + 1.
    for (std::size_t want = 256;; want = std::min(want * 4, kMaxLineLength + 1)) {
        const auto all = in_.peek(want);
        const auto s = all.first(std::min(all.size(), want));
        if (s.empty()) return fail(Reason::EndOfData);
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(s.data(), 0, s.size()));
        if (nul) {
            g.kind = ValueKind::Text;
            g.text = std::string_view(reinterpret_cast<const char*>(s.data()), std::size_t(nul - s.data()));
            // Consumes the text and its zero byte.
            in_.consume(g.text.size() + 1);
            return true;
        }
        if (all.size() < want) return fail(Reason::EndOfData);
        if (want > kMaxLineLength) return fail(Reason::LineTooLong);
    }
}

bool GroupReader::nextBinary(Group& g) {
    // Binary data has no lines, so the group's ordinal number stands in its place, capped at the
    // 32-bit maximum.
    groupLine_ = std::uint32_t(std::min<std::uint64_t>(groups_ + 1, UINT32_MAX));
    g.line = groupLine_;
    const bool wide = format_ == Format::Binary16;
    // Three bytes are enough for the longest code: an escape byte and two code bytes.
    auto s = in_.peek(3);
    // No bytes at all means a clean end, with no error.
    if (s.empty()) return false;
    std::size_t used = wide ? 2 : 1;
    if (s.size() < used) return fail(Reason::EndOfData);
    int code = wide ? little<std::uint16_t>(s.data()) : s[0];
    // For example, the bytes FF E8 03 give code 1000, because 0x03E8 read as little-endian is
    // 1000.
    if (!wide && code == 255) {  // escape: an extended two-byte code follows
        if (s.size() < 3) return fail(Reason::EndOfData);
        code = little<std::uint16_t>(s.data() + 1);
        used = 3;
    }
    in_.consume(used);
    g.code = code;
    g.kind = ValueKind::None;
    // Indexed by the Stored order: None 0, Byte 1, Int16 2, Int32 3, Eight 4, Double 5. Text,
    // Chunk and Unknown return before the lookup, so it never goes past the end.
    static constexpr std::size_t kSizes[] = {0, 1, 2, 4, 8, 8};  // None, Byte, Int16, Int32, Eight, Double
    const Stored as = storedAs(code, wide);
    switch (as) {
    case Stored::Text: return readText(g);
    case Stored::Unknown: return fail(Reason::Syntax);  // its length cannot be known
    case Stored::Chunk: {  // a length byte and that many bytes
        s = in_.peek(256);
        // The length byte is 0 to 255, so a 256-byte peek holds the largest chunk of 1 + 255
        // bytes. The chunk is skipped and its group has no value.
        if (s.empty() || s.size() < 1 + std::size_t(s[0])) return fail(Reason::EndOfData);
        in_.consume(1 + std::size_t(s[0]));
        return true;
    }
    default: {
        const std::size_t n = kSizes[std::size_t(as)];
        s = in_.peek(n);
        if (s.size() < n) return fail(Reason::EndOfData);
        if (as == Stored::Double) {
            g.kind = ValueKind::Real;
            g.real = little<double>(s.data());
            // Only coordinates (codes 10 to 59) must be finite. Other doubles are passed on as
            // read.
            if (code >= 10 && code <= 59 && !std::isfinite(g.real)) return fail(Reason::Syntax);
        } else if (as == Stored::Int16 || as == Stored::Int32 || as == Stored::Byte) {
            g.kind = ValueKind::Integer;
            // Byte values are read unsigned, as 0 to 255.
            g.integer = as == Stored::Int16 ? little<std::int16_t>(s.data())
                        : as == Stored::Int32 ? little<std::int32_t>(s.data()) : s[0];
        }
        in_.consume(n);
        return true;
    }
    }
}

}  // namespace lqdxf
