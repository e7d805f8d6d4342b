// A print job of a layout: the printer it is made with, the check that the page fits the
// paper, the pages it prints, and the thread it runs on.
//
// A job works on its own copy of the layout (TLQTemplate::MakeJobCopy: images shared, texts
// resolved when it starts) and its own printer object, so the user may go on editing. Its
// progress reaches the user-interface thread as queued percentages, a cancel is a flag of the
// job, and its end (printed, cancelled or failed, with the reason) is reported on the
// user-interface thread. A cancelled or failed document never reaches the printer.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging/LQProgress.h"
#include "printing/LQPrinter.h"
#include "printing/LQTmplPrint.h"

class TLQTemplate;

// ---- The printer jobs start from ------------------------------------------------------------

// The printer choice of the program (the print options panel and the print dialog change it;
// every job starts from it). User-interface thread only.
struct TLQPrinterSetup {
    QString PrinterName;     // empty: the system's default printer
    QString OutputFile;      // not empty: print into this PDF file instead
    int Copies = 1;
    bool Landscape = false;
    QPageSize PageSize;      // invalid: the printer's own default
    QByteArray PaperSource;  // empty: the printer's own choice
    bool operator==(const TLQPrinterSetup&) const = default;
};
TLQPrinterSetup& ApplicationPrinter();

// The printer of a new job: the setup's printer (or file), copies, orientation, paper and
// source, the title "Lumenquiltworks Layout", and the user's filter, resolution limit and
// reduction mode. Raises ELQPrinter when the printer cannot be had.
std::unique_ptr<TLQPrinter> MakeJobPrinter(const TLQPrinterSetup& setup);

// Loads the colour profile of every printer-profile pair ("printer=profile file", in order)
// whose name occurs in the printer's display name or that name in the pair's name (plain,
// case-sensitive tests): the last match wins, and a file that cannot be loaded leaves the job
// without a profile. The display name is the printer's name unless given.
void ChooseProfile(TLQPrinter& printer, const QStringList& pairs, const QString& displayName = {});

// ---- Does the page fit the paper? -----------------------------------------------------------

enum class TLQPageFit { Fits, FitsTurned, TooLarge };
// With a tolerance of 10 device pixels in each direction.
TLQPageFit CheckPageFit(const TLQPrinter& printer, float pageWidth, float pageHeight);
// The warning for a page that does not fit (texts 1287, 1288, the paper, the orientation,
// then 1290 when it fits turned, else 1289).
QString PageFitMessage(const TLQPrinter& printer, float pageWidth, float pageHeight, TLQPageFit fit);
// Asks the user when the page does not fit: turned paper (Yes: turn, No: as it is, Cancel) or
// a warning (OK, Cancel). False when the job is not to print.
bool ConfirmPageFit(TLQPrinter& printer, float pageWidth, float pageHeight);

// ---- Running a job ------------------------------------------------------------------------

struct TLQPrintOutcome {
    enum TState { Printed, Cancelled, Failed };
    TState State = Failed;
    QString Message;  // why it failed
    int Pages = 0;    // pages drawn
    int JobId = 0;    // the print system's job (0 for a file)
};

// Prints `layout` (page `pageWidth` × `pageHeight` cm) on `printer`: the copies as the
// printer's own copies when its driver makes them, else as pages of one document. Any failure
// or a stop answered by `progress` aborts the document. Runs on whatever thread calls it.
TLQPrintOutcome RunPrintJob(const TLQTemplate& layout, TLQPrinter& printer, float pageWidth, float pageHeight,
                            const TLQDrawProgress& progress);

// A print job on a thread of its own.
class TLQPrintThread {
public:
    using Completion = std::function<void(const TLQPrintOutcome&)>;

    // Starts the job at once. `progress` (percent and the job's title) and `done` run on the
    // thread of `context`, queued; after `done` has returned the job object is gone (its
    // template copy, with its references to the images, and its printer went before). Call on
    // the user-interface thread; `context` must live until `done` has run.
    static TLQPrintThread* Start(std::unique_ptr<TLQTemplate> layout, std::unique_ptr<TLQPrinter> printer, float pageWidth,
                                 float pageHeight, QObject* context, TLQJobProgress::Receiver progress, Completion done);
    // From any thread: the job stops at its next step and throws its document away.
    void Cancel() { FProgress.Cancel(); }

private:
    TLQPrintThread(std::unique_ptr<TLQTemplate> layout, std::unique_ptr<TLQPrinter> printer, float pageWidth,
                   float pageHeight, QObject* context, TLQJobProgress::Receiver progress, Completion done);
    ~TLQPrintThread();
    void Run();
    void End();  // on the context's thread: tells the outcome, then lets this object go

    std::unique_ptr<TLQTemplate> FLayout;
    std::unique_ptr<TLQPrinter> FPrinter;
    float FPageWidth, FPageHeight;
    TLQJobProgress FProgress;
    Completion FDone;
    // The outcome crosses from the job's thread under this mutex, and the end is posted through
    // the program's one queued call (which carries nothing else).
    std::mutex FOutcomeMutex;
    TLQPrintOutcome FOutcome;
    TLQQueuedCall FEnd;
    std::thread FThread;  // last: it starts at once
};
