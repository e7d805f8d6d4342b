// The template pool as a person uses it in the start step: category tabs from a template
// folder written at test time, thumbnails from the one renderer, choosing with "Vorschau" on
// and off, importing layouts (the free file name), deleting a template (its file) and an empty
// category (its folder) — through mouse and key events on the real widgets, offscreen.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "model/LQOptions.h"
#include "printing/LQTmplPrint.h"
#include "lang/LQLang.h"
#include "shell/LQLangForm.h"
#include "shell/PFrames.h"
#include "shell/PPages.h"
#include "shell/PTemplates.h"
#include "shell/PText.h"
#include "shell/SetPoolGrid.h"
#include "shell/ULPrevDialogs.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/support/ModalWindows.h"
#include "view/Vorlage.h"

namespace {

using shellfixture::Messages;

// A small layout: an A5 page with one image area and one text area.
void writeLayout(const QString& path, const QString& name) {
    TLQTemplate t;
    t.Name = name;
    t.Page.Width = 14.8f;
    t.Page.Height = 21.0f;
    TLQTemplateArea& image = t.AddArea();
    image.Left = 1;
    image.Top = 1;
    image.Width = 12;
    image.Height = 9;
    QString error;
    ASSERT_TRUE(t.SaveToFile(path, 2, error)) << error.toStdString();
}

class TemplatePool : public shellfixture::ShellTest {
protected:
    void SetUp() override {
        root = QString::fromStdString(folder.path().string());
        QDir(root).mkpath(QStringLiteral("Leer"));
        QDir(root).mkpath(QStringLiteral("Urlaub"));
        writeLayout(root + "/Urlaub/Urlaub.qts", QStringLiteral("Strand"));
        writeLayout(root + "/Urlaub/Urlaub1.qts", QStringLiteral("Berge"));
        Options().TemplatesFolder = root;

        link.CurrentStep = [this] { return step; };
        link.TakeButton = [this](int s) -> QAbstractButton* { return s == 1 ? &take : nullptr; };
        link.PreviewTicked = [this] { return previewTicked; };
        link.WelcomeShown = [this] { return welcome; };
        link.ShowWelcome = [this] { welcome = true; };
        link.ShowPreview = [this] { welcome = false; ++previewShown; };
        link.ShowStep = [this](int s) { shownSteps.push_back(s); };
        QObject::connect(&take, &QPushButton::clicked, [this] { ++taken; });

        pool = new TPTemplatesForm(link);
        pool->SetLayoutView(&view);
        pool->List().LoadFolder(root);
        pool->List().Sort();
        pool->resize(560, 420);
        pool->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pool));
        pool->RebuildTabs();
    }

    void TearDown() override {
        delete pool;
        // The dialog answerers' pollers are deleted later: now, before the application goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TSetPoolGrid& grid() const { return *pool->Grid(); }
    QTabBar& tabs() const { return *pool->Tabs(); }
    void clickTab(int tab) { QTest::mouseClick(&tabs(), Qt::LeftButton, {}, tabs().tabRect(tab).center()); }
    void clickCell(int index) { QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().CellRect(index).center()); }
    int categoryIndex(const QString& name) const {
        for (int i = 0; i < tabs().count(); ++i)
            if (tabs().tabText(i) == name) return i;
        return -1;
    }
    QStringList templateFiles(const QString& category) const {
        return QDir(root + "/" + category).entryList({QStringLiteral("*.qts")}, QDir::Files, QDir::Name);
    }

    lqtest::TempDir folder;
    QString root;
    int step = 1;
    bool previewTicked = false;
    bool welcome = true;
    int previewShown = 0;
    int taken = 0;
    std::vector<int> shownSteps;
    QPushButton take{QStringLiteral("Auswahl")};
    TPoolStepLink link;
    TVorlage view;
    TPTemplatesForm* pool = nullptr;  // deleted before the view and the button it uses
};

