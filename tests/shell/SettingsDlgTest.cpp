// The settings dialog, used as a person uses it: clicks on tabs, radio buttons and check boxes,
// keys in spin boxes and lists, and the dialogs it opens.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include "model/LQTmpl.h"
#include "platform/Color.h"
#include "shell/Configuration.h"
#include "shell/Help.h"
#include "shell/Settings.h"
#include "tests/shell/ShellFixtures.h"

namespace {

// Each test starts from a seeded data folder, with the templates folder pointing at its "Vorlagen"
// subfolder, so the template-folder tests begin with the shipped templates.
class SettingsDialog : public shellfixture::ShellTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SeedDataFolder());
        Options().TemplatesFolder = DataFolder() + "Vorlagen";
    }
};

// Clicks at x = 6, halfway down the widget, so a wide check box or radio button is hit near its
// start rather than somewhere across its full width.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }

// Changes page by clicking the tab, as a user would, and stops the test if that tab did not become
// current.
void openPage(TSettingsDlg& dlg, int page) {
    QTabBar* tabs = dlg.Pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    ASSERT_EQ(dlg.Pages->currentIndex(), page);
}

// Replaces a spin box's text as a person does: select all, type.
void typeInto(QAbstractSpinBox* spin, const QString& text) {
    spin->setFocus();
    // Ctrl+A selects the whole text so the typed digits replace the old value; without it, typing
    // 90 into a box showing 100 would produce a different number.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, text);
}

