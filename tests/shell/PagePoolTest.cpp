// The page pool with the real CUPS queues of scripts/services (LumquilPDF, LumquilPDFPages):
// printer tabs with the papers the print system lists, a tab per device name that keeps its
// printer, the question on leaving modified own formats, turning across tabs, and the page
// commands — through mouse, key and dialog events on the real widgets, offscreen.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "printing/LQPrintJob.h"
#include "shell/PPages.h"
#include "shell/PPagesEditDlg.h"
#include "shell/SetPoolGrid.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/support/ModalWindows.h"
#include "view/Vorlage.h"

namespace {

using shellfixture::Messages;

// Ready only when both lpstat calls exit with 0. The second names both queues, so either one
// missing is enough to skip.
bool queuesReady() {
    return lqtest::run("lpstat -r").exitCode == 0 && lqtest::run("lpstat -p LumquilPDF LumquilPDFPages").exitCode == 0;
}
// Expands to a bare if statement whose body is GTEST_SKIP, which returns from the test body, so
// nothing after it runs. Use it as a statement of its own at the start of a test.
#define REQUIRE_QUEUES()                                                                                       \
    if (!queuesReady())                                                                                        \
    GTEST_SKIP() << "CUPS with the queues LumquilPDF and LumquilPDFPages is not running; scripts/services starts " \
                    "them"

// The paper sizes CUPS itself lists for a queue (lpoptions), without the custom size.
int cupsPaperCount(const char* queue) {
    // lpoptions -l prints one line per option, such as "PageSize/Media Size: *A4 Letter
    // Custom.WIDTHxHEIGHT", with the default marked by a star.
    const std::string out = lqtest::run(std::string("lpoptions -p ") + queue + " -l").output;
    const auto line = QString::fromStdString(out).split('\n').filter(QStringLiteral("PageSize/"));
    // Returns -1 when no PageSize line exists, so a comparison with a real page count fails
    // instead of matching an empty list.
    if (line.isEmpty()) return -1;
    // Takes the text after the first colon and splits it on blanks. The starred default still
    // counts, so ": *A4 Letter Custom.WIDTHxHEIGHT" gives three choices and a count of 2.
    const QStringList choices = line.first().section(':', 1).split(' ', Qt::SkipEmptyParts);
    return int(std::count_if(choices.begin(), choices.end(), [](const QString& c) { return !c.startsWith("Custom."); }));
}

// Each test starts with a set file of two own formats, the printer LumquilPDF, and a page step
// whose take button counts its clicks.
class PagePool : public shellfixture::ShellTest {
protected:
    void SetUp() override {
        // Resets the application printer before naming the PDF queue, so its tab becomes current;
        // TearDown resets it again for the next test.
        ApplicationPrinter() = TLQPrinterSetup();
        ApplicationPrinter().PrinterName = QStringLiteral("LumquilPDF");
        setFile = QString::fromStdString(folder.file("Eigene.qps"));
        TLQPageList own;
        // Sizes are in centimetres, the unit the A4 checks (21.0 × 29.7) and the dialog's "cm"
        // label use.
        for (const auto& [name, w, h] : {std::tuple{"Postkarte", 10.5f, 14.8f}, std::tuple{"Briefumschlag C6 quer", 16.2f, 11.4f}}) {
            TLQPage p;
            p.Name = QString::fromUtf8(name);
            p.Width = w;
            p.Height = h;
            own.Items.push_back(p);
        }
        // Written before the pool exists, so the own-formats tab loads these two pages and
        // pagesOnDisk starts at 2.
        ASSERT_TRUE(own.Save(setFile));

        // The link reports step 2 and hands out the take button only for step 2. Its clicks raise
        // taken, which shows whether choosing a page went through "Auswahl".
        link.CurrentStep = [] { return 2; };
        link.TakeButton = [this](int s) -> QAbstractButton* { return s == 2 ? &take : nullptr; };
        QObject::connect(&take, &QPushButton::clicked, [this] { ++taken; });
        pool = new TPPagesForm(link);
        pool->DefaultSetFile = setFile;
        pool->SetLayoutView(&view);
        pool->resize(560, 420);
        pool->show();
        // The tab and cell rectangles used for mouse clicks are only meaningful once the window is
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pool));
    }
    void TearDown() override {
        // Deleted first, while the view and the take button it uses still exist. Both are members
        // and are destroyed only after TearDown.
        delete pool;
        // The dialog answerers' pollers are deleted later: now, before the application goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ApplicationPrinter() = TLQPrinterSetup();
    }

    TSetPoolGrid& grid() const { return *pool->Grid(); }
    QTabBar& tabs() const { return *pool->Tabs(); }
    // Clicks at the tab's centre, so the tab bar's own mouse handling changes the tab, as a
    // person's click would.
    void clickTab(int tab) { QTest::mouseClick(&tabs(), Qt::LeftButton, {}, tabs().tabRect(tab).center()); }
    void clickCell(int index) { QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().CellRect(index).center()); }
    // Returns -1 when no tab has the text; callers assert on it or pass it straight to clickTab.
    int tabOf(const QString& text) const {
        for (int i = 0; i < tabs().count(); ++i)
            if (tabs().tabText(i) == text) return i;
        return -1;
    }
    // The first page with that name in the pool's current list. The tests look it up again after
    // each tab change rather than keep the pointer.
    const TLQPage* page(const QString& name) const {
        for (const TLQPage& p : pool->List().Items)
            if (p.Name == name) return &p;
        return nullptr;
    }
    // Reads the file independently of the pool. It returns -1 on a failed load so that a failure
    // never looks like an empty set.
    int pagesOnDisk() const {
        TLQPageList l;
        return l.Load(setFile) ? l.Count() : -1;
    }

    lqtest::TempDir folder;
    QString setFile;
    QPushButton take{QStringLiteral("Auswahl")};
    int taken = 0;
    TPoolStepLink link;
    TVorlage view;
    TPPagesForm* pool = nullptr;  // deleted before the view and the button it uses
};

