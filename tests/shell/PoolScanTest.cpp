// Scanning into the pool through SANE's test backend (the tests' SANE_CONFIG_DIR names only
// it): a single scan, a batch of repeated scans and one from the feeder, cancelling, and a
// failing scanner, each through the scan dialog as a person fills it in.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QSpinBox>

#include "shell/UPImageScan.h"
#include "tests/shell/PoolFixture.h"

namespace {

using pooltest::onNextDialog;
using pooltest::Pool;
using C = TMainCommand;

bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    for (int waited = 0; !done() && waited < ms; waited += 10) QTest::qWait(10);
    return done();
}

class Scanning : public Pool {
protected:
    void SetUp() override {
        Pool::SetUp();
        ASSERT_TRUE(waitUntil([this] { return pool->ScannerAvailable(); })) << "SANE's test backend lists no device";
        form->UpdateCommands();
    }
    // Fills the scan dialog: device test:0, colour, 100 dpi, 50.8 × 25.4 mm from the corner
    // unless told otherwise.
    static void fill(QWidget* w, int pages, const QString& source = QStringLiteral("Flatbed"), int dpi = 100,
                     double width = 50.8, double height = 25.4) {
        auto* dialog = qobject_cast<TScanDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([dialog] { return dialog->Ready(); }));
        dialog->ModeBox()->setCurrentText(QStringLiteral("Color"));
        dialog->SourceBox()->setCurrentText(source);
        dialog->ResolutionEdit()->setValue(dpi);
        const double area[] = {0, 0, width, height};
        for (int i = 0; i < 4; ++i) dialog->AreaEdit(i)->setValue(area[i]);
        if (dialog->PagesEdit()->isVisibleTo(dialog)) dialog->PagesEdit()->setValue(pages);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    }
    bool scanDone() { return !pool->Scanner().Busy(); }
};

// What scanimage, SANE's own front end, makes of the same settings (a binary PNM). SANE's test
// backend stops its reader thread with an asynchronous cancel that can catch it inside malloc,
// and scanimage then waits for that thread for ever (the reason the program scans through its
// own helper, which it can give up on): a scanimage that has not finished in a minute is
// stopped and asked again, twice at most.
QImage scanimage(const std::string& extra) {
    const lqtest::TempDir folder;
    const std::string file = folder.file("peer.pnm");
    const std::string command = "timeout -s KILL 60 scanimage -d test:0 --mode Color --resolution 100 -l 0 -t 0 "
                                "-x 50.8 -y 25.4 --format=pnm " + extra + " -o " + lqtest::shellQuote(file);
    lqtest::CommandResult r = lqtest::run(command);
    for (int retry = 0; retry < 2 && r.exitCode == 128 + 9; ++retry) {
        std::printf("scanimage hung (SANE's test backend); asked again\n");
        r = lqtest::run(command);
    }
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return QImage(QString::fromStdString(file), "PPM").convertToFormat(QImage::Format_RGB32);
}

TEST_F(Scanning, ASingleScanLandsWithItsPixelAndPhysicalSize) {
    Options().ImgScanOpt = 0;
    pool->ScanExtraOptions = {{"test-picture", "Color pattern"}};
    ASSERT_TRUE(form->Action(C::FileScan)->isEnabled());
    onNextDialog([](QWidget* w) { fill(w, 1); });
    ASSERT_TRUE(form->ExecuteCommand(C::FileScan));
    ASSERT_TRUE(waitUntil([this] { return pool->PoolCount() == 1 && scanDone(); }));
    TLQImage* scan = pool->PoolImage(0);
    const QImage peer = scanimage("--test-picture 'Color pattern'");
    ASSERT_FALSE(peer.isNull());
    ASSERT_EQ(QSize(scan->Dib()->Width(), scan->Dib()->Height()), peer.size());
    EXPECT_EQ(peer.width(), 200);  // 50.8 mm at 100 dpi (the test backend gives 98 lines for 25.4 mm)
    int differing = 0;
    for (int y = 0; y < peer.height(); ++y)
        for (int x = 0; x < peer.width(); ++x) {
            std::uint8_t b = 0, g = 0, r = 0;
            scan->Dib()->GetPixelRGB(x, y, b, g, r);
            differing += qRgb(r, g, b) != peer.pixel(x, y);
        }
    EXPECT_EQ(differing, 0);
    // Physical size from the scan's 100 dpi, whatever the printer's resolution.
    EXPECT_NEAR(scan->GetCMWidth(), 200 * 2.54 / 100, 1e-9);
    EXPECT_NEAR(scan->GetCMHeight(), peer.height() * 2.54 / 100, 1e-9);
    EXPECT_TRUE(TPImagesForm::IsUnsaved(scan));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Scanning, TheChosenScannerIsOfferedFirstAndKeptInTheOptions) {
    Options().ImgScanOpt = 0;
    Options().ScanDevice = QStringLiteral("test:1");  // as the configuration read it at start
    QString offered;
    onNextDialog([&offered](QWidget* w) {
        auto* dialog = qobject_cast<TScanDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        offered = dialog->DeviceBox()->currentData().toString();
        ASSERT_TRUE(waitUntil([dialog] { return dialog->Ready(); }));
        dialog->DeviceBox()->setCurrentIndex(dialog->DeviceBox()->findData(QStringLiteral("test:0")));
        fill(w, 1);
    });
    ASSERT_TRUE(form->ExecuteCommand(C::FileScan));
    ASSERT_TRUE(waitUntil([this] { return pool->PoolCount() == 1 && scanDone(); }));
    EXPECT_EQ(offered, QStringLiteral("test:1"));
    EXPECT_EQ(Options().ScanDevice, QStringLiteral("test:0"));  // the one scanned with, for the next start
}

