// Printing through a real print system: CUPS with Debian's cups-pdf driver, whose PDF files
// (in the user's ~/PDF) are drawn by poppler and compared with what the program exports.
// scripts/services starts CUPS with the queues LumquilPDF (its driver makes copies) and
// LumquilPDFPages (its driver makes none, and it has three paper sources); run elsewhere, the
// tests skip with a message.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QPrinterInfo>
#include <QThread>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "model/LQImageFiles.h"
#include "model/LQMeasures.h"
#include "platform/Files.h"
#include "printing/LQCups.h"
#include "printing/LQPrinters.h"
#include "printing/LQPrintJob.h"
#include "tests/model/PixelFixtures.h"
#include "tests/printing/PrintingFixtures.h"

namespace {

using fixture::imageArea;

// The two queues differ in whether their driver makes copies itself, which decides how the copies
// test below counts pages.
const QString kCopies = QStringLiteral("LumquilPDF");      // the driver makes copies
const QString kPages = QStringLiteral("LumquilPDFPages");  // it does not; three paper sources

// Every path handed to the shell is quoted, since template names hold spaces and umlauts.
std::string sh(const std::string& s) { return lqtest::shellQuote(s); }

// lpstat -r fails when the scheduler is not running, and lpstat -p fails unless both named queues
// exist.
bool queuesReady() {
    return lqtest::run("lpstat -r").exitCode == 0 && lqtest::run("lpstat -p LumquilPDF LumquilPDFPages").exitCode == 0;
}

// GTEST_SKIP returns from the test body, so this macro must be the first statement of each test.
#define REQUIRE_CUPS()                                                                                              \
    if (!queuesReady())                                                                                             \
    GTEST_SKIP() << "CUPS with the queues LumquilPDF and LumquilPDFPages is not running; scripts/services starts " \
                    "them (scripts/test does)"

// cups-pdf writes the jobs of this user into ~/PDF, named after the job's title and number.
std::filesystem::path pdfFolder() { return std::filesystem::path(getpwuid(getuid())->pw_dir) / "PDF"; }

// The PDF of a job once CUPS has completed it; empty when it does not come within two minutes.
std::string waitForPdf(const QString& queue, int job) {
    // The space after the job number keeps job 12 from matching the line of job 123.
    const std::string name = queue.toStdString() + "-" + std::to_string(job) + " ";
    const std::string suffix = "job_" + std::to_string(job) + ".pdf";
    // 1200 polls 100 ms apart give the two minutes.
    for (int i = 0; i < 1200; ++i) {
        // A job counts only once lpstat lists it as completed and the PDF folder exists; until
        // then the loop sleeps and asks again.
        if (lqtest::run("lpstat -W completed -o " + queue.toStdString()).output.find(name) != std::string::npos &&
            std::filesystem::exists(pdfFolder())) {
            for (const auto& entry : std::filesystem::directory_iterator(pdfFolder())) {
                const std::string file = entry.path().filename().string();
                // Accepts a file ending in job_<number>.pdf, for example anything-job_12.pdf for
                // job 12, and passes over it while it is empty, so polling continues.
                if (file.size() >= suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                    entry.file_size() > 0)
                    return entry.path().string();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// Jobs the queue has seen, done or not.
int jobsOf(const QString& queue) {
    const std::string out = lqtest::run("lpstat -W all -o " + queue.toStdString()).output;
    // lpstat prints one line per job, so counting newlines counts jobs.
    return int(std::count(out.begin(), out.end(), '\n'));
}

int pdfPages(const std::string& pdf) {
    const auto info = lqtest::run("pdfinfo " + sh(pdf));
    const std::size_t at = info.output.find("Pages:");
    // Skips the six characters of "Pages:", and atoi then skips the spaces; -1 when pdfinfo
    // printed no such line.
    return at == std::string::npos ? -1 : std::atoi(info.output.c_str() + at + 6);
}

// Runs the program without a display.
lqtest::CommandResult lumquil(const std::string& args, const std::string& environment = {}) {
    // env -u removes the display variables for the child; the extra environment goes before the
    // program path, so env applies it too.
    return lqtest::run("env -u DISPLAY -u QT_QPA_PLATFORM LUMQUIL_LANG=en " + environment + " " + lqtest::binaryDir() +
                       "/bin/lumquil " + args);
}

int jobOf(const std::string& output) {
    std::smatch m;
    // The job number follows "as job" in the program's output; 0 when it is missing, which the
    // tests reject.
    return std::regex_search(output, m, std::regex("as job ([0-9]+)")) ? std::stoi(m[1]) : 0;
}

// A shipped template filled with photo-like pictures made now.
std::string layoutOf(const lqtest::TempDir& dir, const std::string& shippedTemplate) {
    std::string photos;
    for (int i = 1; i <= 3; ++i) {
        const std::string photo = dir.file("photo" + std::to_string(i) + ".jpg");
        // ImageMagick draws a 1600x1200 fractal for each seed from 1 to 3, so the three pictures
        // differ from each other but are the same on every run.
        EXPECT_EQ(lqtest::run("/usr/bin/convert -size 1600x1200 -seed " + std::to_string(i) +
                              " plasma:fractal -blur 0x6 -sigmoidal-contrast 3x50% " + sh(photo))
                      .exitCode,
                  0);
        photos += " " + sh(photo);
    }
    const std::string layout = dir.file("layout.qlt");
    // lqtemplate fill puts the pictures into the shipped template and writes layout.qlt; a failure
    // is reported, but the path is still returned.
    const auto filled = lqtest::run(lqtest::binaryDir() + "/bin/lqtemplate fill " +
                                    sh(lqtest::sourceDir() + "/data/Vorlagen/" + shippedTemplate) + " " + sh(layout) + photos);
    EXPECT_EQ(filled.exitCode, 0) << filled.output;
    return layout;
}

TEST(Cups, QtListsTheQueuesAndTheirFactsAreRead) {
    REQUIRE_CUPS();
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    EXPECT_TRUE(printers.contains(kCopies));
    EXPECT_TRUE(printers.contains(kPages));
    TLQPrinter printer;
    ASSERT_TRUE(printer.SelectPrinter(kCopies));
    EXPECT_EQ(printer.PrinterName(), kCopies);
    // At 300 dpi an A4 sheet is 2480 × 3508 device pixels.
    EXPECT_EQ(printer.ResolutionX(), 300);
    EXPECT_EQ(printer.PaperSizeName(), QStringLiteral("A4 210 x 297 mm"));
    EXPECT_EQ(printer.PhysicalWidth(), 2480);
    EXPECT_EQ(printer.PhysicalHeight(), 3508);
    EXPECT_TRUE(printer.Capabilities().Copies);
    // The copies queue offers no paper sources. The pages queue offers three, and the second
    // argument receives its default keyword, which is also the source a freshly selected printer
    // uses.
    EXPECT_TRUE(lqcups::PaperSources(kCopies).empty());
    ASSERT_TRUE(printer.SelectPrinter(kPages));
    EXPECT_FALSE(printer.Capabilities().Copies);
    QByteArray standard;
    const std::vector<lqcups::TPaperSource> sources = lqcups::PaperSources(kPages, &standard);
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].Text, QStringLiteral("Upper Tray"));
    EXPECT_EQ(sources[2].Text, QStringLiteral("Manual Feed"));
    EXPECT_EQ(sources[0].Keyword, QByteArray("Upper"));
    EXPECT_EQ(sources[0].Option, QByteArray("InputSlot"));
    EXPECT_EQ(standard, sources[0].Keyword);
    EXPECT_EQ(printer.PaperSource(), sources[0].Keyword);
}

TEST(Cups, APrintedLayoutArrivesAsThePdfTheExportShows) {
    REQUIRE_CUPS();
    const lqtest::TempDir dir;
    const std::string layout = layoutOf(dir, "Collagen/Collage gemischt A4.qts");
    // The same layout goes to the printer and to a 300 dpi PNG export, so the two rasters can be
    // compared pixel for pixel.
    const auto printed = lumquil("--print " + sh(layout) + " --printer LumquilPDF");
    ASSERT_EQ(printed.exitCode, 0) << printed.output;
    const int job = jobOf(printed.output);
    ASSERT_GT(job, 0) << printed.output;
    const std::string png = dir.file("export.png");
    const auto exported = lumquil("--export " + sh(layout) + " " + sh(png) + " --dpi 300");
    ASSERT_EQ(exported.exitCode, 0) << exported.output;
    const std::string pdf = waitForPdf(kCopies, job);
    ASSERT_FALSE(pdf.empty()) << "no PDF of job " << job << " in " << pdfFolder();
    // One copy asked for gives one page.
    EXPECT_EQ(pdfPages(pdf), 1);
    // poppler at the printer's 300 dpi, cut to the layout's page (A4 is 2479.2 × 3508.3 pixels).
    const auto raster = lqtest::run("pdftoppm -r 300 -x 0 -y 0 -W 2480 -H 3508 -png -singlefile " + sh(pdf) + " " +
                                    sh(dir.file("printed")));
    ASSERT_EQ(raster.exitCode, 0) << raster.output;
    const double db = fixture::psnr(png, dir.file("printed.png"));
    // RecordProperty keeps the value in gtest's XML report; printf shows it in the log.
    RecordProperty("print_vs_export_psnr_db", std::to_string(db));
    std::printf("print through cups-pdf vs export: PSNR %.2f dB\n", db);
    // A PSNR of at least 35 dB counts as the same picture.
    EXPECT_GE(db, 35.0);
}

// The mean grey of a PNG's pixels.
double meanGrey(const std::string& png) {
    const QImage image(QString::fromStdString(png));
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
    // A null image has no pixels, so the loops do nothing and -1 is returned instead of dividing
    // by zero.
    return image.isNull() ? -1 : sum / (double(image.width()) * image.height());
}

TEST(Cups, APrintFromTheCommandLineTakesThePrintersProfileFromTheUsersList) {
    REQUIRE_CUPS();
    const lqtest::TempDir dir;
    const std::string layout = layoutOf(dir, "Abzüge/Ein Foto 10 x 15 randlos.qts");
    // The user's data folder with a profile that brightens strongly, named for the queue.
    const std::string dataHome = dir.file("data");
    // XDG_DATA_HOME is set only to learn which folder lumquil will read, and is then restored; the
    // child gets the same value through the environment argument below.
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.c_str());
    const std::string data = lqp::userDataFolder();
    qputenv("XDG_DATA_HOME", oldDataHome);
    std::filesystem::create_directories(data + "/profiles");
    TLQProfile profile;
    profile.SetBright(100);
    ASSERT_TRUE(profile.SaveToFile(QString::fromStdString(data + "/profiles/strong.lqp")));

    double grey[2] = {};
    // The same print runs without and then with a list; grey[0] and grey[1] take the means in that
    // order.
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "with the list" : "without");
        // Without the list the file is written empty, so the list's contents are the only
        // difference between the runs.
        std::ofstream(data + "/printer-profiles.txt") << (listed ? "# printer=profile\nLumquilPDF = profiles/strong.lqp\n" : "");
        const auto printed = lumquil("--print " + sh(layout) + " --printer LumquilPDF --max-dpi 100", "XDG_DATA_HOME=" + sh(dataHome));
        ASSERT_EQ(printed.exitCode, 0) << printed.output;
        const std::string pdf = waitForPdf(kCopies, jobOf(printed.output));
        ASSERT_FALSE(pdf.empty()) << printed.output;
        const std::string png = dir.file(listed ? "listed" : "plain");
        // A 30 dpi raster keeps the pixel loop of meanGrey short.
        ASSERT_EQ(lqtest::run("pdftoppm -r 30 -png -singlefile " + sh(pdf) + " " + sh(png)).exitCode, 0);
        grey[listed] = meanGrey(png + ".png");
    }
    std::printf("mean grey of the printed page: %.1f without the list, %.1f with it\n", grey[0], grey[1]);
    // Positive only when the PNG was read; meanGrey answers -1 otherwise.
    EXPECT_GT(grey[0], 0);
    // The listed profile must brighten the page by more than 15 grey levels.
    EXPECT_GT(grey[1], grey[0] + 15);
}

