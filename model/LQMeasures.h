// Measures of the document model. Every position and size is centimetres as a 32-bit float;
// device pixels come from a resolution in dots per inch and 2.54 cm per inch. Round is to the
// nearest integer with halves to the even neighbour.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

constexpr double kCmPerInch = 2.54;
constexpr double kInchPerCm = 0.39370078740157480316;

// Round to nearest, ties to even. Values beyond the int range saturate and NaN gives 0, so a
// measure read from a damaged file can never make the conversion undefined.
int Round(double value);
// Cut toward zero, with the same saturation.
int Trunc(double value);

// Settings of the model that the program sets from its configuration and language texts.
struct TLQModelSettings {
    bool UsePrinterResolution = true;     // output resolution from the printer, else DefaultResolution
    std::uint16_t DefaultResolution = 300;
    int DisplayUnit = 1;                  // 1 centimetres, 2 inches; anything else counts as centimetres
    int LanguageCode = 1;                 // 1 German, anything else English (text placeholders)
    QString ImageWord = QStringLiteral("Bild");  // language text 1098: placeholders, area labels
    QString NewWord = QStringLiteral("Neu");     // language text 1046: names of new, unnamed things
    int ThumbWidth = 64;                  // pool thumbnails fit into ThumbWidth × ThumbHeight
    int ThumbHeight = 64;
    int PreviewMode = 0;                  // 0 previews up to half the screen, 1 up to the screen, else full size
};
// The settings in force, as a copy: safe from any thread. A job takes one copy when it is
// made (TLQJobSettings) and reads only that, so it sees one state from start to end.
const TLQModelSettings ModelSettings();
// Replaces the settings (the user-interface thread does, from the configuration).
void SetModelSettings(const TLQModelSettings& settings);
// Takes the model's words from the loaded language texts (even when empty): the image word
// (text 1098), the word for "new" (text 1046) and the language code (text 1000 upper-cased
// "DEUTSCH" gives 1, anything else 2).
void TakeModelWordsFromLanguage();

// Printer metrics the model uses. A source answers empty when the printer can't be asked;
// printing installs the real one. Without a source every metric takes its fall-back, which
// together describe an A4 sheet at 300 dpi.
enum class TPrinterMetric {
    ResolutionX,      // dots per inch; 300 also when the driver reports 0
    ResolutionY,
    PrintableWidth,   // pixels: 2480
    PrintableHeight,  // 3508
    PaperWidth,       // 2480
    PaperHeight,      // 3508
    OffsetX,          // offset of the printable area: 0
    OffsetY,
};

// A source asks the printer (a QPrinter, say), which only the user-interface thread may do: a
// job asks its snapshot (TLQJobSettings) instead.
class TLQPrinterMetricsSource {
public:
    virtual ~TLQPrinterMetricsSource() = default;
    virtual std::optional<int> Metric(TPrinterMetric which) const = 0;
};

// Installs the source for the current printer (null: no printer).
void SetPrinterMetricsSource(std::shared_ptr<const TLQPrinterMetricsSource> source);
// One metric, from the source or its fall-back (asked on the calling thread).
int PrinterMetric(TPrinterMetric which);

// All metrics at once, fall-backs applied: a value to hand to another thread.
struct TLQPrinterMetrics {
    int ResolutionX = 300, ResolutionY = 300;
    int PrintableWidth = 2480, PrintableHeight = 3508;
    int PaperWidth = 2480, PaperHeight = 3508;
    int OffsetX = 0, OffsetY = 0;

    int Metric(TPrinterMetric which) const;
    bool operator==(const TLQPrinterMetrics&) const = default;
};
// Asks the source for every metric now.
TLQPrinterMetrics PrinterMetrics();

// The resolution with which pixel counts become centimetres: the printer's horizontal
// resolution or the configured default; 0 or a failing printer gives 300.
int OutputResolution();
int OutputResolution(const TLQModelSettings& settings, const TLQPrinterMetrics& printer);

// What a print or save job reads of the process-wide settings and the printer: taken once on
// the user-interface thread when the job is made, and carried by the job to its thread.
struct TLQJobSettings {
    TLQModelSettings Model;
    TLQPrinterMetrics Printer;

    // The settings and printer metrics in force now (on the user-interface thread).
    static TLQJobSettings Current();
    int OutputResolution() const { return ::OutputResolution(Model, Printer); }
};

double PixelsToCm(double pixels, double dpi);
int CmToPixels(double cm, double dpi);

// Display unit conversions: the model stores centimetres only, dialogs show the user's unit.
double CmToDisplayUnit(double cm);
double DisplayUnitToCm(double value);