TEST_F(TemplatePool, TabsAreTheCategoriesAndCellsDrawTheRenderersThumbnail) {
    ASSERT_EQ(tabs().count(), 2);
    EXPECT_EQ(tabs().tabText(0), QStringLiteral("Leer"));
    EXPECT_EQ(tabs().tabText(1), QStringLiteral("Urlaub"));
    EXPECT_EQ(tabs().currentIndex(), 0);
    EXPECT_EQ(grid().Count(), 0);  // the empty category: one cell with the cross

    clickTab(1);
    ASSERT_EQ(grid().Count(), 2);
    EXPECT_EQ(grid().Columns(), 2);
    EXPECT_EQ(grid().Rows(), 1);
    // Sorted by name: "Berge" (Urlaub1.qts) before "Strand".
    clickCell(1);
    ASSERT_NE(pool->CurrentTemplate(), nullptr);
    EXPECT_EQ(pool->CurrentTemplate()->Name, QStringLiteral("Strand"));

    // The cell shows exactly what the renderer's thumbnail mode draws into it.
    const QImage shown = grid().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect cell = grid().CellRect(0);
    const QRect inner = cell.adjusted(2, 2, -2, -2);
    QImage expected(shown.size(), QImage::Format_RGB32);
    expected.fill(Qt::magenta);
    {
        QPainter p(&expected);
        p.fillRect(inner, grid().palette().button());
        DrawTemplate(p, *pool->List().Categories[1]->Templates[0], inner, TLQDrawMode::Schematic, grid().palette().button().color());
    }
    const QRect checked = inner.adjusted(2, 2, -2, -2);  // clear of the cell's bevel
    int differing = 0, dark = 0;
    for (int y = checked.top(); y <= checked.bottom(); ++y)
        for (int x = checked.left(); x <= checked.right(); ++x) {
            differing += shown.pixel(x, y) != expected.pixel(x, y);
            dark += qGray(shown.pixel(x, y)) < 64;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dark, 40);  // the page's outline and the name are there
}

TEST_F(TemplatePool, ChoosingFollowsVorschauAndTheStartStepsAuswahl) {
    clickTab(categoryIndex("Urlaub"));
    // Without "Vorschau" the welcome view stays and nothing is loaded.
    clickCell(0);
    EXPECT_TRUE(take.isEnabled());
    EXPECT_TRUE(welcome);
    EXPECT_FALSE(view.HasTemplate());

    // With "Vorschau" the template is shown as itself, and the preview comes into the slot.
    previewTicked = true;
    clickCell(1);
    ASSERT_TRUE(view.HasTemplate());
    EXPECT_EQ(view.Template().FileName, root + "/Urlaub/Urlaub.qts");
    EXPECT_EQ(previewShown, 1);
    EXPECT_FALSE(welcome);

    // Untick: choosing another template returns to the welcome view and empties the view.
    previewTicked = false;
    clickCell(0);
    EXPECT_TRUE(welcome);
    EXPECT_FALSE(view.HasTemplate());

    // Double click on the current cell and Enter both click "Auswahl".
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, grid().CellRect(0).center());
    EXPECT_EQ(taken, 1);
    QTest::keyClick(grid().viewport(), Qt::Key_Return);
    EXPECT_EQ(taken, 2);

    // The empty category: "Auswahl" is disabled.
    clickTab(categoryIndex("Leer"));
    EXPECT_FALSE(take.isEnabled());
}

TEST_F(TemplatePool, StartStepButtonsNewAndEdit) {
    for (const char* name : {"AddBtn", "LoadBtn", "EditBtn", "DelBtn"}) EXPECT_TRUE(pool->Button(name)->isVisible()) << name;
    step = 2;
    pool->UpdateButtons();
    for (const char* name : {"AddBtn", "LoadBtn", "EditBtn", "DelBtn"}) EXPECT_FALSE(pool->Button(name)->isVisible()) << name;
    step = 1;
    pool->UpdateButtons();

    clickTab(categoryIndex("Urlaub"));
    writeLayout(root + "/Urlaub/Neu.qts", QStringLiteral("Neu"));
    QTest::mouseClick(pool->Button("AddBtn"), Qt::LeftButton);
    ASSERT_TRUE(view.HasTemplate());
    EXPECT_EQ(view.Template().FileName, root + "/Urlaub/Neu1.qts");
    EXPECT_EQ(view.Template().AreaCount(), 0);
    EXPECT_EQ(shownSteps, std::vector<int>{2});

    clickCell(0);
    QTest::mouseClick(pool->Button("EditBtn"), Qt::LeftButton);
    EXPECT_EQ(view.Template().FileName, root + "/Urlaub/Urlaub1.qts");
    EXPECT_EQ(shownSteps, (std::vector<int>{2, 3}));
}

