/*
 * Tests the model's measuring helpers: saturating rounding, and how output resolution and printer
 * metrics fall back when there is no printer or it reports zero. It also checks that a job
 * snapshot keeps its settings, that only inches convert as display units, and covers rectangle
 * fitting and rotation and small path and flag helpers. The resolution tests replace the printer
 * source and model settings, so their fixture restores both in TearDown and the next test starts
 * from the defaults.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cmath>
#include <map>

#include "model/LQFiles.h"
#include "model/LQHelpers.h"
#include "model/LQMeasures.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(Measures, RoundIsTiesToEvenAndSaturates) {
    // Ties go to the even neighbour, so 2.5 gives 2 and -2.5 gives -2; values beyond int range
    // clamp to INT_MAX or INT_MIN, and NaN gives 0.
    const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                                            {2.4999, 2}, {1e20, INT_MAX}, {-1e20, INT_MIN}, {NAN, 0}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(Round(value), expected) << value;
    // Trunc drops the fraction towards zero, so -2.9 gives -2, and infinity saturates as in Round.
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Trunc(INFINITY), INT_MAX);
}

// Answers only the metrics placed in values and returns nullopt for any other, so a test can see
// which fall-backs the model applies.
class FakePrinter : public TLQPrinterMetricsSource {
public:
    std::map<TPrinterMetric, int> values;
    std::optional<int> Metric(TPrinterMetric which) const override {
        const auto it = values.find(which);
        return it == values.end() ? std::nullopt : std::optional<int>(it->second);
    }
};

class OutputResolutionTest : public testing::Test {
protected:
    void TearDown() override {
        SetPrinterMetricsSource(nullptr);
        SetModelSettings(TLQModelSettings());
    }
    // Changes the settings in force.
    static void change(const std::function<void(TLQModelSettings&)>& edit) {
        // Edits a copy of the current settings and writes it back, so fields the edit leaves alone
        // keep their values.
        TLQModelSettings s = ModelSettings();
        edit(s);
        SetModelSettings(s);
    }
};

TEST_F(OutputResolutionTest, WithoutAPrinterTheMetricsDescribeA4At300Dpi) {
    const std::pair<TPrinterMetric, int> fallbacks[] = {
        {TPrinterMetric::ResolutionX, 300}, {TPrinterMetric::ResolutionY, 300},
        {TPrinterMetric::PrintableWidth, 2480}, {TPrinterMetric::PrintableHeight, 3508},
        {TPrinterMetric::PaperWidth, 2480}, {TPrinterMetric::PaperHeight, 3508},
        {TPrinterMetric::OffsetX, 0}, {TPrinterMetric::OffsetY, 0}};
    // 2480 × 3508 pixels at 300 dpi is A4, 21 × 29.7 cm.
    for (const auto& [metric, value] : fallbacks) EXPECT_EQ(PrinterMetric(metric), value);
    EXPECT_EQ(OutputResolution(), 300);
    // 3000 pixels at 300 dpi is 10 inches, or 25.4 cm.
    EXPECT_FLOAT_EQ(PixelsToCm(3000, OutputResolution()), 25.4);
}

TEST_F(OutputResolutionTest, PrinterOrConfiguredResolution) {
    auto printer = std::make_shared<FakePrinter>();
    printer->values = {{TPrinterMetric::ResolutionX, 600}, {TPrinterMetric::ResolutionY, 0},
                       {TPrinterMetric::PaperHeight, 7016}};
    SetPrinterMetricsSource(printer);
    EXPECT_EQ(OutputResolution(), 600);
    // A zero from the driver counts as unknown and takes the 300 fall-back, as does a metric the
    // printer leaves out, such as PaperWidth below.
    EXPECT_EQ(PrinterMetric(TPrinterMetric::ResolutionY), 300);  // a driver reporting 0
    EXPECT_EQ(PrinterMetric(TPrinterMetric::PaperHeight), 7016);
    EXPECT_EQ(PrinterMetric(TPrinterMetric::PaperWidth), 2480);

    change([](TLQModelSettings& s) {
        s.UsePrinterResolution = false;
        s.DefaultResolution = 150;
    });
    // With the printer's resolution switched off, the configured 150 wins although the printer
    // still reports 600.
    EXPECT_EQ(OutputResolution(), 150);
    change([](TLQModelSettings& s) { s.DefaultResolution = 0; });
    // A configured 0 falls back to 300.
    EXPECT_EQ(OutputResolution(), 300);
    // 2.54 cm is one inch, so at 150 dpi it is 150 pixels.
    EXPECT_EQ(CmToPixels(2.54, 150), 150);
}

// A job takes the settings and the printer's metrics once, on the user-interface thread, and
// keeps them whatever the interface changes afterwards; its thread never asks the printer.
TEST_F(OutputResolutionTest, AJobKeepsTheSettingsAndMetricsItWasMadeWith) {
    auto printer = std::make_shared<FakePrinter>();
    printer->values = {{TPrinterMetric::ResolutionX, 600}, {TPrinterMetric::OffsetY, 12}};
    SetPrinterMetricsSource(printer);
    change([](TLQModelSettings& s) { s.ImageWord = "Image"; });
    // Current() captures settings and metrics at this moment; the changes below must not reach
    // job.
    const TLQJobSettings job = TLQJobSettings::Current();
    EXPECT_EQ(job.Printer.ResolutionX, 600);
    EXPECT_EQ(job.Printer.Metric(TPrinterMetric::OffsetY), 12);
    EXPECT_EQ(job.Printer.PaperHeight, 3508);  // fall-backs applied

    SetPrinterMetricsSource(nullptr);
    change([](TLQModelSettings& s) {
        s.ImageWord = "Bild";
        s.DefaultResolution = 150;
        s.UsePrinterResolution = false;
    });
    EXPECT_EQ(OutputResolution(), 150);
    // The job still answers 600 after the printer is removed and the settings change.
    EXPECT_EQ(job.OutputResolution(), 600);
    EXPECT_EQ(job.Model.ImageWord, "Image");
    EXPECT_EQ(ModelSettings().ImageWord, "Bild");
}

TEST_F(OutputResolutionTest, DisplayUnitsConvertOnlyForInches) {
    // Units 0, 1 and 3 pass values through unchanged; only unit 2 converts, as inches.
    for (int unit : {0, 1, 3}) {
        change([unit](TLQModelSettings& s) { s.DisplayUnit = unit; });
        EXPECT_EQ(CmToDisplayUnit(10), 10);
        EXPECT_EQ(DisplayUnitToCm(10), 10);
    }
    change([](TLQModelSettings& s) { s.DisplayUnit = 2; });
    EXPECT_DOUBLE_EQ(CmToDisplayUnit(2.54), 1.0);
    EXPECT_DOUBLE_EQ(DisplayUnitToCm(1), 2.54);
}

TEST(Geometry, FitRectCentresTheLargestRectangleOfTheAspect) {
    const struct { QRect bounds; int w, h; QRect expected; } cases[] = {
        {QRect(0, 0, 100, 100), 200, 100, QRect(0, 25, 100, 50)},   // wide image: full width
        {QRect(0, 0, 100, 100), 100, 200, QRect(25, 0, 50, 100)},   // tall image: full height
        {QRect(0, 0, 64, 64), 3000, 2000, QRect(0, 10, 64, 43)},     // 42.67 rounds to 43; (64 − 43) / 2 = 10
        {QRect(0, 0, 101, 50), 2, 1, QRect(0, 0, 100, 50)},          // (101 − 100) / 2 halves towards zero
        {QRect(0, 0, 100, 100), 0, 100, QRect(0, 0, 100, 100)},
        {QRect(0, 0, 0, 100), 10, 10, QRect(0, 0, 0, 100)},
    };
    // A zero picture dimension or zero-width bounds leave the bounds unchanged, as the last two
    // cases show.
    for (const auto& c : cases) EXPECT_EQ(FitRect(c.bounds, c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(Geometry, RotationTurnsCounterClockwiseOnTheScreen) {
    const QPoint centre(10, 10);
    EXPECT_EQ(RotatePoint(QPoint(20, 10), centre, 0), QPoint(20, 10));
    // With y pointing down on screen, turning (20,10) by 90 degrees about (10,10) gives (10,0),
    // above the centre.
    EXPECT_EQ(RotatePoint(QPoint(20, 10), centre, 90), QPoint(10, 0));  // right of the centre goes up
    EXPECT_EQ(RotatePoint(QPoint(20, 10), centre, 180), QPoint(0, 10));
    EXPECT_EQ(RotatePoint(QPoint(17, 14), centre, 360), QPoint(17, 14));

    // Turning the 20 × 10 rectangle 90 degrees about its centre (10,5) gives a shape spanning x
    // 5..15 and y -5..15; with false the corners keep the source order.
    const auto turned = RotatedCorners(QRect(0, 0, 20, 10), 90, false);
    EXPECT_EQ(turned[0], QPoint(5, 15));   // left-top
    EXPECT_EQ(turned[1], QPoint(5, -5));   // right-top
    // With true the corners come sorted by x, then by y.
    const auto ordered = RotatedCorners(QRect(0, 0, 20, 10), 90, true);
    EXPECT_EQ((std::vector<QPoint>(ordered.begin(), ordered.end())),
              (std::vector<QPoint>{QPoint(5, -5), QPoint(5, 15), QPoint(15, -5), QPoint(15, 15)}));
    // Inflating and deflating by the same amount restores the rectangle; inflating by 2 moves each
    // edge out by 2, adding 4 to width and height.
    EXPECT_EQ(DeflateBy(InflateBy(QRect(5, 5, 10, 10), 3), 3), QRect(5, 5, 10, 10));
    EXPECT_EQ(InflateBy(QRect(5, 5, 10, 10), 2), QRect(3, 3, 14, 14));
}

TEST(PathHelpers, NamesFlagsAndFreeSpace) {
    // Only the last dot starts the extension, so an earlier dot stays in the name.
    EXPECT_EQ(FileNameWithoutExt("/home/a/Urlaub.2023.jpg"), "Urlaub.2023");
    EXPECT_EQ(FileNameWithoutExt("bild"), "bild");
    QString remembered = "/alt";
    RememberPath(remembered, "/media/usb/fotos");
    EXPECT_EQ(remembered, "/media/usb/fotos");
    EXPECT_EQ(BoolTo01(true), "1");
    EXPECT_EQ(BoolTo01(false), "0");
    // Only "0" reads as false; empty text, other words and "00" all count as true.
    for (const char* t : {"1", "", "ja", "00"}) EXPECT_TRUE(Is01True(t)) << t;
    EXPECT_FALSE(Is01True("0"));

    lqtest::TempDir dir;
    const QString notYet = QString::fromStdString(dir.file("neu/datei.qlt"));
    // Neither the file nor its folder exists yet, so free space is taken at the nearest existing
    // folder, while a request of UINT64_MAX bytes is expected to fail.
    EXPECT_TRUE(FreeSpaceAbove(notYet, 10000));                 // measured at the nearest folder
    EXPECT_FALSE(FreeSpaceAbove(notYet, UINT64_MAX));
}

}  // namespace