TEST_F(PagePool, PrinterTabsListTheRealQueuesWithTheirPapers) {
    REQUIRE_QUEUES();
    pool->RefreshPrinterTabs();
    const int pdf = tabOf("LumquilPDF"), pages = tabOf("LumquilPDFPages");
    ASSERT_GE(pdf, 0);
    ASSERT_GE(pages, 0);
    // The last tab is the own-formats tab, which the later tests reach with count() - 1.
    EXPECT_EQ(tabs().tabText(tabs().count() - 1), LangString(1375));
    // The current printer's tab is selected and shows its papers, the printer's own paper current.
    EXPECT_EQ(tabs().currentIndex(), pdf);
    // The printer's list holds exactly the papers CUPS lists for the queue, with the custom size
    // left out.
    EXPECT_EQ(pool->List().Count(), cupsPaperCount("LumquilPDF"));
    ASSERT_NE(pool->CurrentPage(), nullptr);
    EXPECT_EQ(pool->CurrentPage()->Name, QPageSize(QPrinterInfo::printerInfo("LumquilPDF").defaultPageSize()).name());
    const TLQPage* a4 = page(QPageSize(QPageSize::A4).name());
    ASSERT_NE(a4, nullptr);
    EXPECT_NEAR(a4->Width, 21.0, 0.01);
    EXPECT_NEAR(a4->Height, 29.7, 0.01);
    // Choosing a page applies it through the page step's "Auswahl".
    EXPECT_GE(taken, 1);
    // On a printer tab, adding and loading are off; on the own tab, Add is enabled.
    EXPECT_FALSE(pool->Button("AddBtn")->isEnabled());
    EXPECT_FALSE(pool->Button("LoadBtn")->isEnabled());

    clickTab(pages);
    // Clicking a printer tab also changes the application's printer.
    EXPECT_EQ(ApplicationPrinter().PrinterName, QStringLiteral("LumquilPDFPages"));
    EXPECT_EQ(pool->List().Count(), cupsPaperCount("LumquilPDFPages"));
    EXPECT_EQ(grid().Count(), pool->List().Count());
}