TEST(Cups, CopiesAreTheDriversOrPagesOfOneDocument) {
    REQUIRE_CUPS();
    const lqtest::TempDir dir;
    const std::string layout = layoutOf(dir, "Abzüge/Ein Foto 10 x 15 randlos.qts");
    struct Case {
        QString queue;
        int pages;
    } cases[] = {{kPages, 3}, {kCopies, 1}};
    for (const Case& c : cases) {
        const auto printed = lumquil("--print " + sh(layout) + " --printer " + c.queue.toStdString() + " --copies 3 --max-dpi 100");
        ASSERT_EQ(printed.exitCode, 0) << printed.output;
        EXPECT_NE(printed.output.find("printed " + std::to_string(c.pages) + " page(s)"), std::string::npos) << printed.output;
        const std::string pdf = waitForPdf(c.queue, jobOf(printed.output));
        ASSERT_FALSE(pdf.empty());
        EXPECT_EQ(pdfPages(pdf), c.pages) << c.queue.toStdString();
    }
}

// Stops a queue (cupsdisable) for the scope.
class StoppedQueue {
public:
    // The queue is disabled in the constructor and enabled in the destructor, so it runs again
    // when the scope ends, also when a check inside the scope fails.
    explicit StoppedQueue(const QString& queue) : FQueue(queue.toStdString()) { lqtest::run("cupsdisable " + FQueue); }
    ~StoppedQueue() { lqtest::run("cupsenable " + FQueue); }

private:
    std::string FQueue;
};

