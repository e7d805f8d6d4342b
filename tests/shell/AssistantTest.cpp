// The layout assistant in the real main window, as a person drives it: the step forms'
// buttons, the step tabs, classic and modern control, going back from an effect, the cut menu
// and the columns and rows of the layout step, and the save question before a layout is left.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include "lang/LQLang.h"
#include "model/LQTmpl.h"
#include "shell/Assistant.h"
#include "shell/ConfigurationMain.h"
#include "shell/LQLangForm.h"
#include "shell/OnePicHost.h"
#include "shell/PFrames.h"
#include "shell/PPages.h"
#include "shell/PTemplates.h"
#include "shell/PText.h"
#include "shell/SetPoolGrid.h"
#include "printing/LQPrinter.h"
#include "shell/SDesign.h"
#include "shell/SEffects.h"
#include "shell/SLayText.h"
#include "shell/SLayout.h"
#include "shell/SPages.h"
#include "shell/SPrint.h"
#include "shell/SStart.h"
#include "shell/SEditArea.h"
#include "shell/SOrder.h"
#include "shell/POrder.h"
#include "printing/LQPrintJob.h"
#include "printing/PPrintForm.h"
#include "model/LQMeasures.h"
#include "shell/ULPrev.h"
#include "tests/shell/PoolFixture.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"

namespace {

using C = TMainCommand;

class Assistant : public shelltest::MainWindow {
protected:
    void SetUp() override {
        shelltest::MainWindow::SetUp();
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        options = Options();
        Options().ImagesDir = QString::fromStdString(photos.path().string());
        previousSink = lqp::setMessageSink([this](const lqp::Message& m) {
            messages.push_back(QString::fromStdString(m.text));
            return lqp::defaultAnswer(m.buttons);
        });
        // The shipped templates and sets, as a first start finds them in the data folder.
        const QString data = QString::fromStdString(lqtest::sourceDir()) + QStringLiteral("/data/");
        Options().TemplatesFolder = data + QStringLiteral("Vorlagen");
        configuration = ProgramConfiguration().Values;
        ProgramConfiguration().Values.PagesFile = data + QStringLiteral("Daten/Standard.qps");
        ProgramConfiguration().Values.FramesFile = data + QStringLiteral("Daten/Standard.qfs");
        ProgramConfiguration().Values.TextFile = data + QStringLiteral("Daten/Standard.qxs");
        form = std::make_unique<TMainForm>();
        preview = new TLPreviewForm;
        InstallLayoutPreview(*form, *preview);
        pool = form->InstallImagePool();
        steps = InstallAssistant(*form, *preview, *pool);
        onePic = InstallPictureEditing(*form, *preview, *pool);
        form->resize(1000, 700);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        lqp::setMessageSink(previousSink);
        shelltest::MainWindow::TearDown();
        Options() = options;
        ProgramConfiguration().Values = configuration;
        unsetenv("XDG_CACHE_HOME");
    }
    TMainForm& main() { return *form; }
    TVorlage& view() { return preview->Preview(); }
    void click(QWidget* button) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void clickTab(int tab) { QTest::mouseClick(main().StepTabs(), Qt::LeftButton, {}, main().StepTabs()->tabRect(tab).center()); }
    // A page of w × h cm in the layout step, editable.
    void layoutOfPage(float w, float h) {
        TLQTemplate page;
        page.Page.Width = w;
        page.Page.Height = h;
        view().LoadTemplate(page, false);
        main().ShowStep(3);
        ASSERT_EQ(main().CurrentStep(), 3);
        ASSERT_FALSE(view().ReadOnly());
    }
    // An image area of `cols` cells of cw × ch cm at (left, top), selected by a click on it.
    TBereich* imageArea(float left, float top, float cw, float ch, int cols) {
        TBereich* area = view().NewArea(ch, cw, top, left);
        TLQTemplateArea& a = area->TmplArea();
        a.CellWidth = cw;
        a.CellHeight = ch;
        a.GapX = a.GapY = 0.5f;
        a.Cols = cols;
        a.Rows = 1;
        area->UpdateBounds(1);
        view().Selector().Clear();
        QTest::mouseClick(&view(), Qt::LeftButton, {}, area->Bounds().center());
        return area;
    }
    // A picture of w × h pixels in the pool, made its current one by a click on its cell.
    TLQImage* poolPicture(const QString& name, int w, int h) {
        const QString path = QString::fromStdString(photos.path().string()) + QLatin1Char('/') + name;
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(40, 160, 90));
        EXPECT_TRUE(image.save(path));
        TLQImage* added = pool->AddImageFromFile(path, false);
        const int index = pool->PoolCount() - 1;
        QTest::mouseClick(pool->Grid(), Qt::LeftButton, {}, pool->CellRect(index).center());
        return added;
    }

    lqtest::TempDir cache, photos;
    TLQOptions options;
    TLQConfiguration configuration;
    std::vector<QString> messages;
    lqp::MessageSink previousSink;
    TLPreviewForm* preview = nullptr;
    TPImagesForm* pool = nullptr;
    TAssistant steps;
    TLOnePicForm* onePic = nullptr;
};

TEST_F(Assistant, NeuesLayoutLeadsFromTheWelcomeViewThroughThePageStepToPlacingImagesAndPrinting) {
    QWidget* templates = steps.Pools.Templates;
    main().ShowStep(1);
    EXPECT_EQ(main().CurrentStep(), 1);
    EXPECT_EQ(main().LayoutPanel(), steps.Welcome);
    EXPECT_EQ(main().StepPanel(), steps.Start);
    EXPECT_EQ(main().PoolPanel(), templates);
    EXPECT_FALSE(main().StepTabs()->isVisible());
    EXPECT_FALSE(main().Action(C::EffectBrightness)->isEnabled());  // no image commands at the start
    // "Auswahl" follows the template pool's choice.
    EXPECT_EQ(steps.Start->TakeButton()->isEnabled(), steps.Pools.Templates->CurrentTemplate() != nullptr);

    click(steps.Start->NewBtn);
    EXPECT_EQ(main().CurrentStep(), 2);
    EXPECT_EQ(main().StepPanel(), steps.Pages);
    EXPECT_EQ(main().LayoutPanel(), preview);
    EXPECT_TRUE(preview->isVisible());
    ASSERT_TRUE(view().HasTemplate());
    EXPECT_FALSE(templates->isVisible());

    click(steps.Pages->LayoutBtn);
    EXPECT_EQ(main().CurrentStep(), 3);
    EXPECT_EQ(main().StepPanel(), steps.Layout);
    EXPECT_EQ(main().PoolPanel(), pool);
    EXPECT_TRUE(pool->isVisible());
    EXPECT_TRUE(main().StepTabs()->isVisible());
    EXPECT_EQ(main().StepTabs()->currentIndex(), 0);
    // The caption names the new layout by the one unnamed-layout word, text 1046.
    EXPECT_TRUE(main().windowTitle().contains(QStringLiteral(" - (") + LangString(1046))) << main().windowTitle().toStdString();

    // The step tabs: "Texte" is step 19 with the text pool's slot, "Bilder" step 3 again.
    clickTab(1);
    EXPECT_EQ(main().CurrentStep(), 19);
    EXPECT_EQ(main().PoolKind(), int(kTextPool));
    EXPECT_EQ(main().StepTabs()->currentIndex(), 1);
    const std::pair<int, int> tabs[] = {{2, 6}, {3, 20}, {4, 8}, {0, 3}};
    for (const auto& [tab, step] : tabs) {
        clickTab(tab);
        EXPECT_EQ(main().CurrentStep(), step) << "tab " << tab;
    }

    // "Fertig" leads to the print step; the layout is shown read-only there.
    click(steps.Layout->DoneBtn);
    EXPECT_EQ(main().CurrentStep(), 4);
    EXPECT_EQ(main().StepPanel(), steps.Print);
    EXPECT_TRUE(view().ReadOnly());
    EXPECT_FALSE(main().StepTabs()->isVisible());
    click(steps.Print->BackBtn);
    EXPECT_EQ(main().CurrentStep(), 3);
    EXPECT_FALSE(view().ReadOnly());
    ASSERT_TRUE(main().ExecuteCommand(C::ToolPrintPreview));  // "Druckvorschau"
    EXPECT_EQ(main().CurrentStep(), 4);
    // Entering the page step applied the printer's current paper when a printer is installed;
    // that change is asked about, otherwise nothing changed and nothing is asked.
    const bool changed = view().Modified();
    bool asked = false;
    if (changed) pooltest::onNextDialog([&asked](QWidget* dialog) { asked = true; pooltest::clickResult(dialog, 1); });
    click(steps.Print->StartBtn);
    EXPECT_EQ(asked, changed);
    EXPECT_EQ(main().CurrentStep(), 1);
    EXPECT_EQ(main().LayoutPanel(), steps.Welcome);
}

