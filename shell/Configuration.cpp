/*
 * Reads and writes the program's INI configuration through QSettings and keeps the user's data
 * folder. ReadConfiguration opens the current file, or the older generation's when no current file
 * exists yet. It reads through TValues, so each value falls back to its default on its own, and
 * fills the window placement, history and options. It then checks the four data paths and only
 * then applies the options to the model. The int and bool option tables let readOptions and
 * writeOptions share their keys and ranges. WriteConfiguration runs the pool save callbacks before
 * it writes any value.
 */
#include "shell/Configuration.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <climits>
#include <cmath>
#include <exception>

#include "lang/LQLang.h"
#include "model/LQHelpers.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "platform/Files.h"
#include "platform/MessageSink.h"
#include "shell/ConfigurationDlg.h"

namespace {

// Organisation and application name pick the INI file that QSettings opens in the user scope;
// changing either one points reading and writing at a different file.
const QString kOrganisation = QStringLiteral("Quorvex");
const QString kApplication = QStringLiteral("Lumenquiltworks 98");
const QString kOlderApplication = QStringLiteral("Lumenquiltworks 97 (gr)");
const QString kProductVersion = QStringLiteral("98.170");
// Number of FileHistory/LastN keys read and written; reading stops at Last5 and writing always
// writes all five, the unused ones empty.
constexpr int kHistoryLength = 5;

// Appends "/" only when it is missing, so "a" becomes "a/" and "a/" stays as it is; the folder
// functions below rely on it to build paths by concatenation.
QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// The text of a value. An INI line with an unquoted comma reads as a list: it is one text.
QString textOf(const QVariant& value) {
    // QSettings splits an unquoted INI value with commas into a QStringList; joining it with ", "
    // gives one text again, so a list of "a" and "b" reads as "a, b".
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// Reads the values of one configuration, each on its own.
class TValues {
public:
    // Holds references only: the QSettings and the list of unreadable keys must outlive this
    // object, and each failed read appends its full key to that list.
    TValues(QSettings& settings, QStringList& unreadable) : FSettings(settings), FUnreadable(unreadable) {}

    bool Has(const QString& key) const { return FSettings.contains(key); }
    QString Text(const QString& key, const QString& fallback = {}) const {
        return Has(key) ? textOf(FSettings.value(key)) : fallback;
    }
    // A missing key gives the fallback; a present one goes through Is01True, and unlike Int it
    // never reports the key as unreadable.
    bool Bool(const QString& key, bool fallback) const { return Has(key) ? Is01True(Text(key)) : fallback; }
    // A decimal integer within [min, max]; anything else is reported and gives the default.
    int Int(const QString& key, int fallback, int min = INT_MIN, int max = INT_MAX) {
        if (!Has(key)) return fallback;
        bool ok = false;
        // Surrounding spaces are trimmed and the value is read in base 10, so " 42 " gives 42. A
        // value of "abc", or 6 for a 1..5 range, appends the key to the unreadable list and
        // returns the fallback.
        const int value = Text(key).trimmed().toInt(&ok, 10);
        if (ok && value >= min && value <= max) return value;
        FUnreadable << key;
        return fallback;
    }
    // One of several radio values set: the index of the first that is "1"; `fallback` when
    // none is stored, -1 when none stored is set.
    int Radio(const QString& prefix, int count, int fallback) {
        // Example with PCDOpt1 = "0", PCDOpt2 missing and PCDOpt3 = "1": PCDOpt1 is counted,
        // PCDOpt3 is the first set key and 2 is returned; with only "0" values stored the result
        // is -1.
        int stored = 0;
        for (int i = 1; i <= count; ++i) {
            const QString key = prefix + QString::number(i);
            if (!Has(key)) continue;
            ++stored;
            if (Bool(key, false)) return i - 1;
        }
        return stored == 0 ? fallback : -1;
    }
    void Unreadable(const QString& key) { FUnreadable << key; }

private:
    QSettings& FSettings;
    QStringList& FUnreadable;
};

// The options that are one integer or one boolean each, with their keys and ranges; their
// defaults are those of a fresh TLQOptions.
struct TIntOption {
    const char* Key;
    // Pointer to member: one table row both reads into and writes from the same field of any
    // TLQOptions, including a default-constructed one used for the fallback.
    int TLQOptions::*Field;
    int Min, Max;
};
struct TBoolOption {
    const char* Key;
    bool TLQOptions::*Field;
};

// Each row gives the key below "Settings/", the field and the inclusive range that Int accepts; a
// stored value outside the range falls back to the field's default.
constexpr TIntOption kIntOptions[] = {
    {"PoolGridCols", &TLQOptions::PoolGridCols, 1, 5},
    {"ImgScanOpt", &TLQOptions::ImgScanOpt, 0, 2},
    {"SaveAsBmpDpi", &TLQOptions::SaveAsBmpDpi, 1, 9999},
    {"JPGSmooth", &TLQOptions::JPGSmooth, 0, 100},
    {"JPGQuality", &TLQOptions::JPGQuality, 1, 100},
    {"CVPGamma", &TLQOptions::CVPGamma, 10, 50},
    {"TiffPack", &TLQOptions::TiffPack, 0, 4},
    {"CutFrameThickness", &TLQOptions::CutFrameThickness, 1, 10},
    {"CutFrameSize", &TLQOptions::CutFrameSize, 10, 100},
    {"CutFrameArange", &TLQOptions::CutFrameArange, 0, 3},
    {"CutFrameFixPoint", &TLQOptions::CutFrameFixPoint, 0, 8},
    {"SaveImgExt", &TLQOptions::SaveImgExt, 0, 5},
    {"DrawQuality", &TLQOptions::DrawQuality, 0, 2},
    {"DpiManuValue", &TLQOptions::DpiManuValue, 72, 9999},
    {"ResampleAlgo", &TLQOptions::ResampleAlgo, 0, 7},
    {"ResampleDpi", &TLQOptions::ResampleDpi, 0, 1440},
    {"ImageSortOpt", &TLQOptions::ImageSortOpt, 0, 8},
};

constexpr TBoolOption kBoolOptions[] = {
    {"ShowControls", &TLQOptions::ShowControls},
    {"ShowMainToolbar", &TLQOptions::ShowMainToolbar},
    {"ShowFrameToolbar", &TLQOptions::ShowFrameToolbar},
    {"ShowTextToolbar", &TLQOptions::ShowTextToolbar},
    {"GridEnabled", &TLQOptions::GridEnabled},
    {"PNGInterlaced", &TLQOptions::PNGInterlaced},
    {"AutoSaveImg", &TLQOptions::AutoSaveImg},
    {"PrintThreaded", &TLQOptions::PrintThreaded},
    {"DpiAuto", &TLQOptions::DpiAuto},
    {"ResampleAntialias", &TLQOptions::ResampleAntialias},
    {"CutFrameXOR", &TLQOptions::CutFrameXOR},
    {"ShowTemplatePreview", &TLQOptions::ShowTemplatePreview},
    {"ShowRulers", &TLQOptions::ShowRulers},
    {"ShowPrintable", &TLQOptions::ShowPrintable},
    {"ShowTips", &TLQOptions::ShowTips},
    {"ImgEditUndo", &TLQOptions::ImgEditUndo},
};

// Turns a table key into its full QSettings key, so "JPGQuality" becomes "Settings/JPGQuality".
QString settingsKey(const char* key) { return QStringLiteral("Settings/") + QLatin1String(key); }

// A folder the dialogs remember: relative ones lie in the data folder; one that does not
// exist, or that is not written as a folder (with its closing "/"), becomes the data folder.
QString rememberedFolder(const QString& stored, const QString& fallback) {
    // A missing or empty value keeps the caller's fallback; only a stored value is checked against
    // the file system.
    if (stored.isEmpty()) return fallback;
    const QString folder = AbsoluteDataPath(stored);
    // The stored value is made absolute first, so a relative "Images/" is checked as data folder +
    // "Images/".
    if ((folder.size() >= 5 && !QFileInfo(folder).isDir()) || !folder.endsWith(QLatin1Char('/'))) return DataFolder();
    return folder;
}

// The unit's default: centimetres for a German catalog, inches for any other.
int defaultUnit() { return ModelSettings().LanguageCode == 1 ? 1 : 2; }

void readOptions(TValues& v, TLQConfiguration& config) {
    TLQOptions& o = Options();
    // A fresh TLQOptions supplies every fallback, so a missing key gives the same value the
    // program has without any configuration.
    const TLQOptions defaults;
    for (const TIntOption& option : kIntOptions)
        o.*option.Field = v.Int(settingsKey(option.Key), defaults.*option.Field, option.Min, option.Max);
    for (const TBoolOption& option : kBoolOptions) o.*option.Field = v.Bool(settingsKey(option.Key), defaults.*option.Field);

    // Accepts "CM" or "Inch" in any case; an empty value takes the language's default silently,
    // while any other text takes it too but is reported.
    const QString metric = v.Text(settingsKey("Metric")).trimmed();
    if (metric.isEmpty()) o.Unit = defaultUnit();
    else if (metric.compare(QStringLiteral("CM"), Qt::CaseInsensitive) == 0) o.Unit = 1;
    else if (metric.compare(QStringLiteral("Inch"), Qt::CaseInsensitive) == 0) o.Unit = 2;
    else {
        o.Unit = defaultUnit();
        v.Unreadable(settingsKey("Metric"));
    }
    // Grid sizes in hundredths of a centimetre: 0 to 10 cm.
    o.GridWidth = float(v.Int(settingsKey("GridWidth"), Round(defaults.GridWidth * 100.0), 0, 1000)) / 100.0f;
    // Same as the width: the stored value is an integer of hundredths, so 250 reads as 2.5 and
    // 1001 is reported and falls back to the default.
    o.GridHeight = float(v.Int(settingsKey("GridHeight"), Round(defaults.GridHeight * 100.0), 0, 1000)) / 100.0f;
    o.CutFrameColor = v.Int(settingsKey("CutFrameColor"), defaults.CutFrameColor);
    // A -1 from Radio (keys stored, none set) is raised to 0 here, so the PCD resolution is always
    // a valid index.
    o.PCDResolution = std::max(0, v.Radio(QStringLiteral("Settings/PCDOpt"), 5, defaults.PCDResolution));
    // Unlike the PCD option, this one keeps a -1 from Radio; writeOptions then writes "0" for all
    // four keys of the group.
    o.SaveImgOpt = v.Radio(QStringLiteral("Settings/SaveImgOpt"), 4, defaults.SaveImgOpt);

    // ImagesSaveDir falls back to the ImagesDir just read, so ImagesDir must be read first.
    o.ImagesDir = rememberedFolder(v.Text(settingsKey("ImagesDir")), DataFolder() + LangString(1060));
    o.ImagesSaveDir = rememberedFolder(v.Text(settingsKey("ImagesSaveDir")), o.ImagesDir);
    o.TemplatesDir = rememberedFolder(v.Text(settingsKey("TemplatesDir")), DataFolder() + LangString(1059));
    o.SaveDir = v.Text(settingsKey("SaveDir"));
    if (!o.SaveDir.isEmpty()) o.SaveDir = AbsoluteDataPath(o.SaveDir);
    o.ScanDevice = v.Text(settingsKey("ScanDevice"));

    // The lower bound 0 reports and discards a negative tab index; there is no upper bound here.
    config.TemplateCategory = v.Int(QStringLiteral("Settings/TemplateFolder"), 0, 0);
    config.GridSize = v.Text(QStringLiteral("Settings/GridSize"));
    // These three texts are only carried through; ShowGrid and SaveThreaded fall back to the
    // defaults of TLQConfiguration when they are missing.
    config.ShowGrid = v.Text(QStringLiteral("Settings/ShowGrid"), config.ShowGrid);
    config.SaveThreaded = v.Text(QStringLiteral("Settings/SaveThreaded"), config.SaveThreaded);
}

void writeOptions(QSettings& s, const TLQConfiguration& config) {
    const TLQOptions& o = Options();
    // The same table as reading, so every option that is read is also written back under the same
    // key.
    for (const TIntOption& option : kIntOptions) s.setValue(settingsKey(option.Key), QString::number(o.*option.Field));
    for (const TBoolOption& option : kBoolOptions) s.setValue(settingsKey(option.Key), BoolTo01(o.*option.Field));
    s.setValue(settingsKey("Metric"), o.Unit == 2 ? QStringLiteral("Inch") : QStringLiteral("CM"));
    s.setValue(settingsKey("GridWidth"), QString::number(Round(o.GridWidth * 100.0)));
    s.setValue(settingsKey("GridHeight"), QString::number(Round(o.GridHeight * 100.0)));
    s.setValue(settingsKey("CutFrameColor"), QString::number(o.CutFrameColor));
    // A radio group is written as one key per choice, "1" only at the selected index;
    // PCDResolution 2 writes PCDOpt3 = "1" and the other four "0".
    for (int i = 0; i < 5; ++i) s.setValue(QStringLiteral("Settings/PCDOpt%1").arg(i + 1), BoolTo01(o.PCDResolution == i));
    for (int i = 0; i < 4; ++i) s.setValue(QStringLiteral("Settings/SaveImgOpt%1").arg(i + 1), BoolTo01(o.SaveImgOpt == i));
    // Written as the inverse of DpiAuto; readOptions never reads this key back, it reads DpiAuto
    // from the bool table.
    s.setValue(settingsKey("DpiManu"), BoolTo01(!o.DpiAuto));
    s.setValue(settingsKey("ImagesDir"), StoredPath(o.ImagesDir));
    s.setValue(settingsKey("ImagesSaveDir"), StoredPath(o.ImagesSaveDir));
    s.setValue(settingsKey("TemplatesDir"), StoredPath(o.TemplatesDir));
    s.setValue(settingsKey("SaveDir"), StoredPath(o.SaveDir));
    s.setValue(settingsKey("ScanDevice"), o.ScanDevice);
    s.setValue(QStringLiteral("Settings/GridSize"), config.GridSize);
    s.setValue(QStringLiteral("Settings/ShowGrid"), config.ShowGrid);
    // Always written as "0"; nothing reads this key.
    s.setValue(QStringLiteral("Settings/FitToPage"), QStringLiteral("0"));
    s.setValue(QStringLiteral("Settings/SaveThreaded"), config.SaveThreaded);
    s.setValue(QStringLiteral("Settings/TemplateFolder"), QString::number(config.TemplateCategory));
}

// The data paths the pools load from, each checked; the older configuration's are not taken.
QString dataPath(TValues& v, const QString& group, TDataKind kind, bool older, QWidget* parent) {
    // For a configuration taken from the older generation, the stored paths are ignored and each
    // kind starts from its default; either path then goes through CheckDataPath, which may show a
    // dialog.
    const QString stored = older ? QString() : v.Text(group + QStringLiteral("/FileName"));
    return CheckDataPath(kind, stored.isEmpty() ? DefaultDataPath(kind) : AbsoluteDataPath(stored), parent);
}

void writeProductInfo(QSettings& s) {
    // The program's own file is found through the /proc/self/exe link, which is specific to Linux.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QDateTime date = QFileInfo(program).lastModified();
    // When either the program file or its modification time cannot be found, the whole ProdInfo
    // group is left as it was.
    if (program.isEmpty() || !date.isValid()) return;
    s.setValue(QStringLiteral("ProdInfo/Lumquil"), program);
    s.setValue(QStringLiteral("ProdInfo/RootDir"), QString::fromStdString(lqp::programFolder()));
    s.setValue(QStringLiteral("ProdInfo/Date"), date.toString(Qt::ISODate));
    s.setValue(QStringLiteral("ProdInfo/Version"), kProductVersion);
    s.setValue(QStringLiteral("ProdInfo/Language"), QString::number(ModelSettings().LanguageCode == 1 ? 1 : 2));
}

void showText(const QString& text, lqp::MsgIcon icon) { lqp::showMessage(text.toStdString(), {}, icon); }

}  // namespace

// ---- Folders ----------------------------------------------------------------------------------

QString LastLayoutFolder() {
    const QString folder = Options().TemplatesDir;
    return folder.isEmpty() ? DataFolder() + LangString(1059) : withSlash(folder);
}

void RememberLayoutFolder(const QString& layoutFile) {
    if (!layoutFile.isEmpty()) Options().TemplatesDir = withSlash(QFileInfo(layoutFile).absolutePath());
}

// The data folder comes from lqp::userDataFolder, always with a trailing "/" so that names can be
// appended directly.
QString DataFolder() { return withSlash(QString::fromStdString(lqp::userDataFolder())); }

QString ShippedDataFolder() {
    // The shipped data is looked up relative to the program's folder, and cleanPath resolves the
    // "..", so the same rule works in a build tree and in an installed layout.
    return withSlash(QDir::cleanPath(QString::fromStdString(lqp::programFolder()) + QStringLiteral("/../share/lumquil/data")));
}

bool SeedDataFolder() {
    const QString data = DataFolder();
    bool ok = QDir().mkpath(data);
    // Writing "call && ok" keeps the mkpath running after an earlier failure, while any failure
    // still leaves ok false.
    for (const int folder : {1059, 1060}) ok = QDir().mkpath(data + LangString(folder)) && ok;
    const QString shipped = ShippedDataFolder();
    QDirIterator it(shipped, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // The target keeps the file's path below the shipped folder, so shipped "sub/a.qps" goes
        // to data folder + "sub/a.qps".
        const QString to = data + from.mid(shipped.size());
        if (QFileInfo::exists(to)) continue;
        // Existing files were skipped above, so a file the user already has is never overwritten;
        // a failed folder creation skips the copy and clears ok.
        ok = QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to) && ok;
        // Shipped files may be read-only in an installation; the user's copies are the user's.
        QFile(to).setPermissions(QFile(to).permissions() | QFileDevice::WriteOwner);
    }
    return ok;
}