TEST_F(TemplatePool, ImportWritesTheFirstFreeNameAndKeepsTheTab) {
    lqtest::TempDir elsewhere;
    const QString layout = QString::fromStdString(elsewhere.file("Urlaub.qlt"));
    writeLayout(layout, QStringLiteral("Importiert"));
    const QString broken = QString::fromStdString(elsewhere.file("Kaputt.qlt"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no layout");
    f.close();
    Messages messages;

    clickTab(categoryIndex("Urlaub"));
    lqtest::whenShown<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText("\"" + broken + "\" \"" + layout + "\"");
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(pool->Button("LoadBtn"), Qt::LeftButton);

    EXPECT_EQ(templateFiles("Urlaub"), (QStringList{"Urlaub.qts", "Urlaub1.qts", "Urlaub2.qts"}));
    TLQTemplate imported;
    ASSERT_TRUE(imported.LoadFromFile(root + "/Urlaub/Urlaub2.qts", false));
    EXPECT_EQ(imported.Name, QStringLiteral("Importiert"));
    // The broken file was reported by its load and skipped.
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(tabs().tabText(tabs().currentIndex()), QStringLiteral("Urlaub"));
    EXPECT_EQ(grid().Count(), 3);
}

TEST_F(TemplatePool, TheImportDialogStartsInTheLastLayoutFolder) {
    lqtest::TempDir layouts;
    Options().TemplatesDir = QString::fromStdString(layouts.path().string()) + QLatin1Char('/');
    QString startedIn;
    lqtest::whenShown<QFileDialog>([&](QFileDialog* dialog) {
        startedIn = dialog->directory().canonicalPath();
        static_cast<QDialog*>(dialog)->reject();
    });
    QTest::mouseClick(pool->Button("LoadBtn"), Qt::LeftButton);
    EXPECT_EQ(startedIn, QDir(Options().TemplatesDir).canonicalPath());
}

TEST_F(TemplatePool, TheLayoutChoiceDialogBorrowsTheCategoryTabsAndGivesThemBack) {
    QWidget* tabsPanel = pool->CategoryTabs();
    const QRect home = tabsPanel->geometry();
    TChooseLayoutDlg dialog;
    int previews = 0;
    dialog.OnShowPreview = [&] { ++previews; };
    dialog.SetPoolWidget(tabsPanel);
    dialog.resize(480, 400);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();

    // The tabs with their grid fill the dialog's panel; the pool's buttons stay at home.
    EXPECT_EQ(tabsPanel->parentWidget(), dialog.PoolPanel());
    EXPECT_EQ(tabsPanel->geometry(), dialog.PoolPanel()->rect());
    EXPECT_TRUE(grid().isVisible());
    EXPECT_EQ(dialog.findChild<QToolButton*>(QStringLiteral("AddBtn")), nullptr);
    EXPECT_EQ(previews, 1);
    // Choosing in the dialog is choosing in the pool.
    clickTab(categoryIndex("Urlaub"));
    clickCell(1);
    const TLQTemplatePage* urlaub = pool->CurrentCategory();
    ASSERT_NE(urlaub, nullptr);
    ASSERT_EQ(urlaub->Name, QStringLiteral("Urlaub"));
    const TLQTemplate* chosen = urlaub->Templates[1].get();
    EXPECT_EQ(pool->CurrentTemplate(), chosen);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());

    // Back in the pool window, in its layout again: it keeps its place and follows the window.
    QCoreApplication::processEvents();
    EXPECT_EQ(tabsPanel->parentWidget(), pool);
    EXPECT_TRUE(tabsPanel->isVisible());
    EXPECT_EQ(tabsPanel->geometry(), home);
    pool->resize(pool->width() + 140, pool->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(tabsPanel->width(), home.width() + 140);
    EXPECT_EQ(pool->CurrentTemplate(), chosen);
    // A second showing borrows them again.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(tabsPanel->parentWidget(), dialog.PoolPanel());
    dialog.reject();
    EXPECT_EQ(tabsPanel->parentWidget(), pool);
}

// The set pools' tool button hints come from the catalog by tag, and so do the captions of
// the dialogs the buttons open.
class PoolButtonHints : public shellfixture::ShellTest {
protected:
    // The dialog answerer's poller is deleted later: now, before the application goes.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(PoolButtonHints, ComeFromTheCatalogInItsLanguage) {
    for (const char* code : {"de", "en"}) {
        SCOPED_TRACE(code);
        UseLanguage(code);
        QHash<int, QString> texts;
        ASSERT_TRUE(ReadLanguageCatalog(shellfixture::catalog(code), texts));
        QString framesFile, textFile;
        TPTemplatesForm templates;
        TPPagesForm pages;
        TPFramesForm frames({}, &framesFile);
        TPTextForm textPool({}, &textFile);
        for (QWidget* pool : std::initializer_list<QWidget*>{&templates, &pages, &frames, &textPool}) {
            const auto buttons = pool->findChild<QWidget*>(QStringLiteral("BtnPanel"))->findChildren<QToolButton*>();
            ASSERT_FALSE(buttons.isEmpty()) << pool->objectName().toStdString();
            for (const QToolButton* button : buttons) {
                const std::string name = pool->objectName().toStdString() + "." + button->objectName().toStdString();
                const int tag = button->property(kTagProperty).toInt();
                ASSERT_GT(tag, 0) << name;
                const QString hint = texts.value(HintId(tag));
                EXPECT_FALSE(hint.isEmpty()) << name;
                EXPECT_EQ(button->property("hint").toString(), hint) << name;
                EXPECT_EQ(button->toolTip(), hint.section(QLatin1Char('|'), 0, 0).trimmed()) << name;
            }
        }
    }
    // In English the import dialog says so in its caption.
    QString folder = QString::fromStdString(data.path().string());
    QDir(folder).mkpath(QStringLiteral("Vorlagen/Urlaub"));
    Options().TemplatesFolder = folder + QStringLiteral("/Vorlagen");
    TPTemplatesForm templates;
    templates.List().LoadFolder(Options().TemplatesFolder);
    templates.RebuildTabs();
    QString caption;
    lqtest::whenShown<QFileDialog>([&](QFileDialog* dialog) {
        caption = dialog->windowTitle();
        static_cast<QDialog*>(dialog)->reject();
    });
    templates.ImportTemplates();
    EXPECT_EQ(caption, QStringLiteral("Import layout templates"));
}

TEST_F(TemplatePool, DeletingATemplateRemovesItsFile) {
    Messages messages;
    clickTab(categoryIndex("Urlaub"));
    clickCell(0);  // "Berge", Urlaub1.qts
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::No; };
    QTest::keyClick(grid().viewport(), Qt::Key_Delete);
    ASSERT_EQ(messages.shown.size(), 1u);
    const QString asked = QString::fromStdString(messages.shown[0].text);
    EXPECT_TRUE(asked.contains("\"" + root + "/Urlaub/Urlaub1.qts\"")) << asked.toStdString();
    EXPECT_TRUE(asked.startsWith(LangString(1038))) << asked.toStdString();
    EXPECT_EQ(templateFiles("Urlaub").size(), 2);

    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::Yes; };
    QTest::mouseClick(pool->Button("DelBtn"), Qt::LeftButton);
    EXPECT_EQ(templateFiles("Urlaub"), QStringList{"Urlaub.qts"});
    EXPECT_EQ(grid().Count(), 1);
}