TEST_F(Assistant, ModernControlReplacesTheLayoutStepsByStepNineAndClassicGoesBackToStepThree) {
    layoutOfPage(21, 29.7f);
    auto* workBar = main().findChild<QWidget*>(QStringLiteral("WorkBar"));
    auto* poolBar = main().findChild<QDockWidget*>();
    ASSERT_TRUE(workBar && poolBar);
    click(main().ModernButton());  // "BitBtn1" toggles "&Klassische Steuerung"
    EXPECT_FALSE(main().CommandChecked(C::ViewClassic));
    EXPECT_EQ(main().CurrentStep(), 9);
    EXPECT_FALSE(workBar->isVisible());
    EXPECT_TRUE(poolBar->isVisible());
    for (int step : {3, 6, 8, 19, 20}) {
        main().ShowStep(step);
        EXPECT_EQ(main().CurrentStep(), 9) << step;
    }
    main().ShowStep(4);  // not a layout step: shown as it is
    EXPECT_EQ(main().CurrentStep(), 4);
    EXPECT_FALSE(poolBar->isVisible());
    EXPECT_TRUE(workBar->isVisible());
    main().ShowStep(9);
    EXPECT_EQ(main().CurrentStep(), 9);

    main().Action(C::ViewClassic)->trigger();  // the menu item
    EXPECT_TRUE(main().CommandChecked(C::ViewClassic));
    EXPECT_EQ(main().CurrentStep(), 3);
    EXPECT_TRUE(workBar->isVisible());
    EXPECT_FALSE(poolBar->isVisible());
    main().ShowStep(9);  // classic: step 9 is step 3
    EXPECT_EQ(main().CurrentStep(), 3);
}

TEST_F(Assistant, GoingBackFromAnEffectStepReturnsToWhereImageEditingStarted) {
    layoutOfPage(21, 29.7f);
    main().ShowStep(11);
    main().ShowStep(12);
    EXPECT_EQ(main().LastStep(), 3);
    main().ShowStep(0);
    EXPECT_EQ(main().CurrentStep(), 3);
    // Step 10 entered while the image pool is shown makes step 3 the return step as well.
    main().ShowStep(10);
    EXPECT_EQ(main().LastStep(), 3);
    main().ShowStep(13);
    main().ShowStep(0);
    EXPECT_EQ(main().CurrentStep(), 3);
    // From step 19 through an effect and back: step 19.
    main().ShowStep(19);
    main().ShowStep(14);
    main().ShowStep(0);
    EXPECT_EQ(main().CurrentStep(), 19);

    // Showing the shown step only refreshes its form: a picture added meanwhile enables "Auswahl".
    main().ShowStep(3);
    const int last = main().LastStep();
    poolPicture(QStringLiteral("a.png"), 60, 40);
    steps.Layout->TakeButton()->setEnabled(false);
    main().ShowStep(3);
    EXPECT_EQ(main().CurrentStep(), 3);
    EXPECT_EQ(main().LastStep(), last);
    EXPECT_TRUE(steps.Layout->TakeButton()->isEnabled());
}

TEST_F(Assistant, TheRightArrowAddsAColumnOnlyWhileTheRepeatedFramesStayOnThePage) {
    layoutOfPage(21, 29.7f);
    // left 1, frame 4.5, gap 0.5, 3 columns: a fourth ends at 5 × 4 + 1 − 0.5 = 20.5 ≤ 21.
    TBereich* area = imageArea(1, 1, 4.5f, 4.5f, 3);
    ASSERT_EQ(preview->CurrentArea(), area);
    EXPECT_TRUE(steps.Layout->RightBtn->isEnabled());
    EXPECT_TRUE(steps.Layout->LeftBtn->isEnabled());
    EXPECT_FALSE(steps.Layout->UpBtn->isEnabled());  // one row
    click(steps.Layout->RightBtn);
    EXPECT_EQ(area->TmplArea().Cols, 4);
    EXPECT_FLOAT_EQ(area->TmplArea().Width, 19.5f);
    EXPECT_FALSE(steps.Layout->RightBtn->isEnabled());  // a fifth would end at 25.5
    EXPECT_TRUE(view().Modified());
    click(steps.Layout->DownBtn);
    EXPECT_EQ(area->TmplArea().Rows, 2);
    click(steps.Layout->UpBtn);
    click(steps.Layout->LeftBtn);
    EXPECT_EQ(area->TmplArea().Cols, 3);
    EXPECT_EQ(area->TmplArea().Rows, 1);
    ASSERT_TRUE(main().ExecuteCommand(C::EditUndo));  // each change is one undo step
    EXPECT_EQ(view().AreaControl(0)->TmplArea().Cols, 4);

    // The fit rule on its own, both ways.
    TLQTemplateArea a;
    a.Left = 1;
    a.CellWidth = 4.5f;
    a.GapX = 0.5f;
    EXPECT_TRUE(TSLayoutForm::ColumnsFit(a, 4, 21));
    EXPECT_FALSE(TSLayoutForm::ColumnsFit(a, 5, 21));
}

TEST_F(Assistant, AuswahlOfAPictureOfAnotherShapeOffersTheCutMenuAndTheAutomaticCutKeepsTheMiddleSquare) {
    layoutOfPage(21, 29.7f);
    TBereich* area = imageArea(1, 1, 4, 4, 1);  // ratio 1
    poolPicture(QStringLiteral("wide.png"), 300, 200);  // ratio 1.5: the manual cut is the default
    ASSERT_EQ(preview->CurrentArea(), area);
    click(steps.Layout->TakeButton());
    QMenu* menu = steps.Layout->CutPopup;
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->defaultAction(), steps.Layout->ManualCutItem);
    EXPECT_FALSE(area->HasImage());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(steps.Layout->AutoCutItem).center());
    ASSERT_TRUE(area->HasImage());
    EXPECT_EQ(area->TmplArea().Crop, (TLQCrop{0, 0, 200, 200}));
    EXPECT_TRUE(view().CanUndo());

    // A picture of the frame's shape goes in at once.
    poolPicture(QStringLiteral("square.png"), 120, 120);
    click(steps.Layout->TakeButton());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(area->TmplArea().Crop, TLQCrop{});
    // "Objekt zu&weisen" is that button.
    EXPECT_TRUE(main().Action(C::LayoutAssign)->isEnabled());
}

TEST_F(Assistant, LeavingAModifiedLayoutAsksInEveryStepAndCancelStays) {
    click(steps.Start->NewBtn);
    ASSERT_EQ(main().CurrentStep(), 2);
    view().PushUndo();
    view().NewArea(0, 0, 0, 0);
    ASSERT_TRUE(view().Modified());
    // "&Neu" from the page step: the question, "&Abbrechen" keeps the layout and the step.
    pooltest::onNextDialog([](QWidget* dialog) { pooltest::clickResult(dialog, 2); });
    ASSERT_TRUE(main().ExecuteCommand(C::FileNew));
    EXPECT_EQ(main().CurrentStep(), 2);
    EXPECT_EQ(view().AreaCount(), 1);
    // "&Verwerfen" lets it go.
    pooltest::onNextDialog([](QWidget* dialog) { pooltest::clickResult(dialog, 1); });
    ASSERT_TRUE(main().ExecuteCommand(C::FileNew));
    EXPECT_EQ(main().CurrentStep(), 1);
}

