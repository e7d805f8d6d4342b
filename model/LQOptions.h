// The user's options: what the settings dialog edits and the configuration keeps between runs
// (group "Settings"). The configuration reads them at start and writes them at exit; every part
// of the program reads them here. They belong to the user-interface thread: a print or save job
// copies what it needs when it starts.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

struct TLQOptions {
    // "Allgemein"
    QString TemplatesFolder;       // template root folder ("Templates"/"FileName")
    int PoolGridCols = 5;          // "PoolGridCols": columns of the pool grids, 1..5
    bool PrintThreaded = false;    // "PrintThreaded"
    bool ShowControls = true;      // "ShowControls": classic control
    int ImgScanOpt = 1;            // "ImgScanOpt": 0 single scan, 1 multi-scan, 2 menu

    // "Abmessungen"
    int Unit = 1;                  // "Metric": 1 "CM", 2 "Inch"
    float GridWidth = 0.5f;        // "GridWidth"/"GridHeight": cm (stored as hundredths)
    float GridHeight = 0.5f;
    bool GridEnabled = true;       // "GridEnabled": snap to the grid

    // "Grafik"
    int JPGSmooth = 0;             // "JPGSmooth" 0..100
    int JPGQuality = 100;          // "JPGQuality" 1..100
    int CVPGamma = 10;             // "CVPGamma" 10..50
    int TiffPack = 0;              // "TiffPack": 0 none, 1 G3, 2 G4, 3 CCITT, 4 PackBits
    bool PNGInterlaced = false;    // "PNGInterlaced"
    int PCDResolution = 0;         // "PCDOpt1".."PCDOpt5": the index of the one set

    // "Ausschneiden"
    bool CutFrameXOR = true;       // "CutFrameXOR"
    std::int32_t CutFrameColor = 0;  // "CutFrameColor": the platform's RGB value
    int CutFrameThickness = 1;     // "CutFrameThickness" 1..10
    int CutFrameSize = 100;        // "CutFrameSize" 10..100 %
    int CutFrameArange = 2;        // "CutFrameArange" 0..3
    int CutFrameFixPoint = 0;      // "CutFrameFixPoint" 0..8

    // "Speichern"
    bool AutoSaveImg = true;       // "AutoSaveImg"
    int SaveImgOpt = 2;            // "SaveImgOpt1".."SaveImgOpt4": the index of the one set, 0..3; -1 none
    int SaveImgExt = 0;            // "SaveImgExt": 0 JPG, 1 BMP, 2 GIF, 3 PCX, 4 PNG, 5 TIF
    int SaveAsBmpDpi = 300;        // "SaveAsBmpDpi"

    // "Ressourcen"
    int DrawQuality = 1;           // "DrawQuality" 0..2
    bool DpiAuto = true;           // "DpiAuto"/"DpiManu": working resolution from the printer
    int DpiManuValue = 300;        // "DpiManuValue" 72..9999
    int ResampleAlgo = 4;          // "ResampleAlgo": filter 0..7
    int ResampleDpi = 0;           // "ResampleDpi": 0 unlimited, else 100..1440
    bool ResampleAntialias = false;  // "ResampleAntialias": widen the kernel when reducing
    bool ImgEditUndo = true;       // "ImgEditUndo"

    // View and tool bars
    bool ShowMainToolbar = true;   // "ShowMainToolbar"
    bool ShowFrameToolbar = true;  // "ShowFrameToolbar"
    bool ShowTextToolbar = true;   // "ShowTextToolbar"
    bool ShowTemplatePreview = false;  // "ShowTemplatePreview"
    bool ShowRulers = true;        // "ShowRulers"
    bool ShowPrintable = true;     // "ShowPrintable"
    bool ShowTips = true;          // "ShowTips"
    int ImageSortOpt = 0;          // "ImageSortOpt": pool sort key

    // Folders remembered by the dialogs
    QString ImagesDir;             // "ImagesDir"
    QString ImagesSaveDir;         // "ImagesSaveDir"
    QString TemplatesDir;          // "TemplatesDir"
    QString SaveDir;               // "SaveDir"

    // The scanner chosen last (a SANE device name such as "test:0"); empty: the first found.
    QString ScanDevice;            // "ScanDevice"

    // The image mode the layout saving receives for SaveImgOpt: 2, 3, 4 or 5.
    int SaveImageMode() const { return SaveImgOpt >= 0 && SaveImgOpt <= 3 ? SaveImgOpt + 2 : 2; }

    bool operator==(const TLQOptions&) const = default;
};

// The resolution-limit choices of the settings dialog, in list order.
constexpr std::array<int, 10> kResampleDpiChoices = {0, 100, 200, 300, 400, 500, 600, 800, 1000, 1440};

// The program's options; defaults until the configuration is read. User-interface thread only.
TLQOptions& Options();
