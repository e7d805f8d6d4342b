/*
 * Runs an export or print of a layout file without a window. RunCommandLineJob parses the
 * arguments into a TJob, sets up an off-screen Qt application that passes on only critical
 * messages, loads the language, and hands the job to exportLayout or printLayout. Both load the
 * layout through loadLayout, make a job copy and draw it. Every failure goes through fail as one
 * line on standard error with exit code 1 or 2, and model messages that would open a box are
 * gathered by TCollectedMessages instead.
 */
#include "shell/LQCommandLine.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lang/LQLang.h"
#include "model/LQImageFiles.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "model/LQTmpl.h"
#include "platform/MessageSink.h"
#include "printing/LQExport.h"
#include "printing/LQPrintJob.h"
#include "shell/Main.h"
#include "shell/ProgramStart.h"
#include "shell/ViewPrinting.h"

namespace {

// The process's exit codes; kUsage also covers an output file whose extension names no known type.
enum ExitCode { kSuccess = 0, kFailed = 1, kUsage = 2 };

// The parsed command line: options not given keep these defaults, and a repeated option other than
// --export or --print keeps its last value.
struct TJob {
    bool Print = false;
    QString Layout;
    QString Output;
    QString Language;
    int Dpi = 300;
    QString Printer;
    int Copies = 1;
    // Unset unless given, so the printer's or canvas options' own values stay in force; see
    // applyResampling.
    std::optional<int> Filter;
    std::optional<int> MaxDpi;
    bool Antialias = false;
    QString Fit;  // "", "turn" or "asis"
};

// One line for the user: every line break becomes a blank.
void fail(const QString& message) {
    QString line = message;
    // CRLF is replaced first, so a Windows line break becomes one blank, not two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "lumquil: %s\n", line.trimmed().toLocal8Bit().constData());
}

// Accepts only a whole decimal number in [low, high]: errno catches overflow of long, end == text
// catches text with no digits, and *end catches trailing characters, so "300dpi" gives nullopt.
std::optional<int> number(const char* text, int low, int high) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < low || value > high) return std::nullopt;
    return int(value);
}

// Reads the job's arguments; an error message when they are wrong.
std::optional<QString> parse(int argc, char** argv, TJob& job) {
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    bool haveJob = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // True when count more arguments follow the current one.
        const auto needs = [&](int count) { return i + count < argc; };
        // Advances i past the value only when one exists, so a missing value reports the option's
        // own message.
        const auto numeric = [&](int low, int high) -> std::optional<int> {
            if (!needs(1)) return std::nullopt;
            return number(argv[++i], low, high);
        };
        if (a == "--export" || a == "--print") {
            // A second job option of either kind is rejected, so one command line runs exactly one
            // job.
            if (haveJob) return QStringLiteral("give either --export or --print, once");
            haveJob = true;
            job.Print = a == "--print";
            const int count = job.Print ? 1 : 2;
            if (!needs(count)) return QString::fromStdString(a) + (job.Print ? " needs LAYOUT.qlt" : " needs LAYOUT.qlt OUT");
            job.Layout = arg(++i);
            if (!job.Print) job.Output = arg(++i);
        } else if (a == "--dpi") {
            const auto v = numeric(1, 9600);
            if (!v) return QStringLiteral("--dpi needs a resolution of 1 to 9600");
            job.Dpi = *v;
        } else if (a == "--filter") {
            // Accepts 0 up to kResampleFilterCount inclusive; any other value leaves Filter empty,
            // which triggers the message.
            job.Filter = numeric(0, kResampleFilterCount);
            if (!job.Filter) return QStringLiteral("--filter needs a filter number of 0 to 7");
        } else if (a == "--max-dpi") {
            job.MaxDpi = numeric(0, 9600);
            if (!job.MaxDpi) return QStringLiteral("--max-dpi needs a resolution of 0 (none) to 9600");
        } else if (a == "--copies") {
            const auto v = numeric(1, 999);
            if (!v) return QStringLiteral("--copies needs a number of 1 to 999");
            job.Copies = *v;
        } else if (a == "--printer") {
            if (!needs(1)) return QStringLiteral("--printer needs a printer name");
            job.Printer = arg(++i);
        } else if (a == "--fit") {
            // strcmp answers non-zero for a mismatch, so the error fires when the value is neither
            // "turn" nor "asis"; the match is case-sensitive.
            if (!needs(1) || (std::strcmp(argv[i + 1], "turn") && std::strcmp(argv[i + 1], "asis")))
                return QStringLiteral("--fit needs turn or asis");
            job.Fit = arg(++i);
        } else if (a == "--antialias") {
            job.Antialias = true;
        } else if (a == "--lang") {
            if (!needs(1)) return QStringLiteral("--lang needs a value");
            job.Language = arg(++i);
        } else {
            return QStringLiteral("unknown option ") + QString::fromStdString(a);
        }
    }
    // Checked after the loop, so these options may come before or after --print or --export.
    if (!job.Print && (!job.Printer.isEmpty() || job.Copies != 1 || !job.Fit.isEmpty()))
        return QStringLiteral("--printer, --copies and --fit belong to --print");
    return std::nullopt;
}

