// How the layout view hands pages to printing. The view does not draw pages for the printer
// itself and does not know the printing component: it declares what it needs here, and the
// program installs the implementation at start (printing's renderer and print thread behind
// it). Without one, printing and the bitmap export answer false with a message saying that
// printing is not available.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "model/LQMeasures.h"

class TLQTemplate;

// The printer a print job is to use, chosen by the caller (a printer with its copies,
// orientation, filter and profile). The view only passes it on; printing gives it its meaning.
// None: the program's current printer with the settings in force.
class TLQViewPrinter {
public:
    virtual ~TLQViewPrinter() = default;
};

class TLQViewPrintService {
public:
    virtual ~TLQViewPrintService() = default;

    // Prints `job`, a job copy of the page (images shared, placeholders resolved; its page
    // size is the size to print), with the settings taken when the job was made. `threaded`:
    // on a thread of its own, so that the call returns at once. `ended(ok)` is called exactly
    // once on the user-interface thread when the job is over (for a job that runs on this
    // thread, before Print returns; also when the job could not start). The answer is the
    // job's result: for a threaded job, whether it started. The service reports its own
    // errors and questions (the page does not fit the paper, printer errors).
    virtual bool Print(std::unique_ptr<TLQTemplate> job, const TLQJobSettings& settings,
                       std::unique_ptr<TLQViewPrinter> printer, bool threaded,
                       std::function<void(bool ok)> ended) = 0;

    // Draws `page` (a job copy, white page, images at full quality) into a 24-bit bitmap of
    // width × height pixels at `dpi` and saves it as a BMP file at `path`. The view has
    // checked that the size is positive and fits a BMP file. Reports its own errors (text
    // 1286 when the bitmap cannot be made) and answers false then.
    virtual bool ExportBitmap(const TLQTemplate& page, const TLQJobSettings& settings, const QString& path,
                              int width, int height, int dpi) = 0;
};

// Installs the service (null: none). User-interface thread.
void SetViewPrintService(std::shared_ptr<TLQViewPrintService> service);
std::shared_ptr<TLQViewPrintService> ViewPrintService();
