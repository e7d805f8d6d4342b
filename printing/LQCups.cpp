/*
 * Queries a CUPS queue and submits jobs through libcups on the default connection. Destination
 * wraps a named destination and its detailed info and frees both, and QueueFacts, PrintableMargins
 * and PaperSources each build their own for the one call. PaperSources first tries the driver's
 * PPD InputSlot choices and falls back to the IPP media-source attribute. SubmitDocument passes
 * the caller's options as a cups option array and reports the scheduler's status and text when the
 * job is refused.
 */
#include "printing/LQCups.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <memory>

namespace lqcups {

namespace {

// A queue as the scheduler describes it, freed with the object.
class Destination {
public:
    // The info is fetched only when the destination was found; both pointers may be null.
    explicit Destination(const QString& queue)
        : FDest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toLocal8Bit().constData(), nullptr)),
          FInfo(FDest ? cupsCopyDestInfo(CUPS_HTTP_DEFAULT, FDest) : nullptr) {}
    ~Destination() {
        if (FInfo) cupsFreeDestInfo(FInfo);
        if (FDest) cupsFreeDests(1, FDest);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    // True only when both exist, so a queue whose info cannot be read counts as absent.
    explicit operator bool() const { return FDest && FInfo; }
    cups_dest_t* Dest() const { return FDest; }
    cups_dinfo_t* Info() const { return FInfo; }
    // cupsGetOption answers null for a missing option, which becomes an empty array, so toUInt and
    // toInt then give 0.
    QByteArray Option(const char* name) const {
        return FDest ? QByteArray(cupsGetOption(name, FDest->num_options, FDest->options)) : QByteArray();
    }

private:
    cups_dest_t* FDest;
    cups_dinfo_t* FInfo;
};

}  // namespace

TQueueFacts QueueFacts(const QString& queue) {
    TQueueFacts facts;
    const Destination d(queue);
    if (!d) return facts;
    facts.Exists = true;
    if (ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.Dest(), d.Info(), "printer-resolution")) {
        ipp_res_t units = IPP_RES_PER_INCH;
        int y = 0;
        // Only the first resolution value is read; y comes back through the pointer.
        const int x = ippGetResolution(a, 0, &y, &units);
        // Dots per centimetre become dots per inch.
        facts.ResolutionX = units == IPP_RES_PER_CM ? int(x * 2.54 + 0.5) : x;
        // 118 dots per centimetre give int(118 × 2.54 + 0.5) = 300 dots per inch.
        facts.ResolutionY = units == IPP_RES_PER_CM ? int(y * 2.54 + 0.5) : y;
    }
    // printer-type is a bit mask; each flag is tested separately.
    const unsigned type = d.Option("printer-type").toUInt();
    facts.Copies = type & CUPS_PRINTER_COPIES;
    facts.Collation = type & CUPS_PRINTER_COLLATE;
    facts.Stopped = d.Option("printer-state").toInt() == IPP_PSTATE_STOPPED;
    facts.Accepting = d.Option("printer-is-accepting-jobs") == "true";
    facts.StateMessage = QString::fromUtf8(d.Option("printer-state-message"));
    return facts;
}

QMarginsF PrintableMargins(const QString& queue, const QSizeF& paper) {
    const Destination d(queue);
    cups_size_t size{};
    // Sizes are in hundredths of millimetres.
    if (!d || !cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, d.Dest(), d.Info(), int(paper.width() * 100 + 0.5),
                                      int(paper.height() * 100 + 0.5), CUPS_MEDIA_FLAGS_DEFAULT, &size))
        return {};
    return QMarginsF(size.left / 100.0, size.top / 100.0, size.right / 100.0, size.bottom / 100.0);
}

namespace {

// The driver's paper sources from its description (PPD). The PPD functions are the old
// interface of libcups, still the only one that gives a driver's own texts for its choices.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool driverSources(const QString& queue, std::vector<TPaperSource>& sources, QByteArray* defaultKeyword) {
    // The PPD is copied to a local file whose name comes back in path; that file is removed once
    // read.
    char path[1024] = "";
    time_t modified = 0;
    if (cupsGetPPD3(CUPS_HTTP_DEFAULT, queue.toLocal8Bit().constData(), &modified, path, sizeof path) != HTTP_STATUS_OK)
        return false;
    ppd_file_t* ppd = ppdOpenFile(path);
    ppd_option_t* option = ppd ? ppdFindOption(ppd, "InputSlot") : nullptr;
    if (option) {
        for (int i = 0; i < option->num_choices; ++i)
            sources.push_back({"InputSlot", option->choices[i].choice, QString::fromUtf8(option->choices[i].text)});
        // The driver's default choice keyword.
        if (defaultKeyword) *defaultKeyword = option->defchoice;
    }
    if (ppd) ppdClose(ppd);
    unlink(path);
    // True whenever the PPD has InputSlot, even with no choices, and then no media-source fallback
    // is tried.
    return option != nullptr;
}
#pragma GCC diagnostic pop

}  // namespace

std::vector<TPaperSource> PaperSources(const QString& queue, QByteArray* defaultKeyword) {
    std::vector<TPaperSource> sources;
    // Cleared first, so it stays empty when neither source names a default.
    if (defaultKeyword) defaultKeyword->clear();
    if (driverSources(queue, sources, defaultKeyword)) return sources;
    const Destination d(queue);
    if (!d) return sources;
    if (ipp_attribute_t* a = cupsFindDestSupported(CUPS_HTTP_DEFAULT, d.Dest(), d.Info(), "media-source")) {
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const char* keyword = ippGetString(a, i, nullptr))
                sources.push_back({"media-source", keyword, QString::fromUtf8(keyword)});
    }
    if (defaultKeyword) {
        ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.Dest(), d.Info(), "media-source");
        const char* keyword = a ? ippGetString(a, 0, nullptr) : nullptr;
        if (keyword) *defaultKeyword = keyword;
    }
    return sources;
}

TSubmitted SubmitDocument(const QString& queue, const QString& file, const QString& title, const TJobOptions& options) {
    std::vector<cups_option_t> list;
    list.reserve(options.size());
    for (const auto& [name, value] : options)
        list.push_back({const_cast<char*>(name.constData()), const_cast<char*>(value.constData())});
    TSubmitted result;
    result.JobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.toLocal8Bit().constData(), file.toLocal8Bit().constData(),
                                  title.toUtf8().constData(), int(list.size()), list.empty() ? nullptr : list.data());
    // Any job id of zero or below means refusal; it is reported as 0 together with the last
    // libcups error.
    if (result.JobId <= 0) {
        result.JobId = 0;
        result.Status = int(cupsLastError());
        result.Error = QString::fromUtf8(cupsLastErrorString());
    }
    return result;
}

}  // namespace lqcups
