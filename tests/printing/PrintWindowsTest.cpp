// The windows of printing used as a person uses them, offscreen: the progress dialog with its
// "Abbruch", Qt's print dialog printing into a file, and the print options panel over the CUPS
// queues of scripts/services (those tests skip without them).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "model/LQImageFiles.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "printing/LQPrinting.h"
#include "printing/PPrintForm.h"
#include "tests/model/PixelFixtures.h"
#include "tests/printing/PrintingFixtures.h"
#include "tests/support/ModalWindows.h"

namespace {

using fixture::imageArea;

// Widgets need a QApplication.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new fixture::ApplicationEnvironment<QApplication>);

using lqtest::whenShown;

// Fixture giving each test an A4 layout of 21 × 29.7 cm, a PDF path in a fresh temporary
// directory, and a list of every outcome reported through OnEnd. The layout has one image area
// filled from a 2400 × 1800 picture. The global printer setup is reset on both construction and
// destruction, so a test that renames the printer or changes paper cannot carry that into the next
// test.
class PrintWindows : public fixture::PixelTest {
protected:
    PrintWindows() {
        layout.Page.Width = 21;
        layout.Page.Height = 29.7f;
        // The colour function repeats every 256 pixels in x and y, with blue fixed at 60, so the
        // picture is not a flat colour.
        const QString photo = fixture::pictureFile(files, "photo.png", 2400, 1800, [](int x, int y) { return qRgb(x % 256, y % 256, 60); });
        // The area starts 0.5 cm from the left and top and is 20 × 28 cm, so it ends at 20.5 ×
        // 28.5 cm, inside the 21 × 29.7 cm page.
        imageArea(layout, 0.5f, 0.5f, 20, 28).SetImage(MakeImage(photo));
        // The image must be attached before any job runs. A non-empty result fails the fixture and
        // so every test that uses it.
        EXPECT_TRUE(AttachAreaImageFiles(layout).empty());
        // Tests check whether this file exists, so it must start absent; the fresh temporary
        // directory guarantees that.
        pdf = fixture::qpath(files, "out.pdf");
        ApplicationPrinter() = TLQPrinterSetup();
    }
    ~PrintWindows() override {
        // The threaded test switches on this global option; it is switched off here whatever the
        // test did.
        Options().PrintThreaded = false;
        ApplicationPrinter() = TLQPrinterSetup();
    }
    // A printer into the PDF file at `dpi`.
    std::unique_ptr<TLQPrinter> filePrinter(int dpi) {
        // Output goes to the fixture's PDF path at the given resolution. The abort test asks for
        // 600 dpi; the other tests ask for 100.
        auto printer = std::make_unique<TLQPrinter>();
        printer->SetOutputFile(pdf, dpi);
        return printer;
    }
    fixture::GermanCatalog catalog;
    lqtest::TempDir files;
    TLQTemplate layout;
    QString pdf;
    // The OnEnd outcomes, in the order they were reported; they build up across loop iterations
    // within one test.
    std::vector<TLQPrintOutcome> ends;
};

// Execute runs the dialog modally and hides it on return, so the labels are read inside the
// whenShown callback while the dialog is still on screen. The printer label shows the output
// file's name without its directory.
TEST_F(PrintWindows, TheDialogShowsTheJobAndClosesWhenItHasPrinted) {
    TLQPrinting dialog;
    dialog.OnEnd = [this](const TLQPrintOutcome& o) { ends.push_back(o); };
    dialog.SetTemplate(layout.MakeJobCopy(TLQJobSettings::Current()), 21, 29.7f);
    QString shownPrinter, shownFilter;
    whenShown<TLQPrinting>([&](TLQPrinting* d) {
        shownPrinter = d->findChild<QLabel*>(QStringLiteral("PrinterLabel"))->text();
        shownFilter = d->findChild<QLabel*>(QStringLiteral("FilterLabel"))->text();
    });
    EXPECT_TRUE(dialog.Execute(filePrinter(100)));
    EXPECT_EQ(shownPrinter, QStringLiteral("out.pdf"));
    EXPECT_EQ(shownFilter, QStringLiteral("Bell"));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].State, TLQPrintOutcome::Printed);
    // The bar stays at 100 after the job ends and the dialog has closed.
    EXPECT_EQ(dialog.findChild<QProgressBar*>(QStringLiteral("Progress"))->value(), 100);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PrintWindows, AbbruchAndClosingTheWindowStopTheJobAndNothingIsWritten) {
    // The same run is done twice, each time with a fresh dialog: once stopped with the AbortButton
    // and once with Escape.
    for (const bool escape : {false, true}) {
        TLQPrinting dialog;
        dialog.OnEnd = [this](const TLQPrintOutcome& o) { ends.push_back(o); };
        dialog.SetTemplate(layout.MakeJobCopy(TLQJobSettings::Current()), 21, 29.7f);
        // As soon as the bar moves, the user stops the job.
        auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("Progress"));
        // The bar reports 0 as well, and that value is ignored. The stop therefore comes only once
        // the job has moved forward, which tests stopping a running job rather than one that never
        // started.
        QObject::connect(bar, &QProgressBar::valueChanged, &dialog, [&dialog, escape](int value) {
            if (value == 0) return;
            if (escape) QTest::keyClick(&dialog, Qt::Key_Escape);
            else QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("AbortButton")), Qt::LeftButton);
        });
        // A stopped job makes Execute return false. The streamed text names the variant that
        // failed.
        EXPECT_FALSE(dialog.Execute(filePrinter(600))) << (escape ? "escape" : "Abbruch");
        EXPECT_TRUE(dialog.Cancelled());
        ASSERT_FALSE(ends.empty());
        EXPECT_EQ(ends.back().State, TLQPrintOutcome::Cancelled);
        // Both passes use the same PDF path, so a file left by the first pass would also fail the
        // check in the second.
        EXPECT_FALSE(QFile::exists(pdf));
    }
    // One Cancelled outcome per pass, and no outcome reported twice.
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(PrintWindows, ClosedBeforeItsJobStartsTheDialogPrintsNothingAndSaysSo) {
    // An Escape already waiting when the dialog opens closes it before its job starts.
    TLQPrinting dialog;
    dialog.OnEnd = [this](const TLQPrintOutcome& o) { ends.push_back(o); };
    dialog.SetTemplate(layout.MakeJobCopy(TLQJobSettings::Current()), 21, 29.7f);
    // The key event is only queued here. It is delivered once Execute starts the dialog's event
    // loop, so the dialog closes before its job begins.
    QCoreApplication::postEvent(&dialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(dialog.Execute(filePrinter(100)));
    EXPECT_TRUE(dialog.Cancelled());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].State, TLQPrintOutcome::Cancelled);
    // Pending events get 50 ms to run before the file check, so a job started late would have had
    // time to create the file.
    QTest::qWait(50);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintWindows, ThreadedPrintingShowsNoDialogAndTellsTheEnd) {
    // The fixture's destructor switches this back off.
    Options().PrintThreaded = true;
    QEventLoop loop;
    TLQPrinting dialog;
    // OnEnd comes later from the event loop, so it quits the local loop that the test waits in.
    dialog.OnEnd = [&](const TLQPrintOutcome& o) {
        ends.push_back(o);
        loop.quit();
    };
    dialog.SetTemplate(layout.MakeJobCopy(TLQJobSettings::Current()), 21, 29.7f);
    // In threaded mode Execute returns true at once without showing the dialog; no outcome has
    // been reported yet.
    EXPECT_TRUE(dialog.Execute(filePrinter(100)));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(ends.empty());
    // The timer bounds the wait at 60 s. A job that never ends then fails the assertions below
    // instead of hanging the test.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].State, TLQPrintOutcome::Printed);
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(PrintWindows, APrinterThatCannotBeHadIsToldAndTheJobEnds) {
    // No queue has this name. The no-argument Execute takes the printer from the global setup and
    // must fail.
    ApplicationPrinter().PrinterName = QStringLiteral("No such printer");
    // The single Ok answers the one message expected; any further question would get Cancel and
    // show up in asked.
    fixture::ScriptedAnswers answers({lqp::MsgAnswer::Ok});
    TLQPrinting dialog;
    dialog.OnEnd = [this](const TLQPrintOutcome& o) { ends.push_back(o); };
    dialog.SetTemplate(layout.MakeJobCopy(TLQJobSettings::Current()), 21, 29.7f);
    EXPECT_FALSE(dialog.Execute());
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].text, "Printer selected is not valid");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].State, TLQPrintOutcome::Failed);
}

