#include "shell/ViewPrinting.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "lang/LQLang.h"
#include "model/LQFiles.h"
#include "model/LQOptions.h"
#include "model/LQTmpl.h"
#include "printing/LQExport.h"
#include "printing/LQPrintJob.h"
#include "printing/LQPrinting.h"
#include "shell/Configuration.h"
#include "shell/Main.h"
#include "shell/MainStatusBar.h"
#include "view/Vorlage.h"

TLQViewJobPrinter::TLQViewJobPrinter(std::unique_ptr<TLQPrinter> printer) : Printer(std::move(printer)) {}
TLQViewJobPrinter::~TLQViewJobPrinter() = default;

QString PrinterProfileListFile() { return DataFolder() + QStringLiteral("printer-profiles.txt"); }

QStringList ReadPrinterProfileList(const QString& file) {
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList pairs;
    QTextStream in(&list);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || equals <= 0) continue;
        const QString profile = line.mid(equals + 1).trimmed();
        if (profile.isEmpty()) continue;
        pairs << line.left(equals).trimmed() + QLatin1Char('=') + AbsoluteDataPath(profile);
    }
    return pairs;
}

namespace {

// The completion of one job, called once whatever path the job takes (later calls do nothing).
class TEndOnce {
public:
    explicit TEndOnce(std::function<void(bool)> ended) : FEnded(std::move(ended)) {}
    void operator()(bool ok) {
        if (!FEnded) return;
        const std::function<void(bool)> ended = std::move(FEnded);
        FEnded = nullptr;
        ended(ok);
    }
    bool Called() const { return !FEnded; }

private:
    std::function<void(bool)> FEnded;
};

// The progress of a job on its own thread, shown in the main window's status bar.
void showThreadProgress(int percent, const QString&) {
    if (TMainForm* form = MainForm(); form && percent >= 0) form->MainStatusBar()->SetProgress(percent < 100 ? percent : 0);
}

// The progress of the bitmap export, which runs on this thread: the main window's progress
// display with its abort button (a stop asked while a picture is read is only a question).
TLQDrawProgress exportProgress() {
    if (!MainForm()) return {};
    return [](int percent) {
        TMainForm* form = MainForm();
        if (!form) return true;
        if (percent < 0) return !form->AbortRequested();
        bool abort = false;
        form->ProgressHook(nullptr, short(percent), abort, QString());
        return !abort;
    };
}

// The view's jobs that run on threads of their own. While one runs, the main window's abort
// button shows the print glyph and stops them all, and so does Escape while a job's progress is
// between 6 and 94 % (the window's own rule for its progress value). User-interface thread.
class TThreadedJobs final : public QObject {
public:
    struct TJob {
        TLQPrintThread* Thread = nullptr;  // until the job's end has been told
        int Percent = 0;
    };

    static TThreadedJobs& Instance() {
        static TThreadedJobs* jobs = new TThreadedJobs;  // lives as long as the application's jobs
        return *jobs;
    }

    void Started(const std::shared_ptr<TJob>& job) {
        FJobs.push_back(job);
        TMainForm* form = MainForm();
        if (FJobs.size() != 1 || !form) return;
        FForm = form;
        QPushButton* abort = form->AbortButton();
        FShownHere = abort->isHidden() || !abort->isEnabled();
        abort->setEnabled(true);
        abort->show();
        form->SetAbortButtonGlyph(TStatusIcon::Print);
        form->OnAbortPrint = [this] { CancelAll(); };
        qApp->installEventFilter(this);
    }

    void Ended(const std::shared_ptr<TJob>& job) {
        job->Thread = nullptr;
        FJobs.erase(std::remove(FJobs.begin(), FJobs.end(), job), FJobs.end());
        if (!FJobs.empty()) return;
        qApp->removeEventFilter(this);
        if (TMainForm* form = FForm) {
            form->SetAbortButtonGlyph(TStatusIcon::Abort);
            form->OnAbortPrint = nullptr;
            // Left as it was found when something on this thread had shown it.
            if (FShownHere) {
                form->AbortButton()->setEnabled(false);
                form->AbortButton()->hide();
            }
        }
        FForm = nullptr;
    }