QString StoredPath(const QString& path) {
    const QString data = DataFolder();
    // Only a path below the data folder is shortened; any other path is stored as it is. Example:
    // data folder + "Sets/a.qps" is stored as "Sets/a.qps".
    return path.startsWith(data) ? path.mid(data.size()) : path;
}

QString AbsoluteDataPath(const QString& stored) {
    // Empty stays empty, so "no path" is never turned into the data folder itself.
    if (stored.isEmpty() || QDir::isAbsolutePath(stored)) return stored;
    return DataFolder() + stored;
}

QString DataKindName(TDataKind kind) {
    switch (kind) {
    case TDataKind::Templates: return QStringLiteral("QTS");
    case TDataKind::Pages: return QStringLiteral("QPS");
    case TDataKind::Frames: return QStringLiteral("QFS");
    case TDataKind::Texts: return QStringLiteral("QXS");
    }
    // Reached only for a value outside the four enumerators; the caller then gets an empty text.
    return {};
}

QString DefaultDataPath(TDataKind kind) {
    switch (kind) {
    case TDataKind::Templates: return DataFolder() + LangString(1061);
    case TDataKind::Pages: return DataFolder() + LangString(1063);
    case TDataKind::Frames: return DataFolder() + LangString(1062);
    case TDataKind::Texts: return DataFolder() + LangString(1064);
    }
    return {};
}

