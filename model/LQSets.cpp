/*
 * Loads and saves the three set files (frames, pages, texts) through one shared frame, loadSet and
 * saveSet, written once for every entry type. The entry's type picks the readEntry or writeEntry
 * overload that handles its record. Texts travel as length-prefixed Windows-1252 blocks with a
 * closing NUL. Each list's Load and Save pass its own FileName when no path is given. Frame lists
 * are re-sorted with CompareFrames after a load and after a turn.
 */
#include "model/LQSets.h"

#include "lang/LQLang.h"
#include "model/LQFiles.h"
#include "model/LQHelpers.h"
#include "model/LQMeasures.h"
#include "model/LQValues.h"

#include <tuple>
#include <utility>

// ---- Texts ----------------------------------------------------------------------------------

QString TLQText::Text() const { return Lines.join(QStringLiteral("\r\n")); }

// CR, LF and CR LF each end one line. For example, "a\r\nb\n" gives ["a","b"]: a final break adds
// no empty line, but "a\n\nb" keeps the empty middle line. Empty text gives no lines.
void TLQText::SetText(const QString& text) {
    Lines.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        Lines.append(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // Text after the last break is added only if it is not empty.
    if (start < n) Lines.append(text.mid(start));
}

// Reads the byte count, then that many bytes plus the terminator WriteTextBlock adds. The text
// ends at the first NUL among them, else after `length` bytes. For example, length 3 with bytes
// "ab\0\0" gives "ab". A count outside 0..kMaxTextLength fails the reader before anything is read.
bool ReadTextBlock(TLQValueReader& r, QString& text) {
    std::int32_t length = 0;
    if (!r.ReadInteger(length)) return false;
    if (length < 0 || length > kMaxTextLength)
        return r.Fail(QStringLiteral("text length %1 outside 0..%2").arg(length).arg(kMaxTextLength));
    QByteArray bytes;
    if (!r.ReadRaw(bytes, qsizetype(length) + 1)) return false;
    const qsizetype end = bytes.indexOf('\0');
    text = DecodeWindows1252(QByteArrayView(bytes).first(end < 0 ? length : end));
    return true;
}

void WriteTextBlock(TLQValueWriter& w, const QString& text) {
    // The cut is in encoded bytes, not characters, so a block written here always passes
    // ReadTextBlock's bound.
    const QByteArray bytes = EncodeWindows1252(text).left(kMaxTextLength);
    w.WriteInteger(std::int32_t(bytes.size()));
    w.WriteRaw(bytes);
    w.WriteRaw(QByteArrayView("\0", 1));
}

// The four style flags are read into a scratch array and assigned together only while the reader
// is still ok, so a record cut short inside them leaves the font's style untouched. The field
// order matches WriteFont.
bool ReadFont(TLQValueReader& r, TLQFont& font) {
    r.ReadString(font.Name);
    r.ReadInteger(font.Size);
    bool style[4] = {};
    for (bool& b : style) r.ReadBoolean(b);
    if (r.Ok()) std::tie(font.Bold, font.Italic, font.Underline, font.StrikeOut) = std::tie(style[0], style[1], style[2], style[3]);
    r.ReadInteger(font.Color);
    return r.Ok();
}

void WriteFont(TLQValueWriter& w, const TLQFont& font) {
    w.WriteString(font.Name);
    w.WriteInteger(font.Size);
    for (bool b : {font.Bold, font.Italic, font.Underline, font.StrikeOut}) w.WriteBoolean(b);
    w.WriteInteger(font.Color);
}

// ---- Entries --------------------------------------------------------------------------------

TLQPage::TLQPage() : Name(QLatin1Char('(') + ModelSettings().NewWord + QLatin1Char(')')) {}

namespace {

// A frame record is the name, width and height; the version does not change it.
bool readEntry(TLQValueReader& r, int, TLQFrame& f) {
    r.ReadString(f.Name);
    r.ReadFloat(f.Width);
    r.ReadFloat(f.Height);
    return r.Ok();
}

void writeEntry(TLQValueWriter& w, const TLQFrame& f) {
    w.WriteString(f.Name);
    w.WriteFloat(f.Width);
    w.WriteFloat(f.Height);
}

bool readEntry(TLQValueReader& r, int, TLQPage& p) {
    r.ReadString(p.Name);
    r.ReadFloat(p.Width);
    r.ReadFloat(p.Height);
    r.ReadInteger(p.PageInt1);
    r.ReadInteger(p.PageInt2);
    for (float* f : {&p.OffsetA, &p.OffsetB, &p.OffsetC, &p.OffsetD, &p.GapA, &p.GapB}) r.ReadFloat(*f);
    return r.Ok();
}

void writeEntry(TLQValueWriter& w, const TLQPage& p) {
    w.WriteString(p.Name);
    w.WriteFloat(p.Width);
    w.WriteFloat(p.Height);
    w.WriteInteger(p.PageInt1);
    w.WriteInteger(p.PageInt2);
    for (float f : {p.OffsetA, p.OffsetB, p.OffsetC, p.OffsetD, p.GapA, p.GapB}) w.WriteFloat(f);
}

// Version 1 stored the text as a plain string; later versions use a text block. BackColor exists
// only from version 3. The alignment is narrowed to one byte.
bool readEntry(TLQValueReader& r, int version, TLQText& t) {
    r.ReadString(t.Name);
    QString text;
    if (version == 1 ? r.ReadString(text) : ReadTextBlock(r, text)) t.SetText(text);
    ReadFont(r, t.Font);
    std::int32_t alignment = 0;
    if (r.ReadInteger(alignment)) t.Alignment = std::uint8_t(alignment);
    if (version >= 3) r.ReadInteger(t.BackColor);
    return r.Ok();
}

// Always writes the newest record (a text block and BackColor), which is why textSetFormat writes
// version 3.
void writeEntry(TLQValueWriter& w, const TLQText& t) {
    w.WriteString(t.Name);
    WriteTextBlock(w, t.Text());
    WriteFont(w, t.Font);
    w.WriteInteger(t.Alignment);
    w.WriteInteger(t.BackColor);
}

// The frame every set file shares: signature, version, and from version 1 on the set's name,
// the entry count and the entries.
template <class Entry>
bool loadSet(TLQSetList<Entry>& list, const QString& path, const TLQFileFormat& format) {
    // Modified is cleared even when the file cannot be opened; the items are kept in that case and
    // cleared only once Open succeeds.
    list.Modified = false;
    TLQFileLoad load(path, format);
    if (!load.Open()) return false;
    list.Items.clear();
    TLQValueReader& r = load.Reader();
    std::int32_t version = 0;
    r.ReadInteger(version);
    // A version of 0 or below carries no name and no entries, so the list stays empty.
    if (version > 0) {
        r.ReadString(list.SetName);
        std::int32_t count = 0;
        r.ReadInteger(count);
        // No reservation from the count: each entry must be in the file before it is added.
        for (std::int32_t i = 0; i < count && r.Ok(); ++i) {
            Entry e;
            // A failed entry is dropped, and the loop then stops because the reader is no longer
            // ok.
            if (readEntry(r, version, e)) list.Items.push_back(std::move(e));
        }
    }
    // Finish decides the result. On failure the entries read so far remain, and FileName is left
    // unchanged.
    if (!load.Finish()) return false;
    if (list.FileName.isEmpty()) list.FileName = path;
    return true;
}

template <class Entry>
bool saveSet(TLQSetList<Entry>& list, const QString& path, const TLQFileFormat& format) {
    // The whole file is built in memory first: signature, format version, set name, count, then
    // the entries. Modified is cleared and an empty FileName is filled only after
    // SaveFileReporting succeeds.
    TLQValueWriter w;
    w.WriteRaw(format.Signature);
    w.WriteInteger(format.Version);
    w.WriteString(list.SetName);
    w.WriteInteger(list.Count());
    for (const Entry& e : list.Items) writeEntry(w, e);
    if (!SaveFileReporting(path, w.Data(), format)) return false;
    if (list.FileName.isEmpty()) list.FileName = path;
    list.Modified = false;
    return true;
}

// An empty path means the list's own file.
QString pathOr(const QString& path, const QString& fileName) { return path.isEmpty() ? fileName : path; }

TLQFileFormat frameSetFormat() {
    return {.Signature = "Lumenquiltworks 97 Frame Set", .Version = 1, .WrongSignatureText = LangString(1010),
            .CheckFreeSpace = true};
}
TLQFileFormat pageSetFormat() {
    return {.Signature = "Lumenquiltworks 97 Page Set", .Version = 1, .WrongSignatureText = LangString(1013),
            .CheckFreeSpace = true};
}
TLQFileFormat textSetFormat() {
    return {.Signature = "Lumenquiltworks 97 Text Set", .Version = 3, .WrongSignatureText = LangString(1015),
            .CheckFreeSpace = false};
}

}  // namespace

// ---- Lists ----------------------------------------------------------------------------------

int CompareFrames(const TLQFrame& a, const TLQFrame& b) {
    // A landscape frame sorts before a portrait one, and a square `a` sorts after a landscape `b`.
    // Every other pair compares by height, then width: the rounded value of 100 × height
    // difference + width difference. For example, a 10×15 against b 10×12 gives 300, so a comes
    // after b. Differences that round to 0 count as equal, and StableSortBy keeps those frames in
    // file order.
    const bool aLandscape = a.Width > a.Height, aPortrait = a.Width < a.Height;
    const bool bLandscape = b.Width > b.Height, bPortrait = b.Width < b.Height;
    if (aLandscape && bPortrait) return -1;
    if (aPortrait && bLandscape) return 1;
    if (!aLandscape && !aPortrait && bLandscape) return 1;
    return Round((double(a.Height) - b.Height) * 100 + (double(a.Width) - b.Width));
}

bool TLQFrameList::Load(const QString& path) {
    const bool ok = loadSet(*this, pathOr(path, FileName), frameSetFormat());
    // Sorts even after a failed load, because the entries read so far stay in the list.
    Sort();
    return ok;
}

bool TLQFrameList::Save(const QString& path) { return saveSet(*this, pathOr(path, FileName), frameSetFormat()); }

void TLQFrameList::Turn() {
    for (TLQFrame& f : Items) std::swap(f.Width, f.Height);
    // Swapping width and height changes orientation, so the order must be rebuilt.
    Sort();
}

void TLQFrameList::Sort() { StableSortBy(Items, CompareFrames); }

bool TLQPageList::Load(const QString& path) { return loadSet(*this, pathOr(path, FileName), pageSetFormat()); }
bool TLQPageList::Save(const QString& path) { return saveSet(*this, pathOr(path, FileName), pageSetFormat()); }

void TLQPageList::Turn() {
    // Each offset and gap pair is swapped along with the size, A with C and B with D, so every
    // page keeps its layout turned by a quarter. The list's Landscape flag flips once for the
    // whole list.
    for (TLQPage& p : Items) {
        std::swap(p.Width, p.Height);
        std::swap(p.GapA, p.GapB);
        std::swap(p.OffsetA, p.OffsetC);
        std::swap(p.OffsetB, p.OffsetD);
    }
    Landscape = !Landscape;
}

bool TLQTextList::Load(const QString& path) { return loadSet(*this, pathOr(path, FileName), textSetFormat()); }
bool TLQTextList::Save(const QString& path) { return saveSet(*this, pathOr(path, FileName), textSetFormat()); }
