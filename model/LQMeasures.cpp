/*
 * Converts measures with saturating rounding and keeps two pieces of process-wide state, each
 * behind its own mutex: the model settings and the printer metrics source. Readers take a copy
 * under the lock, so later changes never alter what a caller already holds. PrinterMetric asks the
 * installed source outside the lock and applies a per-metric fall-back, and
 * TLQJobSettings::Current pairs all eight metrics with the settings as a job's snapshot.
 */
#include "model/LQMeasures.h"

#include <climits>
#include <cmath>
#include <mutex>

#include "lang/LQLang.h"

namespace {

// Callers pass an already integral value, so the final cast is exact; the bounds are checked first
// because casting an out-of-range double to int is undefined, so 3e9 gives INT_MAX.
int saturate(double whole) {
    if (std::isnan(whole)) return 0;
    if (whole >= double(INT_MAX)) return INT_MAX;
    if (whole <= double(INT_MIN)) return INT_MIN;
    return int(whole);
}

std::mutex gMetricsMutex;
std::shared_ptr<const TLQPrinterMetricsSource> gMetricsSource;

std::mutex gSettingsMutex;

// Created on first use; every access goes through gSettingsMutex.
TLQModelSettings& settings() {
    static TLQModelSettings s;
    return s;
}

}  // namespace

// nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5 gives
// 2, 3.5 gives 4.
int Round(double value) { return saturate(std::nearbyint(value)); }
int Trunc(double value) { return saturate(std::trunc(value)); }

const TLQModelSettings ModelSettings() {
    std::lock_guard lock(gSettingsMutex);
    return settings();
}

void SetModelSettings(const TLQModelSettings& s) {
    std::lock_guard lock(gSettingsMutex);
    settings() = s;
}

void TakeModelWordsFromLanguage() {
    // Copy, change three fields, store back: every other setting keeps its value.
    TLQModelSettings s = ModelSettings();
    s.ImageWord = LangString(1098);
    s.NewWord = LangString(1046);
    s.LanguageCode = LangString(1000).toUpper() == QStringLiteral("DEUTSCH") ? 1 : 2;
    SetModelSettings(s);
}

void SetPrinterMetricsSource(std::shared_ptr<const TLQPrinterMetricsSource> source) {
    std::lock_guard lock(gMetricsMutex);
    gMetricsSource = std::move(source);
}

int PrinterMetric(TPrinterMetric which) {
    std::shared_ptr<const TLQPrinterMetricsSource> source;
    {
        // Only the pointer copy is locked; the held reference keeps the source alive while Metric
        // runs, even if another thread installs a new one meanwhile.
        std::lock_guard lock(gMetricsMutex);
        source = gMetricsSource;
    }
    std::optional<int> value;
    if (source) value = source->Metric(which);
    switch (which) {
    case TPrinterMetric::ResolutionX:
    case TPrinterMetric::ResolutionY:
        return value && *value != 0 ? *value : 300;
    case TPrinterMetric::PrintableWidth:
    case TPrinterMetric::PaperWidth:
        return value.value_or(2480);
    case TPrinterMetric::PrintableHeight:
    case TPrinterMetric::PaperHeight:
        return value.value_or(3508);
    case TPrinterMetric::OffsetX:
    case TPrinterMetric::OffsetY:
        return value.value_or(0);
    }
    // Reached only for a value outside the enumeration.
    return 0;
}

int TLQPrinterMetrics::Metric(TPrinterMetric which) const {
    switch (which) {
    case TPrinterMetric::ResolutionX: return ResolutionX;
    case TPrinterMetric::ResolutionY: return ResolutionY;
    case TPrinterMetric::PrintableWidth: return PrintableWidth;
    case TPrinterMetric::PrintableHeight: return PrintableHeight;
    case TPrinterMetric::PaperWidth: return PaperWidth;
    case TPrinterMetric::PaperHeight: return PaperHeight;
    case TPrinterMetric::OffsetX: return OffsetX;
    case TPrinterMetric::OffsetY: return OffsetY;
    }
    return 0;
}

TLQPrinterMetrics PrinterMetrics() {
    using M = TPrinterMetric;
    return {PrinterMetric(M::ResolutionX),    PrinterMetric(M::ResolutionY), PrinterMetric(M::PrintableWidth),
            PrinterMetric(M::PrintableHeight), PrinterMetric(M::PaperWidth),  PrinterMetric(M::PaperHeight),
            PrinterMetric(M::OffsetX),         PrinterMetric(M::OffsetY)};
}

int OutputResolution(const TLQModelSettings& s, const TLQPrinterMetrics& printer) {
    const int dpi = s.UsePrinterResolution ? printer.ResolutionX : int(s.DefaultResolution);
    // A DefaultResolution of 0 or a non-positive printer value gives 300.
    return dpi > 0 ? dpi : 300;
}

int OutputResolution() {
    const TLQModelSettings s = ModelSettings();
    const int dpi = s.UsePrinterResolution ? PrinterMetric(TPrinterMetric::ResolutionX) : int(s.DefaultResolution);
    return dpi > 0 ? dpi : 300;
}

TLQJobSettings TLQJobSettings::Current() { return {ModelSettings(), PrinterMetrics()}; }

double PixelsToCm(double pixels, double dpi) { return pixels * kCmPerInch / dpi; }
// At 300 dpi, 1 cm is 1 × 300 / 2.54 = 118.11, rounded to 118 pixels.
int CmToPixels(double cm, double dpi) { return Round(cm * dpi / kCmPerInch); }

// Only DisplayUnit 2 converts; every other value is treated as centimetres.
double CmToDisplayUnit(double cm) { return ModelSettings().DisplayUnit == 2 ? cm * kInchPerCm : cm; }
double DisplayUnitToCm(double value) { return ModelSettings().DisplayUnit == 2 ? value * kCmPerInch : value; }