// The bitmap writer for an output file's extension; empty for a PDF, none for the others.
std::optional<QString> outputType(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    // An empty string marks a PDF, kept apart from nullopt for an unknown type; the suffix is
    // lowercased, so "OUT.TIFF" gives "TIF".
    if (ext == QLatin1String("pdf")) return QString();
    if (ext == QLatin1String("png")) return QStringLiteral("PNG");
    if (ext == QLatin1String("bmp")) return QStringLiteral("BMP");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QStringLiteral("JPG");
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff")) return QStringLiteral("TIF");
    return std::nullopt;
}

// Messages the model would show in a box are kept, to be told on one line.
class TCollectedMessages {
public:
    TCollectedMessages() {
        // Installs itself as the message sink for its lifetime, and the destructor restores the
        // previous sink; each message is answered with the default for its buttons, so nothing
        // waits for a user.
        FPrevious = lqp::setMessageSink([this](const lqp::Message& m) {
            FTexts << QString::fromStdString(m.text);
            return lqp::defaultAnswer(m.buttons);
        });
    }
    ~TCollectedMessages() { lqp::setMessageSink(FPrevious); }
    QString Text() const { return FTexts.join(QLatin1Char(' ')); }

private:
    lqp::MessageSink FPrevious;
    QStringList FTexts;
};

// The printer metrics a print job's settings are taken with.
class TFixedMetrics : public TLQPrinterMetricsSource {
public:
    // The metrics are held by value, as they were when the object was made.
    explicit TFixedMetrics(const TLQPrinterMetrics& metrics) : FMetrics(metrics) {}
    std::optional<int> Metric(TPrinterMetric which) const override { return FMetrics.Metric(which); }

private:
    TLQPrinterMetrics FMetrics;
};

// The layout with its images bound to their files; empty after the failure is told.
std::unique_ptr<TLQTemplate> loadLayout(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        // The C library's message for ENOENT, so the line reads like other tools' missing-file
        // errors.
        fail(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOENT)));
        return nullptr;
    }
    auto layout = std::make_unique<TLQTemplate>();
    {
        // The block limits collecting to the load, so only its messages end up in the failure
        // line.
        const TCollectedMessages messages;
        if (!layout->LoadFromFile(path)) {
            fail(messages.Text().isEmpty() ? path + QStringLiteral(": not a layout") : messages.Text());
            return nullptr;
        }
    }
    // Written as !(x > 0) so that NaN is rejected along with zero and negative sizes.
    if (!(layout->Page.Width > 0) || !(layout->Page.Height > 0)) {
        fail(path + QStringLiteral(": the layout has no page size"));
        return nullptr;
    }
    // Every image that could not be bound is reported in one line, joined by "; ", and the job
    // stops.
    const std::vector<TLQFileFailure> failures = AttachAreaImageFiles(*layout);
    if (!failures.empty()) {
        QStringList parts;
        for (const TLQFileFailure& f : failures) parts << f.File + QStringLiteral(": ") + f.Reason;
        fail(parts.join(QStringLiteral("; ")));
        return nullptr;
    }
    return layout;
}

