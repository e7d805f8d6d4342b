// lumquil-scan: the program's scanning in a process of its own. SANE backends run their
// reader threads inside the process that scans and stop them with an asynchronous thread
// cancel; one stopped inside an allocation holds the allocator's lock for ever, and a backend
// that crashes takes its process along. Here that is this helper, which the program can give
// up on, not the program with its unsaved layout. The program talks to it over the stream
// socket on descriptor 3 (RVScanWire.h); the helper ends when the program does or says so.
#include <QImage>

#include "rastervane/RVScanWire.h"

namespace {

using namespace rv::wire;

void answer(Channel& out, bool good, const std::string& error) {
    out.put(Done);
    out.put(std::uint8_t(good));
    out.putText(error);
}

void scanPage(Channel& io, rv::ScanSession& session) {
    bool cancelled = false;
    const QImage image = session.ScanPage([&](int percent) {
        io.put(Progress);
        io.put(std::int32_t(percent));
        // The program's cancel arrives as one byte between reports.
        while (!cancelled && io.pending()) cancelled = io.get<char>() == Cancel;
        return !cancelled && io.ok();
    });
    if (!image.isNull()) {
        io.put(Image);
        io.put(std::int32_t(image.width()));
        io.put(std::int32_t(image.height()));
        io.put(std::int32_t(image.dotsPerMeterX()));
        io.put(std::int32_t(image.dotsPerMeterY()));
        for (int y = 0; y < image.height(); ++y) io.put(image.constScanLine(y), std::size_t(image.width()) * 4);
    }
    io.put(Done);
    io.put(std::uint8_t(!image.isNull()));
    io.put(std::uint8_t(session.Cancelled()));
    io.put(std::uint8_t(session.NoMoreDocuments()));
    io.putText(session.Error());
    // Only now, with the answer sent, is an unfinished scan cancelled at the device.
    session.EndScan();
}

}  // namespace

int main() {
    Channel io(3);
    rv::ScanSession session;
    while (io.ok()) {
        const char request = io.get<char>();
        if (!io.ok() || request == Quit) break;
        switch (request) {
        case ListDevices: {
            const std::vector<rv::ScanDevice> devices = rv::ScanDevices();
            io.put(Devices);
            io.put(std::uint32_t(devices.size()));
            for (const rv::ScanDevice& d : devices) io.putText(d.name), io.putText(d.description);
            break;
        }
        case Open: {
            const std::string device = io.getText();
            const bool good = session.Open(device);
            answer(io, good, session.Error());
            break;
        }
        case Capabilities: {
            const rv::ScanCapabilities c = session.Capabilities();
            io.put(Caps);
            io.putNames(c.modes);
            io.putNames(c.sources);
            io.put(std::uint32_t(c.resolutions.size()));
            for (int r : c.resolutions) io.put(std::int32_t(r));
            io.put(std::int32_t(c.minResolution));
            io.put(std::int32_t(c.maxResolution));
            io.put(c.maxWidth);
            io.put(c.maxHeight);
            io.putSettings(c.current);
            break;
        }
        case Apply: {
            const rv::ScanSettings settings = io.getSettings();
            const bool good = io.ok() && session.Apply(settings);
            answer(io, good, session.Error());
            break;
        }
        case Scan: scanPage(io, session); break;
        default: break;  // a cancel that came after its scan had ended
        }
    }
    return 0;
}
