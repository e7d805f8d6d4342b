// Scanning through the scan helper (lumquil-scan): the same session as ScanSession, run in a
// process of its own so that a backend which hangs or crashes costs a scan, not the program.
// Each session starts its helper and ends it; a helper that stops answering is killed.
// Everything here blocks, so the program calls it on a thread of its own.
#pragma once

#include <sys/types.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "rastervane/RVScan.h"

namespace rv {

namespace wire {
class Channel;
}

class ScanProcess {
public:
    // Percent 0..100 as the scan reads, or -1 every tenth of a second while the scanner is
    // silent; false cancels.
    using Progress = ScanSession::Progress;

    ScanProcess();
    ~ScanProcess();
    ScanProcess(const ScanProcess&) = delete;
    ScanProcess& operator=(const ScanProcess&) = delete;

    // SANE's device list; empty with `error` set when the helper cannot be asked.
    static std::vector<ScanDevice> Devices(std::string* error = nullptr);

    bool Open(const std::string& device);
    ScanCapabilities Capabilities();
    bool Apply(const ScanSettings& settings);
    QImage ScanPage(const Progress& progress);
    bool Cancelled() const { return cancelled_; }
    bool NoMoreDocuments() const { return noDocs_; }
    std::string Error() const { return error_; }

    // The helper: $LQ_SCAN_HELPER, or lumquil-scan beside the running program.
    static std::string HelperPath();
    // How long a request other than a scan may take, and a cancelled scan to end, before the
    // helper is given up on (ms).
    int AnswerTimeout = 60000;
    int CancelTimeout = 10000;

private:
    bool Start();
    void Stop(bool kill);
    bool Answered(bool& good);  // reads a Done answer of Open or Apply
    void Broken();              // the helper died or stopped answering

    pid_t pid_ = -1;
    int fd_ = -1;
    std::unique_ptr<wire::Channel> io_;
    bool cancelled_ = false;
    bool noDocs_ = false;
    std::string error_;
};

}  // namespace rv
