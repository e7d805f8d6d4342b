// The printer of a job without a print system: paper names and codes, metrics and their
// fall-backs, the resolution limit, the page-fit check with its questions, and the choice of a
// colour profile. (Printing through CUPS itself: CupsTest.cpp.)
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>
#include <vector>

#include "lang/LQLang.h"
#include "platform/MessageSink.h"
#include "printing/LQPaperSizes.h"
#include "printing/LQPrintJob.h"
#include "printing/LQPrinter.h"
#include "tests/printing/PrintingFixtures.h"

namespace {

// Sizes are in tenths of a millimetre. A code with a name gives that name, and 256 gives a fixed
// text. Codes 0, negative codes and 27 fall back to centimetres with two decimals, e.g. 1234 × 567
// gives "12.34x5.67".
TEST(PaperSizes, KnownCodesHaveTheirNamesOthersTheirSize) {
    struct Case {
        int code, width, length;
        const char* name;
    } cases[] = {
        {9, 2100, 2970, "A4 210 x 297 mm"},
        {1, 2159, 2794, "Letter 8 1/2 x 11 in"},
        {22, 1207, 2794, "Envelope #12 4 \u00be x 11 in"},
        {256, 1000, 1500, "User Defined Size"},
        {0, 2100, 2970, "21.00x29.70"},
        {-4, 1000, 1500, "10.00x15.00"},
        {27, 1234, 567, "12.34x5.67"},
    };
    for (const Case& c : cases) EXPECT_EQ(PaperSizeName(c.code, c.width, c.length), QString::fromUtf8(c.name)) << c.code;
    // Codes and Qt's page sizes meet in both directions.
    EXPECT_EQ(PaperSizeCode(QPageSize(QPageSize::A4)), 9);
    EXPECT_EQ(PaperSizeCode(QPageSize(QPageSize::Letter)), 1);
    EXPECT_EQ(PageSizeOfCode(8).id(), QPageSize::A3);
    // Code 14 has a name in the table but no QPageSize, so the size is invalid.
    EXPECT_FALSE(PageSizeOfCode(14).isValid());  // Folio: Qt has no such size
    EXPECT_EQ(TenthsOfMillimetre(QPageSize(QPageSize::A4)), QSize(2100, 2970));
}

// With no printer, A4 is used at 300 dpi: 21 cm / 2.54 × 300 = 2480.3, giving 2480; 29.7 cm gives
// 3507.9, which rounds to 3508. CmToDeviceX(1) is 300 / 2.54 = 118.1, giving 118.
TEST(Printer, WithoutAPrinterTheMetricsFallBackToA4At300Dpi) {
    TLQPrinter printer;
    EXPECT_EQ(printer.ResolutionX(), 300);
    EXPECT_EQ(printer.ResolutionY(), 300);
    EXPECT_EQ(printer.PhysicalWidth(), 2480);
    EXPECT_EQ(printer.PhysicalHeight(), 3508);
    EXPECT_EQ(printer.PhysicalOffsetX(), 0);
    EXPECT_EQ(printer.PhysicalOffsetY(), 0);
    EXPECT_EQ(printer.CmToDeviceX(1), 118);
    EXPECT_EQ(printer.CmToDeviceY(29.7), 3508);
    // Copies and orientation need a printer (or a file).
    const auto refuses = [](const std::function<void()>& call, const char* text) {
        try {
            call();
            ADD_FAILURE() << "no exception for " << text;
        } catch (const ELQPrinter& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(text));
        }
    };
    refuses([&] { printer.SetCopies(2); }, "Operation not supported on selected printer");
    refuses([&] { (void)printer.Landscape(); }, "Operation not supported on selected printer");
    // An index equal to the list's size is one past the end.
    refuses([&] { printer.SetPrinterIndex(int(printer.Printers().size())); }, "Printer index out of range");
    refuses([&] { printer.BeginDoc(); }, "Operation not supported on selected printer");
    // A failed selection leaves no printer selected, so the index stays -1.
    EXPECT_FALSE(printer.SelectPrinter(QStringLiteral("No such printer anywhere")));
    EXPECT_EQ(printer.PrinterIndex(), -1);
}

