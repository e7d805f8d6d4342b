// The configuration: every value written and read back, defaults that follow the language,
// values read one by one so that a damaged one costs only itself, the data folder seeded from
// the shipped data, and the start warning for a missing data path, used through its buttons.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>

#include "model/LQTmpl.h"
#include "shell/Configuration.h"
#include "shell/ConfigurationDlg.h"
#include "shell/ConfigurationMain.h"
#include "shell/Help.h"
#include "shell/LayoutSaveDialogs.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "tests/model/PixelFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "view/Bereich.h"
#include "view/Vorlage.h"
#include "view/VorlageSave.h"

namespace {

using Configuration = shellfixture::ShellTest;

// Returns the whole file as UTF-8 text, or an empty string when it cannot be opened, so a missing
// configuration makes every later contains() check fail instead of stopping the test.
QString iniText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Creates the parent folder first because QFile does not create folders; Truncate replaces any
// earlier content. A failed ASSERT here only leaves this helper, and the test goes on.
void writeIni(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// Options that differ from the defaults in every field.
TLQOptions unusualOptions(const QString& data) {
    TLQOptions o;
    // Folders are built below the data folder so that the write can store them relative to it:
    // this one is stored as "FileName=Vorlagen".
    o.TemplatesFolder = data + "Vorlagen";
    o.PoolGridCols = 3;
    o.PrintThreaded = true;
    o.ShowControls = false;
    o.ImgScanOpt = 2;
    // Unit 2 is stored as "Metric=Inch", and after the read it becomes the model's DisplayUnit 2.
    o.Unit = 2;
    // Grid sizes are stored in hundredths: 1.25 becomes "GridWidth=125" and 0.75 becomes
    // "GridHeight=75".
    o.GridWidth = 1.25f;
    o.GridHeight = 0.75f;
    o.GridEnabled = false;
    o.JPGSmooth = 30;
    o.JPGQuality = 77;
    o.CVPGamma = 22;
    o.TiffPack = 4;
    o.PNGInterlaced = true;
    o.PCDResolution = 2;
    o.CutFrameXOR = false;
    o.CutFrameColor = 0x00336699;
    o.CutFrameThickness = 4;
    o.CutFrameSize = 60;
    o.CutFrameArange = 1;
    o.CutFrameFixPoint = 8;
    o.AutoSaveImg = false;
    o.SaveImgOpt = 1;
    o.SaveImgExt = 4;
    o.SaveAsBmpDpi = 150;
    o.DrawQuality = 2;
    // DpiAuto false is stored as "DpiManu=1"; with DpiManuValue 600, the model ends up with
    // UsePrinterResolution false and DefaultResolution 600.
    o.DpiAuto = false;
    o.DpiManuValue = 600;
    o.ResampleAlgo = 6;
    o.ResampleDpi = 800;
    o.ResampleAntialias = true;
    o.ImgEditUndo = false;
    o.ShowMainToolbar = false;
    o.ShowFrameToolbar = false;
    o.ShowTextToolbar = false;
    o.ShowTemplatePreview = true;
    o.ShowRulers = false;
    o.ShowPrintable = false;
    o.ShowTips = false;
    o.ImageSortOpt = 5;
    o.ImagesDir = data + "Bilder/";
    o.ImagesSaveDir = data + "Layouts/";
    o.TemplatesDir = data + "Layouts/";
    // This folder lies outside the data folder, so it stays absolute: "SaveDir=/srv/ablage".
    o.SaveDir = "/srv/ablage";
    o.ScanDevice = "test:1";
    return o;
}

TEST_F(Configuration, EveryValueSurvivesAWriteAndARead) {
    ASSERT_TRUE(SeedDataFolder());
    const QString data = DataFolder();
    const TLQOptions chosen = unusualOptions(data);
    // WriteConfiguration takes the option values from the shared Options(), so they are set there
    // before the write.
    Options() = chosen;
    TLQConfiguration config;
    config.Window = {40, 30, 900, 700, false};
    config.FileHistory = {data + "Daten/Standard.qfs", data + "Daten/Standard.qps"};
    config.TemplateCategory = 3;
    config.PagesFile = data + "Daten/Standard.qps";
    config.FramesFile = data + "Daten/Standard.qfs";
    config.TextFile = data + "Daten/Standard.qxs";
    // The tool bar state holds non-text bytes; the explicit length 11 (2 control bytes plus 9
    // characters) keeps all of them, and the read must give back the same bytes.
    config.ToolBarState = QByteArray("\x01\x02tool bars", 11);
    ASSERT_TRUE(WriteConfiguration(config));

    // What is stored: text values, paths below the data folder relative to it.
    const QString ini = iniText(configFile());
    // Some single options are spread over several flag keys (SaveImgOpt2, SaveImgOpt3, PCDOpt3),
    // so a few of those keys are checked as well as the plain values.
    for (const char* line : {"Metric=Inch", "GridWidth=125", "GridHeight=75", "PrintThreaded=1", "ShowControls=0",
                             "SaveImgOpt2=1", "SaveImgOpt3=0", "PCDOpt3=1", "DpiManu=1", "FileName=Vorlagen",
                             "FileName=Daten/Standard.qps", "ImagesDir=Bilder/", "SaveDir=/srv/ablage", "ScanDevice=test:1", "FitToPage=0",
                             "State=normal", "Version=98.170"})
        EXPECT_TRUE(ini.contains(QLatin1String(line))) << line << "\n" << ini.toStdString();

    // Both shared objects are reset first, so only the read can restore them; otherwise leftovers
    // from the write could pass the comparisons.
    Options() = TLQOptions();
    SetModelSettings(TLQModelSettings());
    const TLQConfiguration read = ReadConfiguration();
    EXPECT_EQ(Options(), chosen);
    EXPECT_EQ(read.Window, config.Window);
    EXPECT_EQ(read.FileHistory, config.FileHistory);
    EXPECT_EQ(read.TemplateCategory, 3);
    EXPECT_EQ(read.PagesFile, config.PagesFile);
    EXPECT_EQ(read.FramesFile, config.FramesFile);
    EXPECT_EQ(read.TextFile, config.TextFile);
    EXPECT_EQ(read.ToolBarState, config.ToolBarState);
    EXPECT_TRUE(read.Unreadable.isEmpty());
    EXPECT_TRUE(messages.shown.empty());
    // The model follows the options it reads.
    EXPECT_EQ(ModelSettings().DisplayUnit, 2);
    EXPECT_FALSE(ModelSettings().UsePrinterResolution);
    EXPECT_EQ(ModelSettings().DefaultResolution, 600);
}

TEST_F(Configuration, AFirstStartStoresTheUnitOfTheCatalogsLanguage) {
    // Each round deletes the configuration, so every read is a first start; English must store
    // inches and German centimetres.
    for (const auto& [code, unit] : {std::pair{"en", "Metric=Inch"}, std::pair{"de", "Metric=CM"}}) {
        QFile::remove(configFile());
        UseLanguage(code);
        ASSERT_TRUE(SeedDataFolder());
        // Options are reset so the unit comes from the read of this round, not from the one
        // before.
        Options() = TLQOptions();
        ReadConfiguration();
        ASSERT_TRUE(WriteConfiguration(TLQConfiguration{}));
        EXPECT_TRUE(iniText(configFile()).contains(QLatin1String(unit))) << code;
    }
}

TEST_F(Configuration, AnUnreadableValueCostsOnlyItselfAndTheUsersValuesSurviveTheNextExit) {
    ASSERT_TRUE(SeedDataFolder());
    // GridWidth is not a number, PoolGridCols=99 and Height=-3 are rejected, and CutFrameSize=12.5
    // is not a whole number; the other values are good and must be kept.
    writeIni(configFile(),
             "[Settings]\nJPGQuality=77\nGridWidth=abc\nGridHeight=125\nPoolGridCols=99\nMetric=Inch\nResampleAlgo=6\n"
             "CutFrameSize=12.5\nShowTips=0\n[WindowPos]\nWidth=800\nHeight=-3\n");
    const TLQConfiguration read = ReadConfiguration();
    // QStringList equality depends on order, so this also fixes the order in which the rejected
    // keys are collected.
    EXPECT_EQ(read.Unreadable, QStringList({"WindowPos/Height", "Settings/PoolGridCols", "Settings/CutFrameSize", "Settings/GridWidth"}));
    const TLQOptions defaults;
    EXPECT_EQ(Options().GridWidth, defaults.GridWidth);
    EXPECT_EQ(Options().PoolGridCols, defaults.PoolGridCols);
    EXPECT_EQ(Options().CutFrameSize, defaults.CutFrameSize);
    EXPECT_EQ(Options().JPGQuality, 77);
    // The stored 125 is read back as 1.25, in hundredths like the write.
    EXPECT_EQ(Options().GridHeight, 1.25f);
    EXPECT_EQ(Options().Unit, 2);
    EXPECT_EQ(Options().ResampleAlgo, 6);
    EXPECT_FALSE(Options().ShowTips);
    EXPECT_EQ(read.Window.Width, 800);
    // The rejected height falls back to 479, while the good width 800 is kept.
    EXPECT_EQ(read.Window.Height, 479);
    // One warning that names every value that fell back.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, lqp::MsgIcon::Warning);
    EXPECT_NE(messages.shown[0].text.find("Settings/GridWidth"), std::string::npos);
    EXPECT_NE(messages.shown[0].text.find("Settings/PoolGridCols"), std::string::npos);

    // Writing back what was read stores the users' good values unchanged and the defaults in place
    // of the rejected ones: GridWidth=50 is 0.5 in hundredths.
    ASSERT_TRUE(WriteConfiguration(read));
    const QString ini = iniText(configFile());
    for (const char* line : {"JPGQuality=77", "GridHeight=125", "Metric=Inch", "ResampleAlgo=6", "ShowTips=0", "GridWidth=50", "PoolGridCols=5"})
        EXPECT_TRUE(ini.contains(QLatin1String(line))) << line;
}

TEST_F(Configuration, PathsAndRememberedFoldersFollowTheirRules) {
    ASSERT_TRUE(SeedDataFolder());
    const QString data = DataFolder();
    // The pages file is copied outside the data folder and exists, so its absolute path is kept
    // rather than replaced by the default.
    const QString elsewhere = QString::fromStdString(cache.file("Seiten.qps"));
    ASSERT_TRUE(QFile::copy(data + "Daten/Standard.qps", elsewhere));
    QDir().mkpath(data + "Fotos");
    // "Fotos" exists but has no trailing slash, and the save folder does not exist; both fall back
    // to the data folder. "Layouts/" exists and ends in a slash, so it is kept.
    writeIni(configFile(), "[Templates]\nFileName=Vorlagen\n[Pages]\nFileName=" + elsewhere +
                               "\n[Settings]\nImagesDir=Fotos\nImagesSaveDir=/gibt/es/nicht/\nTemplatesDir=Layouts/\n");
    const TLQConfiguration read = ReadConfiguration();
    EXPECT_EQ(Options().TemplatesFolder, data + "Vorlagen");   // a bare name lies in the data folder
    EXPECT_EQ(read.PagesFile, elsewhere);                        // an absolute path is used as it is
    EXPECT_EQ(read.FramesFile, data + "Daten/Standard.qfs");     // absent: the default
    EXPECT_EQ(Options().ImagesDir, data);                        // exists, but not written as a folder
    EXPECT_EQ(Options().ImagesSaveDir, data);                    // does not exist
    EXPECT_EQ(Options().TemplatesDir, data + "Layouts/");
    // None of these fallbacks shows a warning.
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Configuration, AnOlderConfigurationIsReadOnceWithoutItsDataPaths) {
    ASSERT_TRUE(SeedDataFolder());
    // The older file lies in the same folder as the new configuration and is read only while the
    // new one is missing.
    const QString older = QFileInfo(configFile()).absolutePath() + "/Lumenquiltworks 97 (gr).ini";
    writeIni(older, "[Settings]\nJPGQuality=55\n[Templates]\nFileName=/alt/Vorlagen\n");
    ReadConfiguration();
    EXPECT_EQ(Options().JPGQuality, 55);
    // The older file's template path is ignored; the default below the data folder is used
    // instead.
    EXPECT_EQ(Options().TemplatesFolder, DataFolder() + "Vorlagen");
    ASSERT_TRUE(WriteConfiguration(TLQConfiguration{}));
    EXPECT_TRUE(QFileInfo::exists(configFile()));
    // From now on the new configuration is read, not the older one.
    writeIni(older, "[Settings]\nJPGQuality=11\n");
    ReadConfiguration();
    EXPECT_EQ(Options().JPGQuality, 55);
}

TEST_F(Configuration, SetFilesAreWrittenFirstAndAFailureAsksBeforeClosing) {
    ASSERT_TRUE(SeedDataFolder());
    int saved = 0;
    // The first pool saves and counts, the second fails. Pools are saved in order before the
    // configuration, so the failure comes after one successful save.
    const std::vector<TLQPoolSave> pools = {[&] { ++saved; return true; }, [] { return false; }};
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::No; };
    // Answering No to the question refuses to close: the result is false and no configuration file
    // is written.
    EXPECT_FALSE(WriteConfiguration(TLQConfiguration{}, pools));
    EXPECT_EQ(saved, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].buttons, lqp::MsgButtons::YesNo);
    EXPECT_EQ(QString::fromStdString(messages.shown[0].text), LangString(1341));
    EXPECT_FALSE(QFileInfo::exists(configFile()));  // closing refused: nothing written yet

