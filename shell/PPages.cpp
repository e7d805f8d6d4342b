/*
 * Shows the pool of page formats with one tab per printer device name and a last tab for the
 * user's own set. A printer tab fills the list from that printer's papers; the user tab loads
 * DefaultSetFile, and only there can the list be edited, loaded or saved. In step 2, selecting a
 * cell clicks the step's take button, so choosing a format applies it at once. FChangingTabs keeps
 * tab rebuilding from reloading the list, and RefreshPrinterTabs calls TabChanged once itself.
 * Showing and hiding the form tell FView whether a page pool is out.
 */
#include "shell/PPages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrinterInfo>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "printing/LQPrintJob.h"
#include "printing/LQPrinter.h"
#include "printing/PPrintForm.h"
#include "shell/Configuration.h"
#include "shell/LQIcons.h"
#include "shell/LQLangForm.h"
#include "shell/PPagesEditDlg.h"
#include "shell/SetPoolParts.h"
#include "shell/SetPoolGrid.h"
#include "shell/ULPrev.h"
#include "view/Vorlage.h"

// ---- printer tabs and page names -----------------------------------------------------------

std::vector<TPrinterTab> PrinterTabs(const QStringList& printers, const std::function<QString(const QString&)>& deviceName) {
    // Tabs keep the printers' order, one per distinct caption, and the first printer with a
    // caption owns its tab. Example: A and B both described as "Laser" give one "Laser" tab for A.
    std::vector<TPrinterTab> tabs;
    for (const QString& printer : printers) {
        const QString caption = deviceName(printer);
        const bool shown = std::any_of(tabs.begin(), tabs.end(), [&](const TPrinterTab& t) { return t.Caption == caption; });
        if (!shown) tabs.push_back({caption, printer});
    }
    return tabs;
}

// Drops characters from the end until the rest fits; when the whole name fits it comes back
// unchanged, and when nothing fits the result is empty.
QString ShortenPageName(const QString& name, const std::function<bool(const QString&)>& fits) {
    qsizetype length = name.size();
    while (length > 0 && !fits(name.left(length))) --length;
    if (length == name.size()) return name;
    // Back to the last blank of what fits, the blank included, but never below 3 characters.
    qsizetype cut = length;
    while (cut > 3 && name.at(cut - 1) != QLatin1Char(' ')) --cut;
    // Example: with "Brief quer l" fitting of "Brief quer lang", the cut goes back to the blank
    // and gives "Brief quer". With no blank the cut stops at 3; min keeps it under a shorter
    // fitting length.
    return name.left(std::min(cut, length)).trimmed();
}

namespace {

// The print system's name for a printer, as people know it.
QString systemDeviceName(const QString& printer) {
    // Printers without a description show under their own name.
    const QString description = QPrinterInfo::printerInfo(printer).description();
    return description.isEmpty() ? printer : description;
}

QString sizeLine(const TLQPage& page) {
    return QString::number(CmToDisplayUnit(page.Width), 'f', 1) + QLatin1Char('x') +
           QString::number(CmToDisplayUnit(page.Height), 'f', 1);
}

}  // namespace

// ---- the window --------------------------------------------------------------------------------

