/*
 * Builds a job's printer from the program's printer setup and the user's options, picks a colour
 * profile for it, checks with the user that the page fits the paper, and prints a layout on it.
 * RunPrintJob wraps a renderer's pages in the printer's BeginDoc, NewPage and EndDoc, and turns
 * each stop or failure into an outcome after aborting the document. TLQPrintThread runs that on a
 * thread of its own. It owns the layout copy and the printer, hands the outcome over under a
 * mutex, and posts its end to the context's thread. There the completion runs and the object
 * deletes itself.
 */
#include "printing/LQPrintJob.h"

#include <QMetaObject>

#include <exception>

#include "lang/LQLang.h"
#include "model/LQOptions.h"
#include "model/LQTmpl.h"
#include "platform/MessageSink.h"

// ---- The printer jobs start from ------------------------------------------------------------

TLQPrinterSetup& ApplicationPrinter() {
    // A function-local static: made on the first call and shared by every caller for the life of
    // the program.
    static TLQPrinterSetup setup;
    return setup;
}

// Each path past the first test leaves a printer or a file chosen, or throws. No name and no file
// takes the default printer, or throws when there is none. A name that is not found falls back to
// the file when one is set. This is what lets the copies and orientation setters below run, since
// they raise while no device is chosen.
std::unique_ptr<TLQPrinter> MakeJobPrinter(const TLQPrinterSetup& setup) {
    auto printer = std::make_unique<TLQPrinter>();
    if (setup.PrinterName.isEmpty()) {
        if (setup.OutputFile.isEmpty()) printer->SetPrinterIndex(-1);
    } else if (!printer->SelectPrinter(setup.PrinterName) && setup.OutputFile.isEmpty()) {
        throw ELQPrinter(QStringLiteral("Printer selected is not valid"));
    }
    // A file is printed at the resolution of the printer chosen with it, else at 300 dpi.
    if (!setup.OutputFile.isEmpty())
        printer->SetOutputFile(setup.OutputFile, printer->PrinterIndex() >= 0 ? printer->ResolutionX() : 300);
    printer->SetCopies(setup.Copies);
    printer->SetLandscape(setup.Landscape);
    // Paper is set after the output and the orientation: SetPageSize computes the printable
    // margins for the printer chosen by then, and no margins for a file.
    if (setup.PageSize.isValid()) printer->SetPageSize(setup.PageSize);
    if (!setup.PaperSource.isEmpty()) printer->SetPaperSource(setup.PaperSource);
    printer->Title = QStringLiteral("Lumenquiltworks Layout");
    // The image settings are read from the options when the job is made, so later changes to the
    // options do not reach a job already built.
    const TLQOptions& options = Options();
    printer->FilterIndex = options.ResampleAlgo;
    printer->MaxResolution = options.ResampleDpi;
    printer->ResampleMode = options.ResampleAntialias ? TLQResampleMode::Antialias : TLQResampleMode::Plain;
    return printer;
}

// Walks every pair in order, so a later match replaces the profile an earlier one loaded. Example:
// display "Office Laser" with "Laser=a.icc" then "Office=b.icc" loads a.icc, then b.icc over it.
// An empty name or an empty display name is skipped, since any string contains the empty one.
void ChooseProfile(TLQPrinter& printer, const QStringList& pairs, const QString& displayName) {
    const QString display = displayName.isEmpty() ? printer.PrinterName() : displayName;
    try {
        for (const QString& pair : pairs) {
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            if (equals < 0) continue;
            const QString name = pair.left(equals), file = pair.mid(equals + 1);
            if (name.isEmpty() || display.isEmpty() || !(display.contains(name) || name.contains(display))) continue;
            // An existing profile object is reused and loaded again. A failed load drops it, so a
            // later matching pair starts with a new one.
            if (!printer.Profile) printer.Profile = std::make_unique<TLQProfile>();
            if (!printer.Profile->LoadFromFile(file)) printer.Profile.reset();
        }
    } catch (const std::exception&) {
        // Any exception while loading leaves the printer with no profile.
        printer.Profile.reset();
    }
}

