/*
 * Wraps one job's target, a print queue or a PDF file, in a printer object. The object computes
 * page metrics from the paper, the orientation, the margins and the resolution, and draws the
 * document with a QPainter on a QPdfWriter. Choosing a printer reads its queue facts, default
 * paper, margins and paper source through lqcups; choosing a file clears them. BeginDoc opens
 * either a QSaveFile or a temporary spool file, and EndDoc commits the file or submits the spool
 * as one job with options built from the settings. Abort or destruction drops everything; the call
 * order is BeginDoc, then Canvas and NewPage, then EndDoc or Abort.
 */
#include "printing/LQPrinter.h"

#include <QDir>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include "lang/LQLang.h"
#include "printing/LQPaperSizes.h"

namespace {

constexpr int kFallbackResolution = 300;

// Example: 210 mm at 300 dpi is 210 / 25.4 × 300 = 2480.3, rounded to 2480.
int millimetresToPixels(double mm, int resolution) { return Round(mm / 25.4 * resolution); }

}  // namespace

TLQPrinter::TLQPrinter() = default;

TLQPrinter::~TLQPrinter() {
    // A document still open at destruction is dropped: the spool is removed and the file's pending
    // write cancelled, so nothing is sent or committed.
    if (FPrinting) DropDocument();
}

// ---- which printer ----

const QStringList& TLQPrinter::Printers() {
    // Read once per printer object. Printers added later are not seen, and every index refers to
    // this cached list.
    if (!FPrintersRead) {
        FPrinters = QPrinterInfo::availablePrinterNames();
        FPrintersRead = true;
    }
    return FPrinters;
}

void TLQPrinter::SetPrinterIndex(int index) {
    const QStringList& printers = Printers();
    // −1 means the default printer: its name is looked up in the cached list, and a default
    // missing from that list raises just as having no default does.
    if (index == -1) {
        const QString name = QPrinterInfo::defaultPrinterName();
        index = name.isEmpty() ? -1 : int(printers.indexOf(name));
        if (index < 0) throw ELQPrinter(QStringLiteral("There is no default printer currently selected"));
    }
    if (index < 0 || index >= printers.size()) throw ELQPrinter(QStringLiteral("Printer index out of range"));
    FIndex = index;
    // Choosing a printer ends printing to a file; the printer's facts, paper, margins and source
    // are then read again.
    FOutputFile.clear();
    RefreshFacts();
}

bool TLQPrinter::SelectPrinter(const QString& name) {
    const qsizetype index = Printers().indexOf(name);
    if (index < 0) return false;
    SetPrinterIndex(int(index));
    return true;
}

QString TLQPrinter::PrinterName() const {
    // Reads the cached list directly, since the method is const; empty while printing to a file or
    // before a printer is chosen.
    return FIndex >= 0 && FIndex < FPrinters.size() ? FPrinters[FIndex] : QString();
}

void TLQPrinter::SetOutputFile(const QString& fileName, int resolution) {
    FOutputFile = fileName;
    // A resolution of 0 or below becomes 300. Dropping the index, facts, margins and source makes
    // the file print full page, with no driver copies and no source.
    FFileResolution = resolution > 0 ? resolution : kFallbackResolution;
    FIndex = -1;
    FFacts = {};
    FMargins = {};
    FPaperSource.clear();
}

// The printer's own defaults: its paper, its paper source, its facts.
void TLQPrinter::RefreshFacts() {
    const QString name = PrinterName();
    FFacts = lqcups::QueueFacts(name);
    const QPageSize page = QPrinterInfo::printerInfo(name).defaultPageSize();
    // A printer with no valid default paper keeps the current one (A4 on a new object), and the
    // margins are computed for whichever paper is kept. PaperSources is given FPaperSource to set
    // the printer's source.
    if (page.isValid()) FPageSize = page;
    FMargins = lqcups::PrintableMargins(name, FPageSize.size(QPageSize::Millimeter));
    lqcups::PaperSources(name, &FPaperSource);
}

// ---- the job's settings ----