    // With Yes, the failed pool is accepted and the configuration is written.
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::Yes; };
    EXPECT_TRUE(WriteConfiguration(TLQConfiguration{}, pools));
    EXPECT_TRUE(QFileInfo::exists(configFile()));
}

TEST_F(Configuration, AConfigurationThatCannotBeWrittenIsReportedAndTheProgramStillEnds) {
    const std::string blocker = cache.file("kein-ordner");
    // A plain file stands where the settings folder would have to be created, so the write cannot
    // succeed.
    lqtest::writeFile(blocker, std::string("a file where the folder should be"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(blocker + "/sub"));
    // The write still returns true so the program can end; the failure is only reported, with
    // message 1339.
    EXPECT_TRUE(WriteConfiguration(TLQConfiguration{}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(QString::fromStdString(messages.shown[0].text), LangString(1339));
}

TEST_F(Configuration, SeedingCopiesTheShippedDataAndNeverReplacesTheUsers) {
    ASSERT_TRUE(SeedDataFolder());
    const QString data = DataFolder();
    EXPECT_TRUE(QFileInfo(data + "Daten/Standard.qxs").isFile());
    EXPECT_TRUE(QFileInfo(data + "Bilder").isDir());
    EXPECT_TRUE(QFileInfo(data + "Layouts").isDir());
    TLQTemplateList templates;
    templates.LoadFolder(data + "Vorlagen");
    EXPECT_FALSE(templates.Categories.empty());
    // The user's own text is 14 bytes long; a size of 14 after reseeding proves that seeding left
    // it alone, while the deleted frames file is copied again.
    lqtest::writeFile((data + "Daten/Standard.qxs").toStdString(), std::string("the user's own"));
    QFile::remove(data + "Daten/Standard.qfs");
    ASSERT_TRUE(SeedDataFolder());
    EXPECT_EQ(lqtest::readFile((data + "Daten/Standard.qxs").toStdString()).size(), 14u);
    EXPECT_TRUE(QFileInfo(data + "Daten/Standard.qfs").isFile());
}

// ---- The start warning, used through its buttons ---------------------------------------------------

// Clicks `button` of the warning once it is shown; for "Auswählen" then types `chosen` into
// the file dialog that follows.
void answerWarning(const char* button, const QString& chosen = {}) {
    // The click is registered before the call that opens the warning, because that call blocks;
    // inside, the warning is found as the active modal widget.
    shellfixture::Later([button, chosen] {
        auto* warning = qobject_cast<TDlgStartFiles*>(QApplication::activeModalWidget());
        ASSERT_NE(warning, nullptr);
        QPushButton* pushed = nullptr;
        // Buttons are matched by their full visible text; if several match, the last one is taken.
        for (QPushButton* b : warning->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(button)) pushed = b;
        ASSERT_NE(pushed, nullptr) << button;
        // A default-constructed QString is null, so callers that pass nothing expect no file
        // dialog.
        if (!chosen.isNull()) {
            // This is registered before the click because the click opens the file dialog modally
            // and blocks until it closes.
            shellfixture::Later([chosen] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                // The dialog's line edit is found by its object name; without it, the path cannot
                // be typed.
                auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(edit, nullptr);
                // Pasted as a whole: typed key by key, the dialog's completer takes over.
                edit->setText(chosen);
                QTest::keyClick(edit, Qt::Key_Return);
                // A dialog that has closed after Return has accepted the path.
                ASSERT_FALSE(dialog->isVisible()) << "the file dialog took the typed path";
            });
        }
        // The click comes last, so the nested file dialog step is already in place when the dialog
        // opens.
        QTest::mouseClick(pushed, Qt::LeftButton);
    });
}

TEST_F(Configuration, AMissingTemplateFolderAsksWithThreeButtons) {
    ASSERT_TRUE(SeedDataFolder());
    const QString data = DataFolder();
    const QString mine = QString::fromStdString(cache.file("meine-vorlagen"));
    QDir().mkpath(mine + "/Karten");
    const QString missing = data + "Verschoben";
    struct Case {
        const char* button;
        QString chosen;
        QString expected;
    };
    // "Standard" gives the default folder, "Auswählen" the folder typed into the file dialog, and
    // "Ignorieren" an empty string.
    for (const Case& c : {Case{"Standard", {}, data + "Vorlagen"}, Case{"Auswählen", mine, mine}, Case{"Ignorieren", {}, {}}}) {
        SCOPED_TRACE(c.button);
        answerWarning(c.button, c.chosen);
        EXPECT_EQ(CheckDataPath(TDataKind::Templates, missing), c.expected);
    }
    // As the configuration reads it: "Ignorieren" leaves the template pool empty.
    writeIni(configFile(), "[Templates]\nFileName=Verschoben\n");
    answerWarning("Ignorieren");
    ReadConfiguration();
    EXPECT_EQ(Options().TemplatesFolder, QString());
    TLQTemplateList pool;
    // Loading from the empty folder gives no categories, so the pool stays empty.
    pool.LoadFolder(Options().TemplatesFolder);
    EXPECT_TRUE(pool.Categories.empty());
}

TEST_F(Configuration, TheWarningNamesThePathAndSpeaksTheCatalogsLanguage) {
    UseLanguage("en");
    TDlgStartFiles warning(TDataKind::Pages, "/weg/Seiten.qps");
    EXPECT_EQ(warning.windowTitle(), "Warning");
    EXPECT_EQ(warning.StandardBtn->text(), "Default");
    EXPECT_EQ(warning.IgnoreBtn->text(), "Ignore");
    EXPECT_TRUE(warning.StandardBtn->isDefault());
    // The text is message 1003, the missing path on its own line, a blank line, then message 1004.
    EXPECT_EQ(warning.Message->text(), LangString(1003) + "\n/weg/Seiten.qps\n\n" + LangString(1004));
    // Escape is "Ignorieren".
    shellfixture::Later([&] { QTest::keyClick(&warning, Qt::Key_Escape); });
    warning.exec();
    EXPECT_EQ(warning.Choice(), TDlgStartFiles::Ignore);
}

// ---- In the main window ---------------------------------------------------------------------------

class MainWindowConfiguration : public Configuration {
protected:
    // The tests below put pools and a review hook into these shared objects; resetting them keeps
    // one test's state out of the next.
    void TearDown() override {
        ProgramConfiguration() = TLQProgramConfiguration();
        SetLayoutSaveReview({});
    }
};

TEST_F(MainWindowConfiguration, TheWindowReadsWhatWasStoredAndWritesWhatTheUserChanged) {
    ASSERT_TRUE(SeedDataFolder());
    const QString history = DataFolder() + "Daten/Standard.qps";
    // Last2 names a file that does not exist, so the history the window reads keeps only Last1.
    writeIni(configFile(), "[WindowPos]\nState=normal\nLeft=50\nTop=60\nWidth=700\nHeight=500\n"
                           "[FileHistory]\nLast1=" + history + "\nLast2=/gibt/es/nicht.qlt\n"
                           "[Settings]\nGridEnabled=0\nShowRulers=0\nJPGQuality=80\n");
    TMainForm form;
    InstallConfiguration(form);
    form.show();  // the first show reads the configuration
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.WindowPlacement(), (TWindowPlacement{50, 60, 700, 500, false}));
    EXPECT_EQ(form.FileHistory().Files(), QStringList({history}));
    EXPECT_FALSE(form.CommandChecked(TMainCommand::EditSnapToGrid));
    EXPECT_FALSE(form.CommandChecked(TMainCommand::ViewRulers));
    EXPECT_EQ(Options().JPGQuality, 80);

    EXPECT_TRUE(form.CommandChecked(TMainCommand::ViewClassic));
    // The user unticks "&Klassische Steuerung" in the "&Ansicht" menu, resizes and closes.
    form.Action(TMainCommand::ViewClassic)->trigger();
    EXPECT_FALSE(form.CommandChecked(TMainCommand::ViewClassic));
    form.resize(720, 510);
    // Closing the window writes the configuration, including the size changed by the user.
    EXPECT_TRUE(form.close());
    const QString ini = iniText(configFile());
    for (const char* line : {"ShowControls=0", "GridEnabled=0", "ShowRulers=0", "JPGQuality=80", "Width=720", "State=normal"})
        EXPECT_TRUE(ini.contains(QLatin1String(line))) << line << "\n" << ini.toStdString();
    // The history entry is written as its full path.
    EXPECT_TRUE(ini.contains("Last1=" + history));
}

TEST_F(MainWindowConfiguration, AnUnsavedPoolKeepsTheWindowOpenWhenTheUserSaysSo) {
    ASSERT_TRUE(SeedDataFolder());
    TMainForm form;
    InstallConfiguration(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A pool that cannot be saved makes closing ask first; with No, the window stays open and
    // nothing is written.
    ProgramConfiguration().PoolsToSave = {[] { return false; }};
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::No; };
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(QFileInfo::exists(configFile()));
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::Yes; };
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(QFileInfo::exists(configFile()));
}