// ---- Does the page fit the paper? -----------------------------------------------------------

namespace {

// Slack applied to both width and height, so rounding centimetres to pixels does not turn an exact
// fit into a miss.
constexpr int kFitTolerance = 10;  // device pixels

QString twoPlaces(double value) { return QString::number(value, 'f', 2); }

}  // namespace

// Both sides are compared in device pixels of the paper as printed, so a landscape printer already
// has its sides swapped. Example at 300 dpi on portrait A4 (2480 × 3508): a 29.7 × 21 cm page is
// 3508 × 2480. It fails the first test (2480 < 3498) and passes the second, so the result is
// FitsTurned.
TLQPageFit CheckPageFit(const TLQPrinter& printer, float pageWidth, float pageHeight) {
    const int w = printer.CmToDeviceX(pageWidth), h = printer.CmToDeviceY(pageHeight);
    const int paperWidth = printer.PhysicalWidth(), paperHeight = printer.PhysicalHeight();
    if (paperWidth >= w - kFitTolerance && paperHeight >= h - kFitTolerance) return TLQPageFit::Fits;
    if (paperHeight >= w - kFitTolerance && paperWidth >= h - kFitTolerance) return TLQPageFit::FitsTurned;
    return TLQPageFit::TooLarge;
}

// Sizes are given with two decimals, 21 as "21.00". The orientation text follows the printer's
// current setting, and the closing text depends on whether turning the page would help.
QString PageFitMessage(const TLQPrinter& printer, float pageWidth, float pageHeight, TLQPageFit fit) {
    const QString orientation = LangString(printer.Landscape() ? 1163 : 1162);
    return LangString(1287) + QStringLiteral(" (") + twoPlaces(pageWidth) + QStringLiteral(" x ") + twoPlaces(pageHeight) +
           QStringLiteral(") ") + LangString(1288) + QStringLiteral(" (") + printer.PaperSizeName() + QStringLiteral(", ") +
           orientation + QStringLiteral(").\n") + LangString(fit == TLQPageFit::FitsTurned ? 1290 : 1289);
}

// On FitsTurned, Yes flips the printer's orientation and No prints as it is; both return true, and
// Cancel or any other answer returns false. TooLarge prints only on OK.
bool ConfirmPageFit(TLQPrinter& printer, float pageWidth, float pageHeight) {
    const TLQPageFit fit = CheckPageFit(printer, pageWidth, pageHeight);
    if (fit == TLQPageFit::Fits) return true;
    const std::string text = PageFitMessage(printer, pageWidth, pageHeight, fit).toStdString();
    if (fit == TLQPageFit::FitsTurned) {
        const lqp::MsgAnswer answer = lqp::showMessage(text, {}, lqp::MsgIcon::Warning, lqp::MsgButtons::YesNoCancel);
        if (answer == lqp::MsgAnswer::Yes) printer.SetLandscape(!printer.Landscape());
        return answer == lqp::MsgAnswer::Yes || answer == lqp::MsgAnswer::No;
    }
    return lqp::showMessage(text, {}, lqp::MsgIcon::Warning, lqp::MsgButtons::OkCancel) == lqp::MsgAnswer::Ok;
}

// ---- Running a job ------------------------------------------------------------------------

