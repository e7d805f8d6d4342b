// What the program asks the print system (CUPS) about a queue, and how it hands a finished
// document to it. Qt lists the printers and their paper sizes; the rest comes from here: the
// printer's resolution, whether its driver makes copies or collates itself, its printable
// margins, its paper sources, whether it is stopped, and the job itself. Any thread may call
// these; each call opens its own connection to the scheduler.
#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <utility>
#include <vector>

namespace lqcups {

struct TQueueFacts {
    bool Exists = false;
    int ResolutionX = 0;  // the driver's default resolution (0: it names none)
    int ResolutionY = 0;
    bool Copies = false;     // the driver makes copies itself
    bool Collation = false;  // and collates them
    bool Stopped = false;    // the queue holds its jobs (cupsdisable)
    bool Accepting = false;  // the queue takes new jobs (cupsreject turns this off)
    QString StateMessage;    // the scheduler's word on the queue's state, if any
};
TQueueFacts QueueFacts(const QString& queue);

// The unprintable margins, in millimetres, of the queue's paper of that size (portrait); zero
// when the queue does not know the size.
QMarginsF PrintableMargins(const QString& queue, const QSizeF& paperMillimetres);

// A paper source: the job option that names it ("InputSlot" of the driver, or the print
// system's own "media-source"), its value, and the text the driver shows for it.
struct TPaperSource {
    QByteArray Option;
    QByteArray Keyword;
    QString Text;
};
// The paper sources the queue offers, in the driver's order, and the keyword of the one it
// takes by default: the driver's choices when its description (PPD) has them, else the print
// system's keywords.
std::vector<TPaperSource> PaperSources(const QString& queue, QByteArray* defaultKeyword = nullptr);

using TJobOptions = std::vector<std::pair<QByteArray, QByteArray>>;

struct TSubmitted {
    int JobId = 0;      // 0: the scheduler refused the job
    int Status = 0;     // the scheduler's status code when it refused
    QString Error;      // and its text
};
// Sends a finished PDF document to the queue as one job.
TSubmitted SubmitDocument(const QString& queue, const QString& file, const QString& title, const TJobOptions& options);

}  // namespace lqcups