TEST(PrinterTabs, ADuplicateDeviceNameGetsNoTabAndTheOthersKeepTheirPrinter) {
    // B and D report the device name of A. PrinterTabs keeps the first of each device name, so the
    // tabs are A, C and E. C's tab sits where B was in the input yet keeps printer C.
    const auto name = [](const QString& p) { return p == "B" || p == "D" ? QStringLiteral("A") : p; };
    const std::vector<TPrinterTab> tabs = PrinterTabs({"A", "B", "C", "D", "E"}, name);
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[0].Printer, QStringLiteral("A"));
    EXPECT_EQ(tabs[1].Caption, QStringLiteral("C"));
    EXPECT_EQ(tabs[1].Printer, QStringLiteral("C"));
    EXPECT_EQ(tabs[2].Printer, QStringLiteral("E"));
}

// A second printer with the device name of the first: the tab after it must still choose its
// own printer (by position it would choose the duplicate).
TEST_F(PagePool, TheTabAfterADuplicateChoosesItsOwnPrinter) {
    REQUIRE_QUEUES();
    // Both the printer list and the device-name lookup are replaced. LumquilPDFZwilling duplicates
    // LumquilPDF's device, and only the other two are real queues.
    pool->InstalledPrinters = [] { return QStringList{"LumquilPDF", "LumquilPDFZwilling", "LumquilPDFPages"}; };
    pool->DeviceName = [](const QString& p) { return p == "LumquilPDFZwilling" ? QStringLiteral("LumquilPDF") : p; };
    pool->RefreshPrinterTabs();
    // Two printer tabs plus the own-formats tab; the duplicate has none.
    ASSERT_EQ(tabs().count(), 3);
    EXPECT_EQ(tabs().tabText(1), QStringLiteral("LumquilPDFPages"));

    // Tab 1 must choose LumquilPDFPages. Index 1 in the installed list is the duplicate.
    clickTab(1);
    EXPECT_EQ(ApplicationPrinter().PrinterName, QStringLiteral("LumquilPDFPages"));
    EXPECT_EQ(pool->List().Count(), cupsPaperCount("LumquilPDFPages"));
    clickTab(0);
    EXPECT_EQ(ApplicationPrinter().PrinterName, QStringLiteral("LumquilPDF"));
}