TEST_F(Assistant, AStepButtonOrTabClickedWhileACommandRunsIsRefused) {
    layoutOfPage(21, 29.7f);
    bool inside = false;
    int stepInside = 0;
    // Inside "Inf&o..."'s dialog loop a click on "Fertig" and one on the "Texte" tab arrive.
    pooltest::onNextDialog([&](QWidget* dialog) {
        inside = true;
        QTest::mouseClick(steps.Layout->DoneBtn, Qt::LeftButton);
        clickTab(1);
        stepInside = main().CurrentStep();
        dialog->close();
    });
    ASSERT_TRUE(main().ExecuteCommand(C::HelpAbout));
    ASSERT_TRUE(inside);
    EXPECT_EQ(stepInside, 3);
    EXPECT_EQ(main().CurrentStep(), 3);
    EXPECT_EQ(main().StepTabs()->currentIndex(), 0);
    click(steps.Layout->DoneBtn);  // afterwards it works
    EXPECT_EQ(main().CurrentStep(), 4);
}

TEST_F(Assistant, VorschauShowsTheChosenTemplateAndAuswahlOrADropTakesItAsANewLayout) {
    TLQTemplate chosen;
    chosen.Page.Width = 15;
    chosen.Page.Height = 10;
    chosen.FileName = QStringLiteral("/templates/Collage.qts");
    const TLQTemplate* selected = nullptr;
    steps.Start->SelectedTemplate = [&] { return selected; };
    main().ShowStep(1);

    // "Vorschau" with nothing chosen: the welcome view and an empty layout view.
    QTest::mouseClick(steps.Start->PreviewBox, Qt::LeftButton, {}, QPoint(6, steps.Start->PreviewBox->height() / 2));
    ASSERT_TRUE(steps.Start->PreviewBox->isChecked());
    EXPECT_EQ(main().LayoutPanel(), steps.Welcome);
    EXPECT_FALSE(view().HasTemplate());

    selected = &chosen;
    steps.Start->Refresh();
    QTest::mouseClick(steps.Start->PreviewBox, Qt::LeftButton, {}, QPoint(6, steps.Start->PreviewBox->height() / 2));
    QTest::mouseClick(steps.Start->PreviewBox, Qt::LeftButton, {}, QPoint(6, steps.Start->PreviewBox->height() / 2));
    ASSERT_TRUE(steps.Start->PreviewBox->isChecked());
    EXPECT_EQ(main().LayoutPanel(), preview);
    ASSERT_TRUE(view().HasTemplate());
    EXPECT_FLOAT_EQ(view().PageWidth(), 15);
    EXPECT_TRUE(view().ReadOnly());  // only shown in the start step

    click(steps.Start->TakeButton());
    EXPECT_EQ(main().CurrentStep(), 3);
    EXPECT_TRUE(IsUnnamedLayout(view().Template().FileName));  // a new layout, not the template
    EXPECT_FALSE(view().ReadOnly());

    // Back at the start, the template dropped onto the welcome view is taken like "Auswahl".
    click(steps.Layout->StartBtn);
    ASSERT_EQ(main().CurrentStep(), 1);
    QTest::mouseClick(steps.Start->PreviewBox, Qt::LeftButton, {}, QPoint(6, steps.Start->PreviewBox->height() / 2));
    ASSERT_FALSE(steps.Start->PreviewBox->isChecked());
    ASSERT_EQ(main().LayoutPanel(), steps.Welcome);
    QMimeData data;
    data.setData(QString::fromLatin1(kTemplateMime), QByteArray("1"));
    const QPoint at = steps.Welcome->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(steps.Welcome, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(steps.Welcome, &drop);
    EXPECT_EQ(main().CurrentStep(), 3);
    EXPECT_FLOAT_EQ(view().PageWidth(), 15);
}

TEST_F(Assistant, TheTextStepMakesATextAreaAndWhatIsTypedAndAlignedGoesIntoIt) {
    layoutOfPage(21, 29.7f);
    TBereich* image = imageArea(1, 1, 4, 4, 1);
    clickTab(1);
    ASSERT_EQ(main().CurrentStep(), 19);
    TSLayTextForm& texts = *steps.Texts;
    ASSERT_EQ(main().StepPanel(), &texts);
    EXPECT_FALSE(texts.TextEdit->isEnabled());  // an image area is current
    EXPECT_FALSE(texts.CenterBtn->isEnabled());

    click(texts.NewBtn);
    TBereich* text = preview->CurrentArea();
    ASSERT_TRUE(text && text != image && text->IsTextArea());
    EXPECT_EQ(text->TmplArea().Text.Lines, QStringList{LangString(1212)});
    EXPECT_FLOAT_EQ(text->TmplArea().Width, 2);
    ASSERT_TRUE(texts.TextEdit->isEnabled());
    EXPECT_EQ(texts.TextEdit->toPlainText(), LangString(1212));
    QTest::keyClicks(texts.TextEdit, QStringLiteral("Am <Datum>"));  // replaces the selected text
    EXPECT_EQ(text->TmplArea().Text.Lines, QStringList{QStringLiteral("Am <Datum>")});
    click(texts.CenterBtn);
    EXPECT_EQ(text->TmplArea().Text.Alignment, 2);
    ASSERT_TRUE(main().ExecuteCommand(C::EditUndo));  // the alignment was one undo step
    EXPECT_EQ(preview->Preview().AreaControl(1)->TmplArea().Text.Alignment, 0);

    // "Auswahl" with no current area places the pool's preset as a new text area.
    TLQText preset;
    preset.Lines = QStringList{QStringLiteral("Gruß")};
    texts.SelectedText = [&] { return std::optional<TLQText>(preset); };
    view().Selector().Clear();
    texts.Refresh();
    const int before = view().AreaCount();
    click(texts.TakeButton());
    ASSERT_EQ(view().AreaCount(), before + 1);
    EXPECT_EQ(view().AreaControl(before)->TmplArea().Text.Lines, preset.Lines);
}

TEST_F(Assistant, EqualHorizontalGapsPlaceTheSelectedAreasInSelectionOrderFromTheLeftmostEdge) {
    layoutOfPage(21, 29.7f);
    std::vector<TBereich*> areas;
    for (float left : {1.0f, 10.0f, 4.0f}) {
        TBereich* a = view().NewArea(2, 2, 1 + 4 * float(areas.size()), left);
        a->TmplArea().Left = left;
        a->UpdateBounds(0);
        areas.push_back(a);
    }
    clickTab(3);
    ASSERT_EQ(main().CurrentStep(), 20);
    // One area selected: the palette's button changes nothing.
    view().Selector().Clear();
    QTest::mouseClick(&view(), Qt::LeftButton, {}, areas[0]->Bounds().center());
    steps.Palette->show();
    click(steps.Palette->Button("HorzDistBtn"));
    EXPECT_FALSE(steps.Palette->isVisible());  // it hides after any of its buttons
    EXPECT_FLOAT_EQ(areas[0]->TmplArea().Left, 1);
    EXPECT_FALSE(view().CanUndo());
    // Selected in the order 1, 10, 4 (Shift adds): gap (12 − 1 − 6) / 2 = 2.5.
    for (TBereich* a : {areas[1], areas[2]}) QTest::mouseClick(&view(), Qt::LeftButton, Qt::ShiftModifier, a->Bounds().center());
    ASSERT_EQ(view().Selector().Items().size(), 3u);
    ASSERT_TRUE(main().ExecuteCommand(C::AlignHorzGaps));  // "Abstände hori&zonal angleichen"
    EXPECT_FLOAT_EQ(areas[0]->TmplArea().Left, 1);
    EXPECT_FLOAT_EQ(areas[1]->TmplArea().Left, 5.5f);
    EXPECT_FLOAT_EQ(areas[2]->TmplArea().Left, 10);
    // The reference is the area selected last: "&Oben ausrichten" takes its top.
    ASSERT_TRUE(main().ExecuteCommand(C::AlignTop));
    for (TBereich* a : areas) EXPECT_FLOAT_EQ(a->TmplArea().Top, areas[2]->TmplArea().Top);
    ASSERT_TRUE(main().ExecuteCommand(C::EditUndo));
    EXPECT_FLOAT_EQ(view().AreaControl(0)->TmplArea().Top, 1);
}

TEST_F(Assistant, ThePoolsEditButtonOpensThePictureAloneAndFertigPutsTheResultIntoTheSelectedArea) {
    layoutOfPage(21, 29.7f);
    TBereich* area = imageArea(1, 1, 6, 4, 1);
    poolPicture(QStringLiteral("photo.png"), 60, 40);
    ASSERT_EQ(preview->CurrentArea(), area);
    auto* editButton = pool->findChild<QWidget*>(QStringLiteral("EditBtn"));
    ASSERT_NE(editButton, nullptr);
    click(editButton);
    EXPECT_EQ(main().CurrentStep(), 10);
    EXPECT_EQ(main().LayoutPanel(), onePic);
    EXPECT_EQ(main().LastStep(), 3);

    // The zoom commands act on the view in the layout slot, not on the last one installed.
    ASSERT_TRUE(main().ExecuteCommand(C::Zoom200));
    EXPECT_FLOAT_EQ(onePic->Zoom(), 2);
    EXPECT_FLOAT_EQ(preview->Zoom(), 1);

    // "&Graustufen" from the "B&ild" menu, then the overview's "Fertig".
    ASSERT_TRUE(main().ExecuteCommand(C::EffectGrey));
    for (int i = 0; i < 500 && onePic->Busy(); ++i) QTest::qWait(10);
    ASSERT_TRUE(onePic->Modified());
    click(onePic->OverviewForm()->Button("DoneBtn"));
    for (int i = 0; i < 500 && main().CurrentStep() != 3; ++i) QTest::qWait(10);
    EXPECT_EQ(main().CurrentStep(), 3);
    EXPECT_EQ(main().LayoutPanel(), preview);
    ASSERT_EQ(pool->PoolCount(), 2);  // the edited picture is a new one
    ASSERT_TRUE(area->HasImage());
    EXPECT_EQ(area->TmplArea().Image(), pool->CurrentImage());
    ASSERT_TRUE(main().ExecuteCommand(C::Zoom200));
    EXPECT_FLOAT_EQ(preview->Zoom(), 2);
}

// ---- the step forms' texts

// Every tagged control of the step forms and the welcome view has its caption (or hint) in both
// shipped catalogs, and the German one is the built-in text.
TEST_F(Assistant, EveryTaggedControlOfTheStepFormsHasItsTextInBothCatalogs) {
    QHash<int, QString> de, en;
    const QString lang = QString::fromStdString(lqtest::sourceDir()) + QStringLiteral("/lang/");
    ASSERT_TRUE(ReadLanguageCatalog(lang + QStringLiteral("de.lang"), de));
    ASSERT_TRUE(ReadLanguageCatalog(lang + QStringLiteral("en.lang"), en));
    const QList<QWidget*> forms = {steps.Start, steps.Welcome, steps.Pages,   steps.Layout,   steps.Texts,
                                   steps.Design, steps.Palette, steps.Print, steps.EditArea, steps.Order};
    for (QWidget* form : forms) {
        SCOPED_TRACE(form->objectName().toStdString());
        int tagged = 0;
        QList<QObject*> controls = form->findChildren<QObject*>();
        controls.prepend(form);  // the palette's tag gives its window title
        for (QObject* control : controls) {
            const int tag = control->property(kTagProperty).toInt();
            if (tag <= 0) continue;
            ++tagged;
            const std::string name = control->objectName().toStdString() + " tag " + std::to_string(tag);
            const QString text =
                control == form ? form->windowTitle() : control->property("text").toString();
            // The area-measures step's headings carry their unit once the step was shown.
            EXPECT_TRUE(text == de.value(CaptionId(tag)) || text.startsWith(de.value(CaptionId(tag)) + QStringLiteral(" (")))
                << name << ": " << text.toStdString();
            EXPECT_FALSE(en.value(CaptionId(tag)).isEmpty()) << name;
            if (auto* widget = qobject_cast<QWidget*>(control); widget && !widget->toolTip().isEmpty() && de.contains(HintId(tag))) {
                EXPECT_EQ(de.value(HintId(tag)), widget->toolTip()) << name;
            }
        }
        EXPECT_GT(tagged, 0);
    }
}

class AssistantInEnglish : public Assistant {
protected:
    const char* language() const override { return "en"; }
};

TEST_F(AssistantInEnglish, TheStepFormsAndThePreviewSpeakTheCatalogsLanguage) {
    const auto text = [](QWidget* form, const char* name) {
        auto* control = form->findChild<QWidget*>(QString::fromLatin1(name));
        return control ? control->property("text").toString() : QStringLiteral("(missing)");
    };
    EXPECT_EQ(text(steps.Start, "Headline"), QStringLiteral("Start menu"));
    EXPECT_EQ(text(steps.Start, "NewFromTemplateBtn"), QStringLiteral("New from template"));
    EXPECT_EQ(steps.Start->NewFromTemplateBtn->toolTip(), QStringLiteral("Copies the chosen template into a new layout"));
    EXPECT_EQ(text(steps.Welcome, "FirstStepsBtn"), QStringLiteral("First steps"));
    EXPECT_EQ(text(steps.Layout, "Headline"), QStringLiteral("Assign and repeat pictures"));
    EXPECT_EQ(text(steps.Layout, "TakeBtn"), QStringLiteral("Select"));
    EXPECT_EQ(text(steps.Layout, "GrowBtn"), QStringLiteral("larger"));
    EXPECT_EQ(steps.Layout->AutoCutItem->text(), QStringLiteral("Crop the picture automatically"));
    EXPECT_EQ(text(steps.Print, "PrintBtn"), QStringLiteral("Print"));
    EXPECT_EQ(text(steps.Texts, "CenterBtn"), QStringLiteral("Centred"));
    EXPECT_EQ(text(steps.Design, "UpBtn"), QStringLiteral("up"));
    EXPECT_EQ(text(steps.Design, "DoneBtn"), QStringLiteral("Done"));
    EXPECT_EQ(steps.Palette->windowTitle(), QStringLiteral("Alignment palette"));
    EXPECT_EQ(text(preview, "HeadlinePanel"), QStringLiteral("Preview"));
    EXPECT_EQ(text(steps.Pages, "ManualBtn"), QStringLiteral("Manual size"));
    EXPECT_EQ(text(steps.Order, "AutoBtn"), QStringLiteral("Order automatically"));
    main().ShowStep(6);
    bool headingInEnglish = false;
    for (QLabel* label : steps.EditArea->findChildren<QLabel*>())
        headingInEnglish = headingInEnglish || label->text() == QStringLiteral("Frame size (cm)");
    EXPECT_TRUE(headingInEnglish);
}

}  // namespace

