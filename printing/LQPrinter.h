// TLQPrinter: the printer of one print job. It holds the job's own choice of printer, copies,
// orientation, paper and paper source, the job title, the page metrics that turn centimetres
// into device pixels, the resampling filter, resolution limit and colour profile for images,
// and the document being made.
//
// A document is drawn with QPainter into a PDF (QPdfWriter) at the printer's resolution, full
// page, origin at the paper's corner. On a printer the PDF goes to the print system (CUPS) as
// one job when the document ends (EndDoc); a cancelled document (Abort) never reaches it. A
// job printed "to a file" writes the PDF file instead, replacing the old one only when the
// document is complete.
//
// Threads. The printer object is made and set up on the user-interface thread (it asks Qt and
// the print system there) and may then be handed to one job's thread, which begins, draws and
// ends the document: nothing of that touches a widget or the event loop.
#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

#include "imaging/LQResample.h"
#include "model/LQMeasures.h"
#include "printing/LQCups.h"
#include "printing/LQPrinters.h"

class QPdfWriter;
class QSaveFile;
class QTemporaryFile;

// Every failure of the printer object: "Druckerfehler: ..." for print calls, or one of the
// fixed texts below.
class ELQPrinter : public std::runtime_error {
public:
    explicit ELQPrinter(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

struct TLQPrinterCapabilities {
    bool Copies = false;       // the driver makes copies itself
    bool Orientation = false;  // the page may be turned
    bool Collation = false;    // the driver collates copies itself
};

class TLQPrinter {
public:
    TLQPrinter();
    // Aborts a document still running: nothing reaches the printer or the file.
    ~TLQPrinter();
    TLQPrinter(const TLQPrinter&) = delete;
    TLQPrinter& operator=(const TLQPrinter&) = delete;

    // ---- which printer ----
    // The printers of the system, as Qt lists them (taken once).
    const QStringList& Printers();
    // −1 until a printer is chosen. Setting −1 takes the default printer ("There is no default
    // printer currently selected" when there is none); an index outside the list raises
    // "Printer index out of range". Choosing a printer takes its default paper and source.
    int PrinterIndex() const { return FIndex; }
    void SetPrinterIndex(int index);
    // Chooses the printer of that name; false (nothing changed) when there is none.
    bool SelectPrinter(const QString& name);
    QString PrinterName() const;
    // Prints into a PDF file at `resolution` dots per inch instead of a printer.
    void SetOutputFile(const QString& fileName, int resolution = 300);
    const QString& OutputFile() const { return FOutputFile; }

    // ---- the job's settings ----
    // Copies and orientation raise "Operation not supported on selected printer" while no
    // printer or file is chosen. Copies below 1 count as 1.
    int Copies() const;
    void SetCopies(int copies);
    bool Landscape() const;
    void SetLandscape(bool landscape);
    TLQPrinterCapabilities Capabilities() const;
    // The paper (portrait size; Landscape turns it) and the paper source (a keyword of
    // lqcups::PaperSources; empty: the printer's own choice).
    const QPageSize& PageSize() const { return FPageSize; }
    void SetPageSize(const QPageSize& page);
    const QByteArray& PaperSource() const { return FPaperSource; }
    void SetPaperSource(const QByteArray& keyword) { FPaperSource = keyword; }
    int PaperSizeCode() const;
    QString PaperSizeName() const;

    QString Title;                  // the job's name; its first 31 characters name the document
    int MaxResolution = 0;          // dpi limit for images, 0: none
    int FilterIndex = 4;            // resampling filter 0..7
    TLQResampleMode ResampleMode = TLQResampleMode::Plain;
    std::unique_ptr<TLQProfile> Profile;  // colour corrections for images, or none

    // ---- metrics, in device pixels of the paper as printed (turned when landscape) ----
    // Fall-backs when nothing can be asked: 300 dpi, 2480 × 3508, offsets 0.
    int ResolutionX() const;
    int ResolutionY() const;
    int PhysicalWidth() const;
    int PhysicalHeight() const;
    int PhysicalOffsetX() const;  // the printable area's offset from the paper's corner
    int PhysicalOffsetY() const;
    int PrintableWidth() const;
    int PrintableHeight() const;
    // All of them as a value, for the model's measures.
    TLQPrinterMetrics Metrics() const;
    // Round(resolution × cm / 2.54).
    int CmToDeviceX(double cm) const;
    int CmToDeviceY(double cm) const;
    // The resolution images are resampled for: ResolutionX, halved until it is not above
    // MaxResolution (when that is set).
    int EffectiveResolution() const;

    // ---- the document ----
    // BeginDoc starts the document and its first page (a stopped or refusing printer raises
    // "Druckerfehler: ..."), NewPage starts the next page, EndDoc ends the document and hands it
    // to the printer (or commits the file), Abort throws it away. Each failure raises.
    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    // The painter of the running document (only between BeginDoc and EndDoc/Abort).
    QPainter& Canvas();
    bool Printing() const { return FPrinting; }
    bool Aborted() const { return FAborted; }
    int PageNumber() const { return FPageNumber; }
    // The print system's number of the last job handed over (0 for a file or none).
    int JobId() const { return FJobId; }

private:
    void RequireDevice() const;
    void RefreshFacts();
    QSizeF PaperMillimetres() const;  // as printed
    lqcups::TJobOptions JobOptions() const;
    [[noreturn]] static void Fail(const QString& detail);
    void DropDocument();

    QStringList FPrinters;
    bool FPrintersRead = false;
    int FIndex = -1;
    QString FOutputFile;
    int FFileResolution = 300;
    int FCopies = 1;
    bool FLandscape = false;
    QPageSize FPageSize{QPageSize::A4};
    QByteArray FPaperSource;
    lqcups::TQueueFacts FFacts;
    QMarginsF FMargins;  // millimetres, portrait

    std::unique_ptr<QSaveFile> FFile;
    std::unique_ptr<QTemporaryFile> FSpool;
    std::unique_ptr<QPdfWriter> FWriter;
    std::unique_ptr<QPainter> FPainter;
    bool FPrinting = false;
    bool FAborted = false;
    int FPageNumber = 0;
    int FJobId = 0;
};
