// Scanning for the image pool. SANE runs in the scan helper (rv::ScanProcess), which blocks
// while a scanner works, so the talk with it runs on a thread of the scanner's own; the
// interface never waits for it. Pages come back as QImage
// (the only thing that crosses the threads) through queued calls, progress through a job
// (TLQJobProgress) whose reports reach the program's progress hook on the interface thread;
// the hook's abort answer cancels the scan.
#pragma once

#include <QDialog>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rastervane/RVScan.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TLQJobProgress;

class TLQScanner : public QObject {
    Q_OBJECT
public:
    struct TJob {
        std::string Device;     // empty: the first device
        rv::ScanSettings Settings;
        int Pages = 1;          // pages to scan; 0: until the feeder is empty
    };
    struct TResult {
        int Pages = 0;          // pages delivered
        bool Cancelled = false;
        QStringList Errors;
    };

    explicit TLQScanner(QObject* parent = nullptr);
    // Cancels a running scan and waits for its thread.
    ~TLQScanner() override;

    bool Busy() const { return FBusy; }
    // Each answer runs on the interface thread; a call while busy is refused (false).
    bool ListDevices(std::function<void(const std::vector<rv::ScanDevice>&)> done);
    bool Capabilities(const std::string& device,
                      std::function<void(const rv::ScanCapabilities&, const QString& error)> done);
    // `page` gets each page with its resolution as it arrives; `done` the end. With `quiet` the
    // scan reports no progress (a preview inside a dialog).
    bool Scan(const TJob& job, std::function<void(const QImage& page, int dpi)> page,
              std::function<void(const TResult&)> done, bool quiet = false);
    // Asks a running scan to stop (from the interface thread).
    void Cancel();

private:
    bool Start(std::function<void()> work);
    void Finish();

    std::thread FThread;
    std::unique_ptr<TLQJobProgress> FJob;  // kept until the next job: a report may be delivering
    std::vector<std::unique_ptr<TLQJobProgress>> FRetired;  // jobs replaced while delivering
    int FDelivering = 0;
    bool FBusy = false;
};

// The scan dialog: device, mode, resolution, source, area (mm) and, for a batch, the number of
// pages; "&Vorschau" scans the whole area at a low resolution and shows it with the area, which
// can then be drawn with the mouse over the preview.
class TScanDialog : public QDialog {
    Q_OBJECT
public:
    TScanDialog(QWidget* parent, TLQScanner& scanner, const std::vector<rv::ScanDevice>& devices,
                const std::string& device, bool batch);

    TLQScanner::TJob Job() const;
    // True once the chosen device's options have arrived (the controls are filled).
    bool Ready() const { return FReady; }

    QComboBox* DeviceBox() const { return FDevice; }
    QComboBox* ModeBox() const { return FMode; }
    QComboBox* SourceBox() const { return FSource; }
    QSpinBox* ResolutionEdit() const { return FResolution; }
    QSpinBox* PagesEdit() const { return FPages; }
    QDoubleSpinBox* AreaEdit(int i) const { return FArea[std::size_t(i)]; }
    QPushButton* PreviewButton() const { return FPreviewButton; }
    QLabel* PreviewLabel() const { return FPreview; }
    const QImage& PreviewImage() const { return FPreviewImage; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AskCapabilities();
    // The preview's scale (shown pixels per mm) and where it lies in the label; 0 without one.
    double PreviewScale() const;
    QPointF PreviewToMm(const QPoint& at) const;
    void Fill(const rv::ScanCapabilities& caps, const QString& error);
    void ScanPreview();
    void ShowPreview();

    TLQScanner& FScanner;
    bool FBatch;
    bool FReady = false;
    double FMaxWidth = 0, FMaxHeight = 0;
    QComboBox* FDevice = nullptr;
    QComboBox* FMode = nullptr;
    QComboBox* FSource = nullptr;
    QSpinBox* FResolution = nullptr;
    QSpinBox* FPages = nullptr;
    std::array<QDoubleSpinBox*, 4> FArea{};
    QPushButton* FPreviewButton = nullptr;
    QPushButton* FOkButton = nullptr;
    QLabel* FPreview = nullptr;
    QLabel* FError = nullptr;
    QImage FPreviewImage;
    QPointF FBandStart;  // mm, where a drawn area began
    bool FBanding = false;
};
