// The configuration kept between runs: an INI file of the user's (QSettings, organisation
// "Quorvex", application "Lumenquiltworks 98"; the groups are the sections WindowPos,
// FileHistory, ProdInfo, Settings, Templates, Pages, Frames, Text). Every value is text:
// booleans "1"/"0" (any text but "0" reads as true), numbers in decimal, paths relative to the
// data folder where they lie inside it.
//
// The options go to Options() (model/LQOptions.h); what only the main window applies (its
// placement, the file history, the data files of the pools, its tool bars) comes back as
// plain values in TLQConfiguration. Read once when the main window is first shown, written
// once when it closes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "shell/Main.h"

class QSettings;
class QWidget;

// The user's data folder (templates, pool sets, layouts, images; below $XDG_DATA_HOME), with a
// trailing "/". The program folder is read-only: everything the user changes lives here.
QString DataFolder();
// The data shipped with the program (share/lumquil/data beside the program's folder, in the
// build tree as in an installation), with a trailing "/".
QString ShippedDataFolder();
// Copies every shipped file that the data folder lacks (the first start copies them all) and
// makes the folders for images and layouts. Never replaces a file the user has. False when
// the data folder cannot be made or a file cannot be copied.
bool SeedDataFolder();

// The last layout folder ("TemplatesDir"), with a trailing "/": the layout open dialogs, the
// save dialog's layout and bitmap types and the template pool's import start there. Empty
// (never read): data folder + language text 1059.
QString LastLayoutFolder();
// A layout file was opened or saved: its folder becomes the last layout folder.
void RememberLayoutFolder(const QString& layoutFile);

// A path as it is stored: relative to the data folder when it lies inside it.
QString StoredPath(const QString& path);
// A stored path made absolute: a relative one lies in the data folder.
QString AbsoluteDataPath(const QString& stored);

// The four data files and folders the pools are loaded from.
enum class TDataKind { Templates, Pages, Frames, Texts };
// The kind's name in the configuration's sense: "QTS" (a folder), "QPS", "QFS", "QXS" (files).
QString DataKindName(TDataKind kind);
// The default, absolute: data folder + language text 1061 (templates), 1063 (pages), 1062
// (frames), 1064 (texts).
QString DefaultDataPath(TDataKind kind);

// The path made absolute (relative to the data folder) when it exists as the kind wants (a
// folder for the templates, else a file). Otherwise asks with TDlgStartFiles: "Standard" gives
// the default, "Auswählen" a folder or file dialog (cancelled: empty), "Ignorieren" empty (that
// pool stays empty). `parent` is the dialogs' parent.
QString CheckDataPath(TDataKind kind, const QString& path, QWidget* parent = nullptr);

// What the configuration holds besides Options().
struct TLQConfiguration {
    TWindowPlacement Window;      // a first start's: maximized, 639 × 479 when restored
    QStringList FileHistory;      // menu order, at most 5; reading keeps only files that exist
    int TemplateCategory = 0;     // index of the selected template category tab
    // The data paths the pools load from, absolute; empty: that pool stays empty. Reading
    // passes each through CheckDataPath.
    QString PagesFile, FramesFile, TextFile;  // the template folder is Options().TemplatesFolder
    QByteArray ToolBarState;      // the main window's tool bars, as QMainWindow::saveState gives it
    // Values kept only so that they are written back as read; they have no effect.
    QString GridSize, ShowGrid = QStringLiteral("1"), SaveThreaded = QStringLiteral("0");
    // The values that could not be read and fell back to their defaults ("Group/Key").
    QStringList Unreadable;
};

// The user's configuration file (created on the first write).
std::unique_ptr<QSettings> OpenConfiguration();
// The file of the older program generation, read once when there is no configuration yet.
std::unique_ptr<QSettings> OpenOlderConfiguration();

// Reads every value on its own: a missing value gives its default, an unreadable one (not a
// number, out of its range) its default and a name in Unreadable, and the others are read all
// the same. Fills Options() and the model's settings, checks the data paths (CheckDataPath,
// which may ask) and shows one warning naming the unreadable values. The language must be
// loaded: the unit's default follows it.
TLQConfiguration ReadConfiguration(QWidget* parent = nullptr);

// Saves one pool's set file that the user chose to save at exit; reports its own errors and
// answers whether it succeeded.
using TLQPoolSave = std::function<bool()>;

// Saves the pools' set files first (the user's pools are data): when one cannot be saved,
// asks (text 1341) whether to close all the same and answers false, writing nothing else, when
// the user says no. Then writes the configuration; when that fails, shows text 1339 and
// answers true (the program still ends).
bool WriteConfiguration(const TLQConfiguration& config, const std::vector<TLQPoolSave>& pools = {});

// Applies the options the document model reads (unit, working resolution) to its settings.
void ApplyOptionsToModel();
