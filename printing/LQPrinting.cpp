/*
 * Chooses the printer through Qt's print dialog and runs print jobs, either behind a modal
 * progress dialog or with no dialog. Execute first takes the printer handed in or makes one from
 * the application's printer setup. In threaded mode it gives the layout and printer to a
 * TLQPrintThread attached to the application and returns at once. Otherwise it fills the labels,
 * arms a zero-interval single-shot timer and enters exec(). The timer's Start launches the job,
 * whose progress and end calls update the bar and close the dialog; "Abbruch" and closing the
 * window both go through Cancel while a job runs.
 */
#include "printing/LQPrinting.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "lang/LQLang.h"
#include "model/LQOptions.h"
#include "model/LQTmpl.h"
#include "platform/MessageSink.h"

// Indexes 0 to 3 come from the language strings, 4 to 7 are fixed filter names, and any other
// index gives an empty label.
QString FilterLabel(int filterIndex) {
    switch (filterIndex) {
    case 0: return LangString(1326);
    case 1: return LangString(1091);
    case 2: return LangString(1092);
    case 3: return LangString(1093);
    case 4: return QStringLiteral("Bell");
    case 5: return QStringLiteral("B-Spline");
    case 6: return QStringLiteral("Lanczos3");
    case 7: return QStringLiteral("Mitchell");
    }
    return {};
}