void TLQPrinter::RequireDevice() const {
    if (FIndex < 0 && FOutputFile.isEmpty()) throw ELQPrinter(QStringLiteral("Operation not supported on selected printer"));
}

int TLQPrinter::Copies() const {
    RequireDevice();
    return FCopies;
}

void TLQPrinter::SetCopies(int copies) {
    RequireDevice();
    FCopies = std::max(copies, 1);
}

bool TLQPrinter::Landscape() const {
    RequireDevice();
    return FLandscape;
}

void TLQPrinter::SetLandscape(bool landscape) {
    RequireDevice();
    FLandscape = landscape;
}

TLQPrinterCapabilities TLQPrinter::Capabilities() const {
    TLQPrinterCapabilities c;
    // With neither a printer nor a file, every capability is false.
    if (FIndex < 0 && FOutputFile.isEmpty()) return c;
    // Every queue and every file can take a turned page; copies and collation only a driver
    // that makes them (a file gets its copies as pages).
    c.Orientation = true;
    c.Copies = FOutputFile.isEmpty() && FFacts.Copies;
    c.Collation = FOutputFile.isEmpty() && FFacts.Collation;
    return c;
}

void TLQPrinter::SetPageSize(const QPageSize& page) {
    // An invalid size is ignored, leaving paper and margins as they were. Margins come from the
    // queue only while a printer is chosen; a file or no device prints full page.
    if (!page.isValid()) return;
    FPageSize = page;
    FMargins = FOutputFile.isEmpty() && FIndex >= 0 ? lqcups::PrintableMargins(PrinterName(), page.size(QPageSize::Millimeter))
                                                    : QMarginsF();
}

int TLQPrinter::PaperSizeCode() const { return ::PaperSizeCode(FPageSize); }

QString TLQPrinter::PaperSizeName() const {
    const QSize tenths = TenthsOfMillimetre(FPageSize);
    return ::PaperSizeName(PaperSizeCode(), tenths.width(), tenths.height());
}

// ---- metrics ----

int TLQPrinter::ResolutionX() const {
    // A file uses the resolution it was given. A queue uses its reported resolution, or 300 when
    // that is 0 or below.
    if (!FOutputFile.isEmpty()) return FFileResolution;
    return FFacts.ResolutionX > 0 ? FFacts.ResolutionX : kFallbackResolution;
}

// A document is a PDF: one resolution serves both directions.
int TLQPrinter::ResolutionY() const { return ResolutionX(); }

QSizeF TLQPrinter::PaperMillimetres() const {
    const QSizeF mm = FPageSize.size(QPageSize::Millimeter);
    // Landscape swaps the sides: A4 becomes 297 × 210 mm.
    return FLandscape ? mm.transposed() : mm;
}

int TLQPrinter::PhysicalWidth() const { return millimetresToPixels(PaperMillimetres().width(), ResolutionX()); }
int TLQPrinter::PhysicalHeight() const { return millimetresToPixels(PaperMillimetres().height(), ResolutionY()); }

// A landscape page is the portrait paper turned counter-clockwise: its left margin is the
// portrait's top one, its top margin the portrait's right one.
int TLQPrinter::PhysicalOffsetX() const {
    // Example at 300 dpi with portrait margins of left 5 mm and top 4 mm: the portrait offset is 5
    // mm (59 px), and the landscape offset is the top 4 mm (47 px).
    return millimetresToPixels(FLandscape ? FMargins.top() : FMargins.left(), ResolutionX());
}

int TLQPrinter::PhysicalOffsetY() const {
    return millimetresToPixels(FLandscape ? FMargins.right() : FMargins.top(), ResolutionY());
}

int TLQPrinter::PrintableWidth() const {
    // Landscape takes the top and bottom margins off the width. Example: portrait A4 with 5 mm
    // left and right is 200 mm, which is 2362 px at 300 dpi.
    const double margins = FLandscape ? FMargins.top() + FMargins.bottom() : FMargins.left() + FMargins.right();
    return millimetresToPixels(PaperMillimetres().width() - margins, ResolutionX());
}

