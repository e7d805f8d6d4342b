// Printing for the layout view. The view declares what it needs of printing (view/VorlageJobs.h)
// and the printer metrics it pages and hatches by (model/LQMeasures.h); the program fills both
// here at start: print jobs go to printing's job dialog and print thread, the bitmap export to
// printing's renderer, and the metrics are those of the program's printer (the printer setup
// the print dialog and the print options panel change).
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "view/VorlageJobs.h"

class TLQPrinter;
class TMainForm;

// A printer chosen for one print job of the view (none given: a printer made from the
// program's printer setup when the job starts).
class TLQViewJobPrinter : public TLQViewPrinter {
public:
    explicit TLQViewJobPrinter(std::unique_ptr<TLQPrinter> printer);
    ~TLQViewJobPrinter() override;
    std::unique_ptr<TLQPrinter> Printer;
};

// The printer-profile list of the view's jobs: a text file in the user's data folder, one
// "printer=profile file" pair a line (blank lines and lines starting with "#" are skipped; a
// relative profile file lies in the data folder). Read for every job: a job whose printer's
// name contains a pair's printer name, or is contained in it, loads that pair's profile, each
// such pair in turn (ChooseProfile); a job printing into a file has no printer name and gets
// none.
QString PrinterProfileListFile();
// The list's pairs in file order, profile files made absolute; empty when there is no list.
QStringList ReadPrinterProfileList(const QString& file = PrinterProfileListFile());

// The service and the metrics source over the program's printer setup, installed together
// (SetViewPrintService, SetPrinterMetricsSource). User-interface thread, once at start.
void InstallViewPrinting();

// "&Drucken..." (Qt's print dialog, then the layout view of the layout slot prints) and
// "Drucker&einrichtung..." (Qt's print dialog chooses the printer, paper and orientation without
// printing; the view takes the printer's metrics again and repaints).
void InstallPrintCommands(TMainForm& form);