TEST(Printer, AFileIsPrintedAtItsResolutionOnItsPaper) {
    TLQPrinter printer;
    printer.SetOutputFile(QStringLiteral("/tmp/unused.pdf"), 600);
    // At 600 dpi, A4 gives 21 / 2.54 × 600 = 4960.6, which rounds to 4961, and 7015.7, which
    // rounds to 7016. Turning to landscape swaps the two values.
    EXPECT_EQ(printer.PhysicalWidth(), 4961);
    EXPECT_EQ(printer.PhysicalHeight(), 7016);
    printer.SetLandscape(true);
    EXPECT_EQ(printer.PhysicalWidth(), 7016);
    EXPECT_EQ(printer.PhysicalHeight(), 4961);
    printer.SetPageSize(QPageSize(QPageSize::A5));
    EXPECT_EQ(printer.PaperSizeName(), QStringLiteral("A5 148 x 210 mm"));
    // A file takes its copies as pages.
    EXPECT_FALSE(printer.Capabilities().Copies);
    EXPECT_TRUE(printer.Capabilities().Orientation);
}

// The resolution is halved until it is no more than the limit, and a limit of 0 means no limit.
// For example, 720 with a limit of 300 goes to 360, then 180; 300 with a limit of 100 goes to 150,
// then 75.
TEST(Printer, TheResolutionLimitHalvesTheResolution) {
    struct Case {
        int resolution, limit, effective;
    } cases[] = {{600, 600, 600}, {600, 500, 300}, {600, 0, 600}, {720, 300, 180}, {1440, 1000, 720}, {300, 100, 75}};
    for (const Case& c : cases) {
        TLQPrinter printer;
        printer.SetOutputFile(QStringLiteral("/tmp/unused.pdf"), c.resolution);
        printer.MaxResolution = c.limit;
        EXPECT_EQ(printer.EffectiveResolution(), c.effective) << c.resolution << " limit " << c.limit;
    }
}

class PageFit : public testing::Test {
protected:
    // Every case in this fixture checks against A4 portrait at 300 dpi.
    PageFit() { printer.SetOutputFile(QStringLiteral("/tmp/unused.pdf"), 300); }  // A4 portrait, 2480 × 3508
    fixture::GermanCatalog catalog;
    TLQPrinter printer;
};

// A page fits if each side is at most 10 device pixels over the paper. 21.082 cm gives 2490, which
// is 10 over 2480 and fits; 21.09 cm gives 2491 and is too large. In height, 29.78 cm gives 3517,
// which is 9 over and fits; 29.8 cm gives 3520, which is too large. A page that fits only when
// turned gives FitsTurned.
TEST_F(PageFit, TenDevicePixelsOfTolerance) {
    // At 300 dpi 21.082 cm are 2490 pixels, 21.09 cm 2491.
    struct Case {
        float width, height;
        TLQPageFit fit;
    } cases[] = {
        {10, 15, TLQPageFit::Fits},          {21, 29.7f, TLQPageFit::Fits},
        {21.082f, 29.7f, TLQPageFit::Fits},  {21.09f, 29.7f, TLQPageFit::TooLarge},
        {29.7f, 21, TLQPageFit::FitsTurned}, {40, 40, TLQPageFit::TooLarge},
        {21, 29.78f, TLQPageFit::Fits},      {21, 29.8f, TLQPageFit::TooLarge},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckPageFit(printer, c.width, c.height), c.fit) << c.width << " x " << c.height;
}

