/*
 * Runs scanner work on a worker thread and shows a scan settings dialog that uses it. TLQScanner
 * allows one job at a time: Start launches the thread with a fresh progress object, and each job
 * posts its results back to the scanner's own thread with queued calls. The final call runs
 * Finish, which joins the thread and clears the busy flag before the caller's callback runs.
 * TScanDialog asks for the selected device's capabilities and fills its controls from them. Job
 * turns the controls into settings. A low-resolution preview scan of the whole bed lets the user
 * drag the scan area with the mouse, and the area is drawn over the preview.
 */
#include "shell/UPImageScan.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "imaging/LQProgress.h"
#include "rastervane/RVScanProcess.h"
#include "lang/LQLang.h"

// ---- the scanner's thread ----

TLQScanner::TLQScanner(QObject* parent) : QObject(parent) {}

TLQScanner::~TLQScanner() {
    // Cancelling first lets a running scan stop at its next progress check, so the join does not
    // wait for the whole job.
    Cancel();
    if (FThread.joinable()) FThread.join();
}

bool TLQScanner::Start(std::function<void()> work) {
    // A busy scanner refuses the job; the caller's callbacks are then never called.
    if (FBusy) return false;
    if (FThread.joinable()) FThread.join();  // ended already: its last call has arrived
    FBusy = true;
    // The hook runs the event loop, so this may be called while the old job delivers a report:
    // then it is kept until the scanner goes.
    if (FDelivering > 0 && FJob) FRetired.push_back(std::move(FJob));
    else FRetired.clear();
    FJob = std::make_unique<TLQJobProgress>(this, [this](int percent, const QString& text) {
        // The program's hook shows it and answers the user's abort.
        ++FDelivering;
        const bool go = ReportProgress(nullptr, percent, text);
        --FDelivering;
        // A false answer from the hook cancels the job, which the worker sees through
        // progress.Cancelled() or a failed Report.
        if (!go) Cancel();
    });
    // FJob is set before the thread starts, so the work can use *FJob right away, as Scan does.
    FThread = std::thread(std::move(work));
    return true;
}

void TLQScanner::Finish() {
    if (FThread.joinable()) FThread.join();
    // Clearing FBusy only after the join lets the done callback start the next job at once.
    FBusy = false;
}

void TLQScanner::Cancel() {
    if (FJob) FJob->Cancel();
}

bool TLQScanner::ListDevices(std::function<void(const std::vector<rv::ScanDevice>&)> done) {
    // The device list is read on the worker thread; the queued call hands a copy to the scanner's
    // thread.
    return Start([this, done = std::move(done)] {
        std::vector<rv::ScanDevice> devices = rv::ScanProcess::Devices();
        QMetaObject::invokeMethod(this, [this, done, devices] {
            Finish();
            done(devices);
        }, Qt::QueuedConnection);
    });
}

bool TLQScanner::Capabilities(const std::string& device,
                              std::function<void(const rv::ScanCapabilities&, const QString& error)> done) {
    return Start([this, device, done = std::move(done)] {
        rv::ScanCapabilities caps;
        QString error;
        {
            // The session lives only inside this block, so it is closed before the result is
            // posted.
            rv::ScanProcess session;
            if (session.Open(device)) caps = session.Capabilities();
            // The error text is read even after a successful open; Fill treats only a non-empty
            // text as failure.
            error = QString::fromStdString(session.Error());
        }
        QMetaObject::invokeMethod(this, [this, done, caps, error] {
            Finish();
            done(caps, error);
        }, Qt::QueuedConnection);
    });
}