// ---- the set pools in the program ------------------------------------------------------------

// "Layout öffnen" in the start step: once the layout step is shown, the layout's picture is in
// the image pool (as a layout image) and the area holds the pool's own picture.
TEST_F(Assistant, ALayoutOpenedInTheStartStepBringsItsPictureIntoTheImagePool) {
    const QString folder = QString::fromStdString(photos.path().string());
    const QString photo = folder + QStringLiteral("/strand.jpg");
    QImage pixels(300, 210, QImage::Format_RGB32);
    pixels.fill(qRgb(200, 120, 40));
    ASSERT_TRUE(pixels.save(photo));
    const QString path = folder + QStringLiteral("/Urlaub.qlt");
    {
        TLQTemplate layout;
        layout.Page.Width = 21;
        layout.Page.Height = 29.7f;
        TLQTemplateArea& a = layout.AddArea();
        a.Left = a.Top = 1;
        a.Width = a.CellWidth = 10;
        a.Height = a.CellHeight = 7;
        a.Cols = a.Rows = 1;
        a.SetImage(MakeImage(photo));
        QString error;
        ASSERT_TRUE(layout.SaveToFile(path, 5, error)) << error.toStdString();
    }
    main().ShowStep(1);
    ASSERT_EQ(pool->PoolCount(), 0);
    pooltest::onNextDialog([folder](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!files || !name) dialog->close();
        ASSERT_TRUE(files && name) << dialog->metaObject()->className();
        files->setDirectory(folder);
        QTest::keyClicks(name, QStringLiteral("Urlaub.qlt"));
        QTest::keyClick(name, Qt::Key_Return);
        if (files->isVisible()) {
            ADD_FAILURE() << "the open dialog did not take the layout";
            files->reject();
        }
    });
    click(steps.Start->OpenBtn);
    ASSERT_EQ(main().CurrentStep(), 3);
    ASSERT_EQ(view().AreaCount(), 1);
    ASSERT_EQ(pool->PoolCount(), 1);
    EXPECT_EQ(pool->PoolImage(0)->FileName, photo);
    EXPECT_EQ(view().Template().Area(0).Image(), pool->PoolImage(0));
}