TPPagesForm::TPPagesForm(const TPoolStepLink& link, QWidget* parent) : QWidget(parent), Link(link) {
    setObjectName(QStringLiteral("PPagesForm"));
    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("PoolPageTabs"));
    FTabs->setExpanding(false);
    FGrid = new TSetPoolGrid(this);
    FGrid->setObjectName(QStringLiteral("PoolPageGrid"));
    FGrid->RightOnRelease = true;
    FGrid->EnterOnRelease = true;
    FGrid->PaintCell = [this](QPainter& p, const TSetPoolGrid::TCellPaint& c) { PaintPage(p, c.Index, c.Cell, c.Writing); };
    FGrid->OnSelect = [this](int index) { SelectCell(index); };
    FGrid->OnRightButton = [this](int index, QPoint global) { RightButton(index, global); };
    FGrid->OnDoubleClick = [this](int) { DoubleClick(); };
    FGrid->OnEnter = [this] { Enter(); };
    FGrid->OnDelete = [this] { DeletePage(); };
    FGrid->OnStartDrag = [this](int index) { StartDrag(index); };

    FButtons = MakePoolButtons(this, {
        {"LoadBtn", 344, "Seitenformate laden |", Glyph(0), [this] { LoadSet(); }},
        {"SaveBtn", 345, "Seitenformate speichern |", Glyph(4), [this] { SaveSet(); }},
        {"TurnBtn", 346, "Seitenformate drehen |", ToolIcon(QStringLiteral("rotate")), [this] { Turn(); }},
        {"AddBtn", 347, "Seitenformat hinzufügen |", Glyph(10), [this] { AddPage(); }},
        {"EditBtn", 348, "Seitenformat bearbeiten |", Glyph(9), [this] { EditPage(); }},
        {"DelBtn", 349, "Seitenformat löschen |", Glyph(5), [this] { DeletePage(); }},
    });
    LayOutPoolWindow(this, FTabs, FGrid, FButtons, 1);

    // RightButton enables editing and deleting by position (actions 1 and 2), so this order must
    // stay.
    FPoolPopUp = new QMenu(this);
    FPoolPopUp->setObjectName(QStringLiteral("PoolPopUp"));
    FPoolPopUp->addAction(QStringLiteral("&Hinzufügen"), this, &TPPagesForm::AddPage);
    FPoolPopUp->addAction(QStringLiteral("&Bearbeiten"), this, &TPPagesForm::EditPage);
    FPoolPopUp->addAction(QStringLiteral("L&öschen"), this, &TPPagesForm::DeletePage);
    FPoolPopUp->addAction(QStringLiteral("&Laden"), this, &TPPagesForm::LoadSet);
    FPoolPopUp->addAction(QStringLiteral("&Speichern"), this, &TPPagesForm::SaveSet);
    FPoolPopup2 = new QMenu(this);
    FPoolPopup2->setObjectName(QStringLiteral("PoolPopup2"));
    FPoolPopup2->addAction(QStringLiteral("&Hinzufügen"), this, &TPPagesForm::AddPage);
    FPoolPopup2->addAction(QStringLiteral("&Laden"), this, &TPPagesForm::LoadSet);
    FPoolPopup2->addAction(QStringLiteral("&Speichern"), this, &TPPagesForm::SaveSet);
    // On printer tabs only the print form's printer properties are offered.
    FPrinterPop = new QMenu(this);
    FPrinterPop->setObjectName(QStringLiteral("PoolPrinterPop"));
    FPrinterPop->addAction(QStringLiteral("&Eigenschaften"), this, [this] { PrintForm().Properties(); });

    // While the tabs are rebuilt or set from code, the change is ignored here.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (!FChangingTabs) TabChanged(tab);
    });
    Relayout();
}

TPPagesForm::~TPPagesForm() = default;

void TPPagesForm::SetPrintForm(TPPrintForm* form) { FPrintForm = form; }

// Without an outside print form, the pool makes its own, hidden and a child of this form, once, on
// first use.
TPPrintForm& TPPagesForm::PrintForm() {
    if (FPrintForm) return *FPrintForm;
    if (!FOwnPrintForm) {
        FOwnPrintForm = new TPPrintForm(this);
        FOwnPrintForm->setObjectName(QStringLiteral("PagePoolPrintForm"));
        FOwnPrintForm->hide();
    }
    return *FOwnPrintForm;
}

QToolButton* TPPagesForm::Button(const char* name) const { return FButtons->findChild<QToolButton*>(QString::fromLatin1(name)); }

const TLQPage* TPPagesForm::CurrentPage() const { return FCurrent >= 0 && FCurrent < FList.Count() ? &FList[FCurrent] : nullptr; }

// The user tab is always the last one.
bool TPPagesForm::UserTabSelected() const { return FTabs->count() > 0 && FTabs->currentIndex() == FTabs->count() - 1; }

// A printer tab's data is its printer name; the user tab's is an empty string.
QString TPPagesForm::TabPrinter(int tab) const { return FTabs->tabData(tab).toString(); }