TEST_F(MainWindowConfiguration, TheHelpMenuAndTheSettingsCommandOpenTheirWindows) {
    ASSERT_TRUE(SeedDataFolder());
    TMainForm form;
    InstallConfiguration(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Returns the page of the first visible help window, or an empty URL when none is shown, so a
    // missing window fails the checks.
    const auto helpShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<THelpWindow*>(w); h && h->isVisible()) return h->Browser->source();
        return QUrl();
    };
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(helpShown().fileName(), "index.html");
    form.Action(TMainCommand::HelpFaq)->trigger();
    EXPECT_EQ(helpShown().fileName(), "faq.html");
    // Shift+F1 opens help for the current step; right after start that is the "start" section of
    // steps.html.
    QTest::keyClick(&form, Qt::Key_F1, Qt::ShiftModifier);  // help on the step: the start step
    EXPECT_EQ(helpShown().fileName(), "steps.html");
    EXPECT_EQ(helpShown().fragment(), "start");

    // -1 stays if the settings dialog never appears, so the page check would fail.
    int page = -1;
    shellfixture::Later([&] {
        auto* dialog = qobject_cast<TSettingsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        page = dialog->Pages->currentIndex();
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    // The command reports it was carried out even when the dialog is cancelled; the settings open
    // on their first page.
    EXPECT_TRUE(form.ExecuteCommand(TMainCommand::EditSettings));
    EXPECT_EQ(page, 0);
}

TEST_F(MainWindowConfiguration, ALayoutSaveListsTheUnsavedImagesOverTheMainWindow) {
    ASSERT_TRUE(SeedDataFolder());
    TMainForm form;
    InstallConfiguration(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // With automatic image saving off, saving the layout lists the unsaved images and asks first.
    Options().AutoSaveImg = false;
    TVorlage view;
    view.NewLayout();
    TBereich* area = view.NewArea(4, 6, 2, 2);
    area->TmplArea().CellWidth = 6;
    area->TmplArea().CellHeight = 4;
    // The photo has no file name, so it counts as unsaved and is the one entry in the list.
    TLQImageRef photo = fixture::solidImage(QString(), 30, 20, qRgb(200, 40, 40));
    ASSERT_TRUE(area->SetImage(photo));
    view.SetModified(true);
    const QString target = dataFile("Layouts/Wand.qlt");
    QDir().mkpath(QFileInfo(target).absolutePath());

    // "Abbrechen" in the list: nothing is written.
    QWidget* parent = nullptr;
    shellfixture::Later([&] {
        auto* dialog = qobject_cast<TSaveImagesDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        parent = dialog->parentWidget();
        EXPECT_EQ(dialog->List->count(), 1);
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    // Cancelling the list fails the whole save: no layout file is written, the view stays
    // modified, and the list's parent was the main window.
    EXPECT_FALSE(view.Save(target, 2, QString()));
    EXPECT_EQ(parent, &form);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(view.Modified());

    // OK: the layout and its photo are written.
    shellfixture::Later([] {
        auto* dialog = qobject_cast<TSaveImagesDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->OkBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(view.Save(target, 2, QString()));
    EXPECT_TRUE(QFileInfo(target).isFile());
    // The photo is saved next to the layout, named after it with the suffix "_1" and a jpg
    // extension.
    EXPECT_EQ(photo->FileName, dataFile("Layouts/Wand_1.jpg"));
    EXPECT_TRUE(QFileInfo(photo->FileName).isFile());
    EXPECT_FALSE(view.Modified());
}

}  // namespace
