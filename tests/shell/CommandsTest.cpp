// The command table: which command is enabled in which state, the designed captions in the
// catalogs, the file history and the program's pictures.
#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSvgRenderer>
#include <QTabBar>

#include "shell/DynMenu.h"
#include "shell/MainStatusBar.h"
#include "shell/LQIcons.h"
#include "shell/LQLangForm.h"
#include "tests/shell/ShellFixture.h"

namespace {

using C = TMainCommand;
using shelltest::MainWindow;

// The cases below build on these default facts and change single fields through with().
TCommandFacts startStep() {
    TCommandFacts f;  // step 1: template pool, welcome view, no layout
    return f;
}

// A layout is present in the given step (3 unless stated), shown in the layout preview with the
// image pool, and has a file name, so it counts as a named layout.
TCommandFacts layoutStep(int step = 3) {
    TCommandFacts f;
    f.Step = step;
    f.LayoutSlot = kLayoutPreview;
    f.PoolSlot = kImagePool;
    f.LayoutPresent = true;
    f.LayoutFileName = QStringLiteral("/home/anna/Urlaub.qlt");
    return f;
}

// with() changes a copy and returns it, so every row starts from fresh facts. The rows show the
// limits of the rules. Zoom in works at 9.5 but not at 10. Save needs a layout that is either
// modified or carries the unnamed name "(Neu1)". A read-only layout blocks zoom out even at zoom
// 2. Area measures work in step 3 but not in step 9. Deleting the background is off while an area
// is current.
TEST(Commands, EachIsEnabledByItsRule) {
    auto with = [](TCommandFacts f, auto change) {
        change(f);
        return f;
    };
    const struct { const char* what; TCommandFacts facts; C id; bool enabled; } cases[] = {
        {"image commands in the start step", startStep(), C::ImageTurnLeft, false},
        {"image commands in the start step", startStep(), C::EffectBrightness, false},
        {"image commands with the image pool", layoutStep(), C::ImageTurnLeft, true},
        {"image commands in the single-picture view", with(startStep(), [](auto& f) { f.LayoutSlot = kSinglePicture; }), C::ImageCut, true},
        {"save an unchanged named layout", layoutStep(), C::FileSave, false},
        {"save a modified layout", with(layoutStep(), [](auto& f) { f.Modified = true; }), C::FileSave, true},
        {"save an unnamed layout", with(layoutStep(), [](auto& f) { f.LayoutFileName = "(Neu1)"; }), C::FileSave, true},
        {"save without a layout", startStep(), C::FileSave, false},
        {"open images in step 3", layoutStep(3), C::FileOpenImages, true},
        {"open images in step 9", layoutStep(9), C::FileOpenImages, true},
        {"open images in step 19", layoutStep(19), C::FileOpenImages, false},
        {"scan without a scanner", layoutStep(3), C::FileScan, false},
        {"scan with a scanner", with(layoutStep(3), [](auto& f) { f.ScannerAvailable = true; }), C::FileScan, true},
        {"zoom in below 10", with(layoutStep(), [](auto& f) { f.Zoom = 9.5f; }), C::ViewZoomIn, true},
        {"zoom in at 10", with(layoutStep(), [](auto& f) { f.Zoom = 10; }), C::ViewZoomIn, false},
        {"zoom out at 1", layoutStep(), C::ViewZoomOut, false},
        {"zoom of a read-only layout", with(layoutStep(), [](auto& f) { f.ReadOnly = true; f.Zoom = 2; }), C::ViewZoomOut, false},
        {"zoom in the single-picture view", with(startStep(), [](auto& f) { f.LayoutSlot = kSinglePicture; }), C::ViewZoomIn, true},
        {"undo in the layout", with(layoutStep(), [](auto& f) { f.CanUndo = true; }), C::EditUndo, true},
        {"undo of an effect", with(startStep(), [](auto& f) { f.Step = 10; f.EffectUndoEnabled = true; }), C::EditUndo, true},
        {"paste areas", with(startStep(), [](auto& f) { f.ClipboardHasAreas = true; }), C::EditPaste, true},
        {"cut without a selection", layoutStep(), C::EditCut, false},
        {"area measures in step 9", with(layoutStep(9), [](auto& f) { f.CurrentArea = true; }), C::LayoutAreaMeasures, false},
        {"area measures in step 3", with(layoutStep(3), [](auto& f) { f.CurrentArea = true; }), C::LayoutAreaMeasures, true},
        {"delete the background", with(layoutStep(), [](auto& f) { f.HasBackground = true; }), C::LayoutDeleteBackground, true},
        {"delete the background with an area", with(layoutStep(), [](auto& f) { f.HasBackground = f.CurrentArea = true; }), C::LayoutDeleteBackground, false},
        {"assign mirrors the step's button", with(layoutStep(), [](auto& f) { f.TakeButtonEnabled = true; }), C::LayoutAssign, true},
        {"save as text preset", with(layoutStep(), [](auto& f) { f.CurrentAreaIsText = f.TextPoolAddEnabled = true; }), C::TextSavePreset, true},
        {"the line mode", layoutStep(), C::ModeLine, false},
        {"exit", startStep(), C::FileExit, true},
    };
    // CommandEnabled depends only on the id and the facts; the what text names the row that
    // failed.
    for (const auto& c : cases) EXPECT_EQ(CommandEnabled(c.id, c.facts), c.enabled) << c.what;
}

// The facts carry over from check to check. After the loop f.Step is 20, so the zoom checks run in
// step 20. Zoom50 is hidden there in the layout preview, while Zoom10 shows once the
// single-picture view is set.
TEST(Commands, SomeAreShownOnlyWhereTheyWork) {
    TCommandFacts f = layoutStep(4);
    EXPECT_FALSE(CommandVisible(C::ViewClassic, f));
    for (int step : {1, 2, 3, 6, 8, 9, 19, 20}) {
        f.Step = step;
        EXPECT_TRUE(CommandVisible(C::ViewClassic, f)) << step;
    }
    EXPECT_FALSE(CommandVisible(C::Zoom50, f));
    EXPECT_TRUE(CommandVisible(C::Zoom100, f));
    f.LayoutSlot = kSinglePicture;
    EXPECT_TRUE(CommandVisible(C::Zoom10, f));
}

// The German catalog gives every command and menu its designed caption; the English one
// gives a caption to the same numbers.
TEST_F(MainWindow, TheCatalogsCaptionEveryCommandAndMenu) {
    // Looking up an entry by its own id must return that same entry. Entries with Tag 0 have no
    // catalog caption and are skipped. For the rest, the catalog string under CaptionId(Tag) must
    // equal the UTF-8 caption held in the table.
    for (const TCommandInfo& info : CommandTable()) {
        EXPECT_EQ(CommandInfo(info.Id).Id, info.Id);
        if (info.Tag == 0) continue;
        EXPECT_EQ(LangString(CaptionId(info.Tag)), QString::fromUtf8(info.Caption)) << info.Name;
    }
    for (const TMenuInfo& menu : MenuTable()) EXPECT_EQ(LangString(CaptionId(menu.Tag)), QString::fromUtf8(menu.Caption)) << menu.Name;
}

class EnglishWindow : public MainWindow {
protected:
    // Replaces the fixture's language, so the window loads the English catalog.
    const char* language() const override { return "en"; }
};

// The captions are read after the first show(). The tab texts are compared with catalog entries by
// number rather than with literal text.
TEST_F(EnglishWindow, TheFirstShowTranslatesMenusCommandsAndTabs) {
    TMainForm& f = show();
    EXPECT_EQ(f.Action(C::FileNew)->text(), QStringLiteral("&New"));
    EXPECT_EQ(f.Action(C::FileNew)->toolTip(), QStringLiteral("New layout"));
    EXPECT_EQ(f.Action(C::FileNew)->statusTip(), QStringLiteral("Starts a new layout"));
    EXPECT_EQ(f.Action(C::ViewZoomIn)->text(), QStringLiteral("&Zoom +"));
    EXPECT_EQ(f.Action(C::Zoom25)->text(), QStringLiteral("25 %"));
    QStringList menus;
    for (QAction* a : f.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Layout", "&Image", "&Text", "&Help"}));
    auto* tabs = f.findChild<QTabBar*>(QStringLiteral("StepControl"));
    EXPECT_EQ(tabs->tabText(0), LangString(1087));
    EXPECT_EQ(tabs->tabText(4), LangString(1095));
}

// ---- file history ---------------------------------------------------------------------------

TEST(FileHistory, ShortNamesKeepTheFirstFolderAndTheEnd) {
    // Paths of up to 25 characters stay whole; so do longer ones with three "/" or fewer.
    // Otherwise the first folder is kept, then "...", then the tail from the first "/" in the last
    // 16 characters, or from the last "/" if those 16 hold none. For the Strand path, the last 16
    // are "ommer/Strand.qlt", so the tail is "/Strand.qlt".
    const struct { const char* path; const char* shown; } cases[] = {
        {"/home/abcd/efg/layout.qlt", "/home/abcd/efg/layout.qlt"},   // 25 characters: whole
        {"/home/abcd/efg/layout1.qlt", "/home/.../efg/layout1.qlt"},  // 26 with four "/": shortened
        {"/home/abcdefghijklmnopqrstuv.qlt", "/home/abcdefghijklmnopqrstuv.qlt"},  // three "/" or fewer: whole
        {"/home/anna/Bilder/Urlaub/Sommer/Strand.qlt", "/home/.../Strand.qlt"},
        {"/home/anna/a/b/ein-sehr-langer-name.qlt", "/home/.../ein-sehr-langer-name.qlt"},  // no "/" in the last 16
    };
    for (const auto& c : cases) EXPECT_EQ(TDynMenu::ShortName(QString::fromUtf8(c.path)), QString::fromUtf8(c.shown)) << c.path;
    // These confirm the lengths the first two cases rely on, on either side of the 25-character
    // limit.
    EXPECT_EQ(QString("/home/abcd/efg/layout.qlt").size(), 25);
    EXPECT_EQ(QString("/home/abcd/efg/layout1.qlt").size(), 26);
}

// An empty name is ignored. Until five files are listed, new ones go at the end. After that, a new
// one goes first and the last one drops out. A file already listed changes nothing. FileAt and
// Entry count from 1, and FileAt(6) gives an empty string. The menu keeps one separator and five
// entries, so the count is the same after the list rotates.
TEST_F(MainWindow, TheHistoryKeepsFiveLayoutsNewestFirstOnceFull) {
    TMainForm& f = show();
    TDynMenu& history = f.FileHistory();
    QMenu* file = f.findChild<QMenu*>(QStringLiteral("MMFile"));
    const int itemsBefore = int(file->actions().size());
    history.AddFile({});
    EXPECT_EQ(history.Count(), 0);
    for (int n = 1; n <= 5; ++n) history.AddFile(QStringLiteral("/l/%1.qlt").arg(n));
    EXPECT_EQ(history.Files(), (QStringList{"/l/1.qlt", "/l/2.qlt", "/l/3.qlt", "/l/4.qlt", "/l/5.qlt"}));
    EXPECT_EQ(int(file->actions().size()), itemsBefore + 6) << "a separator and five entries at the end of the menu";
    EXPECT_TRUE(file->actions()[itemsBefore]->isSeparator());
    history.AddFile(QStringLiteral("/l/3.qlt"));  // listed already: nothing changes
    EXPECT_EQ(history.FileAt(1), QStringLiteral("/l/1.qlt"));
    history.AddFile(QStringLiteral("/l/6.qlt"));
    EXPECT_EQ(history.Files(), (QStringList{"/l/6.qlt", "/l/1.qlt", "/l/2.qlt", "/l/3.qlt", "/l/4.qlt"}));
    EXPECT_EQ(history.Entry(1)->text(), QStringLiteral("/l/6.qlt"));
    EXPECT_EQ(history.Entry(1)->statusTip(), QStringLiteral("/l/6.qlt"));
    EXPECT_EQ(history.FileAt(6), QString());
    EXPECT_EQ(int(file->actions().size()), itemsBefore + 6);
}

// RestoreFiles keeps only existing files, so only there is listed. An "&" in a path is doubled in
// the entry text, so it shows as itself. OnOpenLayoutFile is replaced to record the paths it is
// asked to open. Entry 2 is gone.qlt, added after the restore; its file was never written, so
// triggering it opens nothing.
TEST_F(MainWindow, AHistoryEntryOpensItsLayoutWhenTheFileIsThere) {
    TMainForm& f = show();
    lqtest::TempDir dir;
    const QString there = QString::fromStdString(dir.file("a&b.qlt"));
    lqtest::writeFile(dir.file("a&b.qlt"), std::string("x"));
    const QString gone = QString::fromStdString(dir.file("gone.qlt"));
    f.FileHistory().RestoreFiles({there, gone});  // start-up adds only files that exist
    EXPECT_EQ(f.FileHistory().Files(), QStringList{there});
    EXPECT_TRUE(f.FileHistory().Entry(1)->text().endsWith(QStringLiteral("a&&b.qlt"))) << "an \"&\" in a path is no mnemonic";
    QStringList opened;
    f.OnOpenLayoutFile = [&](const QString& p) {
        opened << p;
        return true;
    };
    f.UpdateCommands();
    f.FileHistory().AddFile(gone);  // listed, then deleted
    f.FileHistory().Entry(1)->trigger();
    f.FileHistory().Entry(2)->trigger();
    EXPECT_EQ(opened, QStringList{there});
}

// ---- pictures -------------------------------------------------------------------------------

int paintedPixels(const QImage& image) {
    // Counts the pixels with any alpha above zero. On an image first filled with transparent, this
    // is the area that painting touched.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

TEST(Pictures, EveryIconAndCursorIsAValidPictureThatPaintsAtTwiceTheScale) {
    // The application object must exist before any Qt painting, and InitShellResources makes the
    // ":/lumquil" resource folders readable.
    shelltest::application();
    InitShellResources();
    int files = 0;
    for (const char* folder : {":/lumquil/icons", ":/lumquil/cursors"}) {
        QDirIterator it(QLatin1String(folder), {"*.svg"});
        while (it.hasNext()) {
            const QString path = it.next();
            QSvgRenderer svg(path);
            EXPECT_TRUE(svg.isValid()) << path.toStdString();
            QImage image(svg.defaultSize() * 2, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            svg.render(&p);
            p.end();
            // Each picture, drawn at twice its default size, must cover more than a twentieth of
            // its image, so a valid but blank or tiny drawing fails.
            EXPECT_GT(paintedPixels(image), image.width() * image.height() / 20) << path.toStdString();
            ++files;
        }
    }
    // There must be at least as many files as glyphs, plus the 5 status icons and the 6 bitmap
    // cursors checked below.
    EXPECT_GE(files, kGlyphCount + 5 + 6);
    for (int i = 0; i < kGlyphCount; ++i) {
        // A 16 × 16 pixmap at device pixel ratio 2.0 is 32 × 32 real pixels, so the glyph must
        // paint at the doubled scale.
        const QPixmap twice = Glyph(i).pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(twice.size(), QSize(32, 32)) << GlyphNames()[i].toStdString();
        EXPECT_GT(paintedPixels(twice.toImage()), 40) << GlyphNames()[i].toStdString();
    }
    // An index one past the last glyph gives a null icon.
    EXPECT_TRUE(Glyph(kGlyphCount).isNull());
    for (TStatusIcon icon : {TStatusIcon::Print, TStatusIcon::Abort, TStatusIcon::Save, TStatusIcon::Load, TStatusIcon::PCCard})
        EXPECT_FALSE(StatusIcon(icon).pixmap(25, 25).isNull());
    for (int slot : {6, 7, 9, 10, 11, 12}) {
        const QCursor cursor = ScreenCursor(slot);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << slot;
        EXPECT_GT(paintedPixels(cursor.pixmap().toImage()), 40) << slot;
    }
    // Slot 8 is a standard Qt shape rather than a painted cursor.
    EXPECT_EQ(ScreenCursor(8).shape(), Qt::SizeAllCursor);
}

TEST(Pictures, TheActivityIconFollowsTheJobsThenTheLowestBit) {
    // Saving comes before printing and before the bits, and printing comes before the bits.
    // Otherwise the lowest set bit decides: bit 0 Load, bit 1 Save, bit 2 Print, bit 3 Load, bit 4
    // PCCard. For example, 0b00110 has bit 1 as its lowest, so the icon is Save. No job and no bit
    // gives None.
    const struct { bool saving, printing; unsigned bits; TStatusIcon icon; } cases[] = {
        {false, false, 0, TStatusIcon::None},   {true, true, 0b11111, TStatusIcon::Save},
        {false, true, 0b00001, TStatusIcon::Print}, {false, false, 0b00001, TStatusIcon::Load},
        {false, false, 0b00110, TStatusIcon::Save}, {false, false, 0b00100, TStatusIcon::Print},
        {false, false, 0b01000, TStatusIcon::Load}, {false, false, 0b10000, TStatusIcon::PCCard},
    };
    for (const auto& c : cases) EXPECT_EQ(ActivityIconFor(c.saving, c.printing, c.bits), c.icon) << c.bits;
}

}  // namespace