// The pool takes page formats only in step 2.
QAbstractButton* TPPagesForm::TakeButton() const { return Link.TakeButton ? Link.TakeButton(2) : nullptr; }

void TPPagesForm::SetBusy(bool on) const {
    if (Link.SetBusy) Link.SetBusy(on);
}

// ---- printer tabs -------------------------------------------------------------------------------

void TPPagesForm::RefreshPrinterTabs() {
    // The busy state covers the whole refresh. Printers come from InstalledPrinters when set, else
    // from TLQPrinter.
    SetBusy(true);
    QStringList printers;
    if (InstalledPrinters) printers = InstalledPrinters();
    else printers = TLQPrinter().Printers();
    // Captions come from DeviceName when set, else from the print system's description.
    const auto name = DeviceName ? DeviceName : std::function<QString(const QString&)>(systemDeviceName);
    const std::vector<TPrinterTab> tabs = PrinterTabs(printers, name);

    // Removing and adding tabs changes the current index, which without the guard would run
    // TabChanged for each step.
    FChangingTabs = true;
    while (FTabs->count() > 0) FTabs->removeTab(0);
    for (const TPrinterTab& t : tabs) FTabs->setTabData(FTabs->addTab(t.Caption), t.Printer);
    // The user tab goes last, with an empty printer, so UserTabSelected and TabPrinter hold.
    FTabs->setTabData(FTabs->addTab(LangString(1375)), QString());
    FChangingTabs = false;

    // The current printer's tab: its own, else the tab that shows its device name.
    const QString current = ApplicationPrinter().PrinterName.isEmpty() ? QPrinterInfo::defaultPrinterName()
                                                                        : ApplicationPrinter().PrinterName;
    // The exact printer name wins. Otherwise the tab with its caption is chosen, for a printer
    // that shares another's tab. Otherwise the first tab is used, or the user tab when there are
    // no printers.
    int tab = -1;
    for (int i = 0; i < int(tabs.size()) && tab < 0; ++i)
        if (tabs[std::size_t(i)].Printer == current) tab = i;
    for (int i = 0; i < int(tabs.size()) && tab < 0 && !current.isEmpty(); ++i)
        if (tabs[std::size_t(i)].Caption == name(current)) tab = i;
    if (tab < 0) tab = tabs.empty() ? FTabs->count() - 1 : 0;
    // The index is set under the guard and TabChanged runs once explicitly, so the list is filled
    // even when the index did not change.
    FChangingTabs = true;
    FTabs->setCurrentIndex(tab);
    FChangingTabs = false;
    TabChanged(tab);
    SetBusy(false);
}

void TPPagesForm::TabChanged(int tab) {
    if (tab < 0) return;
    SetBusy(true);
    // The new list comes in unturned, and clicking TurnBtn afterwards turns it again when the old
    // list was turned.
    const bool turned = FList.Landscape;
    int select = 0;
    // The user tab loads the default set file, which leaves the list empty when there is none.
    if (UserTabSelected()) {
        FList.Items.clear();
        if (!DefaultSetFile.isEmpty()) FList.Load(DefaultSetFile);
        FList.Modified = false;
        FUserShown = true;
    } else {
        // Leaving the user tab after changes asks (string 1006) and saves to the default set file
        // when agreed and one is named; either way the changes are dropped.
        if (FUserShown && FList.Modified && AskPoolWarning(LangString(1006)) && !DefaultSetFile.isEmpty())
            FList.Save(DefaultSetFile);
        FList.Modified = false;
        FUserShown = false;
        FList.Items.clear();
        TPPrintForm& panel = PrintForm();
        // When the printer cannot be chosen, the list stays empty and cell 0 is selected.
        if (panel.ChoosePrinter(TabPrinter(tab))) {
            for (const TPrinterPage& paper : panel.Papers().Items) {
                TLQPage page;
                page.Name = paper.Name;
                // Paper sizes are scaled by 0.01 into the list's units.
                page.Width = float(paper.Width * 0.01);
                page.Height = float(paper.Height * 0.01);
                FList.Items.push_back(page);
            }
            // The printer's current paper is preselected.
            select = panel.Papers().CurrentIndex();
        }
    }
    FList.Landscape = false;
    if (turned) Button("TurnBtn")->click();
    Relayout();
    // Selecting through the grid runs SelectCell, which in step 2 applies the format.
    FGrid->SelectIndex(select);
    SetBusy(false);
}