class AssistantPools : public Assistant {
protected:
    void clickCell(TSetPoolGrid* grid, int index) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(index).center());
    }
    int tabNamed(QTabBar* tabs, const QString& text) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == text) return i;
        return -1;
    }
};

TEST_F(AssistantPools, TheStartShowsTheShippedTemplatesAndNeuVonVorlageOrAuswahlLoadsTheChosenOne) {
    TPTemplatesForm* templates = steps.Pools.Templates;
    ASSERT_EQ(main().CurrentStep(), 1);
    EXPECT_EQ(main().PoolPanel(), templates);
    EXPECT_TRUE(templates->isVisible());
    // One tab per category folder of data/Vorlagen.
    const QStringList categories =
        QDir(Options().TemplatesFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(templates->Tabs()->count(), categories.size());
    const int collagen = tabNamed(templates->Tabs(), QStringLiteral("Collagen"));
    ASSERT_GE(collagen, 0);
    QTest::mouseClick(templates->Tabs(), Qt::LeftButton, {}, templates->Tabs()->tabRect(collagen).center());
    EXPECT_FALSE(steps.Start->NewFromTemplateBtn->isEnabled() && !templates->CurrentTemplate());

    for (QPushButton* take : {steps.Start->NewFromTemplateBtn, static_cast<QPushButton*>(steps.Start->TakeButton())}) {
        clickCell(templates->Grid(), 1);
        const TLQTemplate* chosen = templates->CurrentTemplate();
        ASSERT_NE(chosen, nullptr);
        const QString file = chosen->FileName;
        EXPECT_TRUE(file.contains(QStringLiteral("/Collagen/"))) << file.toStdString();
        click(take);
        EXPECT_EQ(main().CurrentStep(), 3) << take->objectName().toStdString();
        ASSERT_TRUE(view().HasTemplate());
        EXPECT_EQ(view().AreaCount(), chosen->AreaCount());
        EXPECT_GT(view().AreaCount(), 0);
        EXPECT_FALSE(view().ReadOnly());
        // Back to the start for the other button; the new layout is let go.
        if (view().Modified()) pooltest::onNextDialog([](QWidget* dialog) { pooltest::clickResult(dialog, 1); });
        ASSERT_TRUE(main().ExecuteCommand(C::FileNew));
        ASSERT_EQ(main().CurrentStep(), 1);
        EXPECT_EQ(templates->Tabs()->currentIndex(), collagen);
        EXPECT_TRUE(templates->Button("AddBtn")->isVisible());  // the start step's buttons
    }
}

TEST_F(AssistantPools, ThePageStepShowsThePagePoolWithATabPerPrintQueueAndAppliesItsPaper) {
    const QStringList printers = TLQPrinter().Printers();
    if (printers.isEmpty()) GTEST_SKIP() << "no print queue (scripts/services starts the cups-pdf queues)";
    TPPagesForm* pages = steps.Pools.Pages;
    click(steps.Start->NewBtn);
    ASSERT_EQ(main().CurrentStep(), 2);
    QCoreApplication::processEvents();  // the tabs are read once the button's command is over
    EXPECT_EQ(main().PoolPanel(), pages);
    EXPECT_TRUE(pages->isVisible());
    // A tab per queue (queues described alike share one), then the user's own formats.
    const int tabs = pages->Tabs()->count();
    EXPECT_GE(tabs, 2);
    EXPECT_LE(tabs, printers.size() + 1);
    EXPECT_EQ(pages->Tabs()->tabText(tabs - 1), LangString(1375));
    for (int i = 0; i + 1 < tabs; ++i) EXPECT_TRUE(printers.contains(pages->TabPrinter(i))) << pages->TabPrinter(i).toStdString();
    EXPECT_FALSE(pages->UserTabSelected());
    // The printer's current paper is chosen and applied to the new layout.
    const TLQPage* paper = pages->CurrentPage();
    ASSERT_NE(paper, nullptr);
    EXPECT_NEAR(view().Template().Page.Width, paper->Width, 0.05) << paper->Name.toStdString() << " " << view().PageWidth();
    EXPECT_NEAR(view().Template().Page.Height, paper->Height, 0.05);

    // The user's tab reads the shipped page set; a cell there applies that page.
    QTest::mouseClick(pages->Tabs(), Qt::LeftButton, {}, pages->Tabs()->tabRect(tabs - 1).center());
    ASSERT_TRUE(pages->UserTabSelected());
    ASSERT_GT(pages->List().Count(), 0);
    clickCell(pages->Grid(), 0);
    ASSERT_NE(pages->CurrentPage(), nullptr);
    EXPECT_NEAR(view().Template().Page.Width, pages->CurrentPage()->Width, 0.05);
    click(steps.Pages->LayoutBtn);
    EXPECT_EQ(main().CurrentStep(), 3);
}

TEST_F(AssistantPools, TheTextStepShowsTheTextPoolWhoseAuswahlPutsAPresetIntoTheCurrentTextArea) {
    layoutOfPage(21, 29.7f);
    clickTab(1);
    ASSERT_EQ(main().CurrentStep(), 19);
    TPTextForm* texts = steps.Pools.Texts;
    EXPECT_EQ(main().PoolPanel(), texts);
    ASSERT_GT(texts->List().Count(), 1);  // the shipped presets
    click(steps.Texts->NewBtn);
    TBereich* area = preview->CurrentArea();
    ASSERT_TRUE(area && area->IsTextArea());
    const int last = texts->List().Count() - 1;
    clickCell(texts->Grid(), last);
    ASSERT_EQ(texts->CurrentIndex(), last);
    const TLQText preset = texts->List()[last];
    click(steps.Texts->TakeButton());
    EXPECT_EQ(preview->CurrentArea(), area);
    EXPECT_EQ(area->TmplArea().Text.Lines, preset.Lines);
    EXPECT_EQ(area->TmplArea().Text.Font.Name, preset.Font.Name);
    // The pool's add button follows the layout: a current text area lets its text be kept,
    // also through "Als Textvorlage &speichern" of the "&Text" menu.
    EXPECT_TRUE(texts->Button("AddBtn")->isEnabled());
    main().UpdateCommands();
    ASSERT_TRUE(main().Action(C::TextSavePreset)->isEnabled());
    const int before = texts->List().Count();
    pooltest::onNextDialog([](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("NameEdt"));
        ASSERT_NE(name, nullptr);
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Kopie"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
    });
    main().Action(C::TextSavePreset)->trigger();
    ASSERT_EQ(texts->List().Count(), before + 1);
    EXPECT_EQ(texts->List()[before].Name, QStringLiteral("Kopie"));
    EXPECT_EQ(texts->List()[before].Lines, preset.Lines);
    view().Selector().Clear();
    QCoreApplication::processEvents();
    EXPECT_FALSE(texts->Button("AddBtn")->isEnabled());
    main().UpdateCommands();
    EXPECT_FALSE(main().Action(C::TextSavePreset)->isEnabled());
}

