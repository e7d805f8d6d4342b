/*
 * Reads, writes and edits printer colour profiles. Each TLQProfileInfo entry keeps seven clamped
 * corrections and tells its owning TLQProfile about real changes. The profile tracks a modified
 * flag, a current entry that its per-value accessors go through, and the file it was last loaded
 * from or saved to. Loading builds the entries without an owner in a list of its own. Only after
 * the file is finished are the owners set and that list swapped in, so reading never marks the
 * profile modified and a failed load leaves it as it was.
 */
#include "printing/LQPrinters.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>

#include "lang/LQLang.h"
#include "model/LQFiles.h"
#include "model/LQValues.h"

namespace {

// The smallest stored entry after entry 0: a name (tag and length), a kind and seven values,
// each at least a tag and one byte.
constexpr qsizetype kMinEntryBytes = 2 + 2 + 7 * 2;

TLQFileFormat profileFormat() {
    // Loading and saving both build this same format, so the signature SaveToFile writes is the
    // one LoadFromFile checks.
    return {.Signature = QByteArrayLiteral("Lumenquiltworks 97 Profile"), .Version = 0,
            .WrongSignatureText = LangString(1010), .CheckFreeSpace = true};
}

// The seven corrections in their stored order, each through its clamping setter.
bool readCorrections(TLQValueReader& r, TLQProfileInfo& e) {
    // All seven values are read before any setter runs, so a failed read leaves the entry
    // untouched; the callers ignore the result and check the reader's state themselves.
    std::int32_t v[7] = {};
    for (std::int32_t& x : v) r.ReadInteger(x);
    if (!r.Ok()) return false;
    e.SetBright(v[0]);
    e.SetContrast(v[1]);
    e.SetRed(v[2]);
    e.SetGreen(v[3]);
    e.SetBlue(v[4]);
    e.SetSharpness(v[5]);
    e.SetGamma(v[6]);
    return true;
}

void writeCorrections(TLQValueWriter& w, const TLQProfileInfo& e) {
    for (int v : {e.Bright(), e.Contrast(), e.Red(), e.Green(), e.Blue(), e.Sharpness(), e.Gamma()}) w.WriteInteger(v);
}

}  // namespace

// ---- TLQProfileInfo --------------------------------------------------------------------------

void TLQProfileInfo::Change(int& field, int value) {
    // The comparison comes after the setter's clamp, so a value clamped back to the stored one is
    // no change: with Gamma at 50, SetGamma(80) stores 50 again and leaves the flag alone. An
    // entry being loaded has no owner, so nothing is marked.
    if (field == value) return;
    field = value;
    if (FOwner) FOwner->MarkModified();
}

void TLQProfileInfo::SetRed(int value) { Change(FValues.Red, std::clamp(value, 1, 255)); }
void TLQProfileInfo::SetGreen(int value) { Change(FValues.Green, std::clamp(value, 1, 255)); }
void TLQProfileInfo::SetBlue(int value) { Change(FValues.Blue, std::clamp(value, 1, 255)); }
void TLQProfileInfo::SetBright(int value) { Change(FValues.Bright, std::clamp(value, -255, 255)); }
void TLQProfileInfo::SetContrast(int value) { Change(FValues.Contrast, std::clamp(value, -255, 255)); }
void TLQProfileInfo::SetSharpness(int value) { Change(FValues.Sharpness, std::clamp(value, -9, 9)); }
void TLQProfileInfo::SetGamma(int value) { Change(FValues.Gamma, std::clamp(value, 10, 50)); }
void TLQProfileInfo::SetKind(int kind) { Change(FKind, kind); }

void TLQProfileInfo::SetName(const QString& name) {
    if (FName == name) return;
    FName = name;
    if (FOwner) FOwner->MarkModified();
}

// ---- TLQProfile ------------------------------------------------------------------------------

void TLQProfile::SetProfileName(const QString& name) {
    if (FProfileName == name) return;
    FProfileName = name;
    MarkModified();
}

TLQProfileInfo& TLQProfile::AddProfile() {
    FProfiles.push_back(std::make_unique<TLQProfileInfo>(this));
    return *FProfiles.back();
}