QString CheckDataPath(TDataKind kind, const QString& path, QWidget* parent) {
    const QString absolute = AbsoluteDataPath(path);
    const QFileInfo info(absolute);
    // An empty path, or one of the wrong type (a file where templates need a folder, or the
    // reverse), falls through to the dialog, whose answer may be empty.
    if (!absolute.isEmpty() && (kind == TDataKind::Templates ? info.isDir() : info.isFile())) return absolute;
    return AskForDataPath(kind, absolute, parent);
}

// ---- Reading and writing ------------------------------------------------------------------------

std::unique_ptr<QSettings> OpenConfiguration() {
    // A new QSettings object on each call; the file is created only when values are written and
    // synced.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kApplication);
}

std::unique_ptr<QSettings> OpenOlderConfiguration() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kOlderApplication);
}

TLQConfiguration ReadConfiguration(QWidget* parent) {
    TLQConfiguration config;
    std::unique_ptr<QSettings> settings = OpenConfiguration();
    // The first start of this generation takes over an older configuration, once.
    bool older = false;
    // The older file is taken over only while the current one does not exist; after the first
    // write the current file exists and the older one is no longer read.
    if (!QFileInfo::exists(settings->fileName())) {
        std::unique_ptr<QSettings> previous = OpenOlderConfiguration();
        if (QFileInfo::exists(previous->fileName())) {
            settings = std::move(previous);
            older = true;
        }
    }
    TValues v(*settings, config.Unreadable);

    // A default-constructed placement provides the first-start values; width and height below 1
    // are reported and fall back to them.
    const TWindowPlacement first;
    config.Window.Left = v.Int(QStringLiteral("WindowPos/Left"), first.Left);
    config.Window.Top = v.Int(QStringLiteral("WindowPos/Top"), first.Top);
    config.Window.Width = v.Int(QStringLiteral("WindowPos/Width"), first.Width, 1);
    config.Window.Height = v.Int(QStringLiteral("WindowPos/Height"), first.Height, 1);
    // A missing state reads as "max", so a first start opens maximized; any text other than "max"
    // means the normal state.
    config.Window.Maximized = v.Text(QStringLiteral("WindowPos/State"), QStringLiteral("max")) == QStringLiteral("max");
    // Read straight from QSettings because the tool bar state is binary data, not text; a missing
    // key gives an empty array, which the main window does not restore.
    config.ToolBarState = settings->value(QStringLiteral("WindowPos/ToolBars")).toByteArray();

    for (int n = 1; n <= kHistoryLength; ++n) {
        const QString entry = v.Text(QStringLiteral("FileHistory/Last%1").arg(n));
        // Empty entries and paths that are no longer files are dropped, so the history may shrink
        // and shift up: Last1 missing and Last2 present makes Last2 the first entry.
        if (!entry.isEmpty() && QFileInfo(entry).isFile()) config.FileHistory << entry;
    }

    readOptions(v, config);
    // The data paths are checked after readOptions, so a folder dialog opened here already starts
    // at the TemplatesFolder just set.
    Options().TemplatesFolder = dataPath(v, QStringLiteral("Templates"), TDataKind::Templates, older, parent);
    config.PagesFile = dataPath(v, QStringLiteral("Pages"), TDataKind::Pages, older, parent);
    config.FramesFile = dataPath(v, QStringLiteral("Frames"), TDataKind::Frames, older, parent);
    config.TextFile = dataPath(v, QStringLiteral("Text"), TDataKind::Texts, older, parent);
    // Must follow readOptions, because it copies the unit and resolution just read into the
    // model's settings.
    ApplyOptionsToModel();

    // One warning for all failures together, one key per line; nothing is shown when every value
    // could be read.
    if (!config.Unreadable.isEmpty())
        showText(LangString(1340) + QLatin1Char('\n') + config.Unreadable.join(QLatin1Char('\n')), lqp::MsgIcon::Warning);
    return config;
}