TLQPrintOutcome RunPrintJob(const TLQTemplate& layout, TLQPrinter& printer, float pageWidth, float pageHeight,
                            const TLQDrawProgress& progress) {
    TLQPrintOutcome outcome;
    try {
        // A driver that makes copies gets the count; otherwise every copy is a page.
        int pages = 1;
        // A file never reports driver copies, so its copies always become pages. The count moves
        // into the page loop, and the printer is left at one copy.
        if (!printer.Capabilities().Copies) {
            pages = printer.Copies();
            printer.SetCopies(1);
        }
        // The renderer is built from the printer's settings for this page size before the document
        // begins.
        TLQTemplateRenderer renderer(PrinterDrawSettings(printer, pageWidth, pageHeight), progress);
        printer.BeginDoc();
        for (int page = 0; page < pages; ++page) {
            if (page > 0) printer.NewPage();
            // A false return means the renderer stopped or failed. The document is aborted so
            // nothing is sent, and Pages counts only the pages fully drawn.
            if (!renderer.DrawPage(printer.Canvas(), layout, pageWidth, pageHeight)) {
                printer.Abort();
                outcome.State = renderer.Stopped() ? TLQPrintOutcome::Cancelled : TLQPrintOutcome::Failed;
                outcome.Message = renderer.ErrorText();
                return outcome;
            }
            ++outcome.Pages;
        }
        printer.EndDoc();
        outcome.State = TLQPrintOutcome::Printed;
        // Zero when the document went to a file.
        outcome.JobId = printer.JobId();
    } catch (const ELQPrinter& e) {
        printer.Abort();
        outcome.State = TLQPrintOutcome::Failed;
        outcome.Message = e.Message();
    } catch (const std::exception& e) {
        printer.Abort();
        outcome.State = TLQPrintOutcome::Failed;
        outcome.Message = LangString(1330) + QLatin1Char('\n') + QString::fromLocal8Bit(e.what());
    }
    return outcome;
}

// The returned pointer stays valid only until `done` has returned, because End deletes the object.
TLQPrintThread* TLQPrintThread::Start(std::unique_ptr<TLQTemplate> layout, std::unique_ptr<TLQPrinter> printer,
                                      float pageWidth, float pageHeight, QObject* context,
                                      TLQJobProgress::Receiver progress, Completion done) {
    return new TLQPrintThread(std::move(layout), std::move(printer), pageWidth, pageHeight, context, std::move(progress),
                              std::move(done));
}

// Members are initialised in declaration order, and FThread is declared last, so Run starts only
// once every other member, FEnd included, exists.
TLQPrintThread::TLQPrintThread(std::unique_ptr<TLQTemplate> layout, std::unique_ptr<TLQPrinter> printer, float pageWidth,
                               float pageHeight, QObject* context, TLQJobProgress::Receiver progress, Completion done)
    : FLayout(std::move(layout)),
      FPrinter(std::move(printer)),
      FPageWidth(pageWidth),
      FPageHeight(pageHeight),
      FProgress(context, std::move(progress)),
      FDone(std::move(done)),
      FEnd(context, [this] { End(); }),
      FThread(&TLQPrintThread::Run, this) {}

TLQPrintThread::~TLQPrintThread() {
    // End runs on the context's thread after Run has posted, while Run may still be returning;
    // joining here waits for it before the members go.
    if (FThread.joinable()) FThread.join();
}

void TLQPrintThread::Run() {
    TLQPrintOutcome outcome;
    {
        // The scope and the progress callback end before the copy, the printer and the outcome are
        // dealt with. The title is read once, before the job starts.
        const TLQJobScope scope(FProgress);
        const QString title = FPrinter->Title;
        outcome = RunPrintJob(*FLayout, *FPrinter, FPageWidth, FPageHeight,
                              [this, &title](int percent) {
                                  // A negative percent only asks whether to go on, which holds
                                  // while the job is not cancelled; otherwise the report's answer
                                  // decides.
                                  return percent < 0 ? !FProgress.Cancelled() : FProgress.Report(percent, title);
                              });
    }
    // The copy and the printer go with the job: the copy's references to the images, the
    // printer's document.
    FLayout.reset();
    FPrinter.reset();
    // The end is told on the context's thread, which then lets this object go.
    {
        // The outcome is written under the mutex that End reads it with. The post comes after, so
        // End never reads an outcome that is not yet set.
        std::lock_guard lock(FOutcomeMutex);
        FOutcome = outcome;
    }
    // Nothing follows the post, because End may delete the object at any moment after it.
    FEnd.Post();
}

void TLQPrintThread::End() {
    TLQPrintOutcome outcome;
    {
        std::lock_guard lock(FOutcomeMutex);
        outcome = FOutcome;
    }
    // A missing completion is skipped; the object is deleted all the same.
    if (FDone) FDone(outcome);
    // The destructor joins the job's thread; nothing may touch the object after this line.
    delete this;
}
