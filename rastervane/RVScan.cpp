/*
 * Wraps SANE for one scanner: a SANE state set up once and guarded by one recursive lock, the
 * device list, and a ScanSession whose private Handle maps option names to option numbers and
 * reads or sets typed values. Open fills that map. Capabilities reads constraints and current
 * values through it. Apply sets mode and source before resolution, area and extra options.
 * ScanPage starts the device, reads each frame and paints it into an RGB32 picture. started_ marks
 * a scan still to be cancelled at the device, which EndScan, the next ScanPage or the destructor
 * does.
 */
#include "rastervane/RVScan.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace rv {

namespace {

// SANE is one set of process-wide state: initialised once, every call under this lock. It is
// not left with sane_exit: that unloads the backends, whose own allocations then show up as
// leaks of an unknown module, and the process's end closes what they hold anyway.
std::recursive_mutex& saneLock() {
    // Recursive because Open calls ScanDevices and ScanPage calls EndScan while already holding
    // it.
    static std::recursive_mutex lock;
    return lock;
}

bool saneReady() {
    // A function-local static, so sane_init runs on the first call only; a failed start is
    // remembered and later calls return false without retrying.
    static const bool ready = [] {
        SANE_Int version = 0;
        return sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }();
    return ready;
}

std::string statusText(SANE_Status status) { return sane_strstatus(status); }

}  // namespace