void applyResampling(const TJob& job, int& filter, int& maxDpi, TLQResampleMode& mode) {
    // Only options given on the command line override; each reference otherwise keeps its prior
    // value, and --max-dpi 0 sets 0 explicitly.
    if (job.Filter) filter = *job.Filter;
    if (job.MaxDpi) maxDpi = *job.MaxDpi;
    if (job.Antialias) mode = TLQResampleMode::Antialias;
}

int exportLayout(const TJob& job) {
    const std::optional<QString> type = outputType(job.Output);
    // The output type is checked before the layout is read, so a wrong extension exits with 2
    // without opening the layout file.
    if (!type) {
        fail(job.Output + QStringLiteral(": unknown output type (pdf, png, bmp, jpg, jpeg, tif, tiff)"));
        return kUsage;
    }
    const std::unique_ptr<TLQTemplate> layout = loadLayout(job.Layout);
    if (!layout) return kFailed;
    // The job copy, not the loaded layout, is drawn and supplies the page size.
    const std::unique_ptr<TLQTemplate> copy = layout->MakeJobCopy(TLQJobSettings::Current());
    const float width = copy->Page.Width, height = copy->Page.Height;
    if (type->isEmpty()) {
        // A PDF is a print into a file of the page's own size.
        TLQPrinter printer;
        printer.SetOutputFile(job.Output, job.Dpi);
        // The page size is multiplied by ten and read as millimetres, so a 21 × 29.7 page yields a
        // 210 × 297 mm PDF; ExactMatch keeps Qt from snapping it to a nearby standard size.
        printer.SetPageSize(QPageSize(QSizeF(width * 10.0, height * 10.0), QPageSize::Millimeter, QString(),
                                      QPageSize::ExactMatch));
        printer.Title = copy->Name;
        applyResampling(job, printer.FilterIndex, printer.MaxResolution, printer.ResampleMode);
        const TLQPrintOutcome outcome = RunPrintJob(*copy, printer, width, height, {});
        if (outcome.State != TLQPrintOutcome::Printed) {
            fail(outcome.Message);
            return kFailed;
        }
        return kSuccess;
    }
    TLQCanvasOptions options;
    // The bitmap's resolution comes from --dpi (300 by default); the PDF branch above passes it to
    // SetOutputFile instead.
    options.Resolution = job.Dpi;
    applyResampling(job, options.FilterIndex, options.MaxResolution, options.ResampleMode);
    QString error;
    if (!ExportBitmap(*copy, job.Output, *type, options, {}, &error)) {
        fail(error);
        return kFailed;
    }
    return kSuccess;
}