TEST_F(PagePool, LeavingModifiedOwnFormatsAsksAndSavesOnYes) {
    REQUIRE_QUEUES();
    Messages messages;
    pool->RefreshPrinterTabs();
    const int own = tabs().count() - 1;
    clickTab(own);
    ASSERT_EQ(pool->List().Count(), 2);
    EXPECT_TRUE(pool->Button("AddBtn")->isEnabled());

    // "Hinzufügen": text 1036 and the current printer's paper; the emptied name is still added.
    lqtest::whenShown<TPPagesEditDlg>([](TPPagesEditDlg* dialog) {
        EXPECT_EQ(dialog->NameEdt->text(), LangString(1036));
        const TLQPage paper = TVorlage::PageFromPrinter();
        EXPECT_NEAR(dialog->WidthEdt->value(), paper.Width, 0.01);
        EXPECT_NEAR(dialog->HeightEdt->value(), paper.Height, 0.01);
        EXPECT_EQ(dialog->WidthLbl->text(), QStringLiteral("cm"));
        dialog->NameEdt->clear();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    QTest::mouseClick(pool->Button("AddBtn"), Qt::LeftButton);
    ASSERT_EQ(pool->List().Count(), 3);
    EXPECT_EQ(pool->List()[2].Name, QString());
    // The added page, even with an empty name, becomes the third item and the current page.
    EXPECT_EQ(pool->CurrentPage(), &pool->List()[2]);

    // No: asked with text 1006, nothing written; back on the own tab the file's formats return.
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::No; };
    // Leaving the own tab with unsaved changes asks exactly once. With No, the file keeps its two
    // pages.
    clickTab(0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(QString::fromStdString(messages.shown[0].text), LangString(1006));
    EXPECT_EQ(pagesOnDisk(), 2);
    clickTab(own);
    // Coming back reloads the own formats from the file, so the unsaved page is gone.
    EXPECT_EQ(pool->List().Count(), 2);

    // Yes: saved into the default page set file. Leaving unmodified formats asks nothing.
    lqtest::whenShown<TPPagesEditDlg>([](TPPagesEditDlg* dialog) {
        dialog->NameEdt->setText(QStringLiteral("Quadrat"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    QTest::mouseClick(pool->Button("AddBtn"), Qt::LeftButton);
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::Yes; };
    clickTab(0);
    EXPECT_EQ(messages.shown.size(), 2u);
    // With Yes, the three pages are written to the default set file.
    EXPECT_EQ(pagesOnDisk(), 3);
    clickTab(own);
    ASSERT_EQ(pool->List().Count(), 3);
    EXPECT_EQ(pool->List()[2].Name, QStringLiteral("Quadrat"));
    clickTab(0);
    // The count stays at 2: leaving unmodified formats shows no question.
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(PagePool, TurningThenChangingThePrinterTabKeepsTheTurn) {
    REQUIRE_QUEUES();
    pool->RefreshPrinterTabs();
    QTest::mouseClick(pool->Button("TurnBtn"), Qt::LeftButton);
    const QString a4 = QPageSize(QPageSize::A4).name();
    ASSERT_NE(page(a4), nullptr);
    // Turning swaps A4's width and height. It does not set Modified, so leaving the tab asks
    // nothing.
    EXPECT_NEAR(page(a4)->Width, 29.7, 0.01);
    EXPECT_FALSE(pool->List().Modified);

    clickTab(tabOf("LumquilPDFPages"));
    ASSERT_NE(page(a4), nullptr);
    // The turn carries over to the next printer's list, whose A4 arrives already turned.
    EXPECT_TRUE(pool->List().Landscape);
    EXPECT_NEAR(page(a4)->Width, 29.7, 0.01);
    EXPECT_NEAR(page(a4)->Height, 21.0, 0.01);
}

TEST_F(PagePool, DeleteAsksWithTheNameAndEditStoresBack) {
    REQUIRE_QUEUES();
    Messages messages;
    pool->RefreshPrinterTabs();
    clickTab(tabs().count() - 1);
    // The second own format, "Briefumschlag C6 quer", is selected by a click on its cell.
    clickCell(1);
    ASSERT_EQ(pool->CurrentPage()->Name, QStringLiteral("Briefumschlag C6 quer"));

    lqtest::whenShown<TPPagesEditDlg>([](TPPagesEditDlg* dialog) {
        // Typing is limited to 10 characters, but a longer name is shown whole, not cut.
        EXPECT_EQ(dialog->NameEdt->text(), QStringLiteral("Briefumschlag C6 quer"));
        dialog->NameEdt->setText(QStringLiteral("C6 quer"));
        dialog->WidthEdt->setValue(16.0);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    QTest::mouseClick(pool->Button("EditBtn"), Qt::LeftButton);
    EXPECT_EQ(pool->List()[1].Name, QStringLiteral("C6 quer"));
    EXPECT_FLOAT_EQ(pool->List()[1].Width, 16.0f);
    // OK writes the name and width back into item 1 and marks the list modified.
    EXPECT_TRUE(pool->List().Modified);

    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::Yes; };
    clickCell(1);
    // The cell is clicked again before Delete is pressed, so the key goes to the grid with the
    // edited page current.
    QTest::keyClick(grid().viewport(), Qt::Key_Delete);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(QString::fromStdString(messages.shown[0].text),
              LangString(1037) + "\n\"C6 quer\"" + LangString(1023));
    EXPECT_EQ(pool->List().Count(), 1);
}

TEST_F(PagePool, MenusFollowTheTabAndTheCell) {
    REQUIRE_QUEUES();
    pool->RefreshPrinterTabs();
    QTest::mouseClick(grid().viewport(), Qt::RightButton, {}, grid().CellRect(0).center());
    // A right click on a printer page opens the printer menu. It is hidden so that the next right
    // click opens a menu afresh.
    EXPECT_TRUE(pool->PoolPrinterPop()->isVisible());
    pool->PoolPrinterPop()->hide();

    clickTab(tabs().count() - 1);
    QTest::mouseClick(grid().viewport(), Qt::RightButton, {}, grid().CellRect(1).center());
    EXPECT_TRUE(pool->PoolPopUp()->isVisible());
    // On the own tab, a right click also makes the clicked cell current before its menu shows.
    EXPECT_EQ(pool->CurrentPage(), &pool->List()[1]);
    pool->PoolPopUp()->hide();
    // Beyond the last page: the pool's own menu.
    QTest::mouseClick(grid().viewport(), Qt::RightButton, {}, grid().CellRect(2).center());
    EXPECT_TRUE(pool->PoolPopup2()->isVisible());
    pool->PoolPopup2()->hide();
}

TEST_F(PagePool, LoadingASetReplacesTheOwnFormatsAndBecomesTheDefault) {
    REQUIRE_QUEUES();
    Messages messages;
    const QString other = QString::fromStdString(folder.file("Andere.qps"));
    // Three pages, only the first named, so the loaded set can be told from the two-page set by
    // count and name.
    TLQPageList three;
    three.Items.resize(3);
    three.Items[0].Name = QStringLiteral("Eins");
    ASSERT_TRUE(three.Save(other));
    pool->RefreshPrinterTabs();
    clickTab(tabs().count() - 1);

    // A file that is no page set: reported, the pool and the default stay.
    const QString bad = QString::fromStdString(folder.file("kaputt.qps"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein Seitenformat");
    f.close();
    // The broken file is loaded first, so its checks still see the set written in SetUp.
    for (const QString& chosen : {bad, other}) {
        // A fresh answer is registered for each click on Load.
        lqtest::whenShown<QFileDialog>([chosen](QFileDialog* dialog) {
            // Typed as a person types it: the whole path into the name field.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(chosen);
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(pool->Button("LoadBtn"), Qt::LeftButton);
        if (chosen == bad) {
            EXPECT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(pool->List().Count(), 2);
            // A failed load leaves both the list and the default set file as they were.
            EXPECT_EQ(pool->DefaultSetFile, setFile);
        }
    }
    ASSERT_EQ(pool->List().Count(), 3);
    EXPECT_EQ(pool->List()[0].Name, QStringLiteral("Eins"));
    // A good load replaces the own formats and makes its file the default set file.
    EXPECT_EQ(pool->DefaultSetFile, other);
}

TEST(ShortenPageName, CutsAtTheLastBlankKeepingThreeCharacters) {
    struct Case {
        int fits;  // characters that fit
        const char* shown;
    };
    for (const Case& c : {Case{21, "Briefumschlag C6 quer"}, Case{40, "Briefumschlag C6 quer"},
                          Case{18, "Briefumschlag C6"}, Case{12, "Bri"}, Case{2, "Br"}}) {
        const auto fits = [&](const QString& s) { return s.size() <= c.fits; };
        // The streamed fits value names the failing case in the output.
        EXPECT_EQ(ShortenPageName(QStringLiteral("Briefumschlag C6 quer"), fits), QString::fromUtf8(c.shown)) << c.fits;
    }
}

}  // namespace
