// Printer colour profiles: corrections that make images print right on one printer. A profile
// holds one or more entries; entry 0 is for colour images, entry 1 (when present) for
// greyscale images. Profiles are stored in profile files ("Lumenquiltworks 97 Profile").
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "imaging/LQDib.h"

class TLQProfile;

// One set of corrections. Every setter clamps to the field's range; a change to a different
// value marks the owning profile as modified.
class TLQProfileInfo {
public:
    explicit TLQProfileInfo(TLQProfile* owner) : FOwner(owner) {}

    int Red() const { return FValues.Red; }              // 1..255, neutral 10
    int Green() const { return FValues.Green; }          // 1..255, neutral 10
    int Blue() const { return FValues.Blue; }            // 1..255, neutral 10
    int Bright() const { return FValues.Bright; }        // -255..255, neutral 0
    int Contrast() const { return FValues.Contrast; }    // -255..255, neutral 0
    int Sharpness() const { return FValues.Sharpness; }  // -9..9, neutral 0
    int Gamma() const { return FValues.Gamma; }          // 10..50, neutral 10
    const QString& Name() const { return FName; }
    int Kind() const { return FKind; }

    void SetRed(int value);
    void SetGreen(int value);
    void SetBlue(int value);
    void SetBright(int value);
    void SetContrast(int value);
    void SetSharpness(int value);
    void SetGamma(int value);
    void SetName(const QString& name);
    void SetKind(int kind);

    TLQProfile* Owner() const { return FOwner; }
    // True when every correction is neutral.
    bool IsNeutral() const { return FValues == TLQCorrection{}; }
    // The seven corrections as the image object applies them to a scaled copy.
    const TLQCorrection& Correction() const { return FValues; }

private:
    friend class TLQProfile;
    void Change(int& field, int value);

    TLQProfile* FOwner;   // null while an entry is being read
    TLQCorrection FValues;
    QString FName = QStringLiteral("Standard");
    int FKind = 0;
};

class TLQProfile {
public:
    TLQProfile() = default;
    TLQProfile(const TLQProfile&) = delete;
    TLQProfile& operator=(const TLQProfile&) = delete;

    const QString& Filename() const { return FFilename; }
    const QString& ProfileName() const { return FProfileName; }
    void SetProfileName(const QString& name);
    bool Modified() const { return FModified; }

    // The entries.
    int Count() const { return int(FProfiles.size()); }
    const TLQProfileInfo& Profile(int index) const { return *FProfiles.at(std::size_t(index)); }
    TLQProfileInfo& Profile(int index) { return *FProfiles.at(std::size_t(index)); }
    // Appends a default entry and answers it.
    TLQProfileInfo& AddProfile();

    // The entry that the seven values below read and write. The index is made valid before
    // each access: a negative index is 0; an empty list counts as holding one default entry;
    // an index equal to the number of entries names a new default entry after them; an index
    // beyond that is 0. Reading never changes the profile: a value of an entry that does not
    // exist yet reads as the default. Writing first makes the missing entries and stores the
    // valid index.
    int CurrentIndex() const;
    void SetCurrentIndex(int index) { FCurrent = index; }
    const TLQProfileInfo& Current() const;
    TLQProfileInfo& Current();

    int Bright() const { return Current().Bright(); }
    int Contrast() const { return Current().Contrast(); }
    int Red() const { return Current().Red(); }
    int Green() const { return Current().Green(); }
    int Blue() const { return Current().Blue(); }
    int Sharpness() const { return Current().Sharpness(); }
    int Gamma() const { return Current().Gamma(); }
    void SetBright(int value) { Current().SetBright(value); }
    void SetContrast(int value) { Current().SetContrast(value); }
    void SetRed(int value) { Current().SetRed(value); }
    void SetGreen(int value) { Current().SetGreen(value); }
    void SetBlue(int value) { Current().SetBlue(value); }
    void SetSharpness(int value) { Current().SetSharpness(value); }
    void SetGamma(int value) { Current().SetGamma(value); }

    // The corrections for an image of the given kind: entry 1 for a greyscale image when the
    // profile has two or more entries, else entry 0 (neutral without entries). The current
    // entry is not touched, so a print job can ask from its own thread.
    TLQCorrection CorrectionFor(bool grayImage) const;

    // Reads a profile file. A file that does not exist answers false without a message; a
    // file with another signature shows a warning, one that cannot be read an error. Only a
    // successful load replaces the entries (and the name, when the file has one); it sets
    // Filename and clears the modified flag.
    bool LoadFromFile(const QString& fileName);
    // Writes the profile file; failures are shown in an error box. On success sets Filename
    // and clears the modified flag.
    bool SaveToFile(const QString& fileName);

private:
    friend class TLQProfileInfo;
    void MarkModified() { FModified = true; }

    QString FFilename = QStringLiteral("(Noname)");
    QString FProfileName = QStringLiteral("Unbenannt");
    std::vector<std::unique_ptr<TLQProfileInfo>> FProfiles;
    int FCurrent = 0;
    bool FModified = false;
};