bool TLQScanner::Scan(const TJob& job, std::function<void(const QImage&, int)> page,
                      std::function<void(const TResult&)> done, bool quiet) {
    return Start([this, job, page = std::move(page), done = std::move(done), quiet] {
        // Taken once at the start; a new FJob can only be made after this job's Finish has run.
        TLQJobProgress& progress = *FJob;
        const QString text = QStringLiteral("scanning");
        TResult result;
        // The helper ends with the session, before the end is announced: a backend that hangs in
        // its cancel is given up on here, on this thread, never while the interface waits.
        if (rv::ScanProcess session; !session.Open(job.Device) || !session.Apply(job.Settings)) {
            result.Errors << QString::fromStdString(session.Error());
        } else {
            // The resolution reported after the settings are applied is sent along with each page.
            const int dpi = session.Capabilities().current.resolution;
            const int pages = job.Pages;
            // Reports 0 first. The page reports below are at least 5, so only this first one is
            // taken as a new start.
            if (!quiet && !progress.Report(0, text)) result.Cancelled = true;
            // Pages 0 means scan until the feeder is empty; otherwise stop after the counted pages
            // or on cancel.
            for (int n = 0; !result.Cancelled && (pages == 0 || n < pages); ++n) {
                QImage image = session.ScanPage([&](int percent) {
                    // While the scanner is silent only the user's cancel is looked at.
                    if (quiet || percent < 0) return !progress.Cancelled();
                    // A batch of unknown length shows each page's progress; a counted one the
                    // whole. Only the first report is below 5: the hook takes such a value as a
                    // new start.
                    const int whole = pages > 0 ? (n * 100 + percent) / pages : percent;
                    // The whole is capped at 99 and mapped to 5..98, leaving 100 for the end. With
                    // 4 pages, on the second page (n 1) at 50 %, whole is (100 + 50) / 4 = 37, and
                    // the report is 5 + 37 * 94 / 100 = 39.
                    return progress.Report(5 + std::min(whole, 99) * 94 / 100, text);
                });
                // Checked first, so a cancelled page is neither counted nor treated as an error.
                if (session.Cancelled()) result.Cancelled = true;
                else if (session.NoMoreDocuments()) {
                    // An empty feeder is an error only before the first page; later it just ends
                    // the batch.
                    if (n == 0) result.Errors << QString::fromStdString(std::string("no documents in the feeder"));
                    break;
                } else if (image.isNull()) {
                    result.Errors << QString::fromStdString(session.Error());
                    break;  // a jammed or failing scanner stops the batch; what came stays
                } else {
                    ++result.Pages;
                    // Each page is posted on its own, so the caller gets pages while the batch
                    // goes on. They are posted before done, so they also arrive before it.
                    QMetaObject::invokeMethod(this, [page, image, dpi] { page(image, dpi); }, Qt::QueuedConnection);
                }
            }
            // The 100 report is sent whether the batch ended, failed or was cancelled, unless the
            // scan is quiet.
            if (!quiet) progress.Report(100, text);
        }
        // Always posted, even after an error, so that Finish runs and the scanner becomes free
        // again.
        QMetaObject::invokeMethod(this, [this, done, result] {
            Finish();
            done(result);
        }, Qt::QueuedConnection);
    });
}

// ---- the dialog ----