TEST_F(TemplatePool, DeletingAnEmptyCategoryRemovesItsFolderOnlyWhenItIsEmpty) {
    Messages messages;
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::Yes; };
    // A folder that holds something else than templates cannot go: text 1218, nothing changes.
    QFile stray(root + "/Leer/notiz.txt");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    clickTab(categoryIndex("Leer"));
    QTest::keyClick(grid().viewport(), Qt::Key_Delete);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(QString::fromStdString(messages.shown[0].text), LangString(1217));
    EXPECT_EQ(QString::fromStdString(messages.shown[1].text), LangString(1218));
    EXPECT_EQ(tabs().count(), 2);
    EXPECT_TRUE(QFileInfo(root + "/Leer").isDir());

    ASSERT_TRUE(QFile::remove(root + "/Leer/notiz.txt"));
    QTest::mouseClick(pool->Button("DelBtn"), Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(root + "/Leer"));
    ASSERT_EQ(tabs().count(), 1);
    EXPECT_EQ(tabs().tabText(0), QStringLiteral("Urlaub"));
    EXPECT_EQ(grid().Count(), 2);
}

TEST(FreeTemplateName, CountsOnFromTheFirstTakenName) {
    lqtest::TempDir dir;
    const QString d = QString::fromStdString(dir.path().string());
    EXPECT_EQ(FreeTemplateName(d, "Urlaub"), d + "/Urlaub.qts");
    for (const char* taken : {"Urlaub.qts", "Urlaub1.qts", "Urlaub3.qts"}) {
        QFile f(d + "/" + taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FreeTemplateName(d, "Urlaub"), d + "/Urlaub2.qts");
}

}  // namespace
