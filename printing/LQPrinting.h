// TLQPrinting: the dialog "Layout wird gedruckt..." that shows a print job running — the
// printer, the progress, the resampling filter — and offers "Abbruch". The job runs on its
// own thread (TLQPrintThread) either way: shown modally the dialog waits for it, and with
// threaded printing switched on (Options().PrintThreaded) no dialog is shown at all.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "printing/LQPrintJob.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The label of a resampling filter 0..7 as the settings name it.
QString FilterLabel(int filterIndex);

// The print dialog of "&Drucken...": shows the program's printer setup in Qt's print dialog and,
// when the user prints, takes the choice back: the printer, or the PDF file chosen with "print
// to file", the copies, the orientation and the paper. False when the user cancels.
bool ChoosePrinter(QWidget* parent);

class TLQPrinting : public QDialog {
    Q_OBJECT
public:
    explicit TLQPrinting(QWidget* parent = nullptr);
    ~TLQPrinting() override;

    // What is printed: a job copy of a layout (TLQTemplate::MakeJobCopy) and its page size.
    void SetTemplate(std::unique_ptr<TLQTemplate> layout, float pageWidth, float pageHeight);
    // Runs once for every job, on this thread, when it has ended.
    std::function<void(const TLQPrintOutcome&)> OnEnd;
    // Whether the job runs without the dialog (none: as Options().PrintThreaded says; the
    // layout view decides for its own jobs), and where such a job tells its progress.
    std::optional<bool> Threaded;
    TLQJobProgress::Receiver ThreadProgress;
    // Runs when a job without the dialog has started, with its thread (to stop it with
    // Cancel); the thread is there until the job's OnEnd has returned.
    std::function<void(TLQPrintThread*)> OnThreadStarted;

    // Prints the template handed over with `printer` (none: a printer made from the program's
    // printer setup). Threaded printing starts the job and answers true at once; otherwise the
    // dialog shows until the job has ended and answers false when it was cancelled.
    bool Execute(std::unique_ptr<TLQPrinter> printer = nullptr);
    bool Cancelled() const { return FCancelled; }
    // Closing the window while the job runs is "Abbruch".
    void reject() override;

private:
    void Start();
    void Cancel();
    void Ended(const TLQPrintOutcome& outcome);

    QLabel* FPrinterLabel;
    QLabel* FPercentLabel;
    QProgressBar* FProgress;
    QLabel* FFilterLabel;
    QPushButton* FAbort;
    QTimer* FTimer;

    std::unique_ptr<TLQTemplate> FLayout;
    float FPageWidth = 0, FPageHeight = 0;
    std::unique_ptr<TLQPrinter> FPrinter;
    TLQPrintThread* FJob = nullptr;
    bool FCancelled = false;
};