// Options on this path are written to Options() as each control changes, and each change is
// announced by its own signal, counted by the spies below.
TEST_F(SettingsDialog, LiveOptionsTakeEffectAtOnceAndAreAnnounced) {
    TSettingsDlg dlg;
    dlg.show();
    QSignalSpy columns(&dlg, &TSettingsDlg::PoolGridColsChanged);
    QSignalSpy threaded(&dlg, &TSettingsDlg::PrintThreadedChanged);
    QSignalSpy unit(&dlg, &TSettingsDlg::UnitChanged);
    QSignalSpy crop(&dlg, &TSettingsDlg::CropFrameChanged);

    dlg.PoolGridColsSpin->setFocus();
    // One Down step lowers the column count to 4; the new value goes to Options() at once, and the
    // signal carries it as its first argument.
    QTest::keyClick(dlg.PoolGridColsSpin, Qt::Key_Down);
    EXPECT_EQ(Options().PoolGridCols, 4);
    ASSERT_EQ(columns.count(), 1);
    EXPECT_EQ(columns[0][0].toInt(), 4);
    click(dlg.PrintThreadedCheck);
    EXPECT_TRUE(Options().PrintThreaded);
    EXPECT_EQ(threaded.count(), 1);

    // The unit relabels the grid fields and shows the same size in the other unit.
    openPage(dlg, TSettingsDlg::Measures);
    EXPECT_EQ(dlg.GridXUnit->text(), "cm");
    EXPECT_DOUBLE_EQ(dlg.GridXSpin->value(), 0.5);
    click(dlg.InchRadio);
    // The unit is written both to the options and to the model settings' DisplayUnit.
    EXPECT_EQ(Options().Unit, 2);
    EXPECT_EQ(ModelSettings().DisplayUnit, 2);
    EXPECT_EQ(unit.count(), 1);
    EXPECT_EQ(dlg.GridXUnit->text(), "Inch");
    // The 0.5 cm grid is shown in inches as 0.5 / 2.54 ≈ 0.197, which is displayed as 0.2.
    EXPECT_DOUBLE_EQ(dlg.GridXSpin->value(), 0.2);
    click(dlg.MetricRadio);
    // Switching back shows 0.5 again, not 0.2 × 2.54 = 0.508, so the centimetre value must come
    // from the stored size rather than from the rounded inch value.
    EXPECT_DOUBLE_EQ(dlg.GridXSpin->value(), 0.5);  // centimetres kept, not rounded twice
    EXPECT_EQ(unit.count(), 2);

    openPage(dlg, TSettingsDlg::Cropping);
    click(dlg.CropXorCheck);
    EXPECT_FALSE(Options().CutFrameXOR);
    click(dlg.CropFixRadios[4]);
    EXPECT_EQ(Options().CutFrameFixPoint, 4);
    click(dlg.CropArangeRadios[3]);
    EXPECT_EQ(Options().CutFrameArange, 3);
    dlg.CropThicknessSpin->setFocus();
    QTest::keyClick(dlg.CropThicknessSpin, Qt::Key_Up);
    EXPECT_EQ(Options().CutFrameThickness, 2);
    // Four crop changes so far: XOR, fix point, arrangement and thickness each emitted
    // CropFrameChanged once.
    EXPECT_EQ(crop.count(), 4);
    // The colour dialog: a colour typed into its HTML field and taken with Enter.
    shellfixture::Later([] {
        auto* colours = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(colours, nullptr);
        QLineEdit* html = nullptr;
        // The HTML field is recognised as the line edit whose text starts with '#'.
        for (QLineEdit* e : colours->findChildren<QLineEdit*>())
            if (e->text().startsWith('#')) html = e;
        ASSERT_NE(html, nullptr);
        html->setFocus();
        QTest::keyClick(html, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(html, "#3366cc");
        QTest::keyClick(html, Qt::Key_Return);
    });
    click(dlg.CropColorBtn);
    EXPECT_EQ(Options().CutFrameColor, std::int32_t(lqp::rgb(0x33, 0x66, 0xcc)));
    EXPECT_EQ(crop.count(), 5);
    EXPECT_EQ(dlg.CropColorSwatch->palette().color(QPalette::Window), QColor("#3366cc"));

    // Cancel keeps what took effect at once and drops the rest.
    openPage(dlg, TSettingsDlg::Graphics);
    typeInto(dlg.JpegQualitySpin, "42");
    click(dlg.CancelBtn);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // After Cancel, the typed JPEG quality of 42 is dropped and 100 remains, while the live column
    // count and crop fix point stay as they were set.
    EXPECT_EQ(Options().JPGQuality, 100);
    EXPECT_EQ(Options().PoolGridCols, 4);
    EXPECT_EQ(Options().CutFrameFixPoint, 4);
}

TEST_F(SettingsDialog, OkTakesOverWhatEveryPageShows) {
    // 450 is not one of the listed values, so the combo shows the item whose range holds it.
    Options().ResampleDpi = 450;  // shown as the item whose range holds it: "500 dpi"
    TSettingsDlg dlg;
    dlg.show();
    QSignalSpy grid(&dlg, &TSettingsDlg::GridChanged);
    QSignalSpy taken(&dlg, &TSettingsDlg::OptionsTaken);

    click(dlg.ScanRadios[0]);
    openPage(dlg, TSettingsDlg::Measures);
    typeInto(dlg.GridXSpin, "2");
    typeInto(dlg.GridYSpin, "1.5");
    openPage(dlg, TSettingsDlg::Graphics);
    typeInto(dlg.JpegSmoothSpin, "40");
    typeInto(dlg.JpegQualitySpin, "90");
    typeInto(dlg.CvpGammaSpin, "25");
    dlg.TiffPackCombo->setFocus();
    QTest::keyClick(dlg.TiffPackCombo, Qt::Key_Down);
    QTest::keyClick(dlg.TiffPackCombo, Qt::Key_Down);
    click(dlg.PngInterlacedCheck);
    click(dlg.PcdRadios[1]);
    // This radio button is disabled, so the click changes nothing and PCDResolution stays 1 from
    // the previous click.
    click(dlg.PcdRadios[4]);  // not offered: disabled
    openPage(dlg, TSettingsDlg::Saving);
    click(dlg.AutoSaveImgCheck);
    click(dlg.SaveImgRadios[1]);
    dlg.SaveImgExtCombo->setFocus();
    // Four Down steps move the extension combo to index 4, which OK stores as SaveImgExt.
    for (int i = 0; i < 4; ++i) QTest::keyClick(dlg.SaveImgExtCombo, Qt::Key_Down);
    openPage(dlg, TSettingsDlg::Resources);
    EXPECT_EQ(dlg.ResampleDpiCombo->currentText(), "500 dpi");
    dlg.DrawQualitySlider->setFocus();
    QTest::keyClick(dlg.DrawQualitySlider, Qt::Key_Right);
    EXPECT_FALSE(dlg.DpiManuSpin->isEnabled());
    // The manual dpi spin box stays disabled until its radio button is chosen.
    click(dlg.DpiManuRadio);
    EXPECT_TRUE(dlg.DpiManuSpin->isEnabled());
    typeInto(dlg.DpiManuSpin, "600");
    dlg.ResampleAlgoCombo->setFocus();
    QTest::keyClick(dlg.ResampleAlgoCombo, Qt::Key_Up);
    dlg.ResampleDpiCombo->setFocus();
    QTest::keyClick(dlg.ResampleDpiCombo, Qt::Key_Down);
    // Two steps down from "500 dpi" end on the item that OK stores as 800.
    QTest::keyClick(dlg.ResampleDpiCombo, Qt::Key_Down);
    click(dlg.ImgEditUndoCheck);
    click(dlg.ResampleAntialiasCheck);
    EXPECT_EQ(taken.count(), 0);
    // Neither OptionsTaken nor any value on these pages is applied until OK.
    EXPECT_EQ(Options().JPGQuality, 100);  // nothing of this is taken before OK

    click(dlg.OkBtn);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(taken.count(), 1);
    // GridChanged fires once for OK even though both the width and the height changed.
    EXPECT_EQ(grid.count(), 1);
    const TLQOptions& o = Options();
    EXPECT_EQ(o.ImgScanOpt, 0);
    EXPECT_FLOAT_EQ(o.GridWidth, 2.0f);
    EXPECT_FLOAT_EQ(o.GridHeight, 1.5f);
    EXPECT_EQ(o.JPGSmooth, 40);
    EXPECT_EQ(o.JPGQuality, 90);
    EXPECT_EQ(o.CVPGamma, 25);
    EXPECT_EQ(o.TiffPack, 2);
    EXPECT_TRUE(o.PNGInterlaced);
    EXPECT_EQ(o.PCDResolution, 1);
    EXPECT_FALSE(o.AutoSaveImg);
    EXPECT_EQ(o.SaveImgOpt, 1);
    // With automatic image saving unchecked and save option 1 chosen, SaveImageMode() reports mode
    // 3.
    EXPECT_EQ(o.SaveImageMode(), 3);
    EXPECT_EQ(o.SaveImgExt, 4);
    EXPECT_EQ(o.DrawQuality, 2);
    EXPECT_FALSE(o.DpiAuto);
    EXPECT_EQ(o.DpiManuValue, 600);
    EXPECT_EQ(o.ResampleAlgo, 3);
    EXPECT_EQ(o.ResampleDpi, 800);
    EXPECT_FALSE(o.ImgEditUndo);
    EXPECT_TRUE(o.ResampleAntialias);
    // Choosing a manual dpi of 600 also reaches the model settings: the printer resolution is no
    // longer used, and 600 becomes the default resolution.
    EXPECT_FALSE(ModelSettings().UsePrinterResolution);
    EXPECT_EQ(ModelSettings().DefaultResolution, 600);
}

TEST_F(SettingsDialog, TheResolutionLimitShowsTheItemWhoseRangeHoldsTheValue) {
    // Each value selects the smallest listed item not below it: 0 shows the unlimited item, 101
    // shows 200 dpi, 601 shows 800 dpi and 1001 shows 1440 dpi.
    const std::pair<int, const char*> cases[] = {{0, "Unbegrenzt"}, {1, "100 dpi"},   {100, "100 dpi"},   {101, "200 dpi"},
                                                 {450, "500 dpi"}, {601, "800 dpi"}, {1000, "1000 dpi"}, {1001, "1440 dpi"},
                                                 {1440, "1440 dpi"}};
    for (const auto& [dpi, item] : cases) {
        Options().ResampleDpi = dpi;
        TSettingsDlg dlg;
        EXPECT_EQ(dlg.ResampleDpiCombo->currentText(), QString::fromUtf8(item)) << dpi;
    }
}

// Chooses `folder` in the folder dialog that "Auswählen" opens.
void chooseInFolderDialog(const QString& folder) {
    // The folder dialog opens modally from the button click, so the answer is queued before that
    // click.
    shellfixture::Later([folder] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(folder);  // pasted: typed key by key, the dialog's completer takes over
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

TEST_F(SettingsDialog, AChosenTemplateFolderWithoutCategoriesIsRefused) {
    const QString shipped = Options().TemplatesFolder;
    // Both folders live in the fixture's temporary cache: "leer" has no subfolders, while "eigene"
    // has one category folder, "Karten".
    const QString empty = QString::fromStdString(cache.file("leer"));
    const QString mine = QString::fromStdString(cache.file("eigene"));
    QDir().mkpath(empty);
    QDir().mkpath(mine + "/Karten");
    TLQTemplateList pool;
    pool.LoadFolder(shipped);
    const std::size_t shippedCategories = pool.Categories.size();
    TSettingsDlg dlg(&pool);
    dlg.show();
    QSignalSpy changed(&dlg, &TSettingsDlg::TemplatesFolderChanged);
    EXPECT_EQ(dlg.TemplateFolderEdit->text(), shipped);

    chooseInFolderDialog(empty);
    click(dlg.TemplateFolderBtn);
    // The empty folder is refused with catalog message 1327. The options, the edit field and the
    // template pool all keep the shipped folder and its categories.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(QString::fromStdString(messages.shown[0].text), LangString(1327));
    EXPECT_EQ(Options().TemplatesFolder, shipped);
    EXPECT_EQ(dlg.TemplateFolderEdit->text(), shipped);
    EXPECT_EQ(pool.Categories.size(), shippedCategories);

    // The folder is chosen with a trailing slash but stored without it, and the pool is reloaded
    // from it with its single category.
    chooseInFolderDialog(mine + "/");
    click(dlg.TemplateFolderBtn);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(Options().TemplatesFolder, mine);
    ASSERT_EQ(pool.Categories.size(), 1u);
    EXPECT_EQ(pool.Categories[0]->Name, "Karten");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last()[0].toString(), mine);

    // A folder typed into the field is taken with OK when it exists.
    dlg.TemplateFolderEdit->setFocus();
    QTest::keyClick(dlg.TemplateFolderEdit, Qt::Key_A, Qt::ControlModifier);
    // A typed folder is only taken when OK is pressed; here the shipped folder is typed back in,
    // and the pool returns to its shipped categories.
    QTest::keyClicks(dlg.TemplateFolderEdit, shipped);
    click(dlg.OkBtn);
    EXPECT_EQ(Options().TemplatesFolder, shipped);
    EXPECT_EQ(pool.Categories.size(), shippedCategories);
}

TEST_F(SettingsDialog, TheDialogSpeaksTheCatalogsLanguage) {
    // After switching to the English catalog, labels match either literal English text or the
    // catalog string of the given number.
    UseLanguage("en");
    TSettingsDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Settings");
    const QStringList tabs = {"General", "Dimensions", "Graphics", "Cropping", "Saving", "Resources"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dlg.Pages->tabText(i), tabs[i]);
    EXPECT_EQ(dlg.ResampleAntialiasCheck->text(), "&Smooth when reducing (antialiasing)");
    EXPECT_FALSE(dlg.ResampleAntialiasCheck->toolTip().isEmpty());
    EXPECT_EQ(dlg.ScanRadios[1]->text(), LangString(1320));
    EXPECT_EQ(dlg.ResampleAlgoCombo->itemText(0), LangString(1326));
    EXPECT_EQ(dlg.TiffPackCombo->itemText(0), LangString(1020));
    EXPECT_EQ(dlg.SaveImgRadios[3]->text(), "All images except: those already saved on disk");
    EXPECT_TRUE(dlg.SaveThreadedCheck->isHidden());
}

TEST_F(SettingsDialog, F1OpensTheHelpOfThePageShown) {
    TSettingsDlg dlg;
    dlg.show();
    openPage(dlg, TSettingsDlg::Cropping);
    // F1 opens the help page for the tab currently shown: settings.html with the "cropping"
    // fragment, whose text is checked against the German help.
    QTest::keyClick(&dlg, Qt::Key_F1);
    THelpWindow* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = qobject_cast<THelpWindow*>(w)) help = h;
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->Browser->source().fileName(), "settings.html");
    EXPECT_EQ(help->Browser->source().fragment(), "cropping");
    EXPECT_TRUE(help->Browser->toPlainText().contains(QString::fromUtf8("Ausschnittsfixpunkt")));
}

TEST_F(SettingsDialog, ShowSettingsOpensTheAskedPage) {
    // ShowSettings runs the dialog modally, so the queued check reads the current page from inside
    // it and then presses Cancel, which makes ShowSettings return Rejected.
    for (int page : {0, 2, 4}) {
        int shown = -1;
        shellfixture::Later([&] {
            auto* dlg = qobject_cast<TSettingsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            shown = dlg->Pages->currentIndex();
            click(dlg->CancelBtn);
        });
        EXPECT_EQ(ShowSettings(page), QDialog::Rejected);
        EXPECT_EQ(shown, page);
    }
}

}  // namespace
