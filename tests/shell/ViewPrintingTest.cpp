// The layout view printing and exporting through the program's printing, as the program installs
// it: a real view (offscreen) printing into PDF files and a CUPS queue, poppler rastering the
// PDF, Pillow reading the exported bitmap; the printer's paper giving the view its page; and
// "&Drucken..." in the main window's menu.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <pwd.h>
#include <unistd.h>

#include "model/LQOptions.h"
#include "printing/LQPrintJob.h"
#include "printing/LQPrinter.h"
#include "printing/LQPrinters.h"
#include "shell/MainStatusBar.h"
#include "shell/Main.h"
#include "shell/ULPrev.h"
#include "shell/ViewPrinting.h"
#include "tests/printing/PrintingFixtures.h"
#include "tests/support/ModalWindows.h"
#include "tests/view/ViewFixtures.h"

namespace {

std::string sh(const std::string& s) { return lqtest::shellQuote(s); }

bool cupsPdfReady() { return lqtest::run("lpstat -r").exitCode == 0 && lqtest::run("lpstat -p LumquilPDF").exitCode == 0; }

#define REQUIRE_CUPS_PDF()                                                                                            \
    if (!cupsPdfReady())                                                                                              \
    GTEST_SKIP() << "CUPS with the queue LumquilPDF is not running; scripts/services starts it (scripts/test does)"

// cups-pdf writes this user's jobs into ~/PDF, named after the job's title.
std::filesystem::path pdfFolder() { return std::filesystem::path(getpwuid(getuid())->pw_dir) / "PDF"; }

// The cups-pdf file of the job titled `title` once it is complete; empty when none comes within
// `seconds`.
std::string waitForPdfTitled(const std::string& title, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(pdfFolder(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(title, 0) == 0 && entry.path().extension() == ".pdf" &&
                lqtest::run("pdfinfo " + sh(entry.path().string())).exitCode == 0)
                return entry.path().string();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// A printer for the cups-pdf queue whose jobs carry `title` (which names their files).
std::unique_ptr<TLQViewJobPrinter> cupsPdfPrinter(const std::string& title) {
    auto printer = std::make_unique<TLQPrinter>();
    EXPECT_TRUE(printer->SelectPrinter(QStringLiteral("LumquilPDF")));
    printer->Title = QString::fromStdString(title);
    return std::make_unique<TLQViewJobPrinter>(std::move(printer));
}

std::string uniqueTitle(const std::string& what) { return "Lq" + what + std::to_string(getpid()); }

class ViewPrinting : public viewtest::ViewTest {
protected:
    void SetUp() override {
        ApplicationPrinter() = TLQPrinterSetup();
        InstallViewPrinting();
        // A 10 × 15 cm page (it fits A4) with a photo area of 8 × 6 cm at (1, 1).
        ShowPage(10, 15, 20);
        TBereich* area = Area(1, 1, 8, 6, 8, 6, 1, 1);
        area->TmplArea().SetImage(viewtest::Photo(QStringLiteral("photo"), 800, 600));
        view.OnChange = [this](TVorlage*, int code, bool&) {
            if (code == lqchange::PrintEnded) counts.push_back(view.PrintCount());
        };
        pdf = fixture::qpath(files, "out.pdf");
    }
    void TearDown() override {
        view.OnChange = nullptr;
        SetViewPrintService(nullptr);
        ApplicationPrinter() = TLQPrinterSetup();
        ViewTest::TearDown();
    }
    // Runs the event loop until the view's jobs have ended (at most two minutes).
    void WaitForJobs() {
        for (int i = 0; i < 12000 && view.PrintCount() > 0; ++i) QTest::qWait(10);
    }
    // A path no file can be written at: below a plain file.
    QString Unwritable(const std::string& name) {
        QFile blocker(fixture::qpath(files, "plain-file"));
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        return fixture::qpath(files, "plain-file/" + name);
    }

    // Answers the next print dialog: "Print to File (PDF)" in the printer box, the file name
    // typed, then "Print".
    void PrintIntoPdfWhenAsked(bool& shown) {
        lqtest::whenShown<QPrintDialog>([this, &shown](QPrintDialog* d) {
            shown = true;
            auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
            ASSERT_TRUE(printers);
            printers->setFocus();
            QTest::keyClick(printers, Qt::Key_End);
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_TRUE(name);
            name->selectAll();
            QTest::keyClicks(name, pdf);
            QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    }

    lqtest::TempDir files;
    QString pdf;
    std::vector<int> counts;  // PrintCount at each change 20
};

TEST_F(ViewPrinting, AThreadedPrintIsCountedUntilItsEndAndPrintsWhatTheExportShows) {
    ApplicationPrinter().OutputFile = pdf;
    view.ThreadedPrinting = true;
    ASSERT_TRUE(view.Print());
    EXPECT_EQ(view.PrintCount(), 1) << "returns while the job runs";
    WaitForJobs();
    EXPECT_EQ(counts, (std::vector<int>{1, 0}));
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text.toStdString();
    ASSERT_TRUE(QFile::exists(pdf));

    // The page of the PDF, rastered by poppler at the file printer's 300 dpi and cut to the
    // 10 × 15 cm page (1181 × 1772 pixels), against the view's own bitmap export. The photo's
    // hard colour edges come out of poppler smoothed by a pixel (about 34 dB); the area one
    // pixel off would give about 25 dB.
    const std::string bmp = files.file("page.bmp");
    ASSERT_TRUE(view.ExportBitmap(QString::fromStdString(bmp), 300));
    const auto raster = lqtest::run("pdftoppm -r 300 -x 0 -y 0 -W 1181 -H 1772 -png -singlefile " + sh(pdf.toStdString()) +
                                    " " + sh(files.file("printed")));
    ASSERT_EQ(raster.exitCode, 0) << raster.output;
    const double db = fixture::psnr(bmp, files.file("printed.png"));
    std::printf("view print vs view export: PSNR %.2f dB\n", db);
    EXPECT_GE(db, 30.0);
}

TEST_F(ViewPrinting, TheBitmapExportIsThePageAtTheResolutionWithThePhotoInItsArea) {
    const std::string bmp = files.file("page.bmp");
    ASSERT_TRUE(view.ExportBitmap(QString::fromStdString(bmp), 300));
    // Pillow: the size, the resolution stored, and the photo's three parts where the area is
    // (118..1063 × 118..827 pixels); white around it.
    const auto read = lqtest::runPython(
        "from PIL import Image\n"
        "i = Image.open(" + sh(bmp) + ")\n"
        "print(i.format, i.mode, i.size, round(i.info['dpi'][0]))\n"
        "for p in [(300, 600), (900, 600), (590, 200), (50, 50), (590, 1500)]: print(i.getpixel(p))\n");
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "BMP RGB (1181, 1772) 300\n"
                           "(255, 0, 0)\n(0, 0, 255)\n(0, 255, 0)\n(255, 255, 255)\n(255, 255, 255)\n");
    EXPECT_TRUE(messages.shown.empty());

    // A file that cannot be written: told, with the path, and false.
    const QString bad = Unwritable("page.bmp");
    EXPECT_FALSE(view.ExportBitmap(bad, 300));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(bad)) << messages.shown[0].text.toStdString();
}

TEST_F(ViewPrinting, AFailedOrRefusedPrintIsToldAndLeavesTheCountersRight) {
    struct Case {
        const char* what;
        bool threaded;
        bool unwritable;      // else the page is too large and the warning is cancelled
        bool started;         // Print's answer
        bool told;            // a message besides the warning
    } cases[] = {
        {"unwritable file, threaded", true, true, true, true},
        {"unwritable file, with the dialog", false, true, false, true},
        {"page too large, cancelled", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        counts.clear();
        ApplicationPrinter().OutputFile = c.unwritable ? Unwritable("out.pdf") : pdf;
        if (!c.unwritable) {
            TLQPage large;
            large.Width = large.Height = 40;
            view.SetPageFormat(large);
        }
        view.ThreadedPrinting = c.threaded;
        fixture::ScriptedAnswers answers({});  // Cancel to every question
        EXPECT_EQ(view.Print(), c.started);
        WaitForJobs();
        EXPECT_EQ(counts, (std::vector<int>{1, 0}));
        EXPECT_EQ(view.PrintCount(), 0);
        if (c.told) {
            ASSERT_EQ(answers.asked.size(), 1u);
            EXPECT_EQ(answers.asked[0].text.rfind("Druckerfehler: ", 0), 0u) << answers.asked[0].text;
        } else {
            ASSERT_EQ(answers.asked.size(), 1u);
            EXPECT_EQ(answers.asked[0].text.rfind(LangString(1287).toStdString(), 0), 0u) << answers.asked[0].text;
        }
        EXPECT_FALSE(QFile::exists(pdf));
        view.SetPageFormat(std::nullopt);
    }
}

TEST_F(ViewPrinting, AStoppedQueueFailsTheJobAndTheViewCountsItOut) {
    if (lqtest::run("lpstat -r").exitCode != 0 || lqtest::run("lpstat -p LumquilPDFPages").exitCode != 0)
        GTEST_SKIP() << "CUPS with the queue LumquilPDFPages is not running; scripts/services starts it (scripts/test does)";
    lqtest::run("cupsdisable LumquilPDFPages");
    ApplicationPrinter().PrinterName = QStringLiteral("LumquilPDFPages");
    view.ThreadedPrinting = true;
    fixture::ScriptedAnswers answers({lqp::MsgAnswer::Ok});
    const bool started = view.Print();
    WaitForJobs();
    lqtest::run("cupsenable LumquilPDFPages");
    EXPECT_TRUE(started);
    EXPECT_EQ(counts, (std::vector<int>{1, 0}));
    ASSERT_EQ(answers.asked.size(), 1u);
    // The print system's reason follows in the user's language.
    EXPECT_EQ(answers.asked[0].text.rfind("Druckerfehler: LumquilPDFPages: ", 0), 0u) << answers.asked[0].text;
}

TEST_F(ViewPrinting, ThePrintersPaperIsTheViewsPageAndFollowsTheSetup) {
    ApplicationPrinter().OutputFile = pdf;
    ApplicationPrinter().PageSize = QPageSize(QPageSize::A5);
    struct Case {
        bool landscape;
        float width, height;
    } cases[] = {{true, 21.0f, 14.8f}, {false, 14.8f, 21.0f}};
    for (const Case& c : cases) {
        ApplicationPrinter().Landscape = c.landscape;
        const TLQPage page = TVorlage::PageFromPrinter();
        EXPECT_NEAR(page.Width, c.width, 0.01) << c.landscape;
        EXPECT_NEAR(page.Height, c.height, 0.01) << c.landscape;
        EXPECT_EQ(TLQJobSettings::Current().Printer.ResolutionX, 300);
    }
    // A printer that cannot be had leaves the fall-backs (A4 at 300 dpi).
    ApplicationPrinter() = TLQPrinterSetup();
    ApplicationPrinter().PrinterName = QStringLiteral("No such printer");
    EXPECT_EQ(PrinterMetrics(), TLQPrinterMetrics());
}

TEST_F(ViewPrinting, DruckenInTheMenuAsksForThePrinterAndPrintsTheLayoutView) {
    // The main window with the layout view in its layout slot (the window owns both).
    TMainForm form;
    InstallPrintCommands(form);
    auto* panel = new QWidget;
    auto* slotView = new TVorlage(panel);
    TLQTemplate page;
    page.Page.Width = 10;
    page.Page.Height = 15;
    slotView->LoadTemplate(page, false);
    Options().PrintThreaded = true;  // the print command hands the setting to the view
    form.SetLayoutPanel(panel);
    form.AddFactsProvider([](TCommandFacts& f) { f.LayoutPresent = true; });
    form.resize(1000, 700);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.UpdateCommands();

    bool dialogShown = false;
    PrintIntoPdfWhenAsked(dialogShown);
    // "Datei" → "&Drucken..." as the keyboard reaches it: Ctrl+P.
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(slotView->PrintCount(), 1);
    for (int i = 0; i < 12000 && slotView->PrintCount() > 0; ++i) QTest::qWait(10);
    EXPECT_EQ(slotView->PrintCount(), 0);
    ASSERT_TRUE(QFile::exists(pdf));
    const auto info = lqtest::run("pdfinfo " + sh(pdf.toStdString()));
    EXPECT_NE(info.output.find("Pages:           1"), std::string::npos) << info.output;
    EXPECT_TRUE(messages.shown.empty());
    Options().PrintThreaded = false;
}

TEST_F(ViewPrinting, DruckenFollowsTheLayoutPreviewAndTheThreadedPrintingSetting) {
    TMainForm form;
    InstallPrintCommands(form);
    TLPreviewForm preview;
    InstallLayoutPreview(form, preview);
    form.SetCurrentStep(lqstep::Modern);
    form.resize(1000, 700);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.UpdateCommands();
    EXPECT_FALSE(form.Action(TMainCommand::FilePrint)->isEnabled());  // no layout yet

    ASSERT_TRUE(form.ExecuteCommand(TMainCommand::FileNew));
    TVorlage& slotView = preview.Preview();
    slotView.Template().Page.Width = 10;
    slotView.Template().Page.Height = 15;
    preview.PreviewResize();
    form.UpdateCommands();
    ASSERT_TRUE(form.Action(TMainCommand::FilePrint)->isEnabled());
    Options().PrintThreaded = true;

    bool dialogShown = false;
    PrintIntoPdfWhenAsked(dialogShown);
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(slotView.ThreadedPrinting);
    EXPECT_EQ(slotView.PrintCount(), 1);  // on its thread: still running when the command returns
    for (int i = 0; i < 12000 && slotView.PrintCount() > 0; ++i) QTest::qWait(10);
    EXPECT_EQ(slotView.PrintCount(), 0);
    ASSERT_TRUE(QFile::exists(pdf));
    const auto info = lqtest::run("pdfinfo " + sh(pdf.toStdString()));
    EXPECT_NE(info.output.find("Pages:           1"), std::string::npos) << info.output;
    EXPECT_TRUE(messages.shown.empty());
    Options().PrintThreaded = false;
    form.SetLayoutPanel(nullptr);
}

TEST_F(ViewPrinting, TheProfileListGivesTheNamedPrintersJobsItsProfileEntry0ForColourAnd1ForGrey) {
    REQUIRE_CUPS_PDF();
    // The user's data folder of this test, with a profile whose colour entry brightens and whose
    // grey entry darkens, and the list naming it relatively.
    const std::string data = files.file("data");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.c_str());
    const QString dataFolder = PrinterProfileListFile().section(QLatin1Char('/'), 0, -2);
    std::filesystem::create_directories(dataFolder.toStdString() + "/profiles");
    TLQProfile profile;
    profile.SetBright(100);
    profile.AddProfile().SetBright(-100);
    ASSERT_TRUE(profile.SaveToFile(dataFolder + QStringLiteral("/profiles/strong.lqp")));

    // A mid-grey colour picture and the same made grey, side by side (4 × 4 cm each at 1 and
    // 5.5 cm, 8 cm down).
    Area(1, 8, 4, 4, 4, 4, 1, 1)->TmplArea().SetImage(fixture::solidImage(QStringLiteral("colour"), 200, 200, qRgb(128, 128, 128)));
    TLQImageRef grey = fixture::solidImage(QStringLiteral("grey"), 200, 200, qRgb(128, 128, 128));
    ASSERT_TRUE(grey->Dib()->MakeGray());
    Area(5.5f, 8, 4, 4, 4, 4, 1, 1)->TmplArea().SetImage(grey);
    view.ThreadedPrinting = true;

    struct Case {
        const char* list;
        bool profiled;
    } cases[] = {
        // A pair naming part of the printer's name, its profile file relative to the data folder.
        {"# printer=profile\n\nLumquil = profiles/strong.lqp\n", true},
        {"Another printer=profiles/strong.lqp\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        QFile list(PrinterProfileListFile());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(c.list);
        list.close();
        counts.clear();
        const std::string title = uniqueTitle(c.profiled ? "Profiled" : "Plain");
        ASSERT_TRUE(view.Print(cupsPdfPrinter(title)));
        WaitForJobs();
        EXPECT_EQ(counts, (std::vector<int>{1, 0}));
        EXPECT_TRUE(messages.shown.empty());
        const std::string pdfFile = waitForPdfTitled(title, 120);
        ASSERT_FALSE(pdfFile.empty()) << "no PDF titled " << title << " in " << pdfFolder();
        const auto raster = lqtest::run("pdftoppm -r 100 -png -singlefile " + sh(pdfFile) + " " + sh(files.file("profiled")));
        ASSERT_EQ(raster.exitCode, 0) << raster.output;
        std::filesystem::remove(pdfFile);
        // The areas' middles, at 100 dpi (the paper's unprintable margin moves them far less
        // than the 2 cm to their edges).
        const QImage page(fixture::qpath(files, "profiled.png"));
        const int colour = qGray(page.pixel(118, 394)), greyed = qGray(page.pixel(295, 394));
        std::printf("%s: colour picture %d, grey picture %d\n", c.profiled ? "profiled" : "no profile", colour, greyed);
        if (c.profiled) {
            EXPECT_GT(colour, 128 + 40);
            EXPECT_LT(greyed, 128 - 40);
        } else {
            EXPECT_NEAR(colour, 128, 6);
            EXPECT_NEAR(greyed, 128, 6);
        }
    }
    qputenv("XDG_DATA_HOME", oldData);
}

TEST_F(ViewPrinting, TheAbortButtonAndEscapeStopAThreadedJobAndNothingReachesThePrinter) {
    REQUIRE_CUPS_PDF();
    TMainForm form;
    form.resize(1000, 700);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // An A4 page with a large picture over it: 48 tiles at the queue's 300 dpi, time to stop it.
    TLQPage a4;
    a4.Width = 21;
    a4.Height = 29.7f;
    view.SetPageFormat(a4);
    TLQImageRef big = fixture::picture(QStringLiteral("big"), 3000, 2000, [](int x, int y) { return qRgb(x % 256, y % 256, 40); });
    Area(0.5f, 0.5f, 20, 28, 20, 28, 1, 1)->TmplArea().SetImage(big);
    view.repaint();  // the view's own references, before any job
    const int references = big->RefCount();
    view.ThreadedPrinting = true;

    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "abort button");
        counts.clear();
        const std::string title = uniqueTitle(escape ? "Escaped" : "Aborted");
        ASSERT_TRUE(view.Print(cupsPdfPrinter(title)));
        QPushButton* abort = form.AbortButton();
        EXPECT_TRUE(abort->isVisible() && abort->isEnabled());
        // Under way: the status bar shows more than 5 %.
        for (int i = 0; i < 12000 && view.PrintCount() > 0 && form.MainStatusBar()->Progress() < 6; ++i) QTest::qWait(5);
        ASSERT_EQ(view.PrintCount(), 1) << "the job ended before it could be stopped";
        if (escape) QTest::keyClick(&form, Qt::Key_Escape);
        else QTest::mouseClick(abort, Qt::LeftButton);
        WaitForJobs();
        EXPECT_EQ(counts, (std::vector<int>{1, 0}));
        EXPECT_TRUE(messages.shown.empty()) << "a stop is no failure";
        EXPECT_FALSE(abort->isVisible()) << "the abort button goes with the last job";
        EXPECT_EQ(form.MainStatusBar()->Progress(), 0);
        EXPECT_EQ(big->RefCount(), references) << "the job's copy let the picture go";
        EXPECT_EQ(waitForPdfTitled(title, 5), "") << "the stopped job reached the printer";
    }
    view.SetPageFormat(std::nullopt);
}

}  // namespace