TEST_F(PrintWindows, PrintingToAFileInThePrintDialogPrintsIntoThatFile) {
    const QString chosen = fixture::qpath(files, "chosen.pdf");
    // The callback drives Qt's dialog when ChoosePrinter shows it below. The End key selects the
    // combo box's last entry, which the assertion requires to be the PDF file entry.
    whenShown<QPrintDialog>([&](QPrintDialog* d) {
        // "Print to File (PDF)" in the printer box, the file name typed, then "Print".
        auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_TRUE(printers);
        printers->setFocus();
        QTest::keyClick(printers, Qt::Key_End);
        ASSERT_TRUE(printers->currentText().contains(QStringLiteral("PDF"))) << printers->currentText().toStdString();
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(name);
        // The whole existing text is selected first, so the typed path replaces it instead of
        // being added to it.
        name->selectAll();
        QTest::keyClicks(name, chosen);
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The dialog's choice is stored in the global printer setup, which MakeJobPrinter then reads.
    ASSERT_TRUE(ChoosePrinter(nullptr));
    EXPECT_EQ(ApplicationPrinter().OutputFile, chosen);
    // The job prints into the chosen file.
    std::unique_ptr<TLQPrinter> printer = MakeJobPrinter(ApplicationPrinter());
    const TLQPrintOutcome outcome = RunPrintJob(layout, *printer, 21, 29.7f, {});
    EXPECT_EQ(outcome.State, TLQPrintOutcome::Printed) << outcome.Message.toStdString();
    EXPECT_TRUE(QFile::exists(chosen));
}

// ---- The print options panel -------------------------------------------------------------------

bool queuesReady() {
    // Both commands must exit with 0: the first asks CUPS whether its scheduler is running, the
    // second asks for the status of the two test queues.
    return lqtest::run("lpstat -r").exitCode == 0 && lqtest::run("lpstat -p LumquilPDF LumquilPDFPages").exitCode == 0;
}

// Moves a box's choice with the arrow keys until it shows `text`.
void choose(QComboBox* box, const QString& text) {
    // Home starts the walk at the first entry. At most count() Down presses are made, so a missing
    // text ends the loop, and the ASSERT then fails. That ASSERT leaves only this helper, not the
    // calling test.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && box->currentText() != text; ++i) QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentText(), text);
}

TEST_F(PrintWindows, ThePanelSetsPrinterPaperSourceCopiesAndOrientation) {
    if (!queuesReady()) GTEST_SKIP() << "CUPS with the LumquilPDF queues is not running; scripts/services starts them";
    // The name is set before the panel is built, so the panel opens on this queue.
    ApplicationPrinter().PrinterName = QStringLiteral("LumquilPDF");
    TPPrintForm panel;
    std::vector<QSizeF> papers;
    int printerChanges = 0;
    panel.OnPaperSize = [&](float w, float h) { papers.emplace_back(w, h); };
    panel.OnPrinterChanged = [&] { ++printerChanges; };
    panel.show();
    auto* printers = panel.findChild<QComboBox*>(QStringLiteral("PrinterBox"));
    auto* paper = panel.findChild<QComboBox*>(QStringLiteral("PaperBox"));
    auto* bins = panel.findChild<QComboBox*>(QStringLiteral("BinBox"));
    auto* copies = panel.findChild<QSpinBox*>(QStringLiteral("CopiesSpin"));
    auto* orientation = panel.findChild<QComboBox*>(QStringLiteral("OrientationBox"));
    EXPECT_EQ(printers->currentText(), QStringLiteral("LumquilPDF"));
    EXPECT_EQ(paper->currentText(), QStringLiteral("A4"));
    EXPECT_EQ(bins->count(), 0);
    // OnPaperSize reports sizes in cm; it has already fired once by the time show() returns.
    ASSERT_FALSE(papers.empty());
    EXPECT_EQ(papers.back(), QSizeF(21, 29.7f));
    // The hint ends with the current queue's name in parentheses, followed by a bar.
    EXPECT_TRUE(PrintHint().endsWith(QStringLiteral(" (LumquilPDF)|")));

    // The other printer: its paper sources, the driver's default chosen.
    choose(printers, QStringLiteral("LumquilPDFPages"));
    EXPECT_EQ(ApplicationPrinter().PrinterName, QStringLiteral("LumquilPDFPages"));
    EXPECT_GE(printerChanges, 2);
    // Only the second queue offers paper sources; the first queue's box stays empty.
    ASSERT_EQ(bins->count(), 3);
    EXPECT_EQ(bins->currentText(), QStringLiteral("Upper Tray"));
    choose(bins, QStringLiteral("Manual Feed"));
    // The setup stores the driver's code for the source, not the text shown in the box.
    EXPECT_EQ(ApplicationPrinter().PaperSource, QByteArray("Manual"));

    // Landscape A5, three copies.
    choose(paper, QStringLiteral("A5"));
    // A5 is 14.8 × 21 cm. Choosing landscape swaps the reported size to 21 × 14.8.
    EXPECT_EQ(papers.back(), QSizeF(14.8f, 21));
    choose(orientation, LangString(1163));
    EXPECT_TRUE(ApplicationPrinter().Landscape);
    EXPECT_EQ(papers.back(), QSizeF(21, 14.8f));
    copies->setFocus();
    // Ctrl+A selects the spin box's text, so the typed 3 replaces the old count.
    QTest::keyClick(copies, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(copies, QStringLiteral("3"));
    EXPECT_EQ(ApplicationPrinter().Copies, 3);
    // A job printer built from the setup must carry every choice made in the panel.
    std::unique_ptr<TLQPrinter> job = MakeJobPrinter(ApplicationPrinter());
    EXPECT_EQ(job->PrinterName(), QStringLiteral("LumquilPDFPages"));
    EXPECT_EQ(job->Copies(), 3);
    EXPECT_TRUE(job->Landscape());
    EXPECT_EQ(job->PaperSizeName(), QStringLiteral("A5 148 x 210 mm"));
    EXPECT_EQ(job->PaperSource(), QByteArray("Manual"));

    // Back to the first printer: its driver's own paper and orientation again.
    choose(printers, QStringLiteral("LumquilPDF"));
    EXPECT_EQ(paper->currentText(), QStringLiteral("A4"));
    EXPECT_EQ(orientation->currentIndex(), 0);
    EXPECT_FALSE(ApplicationPrinter().Landscape);
    EXPECT_EQ(bins->count(), 0);
    EXPECT_EQ(papers.back(), QSizeF(21, 29.7f));
    EXPECT_EQ(ApplicationPrinter().Copies, 3);

    // "&Eigenschaften" opens Qt's page setup for the printer.
    bool opened = false;
    whenShown<QPageSetupDialog>([&](QPageSetupDialog* d) {
        opened = true;
        // Rejecting closes the page setup at once, so the click below returns.
        d->reject();
    });
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("PropertiesButton")), Qt::LeftButton);
    EXPECT_TRUE(opened);
}

// Fill must give more than 20 entries, in ascending order by QString::compare, which is
// case-sensitive.
TEST(PrinterPages, TheDriversPapersSortedByName) {
    if (!queuesReady()) GTEST_SKIP() << "CUPS with the LumquilPDF queues is not running; scripts/services starts them";
    ApplicationPrinter() = TLQPrinterSetup();
    TPrinterPages pages;
    pages.Fill(QStringLiteral("LumquilPDF"));
    ASSERT_GT(pages.Items.size(), 20u);
    for (std::size_t i = 1; i < pages.Items.size(); ++i)
        EXPECT_LE(pages.Items[i - 1].Name.compare(pages.Items[i].Name), 0) << pages.Items[i].Name.toStdString();
    // CurrentCode comes from the global setup's page size: the default gives 9 here, and after
    // switching to Letter it gives 1.
    EXPECT_EQ(pages.CurrentCode(), 9);  // the driver's A4
    const TPrinterPage& a4 = pages.Items[std::size_t(pages.CurrentIndex())];
    EXPECT_EQ(a4.Name, QStringLiteral("A4"));
    EXPECT_EQ(QSize(a4.Width, a4.Height), QSize(2100, 2970));
    ApplicationPrinter().PageSize = QPageSize(QPageSize::Letter);
    EXPECT_EQ(pages.CurrentCode(), 1);
    EXPECT_EQ(pages.Items[std::size_t(pages.CurrentIndex())].Code, 1);
    // A plain TEST has no fixture destructor, so the global setup is reset by hand.
    ApplicationPrinter() = TLQPrinterSetup();
}

}  // namespace