TEST_F(Scanning, TheAreaIsDrawnWithTheMouseOverThePreview) {
    Options().ImgScanOpt = 0;
    std::array<double, 4> area{};
    double maxWidth = 0;
    onNextDialog([&](QWidget* w) {
        auto* dialog = qobject_cast<TScanDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([dialog] { return dialog->Ready(); }));
        QTest::mouseClick(dialog->PreviewButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->PreviewImage().isNull() && dialog->PreviewButton()->isEnabled(); }));
        QLabel* label = dialog->PreviewLabel();
        maxWidth = dialog->AreaEdit(2)->maximum();
        const QPoint corner = label->contentsRect().topLeft();
        QTest::mousePress(label, Qt::LeftButton, {}, corner + QPoint(20, 30));
        QTest::mouseMove(label, corner + QPoint(60, 70));
        QTest::mouseRelease(label, Qt::LeftButton, {}, corner + QPoint(90, 110));
        for (int i = 0; i < 4; ++i) area[std::size_t(i)] = dialog->AreaEdit(i)->value();
        // The preview shows the new area outlined: red at its corner, none well inside it.
        const QImage shown = label->pixmap().toImage();
        const auto redNear = [&shown](int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (shown.valid(x + dx, y + dy) && shown.pixel(x + dx, y + dy) == qRgb(255, 0, 0)) return true;
            return false;
        };
        EXPECT_TRUE(redNear(20, 30));
        EXPECT_FALSE(redNear(55, 70));
        dialog->reject();
    });
    ASSERT_TRUE(form->ExecuteCommand(C::FileScan));
    // The whole area is shown at the label's width: 198 pixels for the scanner's whole width.
    ASSERT_GT(maxWidth, 0);
    const double perMm = 198.0 / maxWidth;
    const double expected[] = {20 / perMm, 30 / perMm, 90 / perMm, 110 / perMm};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(area[std::size_t(i)], expected[i], 0.1) << i;
    EXPECT_EQ(pool->PoolCount(), 0);
}

TEST_F(Scanning, AMultiScanOfThreePagesAndAFeederBatch) {
    Options().ImgScanOpt = 1;
    onNextDialog([](QWidget* w) { fill(w, 3); });
    ASSERT_TRUE(form->ExecuteCommand(C::FileScan));
    ASSERT_TRUE(waitUntil([this] { return scanDone() && pool->PoolCount() == 3; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QSize(pool->PoolImage(i)->Dib()->Width(), pool->PoolImage(i)->Dib()->Height()), QSize(200, 98));
        EXPECT_NEAR(pool->PoolImage(i)->GetCMWidth(), 5.08, 1e-9);
    }
    // The test backend's feeder is empty after ten sheets: the batch ends there, no error.
    onNextDialog([](QWidget* w) { fill(w, 1, QStringLiteral("Automatic Document Feeder")); });
    ASSERT_TRUE(form->ExecuteCommand(C::FileScan));
    ASSERT_TRUE(waitUntil([this] { return scanDone() && pool->PoolCount() == 13; }))
        << pool->PoolCount() << " pictures, " << messages.size() << " messages";
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

TEST_F(Scanning, CancellingAScanLeavesThePoolUnchanged) {
    Options().ImgScanOpt = 0;
    load(QStringLiteral("before.bmp"));
    // A slow scanner: the test backend waits 0.2 s for each pipe-full it hands over, so the
    // whole area at 150 dpi (4.2 MB) would take some 13 s.
    pool->ScanExtraOptions = {{"read-delay", "yes"}, {"read-delay-duration", "200000"}, {"read-limit", "yes"},
                              {"read-limit-size", "4096"}};
    onNextDialog([](QWidget* w) { fill(w, 1, QStringLiteral("Flatbed"), 150, 200, 200); });
    ASSERT_TRUE(form->ExecuteCommand(C::FileScan));
    ASSERT_TRUE(waitUntil([this] { return form->AbortButton()->isVisible(); }));
    QTest::mouseClick(form->AbortButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return scanDone(); }));
    QTest::qWait(50);
    EXPECT_EQ(pool->PoolCount(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Scanning, AFailingScannerIsReportedAndAddsNothing) {
    Options().ImgScanOpt = 1;
    pool->ScanExtraOptions = {{"enable-test-options", "yes"}, {"read-return-value", "SANE_STATUS_JAMMED"}};
    onNextDialog([](QWidget* w) { fill(w, 3); });
    ASSERT_TRUE(form->ExecuteCommand(C::FileScan));
    ASSERT_TRUE(waitUntil([this] { return scanDone() && !messages.empty(); }));
    EXPECT_EQ(pool->PoolCount(), 0);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Fehler beim Scannen:\n"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("jammed"))) << messages[0].toStdString();
}

// The start does not share the processor with the scan helper: a pool installed into a window
// that is not yet on screen looks for scanners only after the window's first frame, and then
// finds SANE's test scanner (the scan command is enabled in step 3).
class ScannerSearch : public shelltest::MainWindow {};

TEST_F(ScannerSearch, BeginsOnlyAfterTheWindowsFirstFrame) {
    form = std::make_unique<TMainForm>();
    TPImagesForm* pool = form->InstallImagePool();
    QApplication::processEvents();
    EXPECT_FALSE(pool->Scanner().Busy()) << "the scan helper was started before the window was shown";
    form->resize(1000, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(waitUntil([pool] { return pool->ScannerAvailable(); })) << "SANE's test backend lists no device";
    form->SetCurrentStep(3);
    form->UpdateCommands();
    EXPECT_TRUE(form->Action(C::FileScan)->isEnabled());
}

}  // namespace