int TLQProfile::CurrentIndex() const {
    // Example: with no entries, entries is 1, so FCurrent 1 is kept while 2 or -1 gives 0; with
    // three entries, 0 to 3 are kept.
    const int entries = std::max(Count(), 1);  // an empty list counts with its default entry
    return FCurrent < 0 || FCurrent > entries ? 0 : FCurrent;
}

const TLQProfileInfo& TLQProfile::Current() const {
    static const TLQProfileInfo defaults(nullptr);
    const int index = CurrentIndex();
    // An index at or past the end reads from one shared ownerless default entry, so the const path
    // never adds entries.
    return index < Count() ? Profile(index) : defaults;
}

TLQProfileInfo& TLQProfile::Current() {
    FCurrent = CurrentIndex();
    while (Count() <= FCurrent) AddProfile();
    return Profile(FCurrent);
}

TLQCorrection TLQProfile::CorrectionFor(bool grayImage) const {
    if (FProfiles.empty()) return {};
    // A greyscale image takes entry 1 only when it exists; otherwise both kinds of image share
    // entry 0.
    return Profile(grayImage && Count() > 1 ? 1 : 0).Correction();
}

bool TLQProfile::LoadFromFile(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) return false;
    const TLQFileFormat format = profileFormat();
    TLQFileLoad load(fileName, format);
    if (!load.Open()) return false;
    TLQValueReader& r = load.Reader();

    std::vector<std::unique_ptr<TLQProfileInfo>> entries;
    QString name = FProfileName;
    std::int32_t formats = 0;
    r.ReadInteger(formats);
    // A count of zero or less reads no entry and keeps the current profile name. Entry 0 keeps its
    // default name and kind, since neither is stored for it.
    if (formats > 0) {
        r.ReadString(name);
        entries.push_back(std::make_unique<TLQProfileInfo>(nullptr));
        readCorrections(r, *entries.back());
    }
    if (formats > 1) {
        std::int32_t further = 0;
        r.ReadInteger(further);
        // Each further entry needs at least kMinEntryBytes (18), so with 100 bytes left at most 5
        // can follow, and a stored count of 6 fails the reader before the loop allocates anything.
        if (r.Ok() && further > r.Remaining() / kMinEntryBytes) r.Fail(QString::fromLatin1(kValueErrorEnd));
        for (std::int32_t i = 0; i < further && r.Ok(); ++i) {
            auto entry = std::make_unique<TLQProfileInfo>(nullptr);
            QString entryName;
            std::int32_t kind = 0;
            r.ReadString(entryName);
            r.ReadInteger(kind);
            entry->SetName(entryName);
            entry->SetKind(kind);
            readCorrections(r, *entry);
            entries.push_back(std::move(entry));
        }
    }
    if (!load.Finish()) return false;

    // Owners are set only after a successful finish, so the setters used while reading marked
    // nothing modified.
    for (const std::unique_ptr<TLQProfileInfo>& e : entries) e->FOwner = this;
    FProfiles = std::move(entries);
    FProfileName = name;
    FFilename = fileName;
    FModified = false;
    return true;
}

bool TLQProfile::SaveToFile(const QString& fileName) {
    const TLQFileFormat format = profileFormat();
    TLQValueWriter w;
    w.WriteRaw(format.Signature);
    // Writes the layout the loader reads: the count, then the profile name and entry 0's
    // corrections, then the number of further entries, each with its name, kind and corrections.
    w.WriteInteger(Count());
    if (Count() > 0) {
        w.WriteString(FProfileName);
        writeCorrections(w, Profile(0));
    }
    if (Count() > 1) {
        w.WriteInteger(Count() - 1);
        for (int i = 1; i < Count(); ++i) {
            w.WriteString(Profile(i).Name());
            w.WriteInteger(Profile(i).Kind());
            writeCorrections(w, Profile(i));
        }
    }
    if (!SaveFileReporting(fileName, w.Data(), format)) return false;
    // Filename and the modified flag change only after a successful write.
    FFilename = fileName;
    FModified = false;
    return true;
}