// A page that fits asks nothing. FitsTurned asks Yes/No/Cancel: Yes turns the printer to landscape
// and prints, No prints in portrait, Cancel prints nothing. TooLarge asks Ok/Cancel, and only Ok
// prints.
TEST_F(PageFit, AskedWhenItDoesNotFitAndTheAnswerDecides) {
    struct Case {
        float width, height;
        lqp::MsgAnswer answer;
        bool asked, prints, landscape;
        lqp::MsgButtons buttons;
    } cases[] = {
        {10, 15, lqp::MsgAnswer::Cancel, false, true, false, lqp::MsgButtons::Ok},
        {29.7f, 21, lqp::MsgAnswer::Yes, true, true, true, lqp::MsgButtons::YesNoCancel},
        {29.7f, 21, lqp::MsgAnswer::No, true, true, false, lqp::MsgButtons::YesNoCancel},
        {29.7f, 21, lqp::MsgAnswer::Cancel, true, false, false, lqp::MsgButtons::YesNoCancel},
        {40, 40, lqp::MsgAnswer::Ok, true, true, false, lqp::MsgButtons::OkCancel},
        {40, 40, lqp::MsgAnswer::Cancel, true, false, false, lqp::MsgButtons::OkCancel},
    };
    for (const Case& c : cases) {
        // A Yes case leaves the printer in landscape, so each case starts again from portrait.
        printer.SetLandscape(false);
        fixture::ScriptedAnswers answers({c.answer});
        EXPECT_EQ(ConfirmPageFit(printer, c.width, c.height), c.prints) << c.width << " x " << c.height;
        EXPECT_EQ(printer.Landscape(), c.landscape);
        ASSERT_EQ(answers.asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(answers.asked[0].buttons, c.buttons);
        }
    }
    // The question names the layout size with two decimals and the paper with its orientation,
    // then adds a catalog string.
    fixture::ScriptedAnswers answers({lqp::MsgAnswer::Cancel});
    ConfirmPageFit(printer, 29.7f, 21);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(QString::fromStdString(answers.asked[0].text),
              QStringLiteral("Die Layoutseite (29.70 x 21.00) passt nicht auf das Papier (A4 210 x 297 mm, Hochformat).\n") +
                  LangString(1290));
}

// A "name=path" pair matches if its name is part of the printer's name, or the printer's name is
// part of it, with case counting. Each match loads its file, replacing any earlier profile. A
// failed load leaves no profile, even after an earlier success. Text without a name matches
// nothing. 999 marks "no profile".
TEST(ProfileChoice, PairsMatchByPartOfTheNameAndAFailedLoadLeavesNone) {
    fixture::GermanCatalog catalog;
    fixture::Messages messages;
    lqtest::TempDir dir;
    const QString good = fixture::profileFile(dir, "good.qpf", 40);
    const QString other = fixture::profileFile(dir, "other.qpf", -30);
    const QString missing = fixture::qpath(dir, "missing.qpf");
    struct Case {
        QStringList pairs;
        int bright;  // of the profile chosen; 999: none
    } cases[] = {
        {{"Epson=" + good}, 999},
        {{"LumquilPDF=" + good}, 40},
        {{"PDF=" + good}, 40},                           // part of the printer's name
        {{"LumquilPDF on localhost=" + good}, 40},       // the printer's name is part of it
        {{"lumquilpdf=" + good}, 999},                   // case counts
        {{"PDF=" + good, "Lumquil=" + other}, -30},      // later matches load again
        {{"PDF=" + good, "Lumquil=" + missing}, 999},    // a failed load leaves none
        {{"PDF=" + missing, "Lumquil=" + other}, -30},
        {{"no pair here", "=" + good}, 999},
    };
    for (const Case& c : cases) {
        TLQPrinter printer;
        ChooseProfile(printer, c.pairs, QStringLiteral("LumquilPDF"));
        EXPECT_EQ(printer.Profile ? printer.Profile->Bright() : 999, c.bright) << c.pairs.join(" | ").toStdString();
    }
}

}  // namespace