TEST(Cups, AStoppedQueueFailsClearlyAndGetsNoJob) {
    REQUIRE_CUPS();
    const lqtest::TempDir dir;
    const std::string layout = layoutOf(dir, "Abzüge/Ein Foto 10 x 15 randlos.qts");
    const int before = jobsOf(kPages);
    {
        const StoppedQueue stopped(kPages);
        const auto printed = lumquil("--print " + sh(layout) + " --printer LumquilPDFPages");
        EXPECT_EQ(printed.exitCode, 1);
        EXPECT_NE(printed.output.find("lumquil: Druckerfehler: LumquilPDFPages: The printer is stopped."), std::string::npos)
            << printed.output;
        // The error is one line of output and nothing else.
        EXPECT_EQ(std::count(printed.output.begin(), printed.output.end(), '\n'), 1) << printed.output;
    }
    // The queue's job count is unchanged, so the stopped queue received no job.
    EXPECT_EQ(jobsOf(kPages), before);
    // A page that does not fit is not printed either, unless asked for.
    const std::string wide = layoutOf(dir, "Kalender/Jahreskalender A4 quer.qts");
    const auto refused = lumquil("--print " + sh(wide) + " --printer LumquilPDFPages");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("It fits on turned paper. Nothing was printed"), std::string::npos) << refused.output;
    EXPECT_EQ(jobsOf(kPages), before);
}