// ---- grid ------------------------------------------------------------------------------------

void TPPagesForm::Relayout() {
    // As in the other pools, the outline scale has a floor of 10, and FCurrent waits for the
    // grid's new selection.
    FLargestSide = 10;
    for (const TLQPage& p : FList.Items) FLargestSide = std::max({FLargestSide, p.Width, p.Height});
    FCurrent = -1;
    FGrid->SetColumnSetting(Options().PoolGridCols);
    FGrid->SetCount(FList.Count());
    FGrid->Relayout();
}

// Out-of-range indices, empty cells included, leave no current page.
void TPPagesForm::SelectCell(int index) {
    FCurrent = index >= 0 && index < FList.Count() ? index : -1;
    UpdateButtons();
    if (Link.UpdateCommands) Link.UpdateCommands();
    // The take button follows the selection and is clicked right away, so in step 2 each selection
    // applies its format.
    QAbstractButton* take = Step() == 2 ? TakeButton() : nullptr;
    if (take) {
        take->setEnabled(FCurrent >= 0);
        // Choosing a page format applies it.
        if (take->isEnabled()) take->click();
    }
}

void TPPagesForm::UpdateButtons() {
    const bool user = UserTabSelected();
    // Only the user's own set can be changed; editing and deleting also need a current page.
    for (const char* name : {"LoadBtn", "SaveBtn", "AddBtn"}) Button(name)->setEnabled(user);
    for (const char* name : {"EditBtn", "DelBtn"}) Button(name)->setEnabled(user && FCurrent >= 0);
}

void TPPagesForm::PaintPage(QPainter& painter, int index, const QRect& cell, const QColor& writing) {
    const TLQPage& page = FList[index];
    painter.setFont(TSetPoolGrid::LabelFont());
    painter.setPen(writing);
    const QFontMetrics fm(painter.font());
    const int h = fm.height();
    const int room = cell.width() - 8;
    // The name may use the cell width less 8 pixels.
    const QString name = ShortenPageName(page.Name, [&](const QString& s) { return fm.horizontalAdvance(s) <= room; });
    painter.drawText(QRect(cell.left(), cell.bottom() - 2 * h - 3, cell.width(), h), Qt::AlignHCenter | Qt::AlignTop, name);
    painter.drawText(QRect(cell.left(), cell.bottom() - h - 3, cell.width(), h), Qt::AlignHCenter | Qt::AlignTop,
                     sizeLine(page));

    const QRect inner = cell.adjusted(7, 7, -7, -7);
    const int w = inner.width();
    // Example: inner width 86 and FLargestSide 29.7 give an A4 page of 21 × 29.7 rw = 61 and rh =
    // 86.
    const int rw = Round(w * double(page.Width) / FLargestSide);
    const int rh = Round(w * double(page.Height) / FLargestSide);
    const QRect outline(inner.left() + (w - rw) / 2, inner.top() + (w - rh) / 2 - 3, rw, rh);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::white);
    painter.drawRect(outline);
    painter.setBrush(Qt::NoBrush);
}

// ---- mouse and keys ----------------------------------------------------------------------------

void TPPagesForm::RightButton(int index, QPoint global) {
    // On a printer tab any right click gets the properties menu. On the user tab a page gets
    // FPoolPopUp, with editing and deleting enabled only when one is current, and empty space gets
    // FPoolPopup2.
    if (!UserTabSelected()) FPrinterPop->popup(global);
    else if (index >= 0 && index < FList.Count()) {
        FPoolPopUp->actions().at(1)->setEnabled(FCurrent >= 0);
        FPoolPopUp->actions().at(2)->setEnabled(FCurrent >= 0);
        FPoolPopUp->popup(global);
    } else FPoolPopup2->popup(global);
}

// A double click on any cell clicks the page layout button when that is enabled.
void TPPagesForm::DoubleClick() {
    QAbstractButton* layout = Link.PageLayoutButton ? Link.PageLayoutButton() : nullptr;
    if (layout && layout->isEnabled()) layout->click();
}