bool ChoosePrinter(QWidget* parent) {
    TLQPrinterSetup& setup = ApplicationPrinter();
    QPrinter printer(QPrinter::HighResolution);
    // Only settings already present are put into the printer, so an empty name or file, or an
    // invalid page size, leaves Qt's choice.
    if (!setup.PrinterName.isEmpty()) printer.setPrinterName(setup.PrinterName);
    if (!setup.OutputFile.isEmpty()) printer.setOutputFileName(setup.OutputFile);
    printer.setCopyCount(setup.Copies);
    printer.setPageOrientation(setup.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (setup.PageSize.isValid()) printer.setPageSize(setup.PageSize);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Printing to a file is printing into that PDF file, not to the printer named beside it.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    // When printing to a file, the printer name stored last stays in the setup.
    setup.OutputFile = toFile ? printer.outputFileName() : QString();
    if (!toFile) setup.PrinterName = printer.printerName();
    // The stored number of copies never goes below 1.
    setup.Copies = std::max(1, printer.copyCount());
    setup.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    setup.PageSize = printer.pageLayout().pageSize();
    return true;
}

namespace {

// A job that failed tells why, on the user-interface thread.
void tellFailure(const TLQPrintOutcome& outcome) {
    // Only a failed job with a message shows a box; a cancelled job, or a failure without text,
    // stays silent.
    if (outcome.State == TLQPrintOutcome::Failed && !outcome.Message.isEmpty())
        lqp::showMessage(outcome.Message.toStdString(), {}, lqp::MsgIcon::Error, lqp::MsgButtons::Ok);
}

}  // namespace

TLQPrinting::TLQPrinting(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LQPrinting"));
    setWindowTitle(QStringLiteral("Layout wird gedruckt..."));
    setModal(true);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Drucker:")), 0, 0);
    grid->addWidget(FPrinterLabel = new QLabel, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Fortschritt:")), 1, 0);
    grid->addWidget(FPercentLabel = new QLabel(QStringLiteral("0 %")), 1, 1);
    grid->addWidget(FProgress = new QProgressBar, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Resampling:")), 2, 0);
    grid->addWidget(FFilterLabel = new QLabel, 2, 1, 1, 2);
    FPrinterLabel->setObjectName(QStringLiteral("PrinterLabel"));
    FPercentLabel->setObjectName(QStringLiteral("PercentLabel"));
    FProgress->setObjectName(QStringLiteral("Progress"));
    FFilterLabel->setObjectName(QStringLiteral("FilterLabel"));
    FProgress->setRange(0, 100);
    FProgress->setTextVisible(false);
    FAbort = new QPushButton(QStringLiteral("Abbruch"));
    FAbort->setObjectName(QStringLiteral("AbortButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FAbort);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // The timer fires only once exec() runs its event loop, so the job starts after the dialog is
    // up, and reject can still tell that no job has started.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(0);
    connect(FTimer, &QTimer::timeout, this, &TLQPrinting::Start);
    connect(FAbort, &QPushButton::clicked, this, &TLQPrinting::Cancel);
}

TLQPrinting::~TLQPrinting() {
    // A dialog goes only after its job has told its end (Execute waits for it).
}

void TLQPrinting::SetTemplate(std::unique_ptr<TLQTemplate> layout, float pageWidth, float pageHeight) {
    FLayout = std::move(layout);
    FPageWidth = pageWidth;
    FPageHeight = pageHeight;
}

bool TLQPrinting::Execute(std::unique_ptr<TLQPrinter> printer) {
    FCancelled = false;
    // Without a template nothing is printed and OnEnd is not called.
    if (!FLayout) return false;
    try {
        FPrinter = printer ? std::move(printer) : MakeJobPrinter(ApplicationPrinter());
    } catch (const ELQPrinter& e) {
        TLQPrintOutcome outcome;
        outcome.Message = e.Message();
        tellFailure(outcome);
        if (OnEnd) OnEnd(outcome);
        FCancelled = true;
        return false;
    }
    if (Threaded.value_or(Options().PrintThreaded)) {
        // The job reports to the application, which outlives any window.
        auto end = OnEnd;
        // The end callback captures a copy of OnEnd rather than this, so it uses nothing of this
        // dialog. The layout and printer move into the job, leaving this dialog without them.
        TLQPrintThread* job = TLQPrintThread::Start(std::move(FLayout), std::move(FPrinter), FPageWidth, FPageHeight,
                                                    QCoreApplication::instance(), ThreadProgress,
                                                    [end](const TLQPrintOutcome& outcome) {
                                                        tellFailure(outcome);
                                                        if (end) end(outcome);
                                                    });
        // The job tells its end through a queued call, so it is still running here.
        if (OnThreadStarted) OnThreadStarted(job);
        return true;
    }
    // Shows the PDF file's name when printing to a file, else the printer's name.
    FPrinterLabel->setText(FPrinter->OutputFile().isEmpty() ? FPrinter->PrinterName()
                                                             : QFileInfo(FPrinter->OutputFile()).fileName());
    FFilterLabel->setText(FilterLabel(FPrinter->FilterIndex));
    FProgress->setValue(0);
    FPercentLabel->setText(QStringLiteral("0 %"));
    FAbort->setEnabled(true);
    FTimer->start();
    // Blocks until Ended or reject closes the dialog; the answer comes from FCancelled as Cancel,
    // Ended or reject left it.
    exec();
    return !FCancelled;
}

void TLQPrinting::Start() {
    // The layout and printer move into the job; its progress callback drives the bar and the
    // percent label, and its end callback closes the dialog through Ended.
    FJob = TLQPrintThread::Start(
        std::move(FLayout), std::move(FPrinter), FPageWidth, FPageHeight, this,
        [this](int percent, const QString&) {
            FProgress->setValue(percent);
            FPercentLabel->setText(QStringLiteral("%1 %").arg(percent));
        },
        [this](const TLQPrintOutcome& outcome) { Ended(outcome); });
}

void TLQPrinting::Cancel() {
    // Asking the job to stop does not close the dialog; that waits for the job's end, told through
    // Ended. The button is disabled so it asks only once.
    FCancelled = true;
    FAbort->setEnabled(false);
    if (FJob) FJob->Cancel();
}

void TLQPrinting::Ended(const TLQPrintOutcome& outcome) {
    // Clearing FJob first means a later reject closes the window instead of asking the ended job
    // to stop.
    FJob = nullptr;
    // Anything but a printed job, whether cancelled or failed, makes Execute answer false.
    if (outcome.State != TLQPrintOutcome::Printed) FCancelled = true;
    tellFailure(outcome);
    if (OnEnd) OnEnd(outcome);
    // Ends the exec() in Execute; the value Execute answers comes from FCancelled, not from this
    // dialog result.
    done(QDialog::Accepted);
}

void TLQPrinting::reject() {
    // Closing the window asks the job to stop; the dialog closes when it has. Closed before
    // the job started, nothing is printed, and that is told as a cancelled job.
    if (FJob) {
        Cancel();
        return;
    }
    // A still-active timer means Start has not run, so no job ever took the layout and printer.
    const bool pending = FTimer->isActive();
    FTimer->stop();
    QDialog::reject();
    // Without a pending start there is no unstarted job to report, and OnEnd is not called here.
    if (!pending) return;
    FCancelled = true;
    // The layout and printer are dropped here because no job took them.
    FLayout.reset();
    FPrinter.reset();
    TLQPrintOutcome outcome;
    outcome.State = TLQPrintOutcome::Cancelled;
    if (OnEnd) OnEnd(outcome);
}