    void CancelAll() {
        for (const std::shared_ptr<TJob>& job : FJobs)
            if (job->Thread) job->Thread->Cancel();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        TMainForm* form = FForm;
        // The key's first receiver only (it goes on to the parents when left).
        if (!form || !widget || widget->window() != form || (widget != QApplication::focusWidget() && widget != form))
            return false;
        const bool running = std::any_of(FJobs.begin(), FJobs.end(), [](const std::shared_ptr<TJob>& job) {
            return job->Thread && job->Percent >= 6 && job->Percent <= 94;
        });
        if (!running) return false;
        CancelAll();
        return true;
    }

private:
    std::vector<std::shared_ptr<TJob>> FJobs;
    QPointer<TMainForm> FForm;
    bool FShownHere = false;
};

class TViewPrintService final : public TLQViewPrintService {
public:
    bool Print(std::unique_ptr<TLQTemplate> job, const TLQJobSettings&, std::unique_ptr<TLQViewPrinter> printer,
               bool threaded, std::function<void(bool ok)> ended) override {
        auto end = std::make_shared<TEndOnce>(std::move(ended));
        std::unique_ptr<TLQPrinter> device;
        if (auto* chosen = dynamic_cast<TLQViewJobPrinter*>(printer.get())) device = std::move(chosen->Printer);
        try {
            if (!device) device = MakeJobPrinter(ApplicationPrinter());
        } catch (const ELQPrinter& e) {
            ShowError(e.Message());
            (*end)(false);
            return false;
        }
        // The profile of the job's printer from the printer-profile list, if one names it.
        ChooseProfile(*device, ReadPrinterProfileList());
        const float width = job->Page.Width, height = job->Page.Height;
        if (!ConfirmPageFit(*device, width, height)) {
            (*end)(false);
            return false;
        }
        bool result = false;
        try {
            TLQPrinting dialog(MainForm());
            dialog.Threaded = threaded;
            auto running = std::make_shared<TThreadedJobs::TJob>();
            dialog.ThreadProgress = [running](int percent, const QString& title) {
                running->Percent = percent;
                showThreadProgress(percent, title);
            };
            dialog.OnThreadStarted = [running](TLQPrintThread* thread) {
                running->Thread = thread;
                TThreadedJobs::Instance().Started(running);
            };
            dialog.OnEnd = [end, running](const TLQPrintOutcome& outcome) {
                showThreadProgress(0, {});
                if (running->Thread) TThreadedJobs::Instance().Ended(running);
                (*end)(outcome.State == TLQPrintOutcome::Printed);
            };
            dialog.SetTemplate(std::move(job), width, height);
            result = dialog.Execute(std::move(device));
        } catch (const std::exception& e) {
            // The job's thread could not be made: nothing runs, so nothing will end it.
            ShowError(QString::fromLocal8Bit(e.what()));
            (*end)(false);
            return false;
        }
        // A job on this thread has ended before Execute returns; one that has not was never
        // started.
        if (!threaded && !end->Called()) (*end)(false);
        return result;
    }

    bool ExportBitmap(const TLQTemplate& page, const TLQJobSettings&, const QString& path, int width, int height,
                      int dpi) override {
        const TLQOptions& settings = Options();
        TLQCanvasOptions options;
        options.Resolution = dpi;
        options.FilterIndex = settings.ResampleAlgo;
        options.MaxResolution = settings.ResampleDpi;
        options.ResampleMode = settings.ResampleAntialias ? TLQResampleMode::Antialias : TLQResampleMode::Plain;
        // The view sized the bitmap by the same rule the renderer uses; a page it would size
        // otherwise is not exported in a wrong size.
        if (Round(dpi * double(page.Page.Width) * kInchPerCm) != width ||
            Round(dpi * double(page.Page.Height) * kInchPerCm) != height) {
            ShowError(LangString(1286));
            return false;
        }
        QString error;
        if (::ExportBitmap(page, path, QStringLiteral("BMP"), options, exportProgress(), &error)) return true;
        if (!error.isEmpty()) ShowError(error);  // empty: stopped by the user
        return false;
    }
};

// The metrics of the printer a job would get now: the printer setup's printer, asked once for
// each state of the setup (asking the print system takes time; the setup changes only through
// the print dialog and the print options panel). None when that printer cannot be had.
class TSetupPrinterMetrics final : public TLQPrinterMetricsSource {
public:
    std::optional<int> Metric(TPrinterMetric which) const override {
        const TLQPrinterSetup setup = ApplicationPrinter();
        const std::lock_guard lock(FMutex);
        if (!FSetup || !(*FSetup == setup)) {
            FSetup = setup;
            FMetrics.reset();
            try {
                FMetrics = MakeJobPrinter(setup)->Metrics();
            } catch (const ELQPrinter&) {
            }
        }
        if (!FMetrics) return std::nullopt;
        return FMetrics->Metric(which);
    }

private:
    mutable std::mutex FMutex;
    mutable std::optional<TLQPrinterSetup> FSetup;
    mutable std::optional<TLQPrinterMetrics> FMetrics;
};

// The layout view in the layout slot, when there is one. (The view has no meta-object of its
// own, so it is told apart from other widgets by its type.)
TVorlage* layoutView(const TMainForm& form) {
    QWidget* panel = form.LayoutPanel();
    if (!panel) return nullptr;
    if (auto* view = dynamic_cast<TVorlage*>(panel)) return view;
    for (QWidget* child : panel->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<TVorlage*>(child)) return view;
    return nullptr;
}

}  // namespace

void InstallViewPrinting() {
    SetViewPrintService(std::make_shared<TViewPrintService>());
    SetPrinterMetricsSource(std::make_shared<TSetupPrinterMetrics>());
}

void InstallPrintCommands(TMainForm& form) {
    form.SetCommandHandler(TMainCommand::FilePrint, [&form] {
        if (!ChoosePrinter(&form)) return;
        if (TVorlage* view = layoutView(form)) {
            view->ThreadedPrinting = Options().PrintThreaded;  // the setting as it is now
            view->Print();
        }
    });
    form.SetCommandHandler(TMainCommand::FilePrinterSetup, [&form] {
        if (!ChoosePrinter(&form)) return;
        if (TVorlage* view = layoutView(form)) {
            view->RefreshPrinterMetrics();
            view->update();
        }
    });
}