bool WriteConfiguration(const TLQConfiguration& config, const std::vector<TLQPoolSave>& pools) {
    for (const TLQPoolSave& save : pools) {
        // An empty callback, or one that succeeds, moves on; only a failed save asks, and any
        // answer other than Yes stops before a single value is written.
        if (!save || save()) continue;
        if (lqp::showMessage(LangString(1341).toStdString(), {}, lqp::MsgIcon::Question, lqp::MsgButtons::YesNo) != lqp::MsgAnswer::Yes)
            return false;
    }
    // Exceptions from writing are caught so that the program can still close; both this path and a
    // bad sync status show the same message.
    try {
        std::unique_ptr<QSettings> s = OpenConfiguration();
        s->setValue(QStringLiteral("WindowPos/State"), config.Window.Maximized ? QStringLiteral("max") : QStringLiteral("normal"));
        s->setValue(QStringLiteral("WindowPos/Left"), QString::number(config.Window.Left));
        s->setValue(QStringLiteral("WindowPos/Top"), QString::number(config.Window.Top));
        s->setValue(QStringLiteral("WindowPos/Width"), QString::number(config.Window.Width));
        s->setValue(QStringLiteral("WindowPos/Height"), QString::number(config.Window.Height));
        // An empty state is not written, so the stored tool bar layout from an earlier run is
        // kept.
        if (!config.ToolBarState.isEmpty()) s->setValue(QStringLiteral("WindowPos/ToolBars"), config.ToolBarState);
        for (int n = 1; n <= kHistoryLength; ++n)
            s->setValue(QStringLiteral("FileHistory/Last%1").arg(n), config.FileHistory.value(n - 1));
        writeProductInfo(*s);
        writeOptions(*s, config);
        // An empty path is not written, so an ignored pool keeps the path stored before and is
        // asked about again at the next start.
        if (!Options().TemplatesFolder.isEmpty()) s->setValue(QStringLiteral("Templates/FileName"), StoredPath(Options().TemplatesFolder));
        const std::pair<const char*, const QString*> files[] = {
            {"Pages", &config.PagesFile}, {"Frames", &config.FramesFile}, {"Text", &config.TextFile}};
        for (const auto& [group, file] : files)
            if (!file->isEmpty()) s->setValue(QLatin1String(group) + QStringLiteral("/FileName"), StoredPath(*file));
        s->sync();
        // sync() flushes to disk; its status reports access or format errors, which setValue alone
        // does not.
        if (s->status() != QSettings::NoError) showText(LangString(1339), lqp::MsgIcon::Error);
    } catch (const std::exception&) {
        showText(LangString(1339), lqp::MsgIcon::Error);
    }
    // True even when writing failed; only a refusal in the pool question above returns false.
    return true;
}

void ApplyOptionsToModel() {
    // Works on a copy of the model settings and stores it back whole, so the fields not changed
    // here keep their values.
    TLQModelSettings settings = ModelSettings();
    settings.DisplayUnit = Options().Unit;
    settings.UsePrinterResolution = Options().DpiAuto;
    // DpiManuValue is limited to 72..9999 when it is read, so it fits in 16 bits.
    settings.DefaultResolution = std::uint16_t(Options().DpiManuValue);
    SetModelSettings(settings);
}
