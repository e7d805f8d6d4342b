// TPPagesForm: the page pool (pool slot kind 1, the printer and page step). One tab per
// installed printer lists the papers that printer offers, taken from the print options panel's
// paper list; the last tab holds the user's own page formats, which the user adds, edits,
// deletes, loads and saves as a page set file. Choosing a page applies it through the page
// step's "Auswahl"; a page dragged onto the layout preview goes with kPageFormatMime.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "model/LQSets.h"
#include "shell/PoolStepLink.h"

class QMenu;
class QTabBar;
class QToolButton;
class TPPrintForm;
class TSetPoolGrid;
class TVorlage;

// A printer tab: its text (the printer's device name) and the printer it stands for. Tabs are
// one per device name, so a printer whose device name another printer already shows gets no
// tab of its own; the printer is kept with its tab, never found again by the tab's position.
struct TPrinterTab {
    QString Caption;
    QString Printer;
};
// The tabs of `printers` (in the system's order), `deviceName` naming each.
std::vector<TPrinterTab> PrinterTabs(const QStringList& printers, const std::function<QString(const QString&)>& deviceName);

// A page name as it fits a cell: the longest prefix that `fits`; when that cut the name, cut
// back to its last blank (at least 3 characters stay) and trimmed.
QString ShortenPageName(const QString& name, const std::function<bool(const QString&)>& fits);

class TPPagesForm : public QWidget {
    Q_OBJECT
public:
    explicit TPPagesForm(const TPoolStepLink& link = {}, QWidget* parent = nullptr);
    ~TPPagesForm() override;

    TPoolStepLink Link;
    // The default page set file: the user's tab is read from it, "&Laden" makes the loaded
    // file the default, and the question on leaving a modified user's tab saves into it.
    QString DefaultSetFile;
    // The printers and their device names. Empty: the system's list (through TLQPrinter) and
    // the print system's description of each (the name itself when it has none).
    std::function<QStringList()> InstalledPrinters;
    std::function<QString(const QString& printer)> DeviceName;

    // The print options panel whose paper list the printer tabs show (the panel of the print
    // step). Without one the pool makes a hidden panel of its own.
    void SetPrintForm(TPPrintForm* form);
    TPPrintForm& PrintForm();
    // The layout view that gets a page format while the pool is shown.
    void SetLayoutView(TVorlage* view) { FView = view; }

    TLQPageList& List() { return FList; }
    // The page in the current cell, none when it holds none.
    const TLQPage* CurrentPage() const;
    // The page of the running drag (for the preview's drop).
    std::optional<TLQPage> DraggedPage() const { return FDragged; }
    // True while the last tab (the user's page formats) is selected.
    bool UserTabSelected() const;
    // The printer of a tab; empty for the user's tab.
    QString TabPrinter(int tab) const;

    // Rebuilds the printer tabs from the installed printers; selects the tab of the current
    // printer (the program's printer setup) and shows its papers.
    void RefreshPrinterTabs();
    void Relayout();

    // ---- commands
    void AddPage();      // "&Hinzufügen"
    void EditPage();     // "&Bearbeiten"
    void DeletePage();   // "L&öschen"
    void LoadSet();      // "&Laden"
    void SaveSet();      // "&Speichern"
    void Turn();         // TurnBtn

    QTabBar* Tabs() const { return FTabs; }
    TSetPoolGrid* Grid() const { return FGrid; }
    QToolButton* Button(const char* name) const;
    QMenu* PoolPopUp() const { return FPoolPopUp; }
    QMenu* PoolPopup2() const { return FPoolPopup2; }
    QMenu* PoolPrinterPop() const { return FPrinterPop; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TabChanged(int tab);
    void SelectCell(int index);
    void PaintPage(QPainter& painter, int index, const QRect& cell, const QColor& writing);
    void RightButton(int index, QPoint global);
    void DoubleClick();
    void Enter();
    void StartDrag(int index);
    void UpdateButtons();
    QAbstractButton* TakeButton() const;
    int Step() const { return Link.CurrentStep ? Link.CurrentStep() : 9; }
    void SetBusy(bool on) const;

    TLQPageList FList;
    int FCurrent = -1;
    float FLargestSide = 10;
    bool FUserShown = false;  // the list holds the user's page formats
    bool FChangingTabs = false;
    std::optional<TLQPage> FDragged;
    TVorlage* FView = nullptr;
    TPPrintForm* FPrintForm = nullptr;
    TPPrintForm* FOwnPrintForm = nullptr;
    QTabBar* FTabs;
    TSetPoolGrid* FGrid;
    QWidget* FButtons;
    QMenu* FPoolPopUp;
    QMenu* FPoolPopup2;
    QMenu* FPrinterPop;
};