void TPPagesForm::Enter() {
    QAbstractButton* take = Step() == 2 ? TakeButton() : nullptr;
    if (take && take->isEnabled()) take->click();
}

// FDragged serves the drag's duration; this payload also carries the format's name in UTF-8.
void TPPagesForm::StartDrag(int index) {
    if (index < 0 || index >= FList.Count()) return;
    FDragged = FList[index];
    RunSetPoolDrag(Link, [this] {
        auto* drag = new QDrag(FGrid);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kPageFormatMime), FDragged->Name.toUtf8());
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    });
    FDragged.reset();
}

// ---- commands -------------------------------------------------------------------------------------

void TPPagesForm::AddPage() {
    // The button's enabled state stands for the user tab, so the menu actions do nothing on
    // printer tabs.
    if (!Button("AddBtn")->isEnabled()) return;
    TPPagesEditDlg dialog(this);
    dialog.setWindowTitle(DialogCaption(Button("AddBtn")));
    // A new format starts with string 1036 as its name and the printer's page size.
    const TLQPage paper = TVorlage::PageFromPrinter();
    dialog.Page.Name = LangString(1036);
    dialog.Page.Width = paper.Width;
    dialog.Page.Height = paper.Height;
    if (dialog.Execute()) {
        FList.Items.push_back(dialog.Page);
        FList.Modified = true;
        Relayout();
        FGrid->SelectIndex(FList.Count() - 1);
    }
    FGrid->setFocus();
}

void TPPagesForm::EditPage() {
    if (!Button("EditBtn")->isEnabled() || !CurrentPage()) return;
    // The index is kept because Relayout clears FCurrent; the edited page is then selected again.
    const int index = FCurrent;
    TPPagesEditDlg dialog(this);
    dialog.setWindowTitle(DialogCaption(Button("EditBtn")));
    dialog.Page = FList[index];
    if (dialog.Execute()) {
        FList[index] = dialog.Page;
        Relayout();
        FGrid->SelectIndex(index);
        FList.Modified = true;
    }
    FGrid->setFocus();
}

void TPPagesForm::DeletePage() {
    // The enabled state requires the user tab and a current page; the question uses string 1037.
    if (!Button("DelBtn")->isEnabled() || !CurrentPage()) return;
    if (AskDeleteElement(1037, CurrentPage()->Name)) {
        FList.Items.erase(FList.Items.begin() + FCurrent);
        FList.Modified = true;
        Relayout();
    }
    FGrid->setFocus();
}

void TPPagesForm::Turn() {
    FList.Turn();
    Relayout();
}

// Set files of this pool use "qps"; DefaultSetFile goes to the loader, which may record the loaded
// file there.
void TPPagesForm::LoadSet() {
    if (!Button("LoadBtn")->isEnabled()) return;
    const QString path = AskSetFileToLoad(this, DialogCaption(Button("LoadBtn")), 1030, QStringLiteral("qps"));
    if (!path.isEmpty() && LoadSetReplacing(FList, path, &DefaultSetFile)) Relayout();
}

void TPPagesForm::SaveSet() {
    if (!Button("SaveBtn")->isEnabled()) return;
    // The dialog starts with the list's own file name, else the default set file.
    const QString path = AskSetFileToSave(this, DialogCaption(Button("SaveBtn")), 1030, QStringLiteral("qps"),
                                          FList.FileName.isEmpty() ? DefaultSetFile : FList.FileName);
    if (!path.isEmpty()) FList.Save(path);
}

// ---- showing -----------------------------------------------------------------------------------

void TPPagesForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page of width 0 changes nothing: it only tells the view that a page pool is out.
    if (FView && !FView->PageFormat()) FView->SetPageFormat(TLQPage{});
    // The grid is rebuilt on each show, since options such as the column setting may have changed
    // while hidden.
    Relayout();
}

void TPPagesForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Empty tells the view that no page pool is out.
    if (FView) FView->SetPageFormat(std::nullopt);
}

void TPPagesForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}