int TLQPrinter::PrintableHeight() const {
    const double margins = FLandscape ? FMargins.left() + FMargins.right() : FMargins.top() + FMargins.bottom();
    return millimetresToPixels(PaperMillimetres().height() - margins, ResolutionY());
}

TLQPrinterMetrics TLQPrinter::Metrics() const {
    TLQPrinterMetrics m;
    m.ResolutionX = ResolutionX();
    m.ResolutionY = ResolutionY();
    m.PrintableWidth = PrintableWidth();
    m.PrintableHeight = PrintableHeight();
    m.PaperWidth = PhysicalWidth();
    m.PaperHeight = PhysicalHeight();
    m.OffsetX = PhysicalOffsetX();
    m.OffsetY = PhysicalOffsetY();
    return m;
}

// Uses the same resolution as the metrics, so page sizes and paper sizes compare in one unit.
int TLQPrinter::CmToDeviceX(double cm) const { return Round(ResolutionX() * cm * kInchPerCm); }
int TLQPrinter::CmToDeviceY(double cm) const { return Round(ResolutionY() * cm * kInchPerCm); }

int TLQPrinter::EffectiveResolution() const {
    int resolution = ResolutionX();
    if (MaxResolution > 0)
        while (resolution > MaxResolution) resolution >>= 1;
    return resolution;
}

// ---- the document ----

void TLQPrinter::Fail(const QString& detail) { throw ELQPrinter(QStringLiteral("Druckerfehler: ") + detail); }

namespace {

// A queue that would hold the job or refuse it fails the print call now, not later.
void checkReady(const QString& name, const lqcups::TQueueFacts& facts) {
    // A queue that does not exist raises the same text as an unknown printer name. A stopped queue
    // is reported before one that refuses jobs, and the queue's state message, when there is one,
    // is added in brackets.
    if (!facts.Exists) throw ELQPrinter(QStringLiteral("Printer selected is not valid"));
    QString reason;
    if (facts.Stopped) reason = LangString(1510);
    else if (!facts.Accepting) reason = LangString(1511);
    if (reason.isEmpty()) return;
    if (!facts.StateMessage.isEmpty()) reason += QStringLiteral(" (") + facts.StateMessage + QLatin1Char(')');
    throw ELQPrinter(QStringLiteral("Druckerfehler: ") + name + QStringLiteral(": ") + reason);
}

}  // namespace