TEST_F(AssistantPools, AFormatAssignedInTheArrangeStepSizesTheAreaOrMakesOne) {
    layoutOfPage(21, 29.7f);
    TBereich* image = imageArea(1, 1, 4, 4, 1);
    clickTab(3);
    ASSERT_EQ(main().CurrentStep(), 20);
    TPFramesForm* frames = steps.Pools.Frames;
    EXPECT_EQ(main().PoolPanel(), frames);
    ASSERT_GT(frames->List().Count(), 1);  // the shipped formats
    clickCell(frames->Grid(), 1);
    const TLQFrame* format = frames->CurrentFormat();
    ASSERT_NE(format, nullptr);
    ASSERT_TRUE(main().Action(C::LayoutAssign)->isEnabled());
    struct { float cellWidth, cellHeight, width, height; int cols; } was = {
        image->TmplArea().CellWidth, image->TmplArea().CellHeight, image->TmplArea().Width, image->TmplArea().Height,
        image->TmplArea().Cols};
    ASSERT_TRUE(main().ExecuteCommand(C::LayoutAssign));  // "Objekt zu&weisen"
    EXPECT_FLOAT_EQ(image->TmplArea().CellWidth, format->Width);
    EXPECT_FLOAT_EQ(image->TmplArea().CellHeight, format->Height);
    // The assignment is one undo step: "&Rückgängig" gives the area its measures back.
    main().UpdateCommands();
    ASSERT_TRUE(main().Action(C::EditUndo)->isEnabled());
    ASSERT_TRUE(main().ExecuteCommand(C::EditUndo));
    ASSERT_EQ(view().AreaCount(), 1);
    const TLQTemplateArea& undone = view().AreaControl(0)->TmplArea();
    EXPECT_FLOAT_EQ(undone.CellWidth, was.cellWidth);
    EXPECT_FLOAT_EQ(undone.CellHeight, was.cellHeight);
    EXPECT_FLOAT_EQ(undone.Width, was.width);
    EXPECT_FLOAT_EQ(undone.Height, was.height);
    EXPECT_EQ(undone.Cols, was.cols);
    // With no current area the format makes a new area of its size; undo takes it away again.
    view().Selector().Clear();
    const int before = view().AreaCount();
    clickCell(frames->Grid(), 0);
    const TLQFrame* first = frames->CurrentFormat();
    ASSERT_NE(first, nullptr);
    QTest::keyClick(frames->Grid()->viewport(), Qt::Key_Return);  // Enter presses "Auswahl"
    ASSERT_EQ(view().AreaCount(), before + 1);
    EXPECT_FLOAT_EQ(view().AreaControl(before)->TmplArea().CellWidth, first->Width);
    ASSERT_TRUE(main().ExecuteCommand(C::EditUndo));
    EXPECT_EQ(view().AreaCount(), before);
}

TEST_F(AssistantPools, UnderModernControlTheTextAndFormatPoolsSitInThePoolBarTabsAndGoBackToTheirSlot) {
    layoutOfPage(21, 29.7f);
    click(main().ModernButton());
    ASSERT_EQ(main().CurrentStep(), 9);
    TPTextForm* texts = steps.Pools.Texts;
    TPFramesForm* frames = steps.Pools.Frames;
    EXPECT_EQ(texts->parentWidget(), main().PoolBarTab(1));   // "Texte"
    EXPECT_EQ(frames->parentWidget(), main().PoolBarTab(2));  // "Rahmen"
    // In the bar the cells are 72 pixels wide.
    EXPECT_EQ(texts->Grid()->CellRect(0).width(), 72);
    EXPECT_EQ(frames->Grid()->CellRect(0).width(), 72);

    main().Action(C::ViewClassic)->trigger();  // back to classic control, step 3
    ASSERT_EQ(main().CurrentStep(), 3);
    EXPECT_NE(texts->parentWidget(), main().PoolBarTab(1));
    clickTab(1);
    ASSERT_EQ(main().CurrentStep(), 19);
    EXPECT_EQ(main().PoolPanel(), texts);
    EXPECT_TRUE(texts->isVisible());
    clickTab(3);
    EXPECT_EQ(main().PoolPanel(), frames);
    EXPECT_TRUE(frames->isVisible());
}

// ---- the area-measures, order, page-size and print-settings steps -----------------------------

namespace {

// A printer that answers with a US Letter sheet at 300 pixels per inch.
struct LetterPrinter : TLQPrinterMetricsSource {
    std::optional<int> Metric(TPrinterMetric which) const override {
        switch (which) {
        case TPrinterMetric::ResolutionX: case TPrinterMetric::ResolutionY: return 300;
        case TPrinterMetric::PaperWidth: return 2550;
        case TPrinterMetric::PaperHeight: return 3300;
        default: return std::nullopt;
        }
    }
};

}  // namespace

