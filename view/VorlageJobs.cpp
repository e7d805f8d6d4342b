// Print jobs and the bitmap export of the layout view, handed to the print service the
// program installs, and the job counters. Saving (Save) is defined with the layout saving.
#include <QPointer>

#include <cmath>
#include <cstdint>

#include "lang/LQLang.h"
#include "model/LQFiles.h"
#include "view/VorlageJobs.h"
#include "view/Vorlage.h"

namespace {

std::shared_ptr<TLQViewPrintService>& service() {
    static std::shared_ptr<TLQViewPrintService> installed;
    return installed;
}

// Printing is not part of this program: text 1330 with the reason.
void reportNoPrinting() { ShowError(LangString(1330) + QLatin1Char('\n') + LangString(1390) + QLatin1Char('.')); }

}  // namespace

void SetViewPrintService(std::shared_ptr<TLQViewPrintService> s) { service() = std::move(s); }
std::shared_ptr<TLQViewPrintService> ViewPrintService() { return service(); }

void TVorlage::ChangePrintCount(int delta) {
    FPrintCount = std::max(0, FPrintCount + delta);
    Change(lqchange::PrintEnded);
}

void TVorlage::ChangeSaveCount(int delta) {
    FSaveCount = std::max(0, FSaveCount + delta);
    Change(lqchange::SaveCount);
}

bool TVorlage::Print(std::unique_ptr<TLQViewPrinter> printer) {
    if (!FTemplate) return false;
    const TLQJobSettings settings = TLQJobSettings::Current();
    std::unique_ptr<TLQTemplate> job = FTemplate->MakeJobCopy(settings);
    // The view's page size (a page format set by the holder overrides the template's).
    job->Page.Width = PageWidth();
    job->Page.Height = PageHeight();
    return StartPrintJob(std::move(job), settings, std::move(printer));
}

bool TVorlage::PrintTemplate(const TLQTemplate& source, std::unique_ptr<TLQViewPrinter> printer) {
    const TLQJobSettings settings = TLQJobSettings::Current();
    return StartPrintJob(source.MakeJobCopy(settings), settings, std::move(printer));
}

bool TVorlage::StartPrintJob(std::unique_ptr<TLQTemplate> job, const TLQJobSettings& settings,
                             std::unique_ptr<TLQViewPrinter> printer) {
    const std::shared_ptr<TLQViewPrintService> printing = ViewPrintService();
    if (!printing) {
        reportNoPrinting();
        return false;
    }
    ChangePrintCount(+1);
    // The job may end after the view is gone (the program waits for jobs before it closes).
    QPointer<TVorlage> view(this);
    return printing->Print(std::move(job), settings, std::move(printer), ThreadedPrinting, [view](bool) {
        if (view) view->ChangePrintCount(-1);
    });
}

bool TVorlage::ExportBitmap(const QString& path, int dpi) {
    if (!FTemplate) return false;
    // Sizes in 64 bits: a large page at a high resolution must be refused, not wrapped into a
    // wrong bitmap. A BMP file holds at most 4 GiB (its sizes are 32-bit).
    const double width = std::nearbyint(double(dpi) * PageWidth() * kInchPerCm);
    const double height = std::nearbyint(double(dpi) * PageHeight() * kInchPerCm);
    const bool drawable = dpi > 0 && width >= 1 && height >= 1 && width <= INT32_MAX && height <= INT32_MAX;
    const std::int64_t rowBytes = drawable ? (std::int64_t(width) * 3 + 3) / 4 * 4 : 0;
    if (!drawable || rowBytes * std::int64_t(height) + 54 > std::int64_t(UINT32_MAX)) {
        ShowError(LangString(1286));
        return false;
    }
    const std::shared_ptr<TLQViewPrintService> printing = ViewPrintService();
    if (!printing) {
        reportNoPrinting();
        return false;
    }
    const TLQJobSettings settings = TLQJobSettings::Current();
    std::unique_ptr<TLQTemplate> page = FTemplate->MakeJobCopy(settings);
    page->Page.Width = PageWidth();
    page->Page.Height = PageHeight();
    return printing->ExportBitmap(*page, settings, path, int(width), int(height), dpi);
}
