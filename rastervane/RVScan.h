// Scanning through SANE: the devices, one device's options, and scanning pages into 24-bit
// pictures. Everything here blocks while the scanner works. The program itself does not call
// it: the scan helper (lumquil-scan) does, and the program talks to the helper through
// ScanProcess (RVScanProcess.h). SANE is not safe for calls from several threads at once, so
// every call takes one process-wide lock.
#pragma once

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rv {

struct ScanDevice {
    std::string name;  // what sane_open takes ("test:0")
    std::string description;  // vendor, model, type
};

// SANE's device list (local and network devices); empty when SANE has none or fails.
std::vector<ScanDevice> ScanDevices();

// A device's settings the scan dialog offers. Ranges come from the device; a value it does
// not know stays as it is.
struct ScanSettings {
    int resolution = 0;            // dpi; 0: the device's own
    std::string mode;              // one of modes; empty: the device's own
    std::string source;            // one of sources ("Flatbed", a feeder); empty: the device's own
    double left = 0, top = 0, right = 0, bottom = 0;  // scan area in mm; right ≤ left: the whole area
    // Further options of the device by name and value as text ("yes"/"no" for switches),
    // set after the others.
    std::vector<std::pair<std::string, std::string>> extra;
};

struct ScanCapabilities {
    std::vector<std::string> modes, sources;
    std::vector<int> resolutions;  // a word list, or empty with a range
    int minResolution = 0, maxResolution = 0;
    double maxWidth = 0, maxHeight = 0;  // mm, the whole area
    ScanSettings current;          // what the device is set to now
};

// True for a source name that feeds documents (a batch scans until the feeder is empty).
bool IsFeeder(const std::string& source);

// An open device. Each call blocks; `progress` (percent 0..100) answers false to cancel.
class ScanSession {
public:
    using Progress = std::function<bool(int percent)>;

    ScanSession();
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // Opens the device (the first of the list when empty); false with Error().
    bool Open(const std::string& device);
    ScanCapabilities Capabilities();
    // Sets what the device accepts; false with Error() when a value is refused.
    bool Apply(const ScanSettings& settings);
    // Scans one page: a 24-bit picture (RGB32) with the scan resolution in its dots per metre.
    // Null with Error() on failure, Cancelled() after a cancel, NoMoreDocuments() when the
    // feeder is empty. A failed or cancelled scan is left for EndScan (or the next page, or the
    // session's end) to cancel at the device: a backend's cancel may stop its reader thread in
    // the middle of an allocation and never return, so the caller reports first.
    QImage ScanPage(const Progress& progress);
    // Cancels an unfinished scan at the device (sane_cancel).
    void EndScan();
    bool Cancelled() const { return cancelled_; }
    bool NoMoreDocuments() const { return noDocs_; }
    std::string Error() const { return error_; }

private:
    struct Handle;
    std::unique_ptr<Handle> h_;
    bool started_ = false;  // sane_start called and the scan not read to its end
    bool cancelled_ = false;
    bool noDocs_ = false;
    std::string error_;
};

}  // namespace rv
