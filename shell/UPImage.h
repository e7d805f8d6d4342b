// TPImagesForm: the image pool window. It shows the pictures collected during this run as a
// grid of thumbnails and is where pictures enter the program: from files (the open dialog,
// files dropped from a file manager), from a scanner and from the clipboard. From it the user
// hands pictures to the layout (double click, "&Auswählen", dragging), turns, saves and
// deletes them.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/LQImage.h"
#include "model/LQImageFit.h"
#include "model/LQOptions.h"
#include "rastervane/RVScan.h"
#include "shell/UPImageLayout.h"

class QMenu;
class QScrollArea;
class QToolButton;
class TLQScanner;
class TMainForm;
class TPoolGrid;
class TPoolLayoutLink;


class TPImagesForm : public QWidget {
    Q_OBJECT
public:
    explicit TPImagesForm(QWidget* parent = nullptr);
    ~TPImagesForm() override;

    // ---- what other windows call
    int PoolCount() const { return FList.Count(); }
    // Null outside 0 .. PoolCount() − 1.
    TLQImage* PoolImage(int index) const;
    TLQImage* CurrentImage() const;
    int CurrentIndex() const { return FCurrent; }
    // Makes the picture's cell current, marks only it and makes it the anchor.
    void SelectImage(TLQImage* image);
    void AddImage(TLQImageRef image);
    // Loads a picture file into the pool; the new picture, or null (after the message).
    TLQImage* AddImageFromFile(const QString& path, bool layoutImage);
    // `name`: a full path, empty (propose and ask), "*" (a numbered proposal, asked) or "**"
    // (the numbered name without asking). Answers whether a file was written.
    bool SaveImage(TLQImage* image, const QString& name);
    // False when the user cancelled. With keepUsed the pictures the layout uses stay.
    bool ClearPool(bool keepUsed);
    // 1 all pictures, 2 the unsaved ones, 3 those the layout uses.
    void SavePool(int mode);
    // The picture with that full path; else the last one with that file name.
    TLQImage* FindByName(const QString& path) const;
    // A layout was loaded: gives `target` (an area or the background) the pool's picture for
    // the file it names, loading it when the pool has none.
    void ResolveAreaImage(TLQTemplateArea& target);
    // True when the layout's background or an area holds a picture of that file name; with
    // `release` they drop it.
    bool IsUsedInLayout(const TLQImage* image, bool release);
    void CopyToClipboard();
    void PasteFromClipboard();
    void Relayout();
    // Gives a new picture the progress route, no dithering and the saving options of the
    // settings; every new pool picture passes through it.
    void PrepareImage(TLQImage& image) const;
    // "(" + text 1065 + n + ")", n counting up for the whole run.
    static QString GenerateName();
    static bool IsUnsaved(const TLQImage* image) { return image && image->FileName.startsWith(QLatin1Char('(')); }

    // ---- commands
    void LoadImages();      // LoadBtn, "Bilder ö&ffnen..."
    void TurnMarked(bool left);
    void SaveMarked();
    void DeleteMarked();
    void Scan(int mode);    // 0 single scan, 1 multi-scan
    void ScanButton();      // by the settings: single, multi or the menu
    void SelectScanner();   // "&Scanner auswählen"
    void ShowProperties(const QPoint& where);
    void SetFilter(bool poolOnly);  // "Anzeigen"
    void SortBy(int key);

    // ---- marks and the grid
    bool IsMarked(int index) const;
    int Anchor() const { return FAnchor; }
    std::vector<int> MarkedIndices() const;
    std::vector<TLQImageRef> DraggedImages() const { return FDragged; }
    // The marked pictures in pool order (what a drag from the grid carries).
    std::vector<TLQImageRef> MarkedImages() const;
    bool MarkMode() const { return FMarkMode; }
    void SetMarkMode(bool on);
    int Columns() const { return FColumns; }
    int Rows() const { return FRows; }
    int ColumnWidth() const { return FColumnWidth; }
    QRect CellRect(int index) const;
    TLQFit FitOfImage(const TLQImage* image) const;
    TPoolGrid* Grid() const { return FGrid; }
    QToolButton* Button(const char* name) const;

    // ---- links
    void SetLayoutLink(TPoolLayoutLink* link) { FLink = link; }
    TPoolLayoutLink* LayoutLink() const { return FLink; }
    // The grid sits in the pool bar (72-pixel columns) rather than the pool window.
    void SetInPoolBar(bool inBar);
    // The settings dialog on its picture page ("&Optionen" of the open dialog), the crop and
    // effect steps (cut and edit buttons); each is left out while not set.
    std::function<void()> OnImageOptions;
    std::function<void(TLQImage*)> OnCutImage;
    std::function<void(TLQImage*)> OnEditImage;

    // ---- scanning
    bool ScannerAvailable() const { return !FDevices.empty(); }
    const std::vector<rv::ScanDevice>& ScanDevices() const { return FDevices; }
    // Asks SANE for its devices (on the scanner's thread); the answer sets the availability.
    void FindScanners();
    // The chosen scanner, kept in the options (and so in the configuration).
    static std::string ScanDevice() { return Options().ScanDevice.toStdString(); }
    static void SetScanDevice(const std::string& device) { Options().ScanDevice = QString::fromStdString(device); }
    // Device options set on every scan besides the dialog's.
    std::vector<std::pair<std::string, std::string>> ScanExtraOptions;
    TLQScanner& Scanner() const { return *FScanner; }

    // Installs the pool into the main window: the pool slot, its commands and its facts.
    void Install(TMainForm& form);

signals:
    void PoolChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TPoolGrid;
    void UpdateButtons();
    void MarkOnly(int index);
    void ClickCell(int index, Qt::KeyboardModifiers mods);
    void ReleaseCell(int index, Qt::KeyboardModifiers mods);
    void DoubleClickCell(int index, QPoint global);
    void StartDrag();
    void DropFiles(const QStringList& files);
    void ImageMenu(int index, QPoint global);
    void PoolMenu(QPoint global);
    void AddScannedPage(const QImage& page, int dpi);
    int IndexOf(const TLQImage* image) const;
    bool SaveOneOfPool(TLQImage* image, const QString& name);
    bool AskDiscard(TLQImage* image, bool& saveFailed);
    void Message(const QString& text, bool error = true) const;

    TLQImageList FList;
    std::vector<bool> FMarks;
    int FCurrent = -1;
    int FAnchor = -1;
    bool FMarkMode = false;
    bool FInPoolBar = false;
    int FColumns = 1, FRows = 1, FColumnWidth = 72;
    QString FBaseName = QStringLiteral("Image");
    QString FDefaultExt;
    std::vector<TLQImageRef> FDragged;
    TPoolLayoutLink* FLink = nullptr;
    TPoolGrid* FGrid = nullptr;
    QScrollArea* FScroll = nullptr;
    QWidget* FButtons = nullptr;
    std::unique_ptr<TLQScanner> FScanner;
    std::vector<rv::ScanDevice> FDevices;
    QStringList FScanErrors;
};

// The grid of thumbnails (owner-drawn cells).
class TPoolGrid : public QWidget {
    Q_OBJECT
public:
    explicit TPoolGrid(TPImagesForm& pool);
    // The index of the picture under a point, −1 over an empty cell.
    int IndexAt(const QPoint& p) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void PaintCell(QPainter& painter, int index);
    TPImagesForm& FPool;
    QPoint FPressAt;
    bool FPressed = false;
    bool FDragging = false;
    bool FDoubleClick = false;
};