void TLQPrinter::BeginDoc() {
    RequireDevice();
    // A second BeginDoc without an EndDoc or Abort raises instead of opening another target.
    if (FPrinting) Fail(QStringLiteral("the document has begun already"));
    QIODevice* device = nullptr;
    if (!FOutputFile.isEmpty()) {
        // Writing goes through a save file, so the old file stays until EndDoc commits. A failed
        // open raises with the file's name and its error.
        FFile = std::make_unique<QSaveFile>(FOutputFile);
        if (!FFile->open(QIODevice::WriteOnly)) {
            const QString error = FFile->errorString();
            FFile.reset();
            Fail(FOutputFile + QStringLiteral(": ") + error);
        }
        device = FFile.get();
    } else {
        // Readiness is checked before any page is drawn, so a stopped queue fails at once.
        // QTemporaryFile fills in the XXXXXX of the name, and the spool is removed when its object
        // goes.
        checkReady(PrinterName(), lqcups::QueueFacts(PrinterName()));
        FSpool = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lumquil-job-XXXXXX.pdf"));
        if (!FSpool->open()) {
            const QString error = FSpool->errorString();
            FSpool.reset();
            Fail(error);
        }
        device = FSpool.get();
    }
    FWriter = std::make_unique<QPdfWriter>(device);
    // The writer works at the printer's resolution with no margins, so painter coordinates are the
    // device pixels of the metrics, with the origin at the paper's corner.
    FWriter->setResolution(ResolutionX());
    FWriter->setPageLayout(QPageLayout(FPageSize, FLandscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    FWriter->setTitle(Title.left(31));
    FWriter->setCreator(QStringLiteral("Lumenquiltworks 98"));
    FPainter = std::make_unique<QPainter>();
    // When the painter cannot begin, the writer and target are dropped (the save file cancelled,
    // the spool removed) before raising. The printing state is set only after this point.
    if (!FPainter->begin(FWriter.get())) {
        DropDocument();
        Fail(QStringLiteral("the document cannot be started"));
    }
    FAborted = false;
    FPrinting = true;
    FPageNumber = 1;
    FJobId = 0;
}

void TLQPrinter::NewPage() {
    // The writer is touched only while printing, because the test short-circuits.
    if (!FPrinting || !FWriter->newPage()) Fail(QStringLiteral("no page can be started"));
    ++FPageNumber;
}

void TLQPrinter::EndDoc() {
    // Ending twice, or after Abort, does nothing.
    if (!FPrinting) return;
    // The state is cleared first, so a failure below leaves no document running, and a later Abort
    // only drops what is left.
    FPrinting = false;
    FPageNumber = 0;
    // The painter ends before the writer goes, and destroying the writer finishes the PDF on the
    // device before it is committed or sent.
    FPainter->end();
    FPainter.reset();
    FWriter.reset();  // writes the end of the PDF
    if (FFile) {
        // The error text is read before the save file is reset.
        const bool committed = FFile->commit();
        const QString error = FFile->errorString();
        FFile.reset();
        if (!committed) Fail(FOutputFile + QStringLiteral(": ") + error);
        return;
    }
    // Moving the spool into a local removes it when the function leaves, whether the submission
    // succeeds or raises.
    const std::unique_ptr<QTemporaryFile> spool = std::move(FSpool);
    if (!spool->flush()) Fail(spool->errorString());
    // The queue may have been stopped while the pages were drawn.
    checkReady(PrinterName(), lqcups::QueueFacts(PrinterName()));
    const lqcups::TSubmitted job = lqcups::SubmitDocument(PrinterName(), spool->fileName(), Title.left(31), JobOptions());
    // A job number of 0 means the print system refused the job; the status and its error text form
    // the message.
    if (!job.JobId) Fail(QString::number(job.Status) + QLatin1Char(' ') + job.Error);
    FJobId = job.JobId;
}

void TLQPrinter::Abort() {
    DropDocument();
    // Set after dropping, so Aborted stays true until the next BeginDoc clears it.
    FAborted = true;
}

void TLQPrinter::DropDocument() {
    // The painter is ended only while active. cancelWriting makes the save file discard its data,
    // so the old file stays.
    if (FPainter && FPainter->isActive()) FPainter->end();
    FPainter.reset();
    FWriter.reset();
    if (FFile) FFile->cancelWriting();
    FFile.reset();
    FSpool.reset();  // removes the spooled PDF: nothing was sent
    FPrinting = false;
    FPageNumber = 0;
}

QPainter& TLQPrinter::Canvas() {
    // Raises outside a document instead of handing out an empty painter.
    if (!FPrinting) Fail(QStringLiteral("no document has begun"));
    return *FPainter;
}

lqcups::TJobOptions TLQPrinter::JobOptions() const {
    lqcups::TJobOptions options;
    // The paper goes by its QPageSize key. Orientation is sent only for landscape, and copies only
    // when the queue makes copies and more than one is asked for.
    options.emplace_back("media", FPageSize.key().toUtf8());
    if (FLandscape) options.emplace_back("orientation-requested", "4");
    if (FFacts.Copies && FCopies > 1) options.emplace_back("copies", QByteArray::number(FCopies));
    if (!FPaperSource.isEmpty()) {
        // The option of the driver that offers this source, else the print system's own.
        QByteArray option = "media-source";
        // Every source with this keyword is checked, so the last match sets the option name.
        for (const lqcups::TPaperSource& source : lqcups::PaperSources(PrinterName()))
            if (source.Keyword == FPaperSource) option = source.Option;
        options.emplace_back(option, FPaperSource);
    }
    return options;
}