std::vector<ScanDevice> ScanDevices() {
    const std::lock_guard lock(saneLock());
    std::vector<ScanDevice> devices;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones; a failed call or a null list
    // gives an empty vector.
    if (!saneReady() || sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return devices;
    for (; *list; ++list) {
        const SANE_Device& d = **list;
        devices.push_back({d.name, std::string(d.vendor) + " " + d.model + " (" + d.type + ")"});
    }
    return devices;
}

struct ScanSession::Handle {
    SANE_Handle device = nullptr;
    // Filled once by Open; options with an empty or missing name are left out and cannot be
    // reached by name.
    std::map<std::string, int> options;  // option name → number

    // The descriptor is fetched on each call rather than kept, since its cap and constraints can
    // change once mode or source are set.
    const SANE_Option_Descriptor* describe(const char* name) const {
        const auto it = options.find(name);
        return it == options.end() ? nullptr : sane_get_option_descriptor(device, it->second);
    }
    bool active(const SANE_Option_Descriptor* d) const { return d && SANE_OPTION_IS_ACTIVE(d->cap); }

    // A number option (int or fixed) as a double; nullopt when the device has no such option.
    std::optional<double> number(const char* name) const {
        const SANE_Option_Descriptor* d = describe(name);
        // An inactive option, or one smaller than a word, reads as absent.
        if (!active(d) || d->size < SANE_Int(sizeof(SANE_Word))) return std::nullopt;
        SANE_Word value = 0;
        if (sane_control_option(device, options.at(name), SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
            return std::nullopt;
        // A fixed value is 16.16: a word of 300 << 16 gives 300.0.
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(value) : double(value);
    }
    std::string text(const char* name) const {
        const SANE_Option_Descriptor* d = describe(name);
        if (!active(d) || d->type != SANE_TYPE_STRING) return {};
        // One byte beyond the option's size keeps the text terminated even when the backend fills
        // all of it.
        std::vector<char> value(std::size_t(d->size) + 1, 0);
        if (sane_control_option(device, options.at(name), SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return {};
        return value.data();
    }
    std::vector<std::string> choices(const char* name) const {
        std::vector<std::string> out;
        const SANE_Option_Descriptor* d = describe(name);
        if (active(d) && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) out.emplace_back(*s);
        return out;
    }
    SANE_Status setNumber(const char* name, double value) {
        const SANE_Option_Descriptor* d = describe(name);
        // An inactive or read-only option counts as success, so Apply does not fail on what the
        // device decides itself.
        if (!active(d) || !SANE_OPTION_IS_SETTABLE(d->cap)) return SANE_STATUS_GOOD;  // not the device's to set
        // Integer options are rounded: 299.6 is sent as 300.
        SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(std::lround(value));
        return sane_control_option(device, options.at(name), SANE_ACTION_SET_VALUE, &word, nullptr);
    }
    // Any option from text: a switch from "yes"/"no", a number, or text.
    SANE_Status setAny(const char* name, const std::string& value) {
        const SANE_Option_Descriptor* d = describe(name);
        // Unlike the other setters, an unknown name is refused, so an extra option the device
        // lacks makes Apply fail.
        if (!d) return SANE_STATUS_UNSUPPORTED;
        if (d->type == SANE_TYPE_BOOL) {
            // Any other text, "on" included, switches the option off.
            SANE_Word on = value == "yes" || value == "1" || value == "true";
            return sane_control_option(device, options.at(name), SANE_ACTION_SET_VALUE, &on, nullptr);
        }
        // atof reads text that is not a number as 0.
        if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) return setNumber(name, std::atof(value.c_str()));
        // Other types reach setText, which sets nothing for a non-string option and reports
        // success.
        return setText(name, value);
    }
    SANE_Status setText(const char* name, const std::string& value) {
        const SANE_Option_Descriptor* d = describe(name);
        if (value.empty() || !active(d) || !SANE_OPTION_IS_SETTABLE(d->cap) || d->type != SANE_TYPE_STRING)
            return SANE_STATUS_GOOD;
        // At least the option's size, because the backend may read that many bytes; the zero fill
        // terminates the text and pads the rest.
        std::vector<char> buffer(std::max<std::size_t>(std::size_t(d->size), value.size() + 1), 0);
        std::memcpy(buffer.data(), value.data(), value.size());
        return sane_control_option(device, options.at(name), SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    }
};

ScanSession::ScanSession() = default;

ScanSession::~ScanSession() {
    const std::lock_guard lock(saneLock());
    if (h_ && h_->device) {
        // Cancel before close, so a scan still running is ended first.
        sane_cancel(h_->device);
        sane_close(h_->device);
    }
}

void ScanSession::EndScan() {
    const std::lock_guard lock(saneLock());
    if (h_ && h_->device && started_) sane_cancel(h_->device);
    // Cleared either way, so a second call does nothing at the device.
    started_ = false;
}

bool ScanSession::Open(const std::string& device) {
    const std::lock_guard lock(saneLock());
    error_.clear();
    if (!saneReady()) {
        error_ = "SANE could not be started";
        return false;
    }
    std::string name = device;
    if (name.empty()) {
        const std::vector<ScanDevice> devices = ScanDevices();
        if (devices.empty()) {
            error_ = "No scanner was found";
            return false;
        }
        name = devices.front().name;
    }
    auto handle = std::make_unique<Handle>();
    if (const SANE_Status s = sane_open(name.c_str(), &handle->device); s != SANE_STATUS_GOOD) {
        error_ = name + ": " + statusText(s);
        return false;
    }
    SANE_Int count = 0;
    // Option 0 holds the count of options including itself, so named options start at 1.
    if (sane_control_option(handle->device, 0, SANE_ACTION_GET_VALUE, &count, nullptr) == SANE_STATUS_GOOD)
        for (int i = 1; i < count; ++i)
            if (const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle->device, i); d && d->name && *d->name)
                handle->options.emplace(d->name, i);
    // h_ changes only once a device has opened; a failed Open leaves the previous handle in place.
    h_ = std::move(handle);
    return true;
}

ScanCapabilities ScanSession::Capabilities() {
    const std::lock_guard lock(saneLock());
    ScanCapabilities c;
    if (!h_) return c;
    c.modes = h_->choices(SANE_NAME_SCAN_MODE);
    c.sources = h_->choices(SANE_NAME_SCAN_SOURCE);
    if (const SANE_Option_Descriptor* d = h_->describe(SANE_NAME_SCAN_RESOLUTION); h_->active(d)) {
        const bool fixed = d->type == SANE_TYPE_FIXED;
        // Rounds both kinds to whole dpi: a fixed word of 150 << 16 gives 150.
        const auto value = [fixed](SANE_Word w) { return int(std::lround(fixed ? SANE_UNFIX(w) : w)); };
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            c.minResolution = value(d->constraint.range->min);
            c.maxResolution = value(d->constraint.range->max);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            // The first word of a word list is the number of entries after it.
            for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i) c.resolutions.push_back(value(d->constraint.word_list[i]));
            if (!c.resolutions.empty()) {
                c.minResolution = *std::min_element(c.resolutions.begin(), c.resolutions.end());
                c.maxResolution = *std::max_element(c.resolutions.begin(), c.resolutions.end());
            }
        }
    }
    // Only a range constraint gives an extent: the maximum of the bottom-right corner is the whole
    // width or height.
    for (const auto& [name, extent] : {std::pair{SANE_NAME_SCAN_BR_X, &c.maxWidth}, std::pair{SANE_NAME_SCAN_BR_Y, &c.maxHeight}})
        if (const SANE_Option_Descriptor* d = h_->describe(name); h_->active(d) && d->constraint_type == SANE_CONSTRAINT_RANGE)
            *extent = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(d->constraint.range->max) : d->constraint.range->max;
    // Options the device lacks read as 0 or as empty text.
    c.current.resolution = int(std::lround(h_->number(SANE_NAME_SCAN_RESOLUTION).value_or(0)));
    c.current.mode = h_->text(SANE_NAME_SCAN_MODE);
    c.current.source = h_->text(SANE_NAME_SCAN_SOURCE);
    c.current.left = h_->number(SANE_NAME_SCAN_TL_X).value_or(0);
    c.current.top = h_->number(SANE_NAME_SCAN_TL_Y).value_or(0);
    c.current.right = h_->number(SANE_NAME_SCAN_BR_X).value_or(0);
    c.current.bottom = h_->number(SANE_NAME_SCAN_BR_Y).value_or(0);
    return c;
}

bool ScanSession::Apply(const ScanSettings& s) {
    const std::lock_guard lock(saneLock());
    error_.clear();
    if (!h_) {
        error_ = "No scanner is open";
        return false;
    }
    // Mode and source first: they change which other options are active and their ranges.
    std::vector<std::pair<const char*, SANE_Status>> results;
    // An empty mode or source sets nothing and reports success, leaving the device's own value.
    results.emplace_back("mode", h_->setText(SANE_NAME_SCAN_MODE, s.mode));
    results.emplace_back("source", h_->setText(SANE_NAME_SCAN_SOURCE, s.source));
    if (s.resolution > 0) results.emplace_back("resolution", h_->setNumber(SANE_NAME_SCAN_RESOLUTION, s.resolution));
    // Only a non-empty rectangle is sent; otherwise the device keeps its area.
    if (s.right > s.left && s.bottom > s.top) {
        // The far corner first from the whole area, so that the near one is never refused as
        // lying beyond it.
        results.emplace_back("area", h_->setNumber(SANE_NAME_SCAN_TL_X, 0));
        results.emplace_back("area", h_->setNumber(SANE_NAME_SCAN_TL_Y, 0));
        results.emplace_back("area", h_->setNumber(SANE_NAME_SCAN_BR_X, s.right));
        results.emplace_back("area", h_->setNumber(SANE_NAME_SCAN_BR_Y, s.bottom));
        results.emplace_back("area", h_->setNumber(SANE_NAME_SCAN_TL_X, s.left));
        results.emplace_back("area", h_->setNumber(SANE_NAME_SCAN_TL_Y, s.top));
    }
    // Extras come last, so they see the ranges that mode and source chose and can override the
    // values set above.
    for (const auto& [name, value] : s.extra) results.emplace_back(name.c_str(), h_->setAny(name.c_str(), value));
    // Every setting is tried even after a refusal; the first refused one in order is reported,
    // e.g. "mode: …" ahead of "resolution: …".
    for (const auto& [what, status] : results)
        if (status != SANE_STATUS_GOOD) {
            error_ = std::string(what) + ": " + statusText(status);
            return false;
        }
    return true;
}

namespace {

// One frame's samples into the picture: a grey or colour frame sets all three components, a
// red, green or blue frame of a three-pass scanner its own.
void putFrame(QImage& image, const SANE_Parameters& p, const std::vector<std::uint8_t>& data, int lines) {
    const int width = p.pixels_per_line;
    const int bpl = p.bytes_per_line;
    const auto sample = [&](const std::uint8_t* line, int index) -> int {
        // Bits are read from the most significant first: pixel 10 is byte 1, mask 0x20. A set bit
        // becomes 0.
        if (p.depth == 1) return (line[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;  // 1 is black
        if (p.depth == 16) {
            std::uint16_t v;
            // memcpy avoids an unaligned read; the high byte is kept, so 0x1234 becomes 0x12.
            std::memcpy(&v, line + 2 * index, 2);  // host byte order
            return v >> 8;
        }
        return line[index];
    };
    // The first frame's line count set the height, so later frames are cut to it.
    for (int y = 0; y < lines && y < image.height(); ++y) {
        const std::uint8_t* line = data.data() + std::size_t(y) * std::size_t(bpl);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Kept so that one colour frame of a three-pass scan leaves the other two components
            // as earlier frames set them.
            const QRgb old = out[x];
            switch (p.format) {
            case SANE_FRAME_RGB: out[x] = qRgb(sample(line, 3 * x), sample(line, 3 * x + 1), sample(line, 3 * x + 2)); break;
            case SANE_FRAME_RED: out[x] = qRgb(sample(line, x), qGreen(old), qBlue(old)); break;
            case SANE_FRAME_GREEN: out[x] = qRgb(qRed(old), sample(line, x), qBlue(old)); break;
            case SANE_FRAME_BLUE: out[x] = qRgb(qRed(old), qGreen(old), sample(line, x)); break;
            default: {
                const int g = sample(line, x);
                out[x] = qRgb(g, g, g);
            }
            }
        }
    }
}

}  // namespace

QImage ScanSession::ScanPage(const Progress& progress) {
    const std::lock_guard lock(saneLock());
    // Flags and error describe only this page.
    cancelled_ = noDocs_ = false;
    error_.clear();
    if (!h_) {
        error_ = "No scanner is open";
        return {};
    }
    // A scan that ended in a failure or a cancel is ended here, before the next one starts.
    if (started_) EndScan();
    SANE_Handle device = h_->device;
    const auto fail = [&](SANE_Status status) {
        if (status == SANE_STATUS_CANCELLED) cancelled_ = true;
        else if (status == SANE_STATUS_NO_DOCS) noDocs_ = true;
        else error_ = statusText(status);
        return QImage();
    };
    // Read before the scan so the picture gets the resolution it was scanned at; 0 leaves the
    // picture's density unset.
    const double dpi = h_->number(SANE_NAME_SCAN_RESOLUTION).value_or(0);
    QImage image;
    // Each frame needs its own sane_start; the loop ends at the frame the backend marks as last.
    for (bool last = false; !last;) {
        started_ = true;
        if (const SANE_Status s = sane_start(device); s != SANE_STATUS_GOOD) return fail(s);
        SANE_Parameters p {};
        if (const SANE_Status s = sane_get_parameters(device, &p); s != SANE_STATUS_GOOD) return fail(s);
        if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16))
            return fail(SANE_STATUS_INVAL);
        // A backend that does not know its line count gives -1; expected is then 0 and progress
        // stays at 50.
        const std::size_t expected = p.lines > 0 ? std::size_t(p.lines) * std::size_t(p.bytes_per_line) : 0;
        std::vector<std::uint8_t> data;
        data.reserve(expected);
        std::vector<std::uint8_t> buffer(1 << 16);
        for (;;) {
            SANE_Int got = 0;
            const SANE_Status s = sane_read(device, buffer.data(), SANE_Int(buffer.size()), &got);
            if (s == SANE_STATUS_EOF) break;
            if (s != SANE_STATUS_GOOD) return fail(s);
            data.insert(data.end(), buffer.begin(), buffer.begin() + got);
            // E.g. 3000 of 6000 expected bytes reports 50; capped at 99, so 100 is reported only
            // once every frame has been read.
            const int percent = expected ? int(std::min<std::size_t>(99, data.size() * 100 / expected)) : 50;
            if (progress && !progress(percent)) {
                cancelled_ = true;
                // started_ stays true, so the device is cancelled later, not here.
                return {};
            }
        }
        // A trailing partial line is dropped: 10050 bytes at 100 bytes per line make 100 lines.
        const int lines = int(data.size() / std::size_t(p.bytes_per_line));
        if (lines <= 0) return fail(SANE_STATUS_IO_ERROR);
        // The first frame sizes the picture; filling it with black makes unwritten rows and
        // components 0.
        if (image.isNull()) {
            image = QImage(p.pixels_per_line, lines, QImage::Format_RGB32);
            if (image.isNull()) return fail(SANE_STATUS_NO_MEM);
            image.fill(Qt::black);
        }
        putFrame(image, p, data, lines);
        last = p.last_frame;
    }
    started_ = false;  // every frame read to its end: nothing to cancel
    if (dpi > 0) {
        // Dots per metre from dpi: 300 dpi gives 300 / 0.0254 ≈ 11811.
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    }
    if (progress) progress(100);
    return image;
}

}  // namespace rv