class AssistantSteps : public AssistantPools {
protected:
    void TearDown() override {
        SetPrinterMetricsSource(nullptr);
        ApplicationPrinter() = printer;
        AssistantPools::TearDown();
    }
    // Types `value` (in the field's unit) into a measure field as a person does: a click into
    // it, everything selected, the number typed; then `leave` (Tab leaves it, Return is Enter).
    void typeInto(QAbstractSpinBox* edit, double value, Qt::Key leave) {
        ASSERT_TRUE(edit->isVisible() && edit->isEnabled()) << edit->objectName().toStdString();
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        const bool whole = qobject_cast<QSpinBox*>(edit) != nullptr;
        QTest::keyClicks(edit, whole ? QString::number(int(value)) : edit->locale().toString(value, 'f', 2));
        QTest::keyClick(edit, leave);
    }
    template <class T = QDoubleSpinBox>
    T* field(const char* name) {
        auto* edit = main().findChild<T*>(QLatin1String(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }
    TLQPrinterSetup printer = ApplicationPrinter();
};

TEST_F(AssistantSteps, TypedMeasuresInTheAreaStepMoveAndSizeTheCurrentArea) {
    layoutOfPage(21, 29.7f);
    TBereich* image = imageArea(1, 1, 4, 3, 1);
    main().UpdateCommands();
    ASSERT_TRUE(main().Action(C::LayoutAreaMeasures)->isEnabled());  // a current area
    main().Action(C::LayoutAreaMeasures)->trigger();  // "Bereichsmaße &einstellen..."
    ASSERT_EQ(main().CurrentStep(), 6);
    EXPECT_EQ(main().StepPanel(), steps.EditArea);
    EXPECT_EQ(main().PoolPanel(), steps.Pools.Frames);
    EXPECT_EQ(main().StepTabs()->currentIndex(), 2);
    TSEditAreaForm* form = steps.EditArea;
    auto* left = static_cast<QDoubleSpinBox*>(form->Field(TAreaMeasure::Left));
    auto* right = static_cast<QDoubleSpinBox*>(form->Field(TAreaMeasure::Right));
    auto* bottom = static_cast<QDoubleSpinBox*>(form->Field(TAreaMeasure::Bottom));
    auto* frameWidth = static_cast<QDoubleSpinBox*>(form->Field(TAreaMeasure::FrameWidth));
    auto* gapX = static_cast<QDoubleSpinBox*>(form->Field(TAreaMeasure::GapX));
    EXPECT_DOUBLE_EQ(left->value(), 1.0);
    EXPECT_DOUBLE_EQ(right->value(), 5.0);  // left + width
    EXPECT_DOUBLE_EQ(bottom->value(), 4.0);

    // Leaving a field applies it: the area moves, its size stays.
    typeInto(left, 2.5, Qt::Key_Tab);
    const TLQTemplateArea& a = image->TmplArea();
    EXPECT_FLOAT_EQ(a.Left, 2.5f);
    EXPECT_FLOAT_EQ(a.Width, 4.0f);
    EXPECT_DOUBLE_EQ(right->value(), 6.5);
    ASSERT_TRUE(view().CanUndo());
    // Enter in the step applies the focused field: the bottom edge lands at 20 cm.
    typeInto(bottom, 20, Qt::Key_Return);
    EXPECT_EQ(main().CurrentStep(), 6);
    EXPECT_FLOAT_EQ(a.Top, 17.0f);
    EXPECT_FLOAT_EQ(a.Height, 3.0f);
    // The frame width keeps the frame's shape with "Verhältnis erhalten", else only the width.
    ASSERT_TRUE(form->KeepRatioBox->isChecked());
    typeInto(frameWidth, 8, Qt::Key_Return);
    EXPECT_FLOAT_EQ(a.CellWidth, 8.0f);
    EXPECT_FLOAT_EQ(a.CellHeight, 6.0f);
    EXPECT_FLOAT_EQ(a.Width, 8.0f);  // one column: the area follows its frame
    form->KeepRatioBox->click();
    typeInto(frameWidth, 5, Qt::Key_Tab);
    EXPECT_FLOAT_EQ(a.CellWidth, 5.0f);
    EXPECT_FLOAT_EQ(a.CellHeight, 6.0f);
    // Two columns: the gap counts in the area's width.
    image->TmplArea().Cols = 2;
    typeInto(gapX, 1, Qt::Key_Return);
    EXPECT_FLOAT_EQ(a.GapX, 1.0f);
    EXPECT_FLOAT_EQ(a.Width, 11.0f);
    // Undo takes the typed measures back one by one.
    view().Undo();
    ASSERT_EQ(view().AreaCount(), 1);
    EXPECT_FLOAT_EQ(view().AreaControl(0)->TmplArea().GapX, 0.5f);

    // Without an area every field is disabled; "Neu" makes an area of the selected format.
    view().Selector().Clear();
    QCoreApplication::processEvents();
    EXPECT_FALSE(left->isEnabled());
    clickCell(steps.Pools.Frames->Grid(), 0);
    const TLQFrame format = *steps.Pools.Frames->CurrentFormat();
    const int before = view().AreaCount();
    click(form->NewBtn);
    ASSERT_EQ(view().AreaCount(), before + 1);
    ASSERT_NE(preview->CurrentArea(), nullptr);
    EXPECT_FLOAT_EQ(preview->CurrentArea()->TmplArea().CellWidth, format.Width);
    EXPECT_FLOAT_EQ(preview->CurrentArea()->TmplArea().CellHeight, format.Height);
    EXPECT_TRUE(left->isEnabled());
    click(form->DeleteBtn);
    EXPECT_EQ(view().AreaCount(), before);
    click(form->DoneBtn);
    EXPECT_EQ(main().CurrentStep(), 4);
}

TEST_F(AssistantSteps, TheStretchFieldSizesAnImageFromItsNaturalWidthAndSetsATextAreasFontSize) {
    layoutOfPage(21, 29.7f);
    TBereich* image = imageArea(1, 1, 4, 4, 1);
    TLQImage* picture = poolPicture(QStringLiteral("square.png"), 300, 300);
    ASSERT_TRUE(image->SetImage(TLQImageRef(picture)));
    const double natural = picture->GetCMWidth();
    ASSERT_GT(natural, 0);
    clickTab(2);
    ASSERT_EQ(main().CurrentStep(), 6);
    auto* size = static_cast<QSpinBox*>(steps.EditArea->Field(TAreaMeasure::Stretch));
    EXPECT_EQ(steps.EditArea->SizeLabel->text(), LangString(1253));
    EXPECT_EQ(size->value(), Round(image->TmplArea().CellWidth * 100 / natural));
    typeInto(size, 50, Qt::Key_Return);
    EXPECT_NEAR(image->TmplArea().CellWidth, natural / 2, 1e-4);
    EXPECT_NEAR(image->TmplArea().CellHeight, natural / 2, 1e-4);  // the square frame stays square

    // A text area: no frame or gaps; the same field is its font size.
    TBereich* text = view().NewArea(2, 2, 10, 10);
    TLQText words;
    words.Lines = {QStringLiteral("Gruß")};
    text->ApplyText(words);
    view().Selector().Clear();
    QTest::mouseClick(&view(), Qt::LeftButton, {}, text->Bounds().center());
    ASSERT_EQ(preview->CurrentArea(), text);
    EXPECT_FALSE(steps.EditArea->Field(TAreaMeasure::FrameWidth)->isEnabled());
    EXPECT_FALSE(steps.EditArea->TakeButton()->isEnabled());
    EXPECT_EQ(steps.EditArea->SizeLabel->text(), LangString(1254));
    typeInto(size, 20, Qt::Key_Tab);
    EXPECT_EQ(text->TmplArea().Text.Font.Size, 20);
}

TEST_F(AssistantSteps, TheDetailsToolBarFieldsApplyToTheCurrentAreaUnderModernControl) {
    layoutOfPage(21, 29.7f);
    TBereich* image = imageArea(1, 1, 4, 3, 1);
    click(main().ModernButton());
    ASSERT_EQ(main().CurrentStep(), 9);
    main().resize(1600, 700);  // the whole tool bar in view, none of it in its overflow menu
    main().Action(C::ViewToolbarDetails)->trigger();  // "&Details"
    auto* details = main().findChild<QToolBar*>(QStringLiteral("DetailsToolbar"));
    ASSERT_TRUE(details && details->isVisible());
    auto* left = field("SEAreaLeftEdt");
    auto* bottom = field("SEAreaHeightEdt");
    auto* frameWidth = field("SEFrameWidthEdt");
    ASSERT_TRUE(left && bottom && frameWidth);
    EXPECT_DOUBLE_EQ(left->value(), 1.0);
    typeInto(left, 3, Qt::Key_Tab);
    EXPECT_FLOAT_EQ(image->TmplArea().Left, 3.0f);
    // Enter applies and gives the focus back to the layout.
    typeInto(bottom, 10, Qt::Key_Return);
    EXPECT_FLOAT_EQ(image->TmplArea().Top, 7.0f);
    EXPECT_FALSE(bottom->hasFocus());
    typeInto(frameWidth, 8, Qt::Key_Return);  // "Verhältnis erhalten" is ticked
    EXPECT_FLOAT_EQ(image->TmplArea().CellWidth, 8.0f);
    EXPECT_FLOAT_EQ(image->TmplArea().CellHeight, 6.0f);
    auto* angle = field<QSpinBox>("SEAreaAngleEdt");
    typeInto(angle, 90, Qt::Key_Return);
    EXPECT_EQ(image->TmplArea().Angle, 90);

    // Two areas and none current: the positions move the selection as a whole.
    TBereich* other = view().NewArea(2, 2, 20, 10);
    view().Selector().Clear();
    view().Selector().Select(image, false);
    view().Selector().Select(other, false);
    main().UpdateCommands();
    ASSERT_EQ(preview->CurrentArea(), nullptr);
    const float imageLeft = image->TmplArea().Left, otherLeft = other->TmplArea().Left;
    const double selectionLeft = std::min(imageLeft, otherLeft);
    EXPECT_NEAR(left->value(), selectionLeft, 0.01);
    typeInto(left, selectionLeft + 1, Qt::Key_Tab);
    EXPECT_NEAR(image->TmplArea().Left, imageLeft + 1, 1e-4);
    EXPECT_NEAR(other->TmplArea().Left, otherLeft + 1, 1e-4);

    // A shape's line width, on the notebook's "Draw" page.
    TBereich* box = view().NewArea(3, 3, 2, 14);
    box->TmplArea().Kind = TLQTemplateArea::Rectangle;
    box->TmplArea().CellWidth = box->TmplArea().CellHeight = 0;  // a shape has no image cells
    box->UpdateBounds(0);
    view().Selector().Clear();
    QTest::mouseClick(&view(), Qt::LeftButton, {}, box->Bounds().center());
    ASSERT_EQ(preview->CurrentArea(), box);
    typeInto(field("LineWidthEdt"), 0.3, Qt::Key_Tab);
    EXPECT_NEAR(box->TmplArea().LineWidth, 0.3, 1e-5);
}

TEST_F(AssistantSteps, TheOrderStepGivesTheCurrentAreaThePoolsNumberAndOrdersOrClearsThemAll) {
    layoutOfPage(21, 29.7f);
    imageArea(2, 12, 4, 4, 1);
    TBereich* upper = imageArea(8, 2, 4, 4, 1);
    const auto numberAt = [this](float top) {
        for (int i = 0; i < view().AreaCount(); ++i)
            if (view().AreaControl(i)->TmplArea().Top == top) return view().AreaControl(i)->TmplArea().AreaNumber;
        return -1;
    };
    clickTab(4);
    ASSERT_EQ(main().CurrentStep(), 8);
    EXPECT_EQ(main().StepPanel(), steps.Order);
    ASSERT_EQ(main().PoolPanel(), steps.OrderPool);
    EXPECT_TRUE(steps.OrderPool->isVisible());
    EXPECT_GE(steps.OrderPool->Highest(), 9);
    // A number chosen in the pool, then "Auswahl": the current area takes it.
    ASSERT_EQ(preview->CurrentArea(), upper);
    clickCell(steps.OrderPool->Grid(), 7);
    ASSERT_EQ(steps.OrderPool->CurrentNumber(), 7);
    click(steps.Order->TakeButton());
    EXPECT_EQ(numberAt(2), 7);
    // Enter in the pool presses "Auswahl" too; undo gives the number before.
    clickCell(steps.OrderPool->Grid(), 4);
    QTest::keyClick(steps.OrderPool->Grid()->viewport(), Qt::Key_Return);
    EXPECT_EQ(numberAt(2), 4);
    view().Undo();
    EXPECT_EQ(numberAt(2), 7);

    // "Automatisch ordnen": the empty image areas in reading order, top first.
    click(steps.Order->AutoBtn);
    EXPECT_EQ(numberAt(2), 1);
    EXPECT_EQ(numberAt(12), 2);
    click(steps.Order->ClearBtn);
    EXPECT_EQ(numberAt(2), 0);
    EXPECT_EQ(numberAt(12), 0);

    // A text area takes a number only when its text names an image.
    TBereich* caption = view().NewArea(2, 6, 20, 2);
    TLQText words;
    words.Lines = {QStringLiteral("Urlaub")};
    caption->ApplyText(words);
    view().Selector().Clear();
    QTest::mouseClick(&view(), Qt::LeftButton, {}, caption->Bounds().center());
    ASSERT_EQ(preview->CurrentArea(), caption);
    EXPECT_FALSE(steps.Order->TakeButton()->isEnabled());
    words.Lines = {QStringLiteral("Am <") + ModelSettings().ImageWord + QStringLiteral("Datum>")};
    caption->ApplyText(words);
    steps.Order->Refresh();
    EXPECT_TRUE(steps.Order->TakeButton()->isEnabled());
}

TEST_F(AssistantSteps, GroesseManuellOffersThePrintersPaperAndAppliesTheConfirmedSizeInThePageStep) {
    click(steps.Start->NewBtn);
    ASSERT_EQ(main().CurrentStep(), 2);
    QCoreApplication::processEvents();
    const auto confirm = [](double* width, double* height, QString* name) {
        pooltest::onNextDialog([=](QWidget* dialog) {
            *width = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("WidthEdt"))->value();
            *height = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("HeightEdt"))->value();
            *name = dialog->findChild<QLineEdit*>(QStringLiteral("NameEdt"))->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
        });
    };
    double width = 0, height = 0;
    QString name;
    // A printer that does not answer: 2480 × 3508 pixels at 300 ppi, 20.997 × 29.70 cm, which
    // the dialog's two decimals show and give as 21.00 × 29.70.
    SetPrinterMetricsSource(nullptr);
    confirm(&width, &height, &name);
    click(steps.Pages->ManualBtn);
    EXPECT_EQ(name, QStringLiteral("Other"));
    EXPECT_DOUBLE_EQ(width, 21.0);
    EXPECT_DOUBLE_EQ(height, 29.7);
    EXPECT_FLOAT_EQ(view().Template().Page.Width, 21.0f);
    EXPECT_FLOAT_EQ(view().Template().Page.Height, 29.7f);
    EXPECT_EQ(main().CurrentStep(), 2);  // the step stays
    // A printer with Letter paper: 8.5 × 11 inches.
    SetPrinterMetricsSource(std::make_shared<LetterPrinter>());
    confirm(&width, &height, &name);
    click(steps.Pages->ManualBtn);
    EXPECT_DOUBLE_EQ(width, 21.59);
    EXPECT_DOUBLE_EQ(height, 27.94);
    EXPECT_FLOAT_EQ(view().Template().Page.Width, 21.59f);
    EXPECT_EQ(main().CurrentStep(), 2);
    // Cancelled: nothing changes.
    pooltest::onNextDialog([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
    });
    SetPrinterMetricsSource(nullptr);
    click(steps.Pages->ManualBtn);
    EXPECT_FLOAT_EQ(view().Template().Page.Width, 21.59f);
}