int printLayout(const TJob& job) {
    TLQPrinterSetup setup = ApplicationPrinter();
    // The application's printer setup, with the command line's name and copies; without --printer
    // the name is empty.
    setup.PrinterName = job.Printer;
    setup.Copies = job.Copies;
    std::unique_ptr<TLQPrinter> printer;
    try {
        printer = MakeJobPrinter(setup);
    } catch (const ELQPrinter& e) {
        QString message = e.Message();
        // With --printer given, the message names that printer in place of the exception's text;
        // the list of printers, or "none", is appended either way.
        if (!job.Printer.isEmpty()) message = QStringLiteral("unknown printer ") + job.Printer;
        const QStringList known = TLQPrinter().Printers();
        fail(message + QStringLiteral(" (printers: ") + (known.isEmpty() ? QStringLiteral("none") : known.join(", ")) + ")");
        return kFailed;
    }
    // Printer, resampling and profile are settled before the layout is loaded, so a printer error
    // is told before any layout error.
    applyResampling(job, printer->FilterIndex, printer->MaxResolution, printer->ResampleMode);
    // The printer's colour profile from the user's printer-profile list, as in the window.
    ChooseProfile(*printer, ReadPrinterProfileList());
    const std::unique_ptr<TLQTemplate> layout = loadLayout(job.Layout);
    if (!layout) return kFailed;
    const float width = layout->Page.Width, height = layout->Page.Height;

    const TLQPageFit fit = CheckPageFit(*printer, width, height);
    if (fit != TLQPageFit::Fits) {
        if (job.Fit.isEmpty()) {
            // Only the first line of the fit message is used, keeping the failure to one line.
            fail(PageFitMessage(*printer, width, height, fit).section(QLatin1Char('\n'), 0, 0) +
                 (fit == TLQPageFit::FitsTurned ? QStringLiteral(" It fits on turned paper.") : QString()) +
                 QStringLiteral(" Nothing was printed; --fit turn or --fit asis prints it."));
            return kFailed;
        }
        // --fit turn flips the current orientation; --fit asis leaves the printer unchanged and
        // prints anyway.
        if (job.Fit == QLatin1String("turn")) printer->SetLandscape(!printer->Landscape());
    }
    // Placeholders are resolved with the printer's resolution, as they are when printing from
    // the program.
    SetPrinterMetricsSource(std::make_shared<TFixedMetrics>(printer->Metrics()));
    const std::unique_ptr<TLQTemplate> copy = layout->MakeJobCopy(TLQJobSettings::Current());
    SetPrinterMetricsSource(nullptr);
    const TLQPrintOutcome outcome = RunPrintJob(*copy, *printer, width, height, {});
    if (outcome.State != TLQPrintOutcome::Printed) {
        fail(outcome.Message);
        return kFailed;
    }
    // Success is reported on standard output, leaving standard error empty.
    std::printf("lumquil: printed %d page(s) on %s as job %d\n", outcome.Pages, printer->PrinterName().toLocal8Bit().constData(),
                outcome.JobId);
    return kSuccess;
}

}  // namespace

bool IsCommandLineJob(int argc, char** argv) {
    // The job option may stand anywhere among the arguments.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--export") || !std::strcmp(argv[i], "--print")) return true;
    return false;
}

int RunCommandLineJob(int argc, char** argv) {
    TJob job;
    if (const std::optional<QString> error = parse(argc, argv, job)) {
        fail(*error);
        return kUsage;
    }
    // No display is needed: the pages are drawn off screen. Qt's own notes (a missing runtime
    // folder and the like) would break the promise of one line on failure and none on success.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "lumquil: %s\n", qPrintable(message));
    });
    // Qt sees only the program name, so none of the job's options reach Qt's own argument
    // handling.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    NameApplication({});
    {
        const TCollectedMessages messages;
        // A language that fails to load ends the run with code 1, with the collected messages
        // forming the line.
        if (!LoadProgramLanguage(job.Language)) {
            fail(messages.Text());
            return kFailed;
        }
    }
    const int code = job.Print ? printLayout(job) : exportLayout(job);
    FreeLanguageLibrary();
    return code;
}

const char* CommandLineJobHelp() {
    // The defaults stated here match TJob's: 300 dpi and one copy.
    return "  --export LAYOUT.qlt OUT  draw the layout's page into OUT without a window: a PDF,\n"
           "                     PNG, BMP, JPEG or TIFF file by OUT's extension\n"
           "      --dpi N             resolution of the page (default 300)\n"
           "  --print LAYOUT.qlt  print the layout without a window\n"
           "      --printer NAME      the printer (default: the system's default printer)\n"
           "      --copies N          number of copies (default 1)\n"
           "      --fit turn|asis     a page that does not fit the paper is printed on turned\n"
           "                          paper or as it is; without --fit it is not printed\n"
           "  both:\n"
           "      --filter 0..7       resampling filter for photos: 0 none, 1 box, 2 triangle,\n"
           "                          3 Hermite, 4 Bell (default), 5 B-spline, 6 Lanczos3,\n"
           "                          7 Mitchell\n"
           "      --max-dpi N         resample photos at most at N dpi (0: no limit, default)\n"
           "      --antialias         widen the filter when photos are reduced (less moiré)\n"
           "  Exit status: 0 done; 1 the job failed; 2 the command line is wrong. A failure is\n"
           "  told in one line on standard error.\n";
}