TScanDialog::TScanDialog(QWidget* parent, TLQScanner& scanner, const std::vector<rv::ScanDevice>& devices,
                         const std::string& device, bool batch)
    : QDialog(parent), FScanner(scanner), FBatch(batch) {
    setObjectName(QStringLiteral("TScanDialog"));
    setWindowTitle(batch ? QStringLiteral("Multiscan") : QStringLiteral("Scannen"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromUtf8(name));
        return w;
    };
    FDevice = new QComboBox(this);
    named(FDevice, "DeviceBox");
    for (const rv::ScanDevice& d : devices)
        FDevice->addItem(QString::fromStdString(d.name + "  " + d.description), QString::fromStdString(d.name));
    // Preselects the given device if it is in the list; otherwise the first entry stays selected.
    if (const int i = FDevice->findData(QString::fromStdString(device)); i >= 0) FDevice->setCurrentIndex(i);
    form->addRow(QStringLiteral("Scanner:"), FDevice);
    FMode = new QComboBox(this);
    named(FMode, "ModeBox");
    form->addRow(QStringLiteral("Modus:"), FMode);
    FResolution = new QSpinBox(this);
    named(FResolution, "ResolutionEdit");
    FResolution->setSuffix(QStringLiteral(" dpi"));
    form->addRow(QStringLiteral("Auflösung:"), FResolution);
    FSource = new QComboBox(this);
    named(FSource, "SourceBox");
    form->addRow(QStringLiteral("Vorlage:"), FSource);
    const char* areaNames[] = {"AreaLeft", "AreaTop", "AreaRight", "AreaBottom"};
    const QString areaCaptions[] = {QStringLiteral("Links:"), QStringLiteral("Oben:"), QStringLiteral("Rechts:"),
                                    QStringLiteral("Unten:")};
    for (int i = 0; i < 4; ++i) {
        FArea[std::size_t(i)] = new QDoubleSpinBox(this);
        named(FArea[std::size_t(i)], areaNames[i]);
        FArea[std::size_t(i)]->setDecimals(1);
        FArea[std::size_t(i)]->setSuffix(QStringLiteral(" mm"));
        form->addRow(areaCaptions[i], FArea[std::size_t(i)]);
        // Editing any edge redraws the outline; ShowPreview returns at once while there is no
        // preview.
        connect(FArea[std::size_t(i)], &QDoubleSpinBox::valueChanged, this, [this] { ShowPreview(); });
    }
    FPages = new QSpinBox(this);
    named(FPages, "PagesEdit");
    FPages->setRange(1, 999);
    FPages->setValue(1);
    // Outside batch mode the pages field is neither shown nor in the form, so it stays at 1.
    FPages->setVisible(batch);
    if (batch) form->addRow(QStringLiteral("Seiten:"), FPages);
    column->addLayout(form);
    FPreview = new QLabel(this);
    named(FPreview, "PreviewLabel");
    FPreview->setFixedSize(200, 200);
    FPreview->setFrameShape(QFrame::Box);
    FPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FPreview->setCursor(Qt::CrossCursor);
    // Mouse events on the preview go to eventFilter, where dragging sets the scan area.
    FPreview->installEventFilter(this);
    column->addWidget(FPreview, 0, Qt::AlignHCenter);
    FError = new QLabel(this);
    named(FError, "ErrorLabel");
    column->addWidget(FError);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FPreviewButton = buttons->addButton(QStringLiteral("&Vorschau"), QDialogButtonBox::ActionRole);
    named(FPreviewButton, "PreviewButton");
    FOkButton = buttons->button(QDialogButtonBox::Ok);
    named(FOkButton, "OkButton");
    FOkButton->setText(QStringLiteral("S&cannen"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FPreviewButton, &QPushButton::clicked, this, [this] { ScanPreview(); });
    // Changing the device asks for its capabilities again, which disables both buttons until Fill
    // runs.
    connect(FDevice, &QComboBox::currentIndexChanged, this, [this] { AskCapabilities(); });
    // Called last because Fill uses every control made above.
    AskCapabilities();
}

void TScanDialog::AskCapabilities() {
    FReady = false;
    // Scanning and preview stay off until Fill has capabilities to show.
    FOkButton->setEnabled(false);
    FPreviewButton->setEnabled(false);
    const std::string device = FDevice->currentData().toString().toStdString();
    // When the scanner is busy with another job, Fill is not called, and the busy text is shown
    // instead.
    if (!FScanner.Capabilities(device, [this](const rv::ScanCapabilities& caps, const QString& error) { Fill(caps, error); }))
        FError->setText(QStringLiteral("Der Scanner ist beschäftigt."));
}

void TScanDialog::Fill(const rv::ScanCapabilities& caps, const QString& error) {
    FError->setText(error);
    // An error leaves the controls as they were and both buttons disabled.
    if (!error.isEmpty()) return;
    const auto fillBox = [](QComboBox* box, const std::vector<std::string>& items, const std::string& current) {
        box->clear();
        for (const std::string& item : items) box->addItem(QString::fromStdString(item));
        box->setCurrentText(QString::fromStdString(current));
        // A list the scanner does not offer leaves its box empty and disabled.
        box->setEnabled(!items.empty());
    };
    fillBox(FMode, caps.modes, caps.current.mode);
    fillBox(FSource, caps.sources, caps.current.source);
    // Both bounds are at least 1, so a scanner reporting 0 still gives a valid range.
    FResolution->setRange(std::max(1, caps.minResolution), std::max(1, caps.maxResolution));
    FResolution->setValue(caps.current.resolution);
    FMaxWidth = caps.maxWidth;
    FMaxHeight = caps.maxHeight;
    const double values[] = {caps.current.left, caps.current.top, caps.current.right, caps.current.bottom};
    for (int i = 0; i < 4; ++i) {
        // Even indices (left, right) are bounded by the bed width, and odd ones (top, bottom) by
        // its height. Setting them redraws any preview through valueChanged.
        FArea[std::size_t(i)]->setRange(0, i % 2 == 0 ? caps.maxWidth : caps.maxHeight);
        FArea[std::size_t(i)]->setValue(values[i]);
    }
    FReady = true;
    FOkButton->setEnabled(true);
    FPreviewButton->setEnabled(true);
}

TLQScanner::TJob TScanDialog::Job() const {
    TLQScanner::TJob job;
    job.Device = FDevice->currentData().toString().toStdString();
    job.Settings.resolution = FResolution->value();
    job.Settings.mode = FMode->currentText().toStdString();
    job.Settings.source = FSource->currentText().toStdString();
    job.Settings.left = FArea[0]->value();
    job.Settings.top = FArea[1]->value();
    job.Settings.right = FArea[2]->value();
    job.Settings.bottom = FArea[3]->value();
    // A feeder scans until it is empty; a flatbed as often as asked.
    job.Pages = FBatch && rv::IsFeeder(job.Settings.source) ? 0 : FPages->value();
    return job;
}

void TScanDialog::ScanPreview() {
    TLQScanner::TJob job = Job();
    job.Pages = 1;
    // Aims at 50 dpi kept within the scanner's range: with a range of 75..1200 the preview uses
    // 75.
    job.Settings.resolution = std::max(FResolution->minimum(), std::min(FResolution->maximum(), 50));
    job.Settings.left = job.Settings.top = 0;
    job.Settings.right = FMaxWidth;
    job.Settings.bottom = FMaxHeight;
    FPreviewButton->setEnabled(false);
    FOkButton->setEnabled(false);
    // Quiet, so no progress is shown. The page callback only stores the image; done shows any
    // errors, enables the buttons again and draws the preview.
    FScanner.Scan(job, [this](const QImage& page, int) { FPreviewImage = page; }, [this](const TLQScanner::TResult& r) {
        FError->setText(r.Errors.join(QLatin1Char(' ')));
        FPreviewButton->setEnabled(true);
        FOkButton->setEnabled(true);
        ShowPreview();
    }, true);
}

double TScanDialog::PreviewScale() const {
    // 0 means there is no preview to map onto; callers treat that as "no drawing".
    if (FPreviewImage.isNull() || FMaxWidth <= 0 || FMaxHeight <= 0) return 0;
    const QSize shown = FPreviewImage.size().scaled(FPreview->contentsRect().size(), Qt::KeepAspectRatio);
    // Pixels of the shown preview per millimetre of the bed: a bed 216 mm wide shown 144 pixels
    // wide gives about 0.667.
    return shown.width() / FMaxWidth;
}

QPointF TScanDialog::PreviewToMm(const QPoint& at) const {
    const double scale = PreviewScale();
    const QPoint p = at - FPreview->contentsRect().topLeft();
    // Uses the one scale for both axes, and clamps the result to the bed, so dragging outside the
    // picture stops at its edge.
    return {std::clamp(p.x() / scale, 0.0, FMaxWidth), std::clamp(p.y() / scale, 0.0, FMaxHeight)};
}

// Drawing the area over the preview: press at one corner, release at the other.
bool TScanDialog::eventFilter(QObject* watched, QEvent* event) {
    // Without a preview, mouse events go to the normal handling.
    if (watched != FPreview || PreviewScale() <= 0) return QDialog::eventFilter(watched, event);
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) break;
        FBanding = true;
        FBandStart = PreviewToMm(mouse->position().toPoint());
        return true;
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        if (!FBanding) break;
        if (event->type() == QEvent::MouseButtonRelease) FBanding = false;
        const QPointF end = PreviewToMm(mouse->position().toPoint());
        const QRectF area = QRectF(FBandStart, end).normalized();
        // Less than 1 mm in either direction keeps the current area; the event is still consumed.
        if (area.width() < 1 || area.height() < 1) return true;  // a click, not an area
        // Each edit would redraw the preview; it is drawn once below.
        const QSignalBlocker blockers[] = {QSignalBlocker(FArea[0]), QSignalBlocker(FArea[1]), QSignalBlocker(FArea[2]),
                                           QSignalBlocker(FArea[3])};
        FArea[0]->setValue(area.left());
        FArea[1]->setValue(area.top());
        FArea[2]->setValue(area.right());
        FArea[3]->setValue(area.bottom());
        // The edits' signals are blocked, so the preview is drawn only here.
        ShowPreview();
        return true;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

// The preview scan with the chosen area outlined.
void TScanDialog::ShowPreview() {
    if (FPreviewImage.isNull() || FMaxWidth <= 0 || FMaxHeight <= 0) return;
    // Scaled to fit the label with its aspect kept, so width and height can have different
    // pixel-per-millimetre factors, computed next.
    QImage shown = FPreviewImage.scaled(FPreview->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&shown);
    painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
    const double sx = shown.width() / FMaxWidth, sy = shown.height() / FMaxHeight;
    // The area's right and bottom edges become width and height by subtracting left and top.
    painter.drawRect(QRectF(FArea[0]->value() * sx, FArea[1]->value() * sy, (FArea[2]->value() - FArea[0]->value()) * sx,
                            (FArea[3]->value() - FArea[1]->value()) * sy));
    painter.end();
    FPreview->setPixmap(QPixmap::fromImage(shown));
}