TEST_F(AssistantSteps, ThePrintStepShowsThePrintSettingsAndModernControlPutsTheImagePoolIntoItsTab) {
    layoutOfPage(21, 29.7f);
    click(steps.Layout->DoneBtn);
    ASSERT_EQ(main().CurrentStep(), 4);
    EXPECT_EQ(main().PoolKind(), int(kPrintSettings));
    EXPECT_EQ(main().PoolPanel(), steps.PrintSettings);
    EXPECT_TRUE(steps.PrintSettings->isVisible());
    click(steps.Print->BackBtn);
    ASSERT_EQ(main().CurrentStep(), 3);
    EXPECT_FALSE(steps.PrintSettings->isVisible());
    EXPECT_FALSE(view().PageFormat().has_value());  // the layout's own page again
    EXPECT_FLOAT_EQ(view().PageWidth(), 21.0f);

    click(main().ModernButton());
    ASSERT_EQ(main().CurrentStep(), 9);
    EXPECT_EQ(pool->parentWidget(), main().PoolBarTab(0));  // "Bilder"
    EXPECT_TRUE(pool->isVisible());
    main().Action(C::ViewClassic)->trigger();
    ASSERT_EQ(main().CurrentStep(), 3);
    EXPECT_EQ(main().PoolPanel(), pool);
    EXPECT_TRUE(pool->isVisible());
}

TEST_F(AssistantSteps, ATemplateNamingAnInstalledPrinterAndPaperChoosesThemWhenThePrintableAreaIsShown) {
    const QStringList printers = TLQPrinter().Printers();
    if (printers.isEmpty()) GTEST_SKIP() << "no print queue (scripts/services starts the cups-pdf queues)";
    const QString queue = printers.back();
    TLQTemplate chosen;
    chosen.Page.Width = 14.8f;
    chosen.Page.Height = 21.0f;
    chosen.PrinterName = queue.left(std::max<qsizetype>(1, queue.size() - 2));  // a prefix names it
    chosen.PaperCode = QPageSize(QPageSize::A5).windowsId();
    ApplicationPrinter().PrinterName.clear();  // the system's default
    ApplicationPrinter().PageSize = QPageSize(QPageSize::A4);
    // Unticked: the printer stays.
    main().Action(C::ViewPrintable)->setChecked(false);
    const QString before = ApplicationPrinter().PrinterName;
    steps.Start->OnTakeTemplate(chosen);
    EXPECT_EQ(ApplicationPrinter().PrinterName, before);
    EXPECT_EQ(ApplicationPrinter().PageSize.id(), QPageSize::A4);
    // Ticked: the first queue whose name begins with the template's, with its paper.
    main().Action(C::ViewPrintable)->setChecked(true);
    main().ShowStep(1);
    steps.Start->OnTakeTemplate(chosen);
    EXPECT_TRUE(ApplicationPrinter().PrinterName.startsWith(chosen.PrinterName)) << ApplicationPrinter().PrinterName.toStdString();
    EXPECT_EQ(ApplicationPrinter().PageSize.id(), QPageSize::A5);
    EXPECT_EQ(main().CurrentStep(), 3);
}