TEST(Cups, ACancelledJobNeverReachesThePrinterAndTheNextOnePrints) {
    REQUIRE_CUPS();
    fixture::GermanCatalog catalog;
    const lqtest::TempDir dir;
    const QString photo = fixture::pictureFile(dir, "big.png", 3000, 2000, [](int x, int y) { return qRgb(x % 256, y % 256, 40); });
    TLQTemplate layout;
    layout.Page.Width = 21;
    layout.Page.Height = 29.7f;
    imageArea(layout, 0.5f, 0.5f, 20, 28).SetImage(MakeImage(photo));  // 48 tiles at 300 dpi
    ASSERT_TRUE(AttachAreaImageFiles(layout).empty());
    TLQImage* image = layout.Area(0).Image();
    // The image's reference count before the jobs; each job copy must give its reference back.
    const int references = image->RefCount();
    const int before = jobsOf(kCopies);

    const auto run = [&](bool cancel) {
        // A new printer is made for each run, since Start takes ownership of it.
        auto printer = std::make_unique<TLQPrinter>();
        EXPECT_TRUE(printer->SelectPrinter(kCopies));
        QObject context;
        QEventLoop loop;
        TLQPrintOutcome outcome;
        // There is no progress callback; the end callback stores the outcome and leaves the loop.
        TLQPrintThread* job = TLQPrintThread::Start(layout.MakeJobCopy(TLQJobSettings::Current()), std::move(printer), 21, 29.7f,
                                                    &context, {}, [&](const TLQPrintOutcome& o) {
                                                        outcome = o;
                                                        loop.quit();
                                                    });
        // Cancelled right after Start: the outcome must be Cancelled, with JobId 0 and no new job
        // in the queue.
        if (cancel) job->Cancel();
        // After 120 s the loop ends anyway, so a job that never reports fails the checks instead
        // of hanging the test.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        return outcome;
    };
    const TLQPrintOutcome cancelled = run(true);
    EXPECT_EQ(cancelled.State, TLQPrintOutcome::Cancelled);
    EXPECT_EQ(cancelled.JobId, 0);
    EXPECT_EQ(jobsOf(kCopies), before);
    EXPECT_EQ(image->RefCount(), references);

    // The next job on the same queue prints normally, and its PDF arrives.
    const TLQPrintOutcome printed = run(false);
    ASSERT_EQ(printed.State, TLQPrintOutcome::Printed) << printed.Message.toStdString();
    EXPECT_FALSE(waitForPdf(kCopies, printed.JobId).empty());
    EXPECT_EQ(image->RefCount(), references);
}

}  // namespace
