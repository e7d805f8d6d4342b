/*
 * Implements the template pool: a tab bar of categories above a TSetPoolGrid whose cells draw the
 * templates of the selected category. The grid's callbacks send selection, right click, double
 * click, Enter, Delete and drags back into the form, where the tab index picks the category and
 * FCurrent picks the template in it. In the start step, selecting a cell also drives the layout
 * view and the step's take button, either loading the template into the preview or going back to
 * the welcome view. The commands work on files under Options().TemplatesFolder plus the category
 * name; an import reloads the whole list from disk and rebuilds the tabs.
 */
#include "shell/PTemplates.h"

#include <QAbstractButton>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "platform/MessageSink.h"
#include "printing/LQTmplPrint.h"
#include "shell/Configuration.h"
#include "shell/LQIcons.h"
#include "shell/LQLangForm.h"
#include "shell/SetPoolParts.h"
#include "shell/SetPoolGrid.h"
#include "shell/ULPrev.h"
#include "view/Vorlage.h"

// Tries names until one is free, e.g. folder "/t" and base "A": "/t/A.qts", then "/t/A1.qts",
// "/t/A2.qts" and so on.
QString FreeTemplateName(const QString& folder, const QString& base) {
    const QString stem = folder + QLatin1Char('/') + base;
    QString name = stem + QStringLiteral(".qts");
    for (int n = 1; QFileInfo::exists(name); ++n) name = stem + QString::number(n) + QStringLiteral(".qts");
    return name;
}

TPTemplatesForm::TPTemplatesForm(const TPoolStepLink& link, QWidget* parent) : QWidget(parent), Link(link) {
    setObjectName(QStringLiteral("PTemplatesForm"));
    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("PoolTmplTabs"));
    FTabs->setExpanding(false);
    FGrid = new TSetPoolGrid(this);
    FGrid->setObjectName(QStringLiteral("PoolTmplGrid"));
    FGrid->EmptyInset = 8;
    FGrid->EmptyTextWidth = 58;
    // An index outside the current category draws nothing; the cell is shrunk by 2 pixels on each
    // side before the template is drawn.
    FGrid->PaintCell = [this](QPainter& p, const TSetPoolGrid::TCellPaint& c) {
        const TLQTemplatePage* category = CurrentCategory();
        if (!category || c.Index < 0 || c.Index >= int(category->Templates.size())) return;
        DrawTemplate(p, *category->Templates[std::size_t(c.Index)], c.Cell.adjusted(2, 2, -2, -2), TLQDrawMode::Schematic,
                     c.Fill);
    };
    FGrid->OnSelect = [this](int index) { SelectCell(index); };
    FGrid->OnRightButton = [this](int index, QPoint global) { RightButton(index, global); };
    // Takes only on the cell that is already current and holds a template, so a double click on an
    // empty place does nothing.
    FGrid->OnDoubleClick = [this](int index) {
        if (index == FCurrent && CurrentTemplate()) Take();
    };
    // Enter takes only in the start step and only while that step's take button is enabled.
    FGrid->OnEnter = [this] {
        if (StartStep() && TakeEnabled()) Take();
    };
    // The Delete key follows DelBtn, which UpdateButtons shows only in the start step.
    FGrid->OnDelete = [this] {
        if (Button("DelBtn")->isVisible()) DeleteCurrent();
    };
    FGrid->OnStartDrag = [this](int index) { StartDrag(index); };

    FButtons = MakePoolButtons(this, {
        {"AddBtn", 340, "Neue Layoutvorlage anlegen|", Glyph(10), [this] { NewTemplate(); }},
        {"LoadBtn", 341, "Layoutvorlage importieren |", Glyph(0), [this] { ImportTemplates(); }},
        {"EditBtn", 342, "Layoutvorlage bearbeiten |", Glyph(9), [this] { EditTemplate(); }},
        {"DelBtn", 343, "Layoutvorlage löschen |", Glyph(5), [this] { DeleteCurrent(); }},
    });
    // The category tabs and their grid share one panel: the layout choice dialog borrows it.
    FTabsPanel = new QWidget(this);
    FTabsPanel->setObjectName(QStringLiteral("PoolTmplTabsPanel"));
    auto* tabsLayout = new QVBoxLayout(FTabsPanel);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->setSpacing(0);
    tabsLayout->addWidget(FTabs);
    tabsLayout->addWidget(FGrid, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 10);
    layout->setSpacing(0);
    layout->addWidget(FTabsPanel, 1);
    layout->addWidget(FButtons);

    FPopUp = new QMenu(this);
    FPopUp->setObjectName(QStringLiteral("PoolTmplPopUp"));
    FPopUp->addAction(QStringLiteral("&Auswählen"), this, &TPTemplatesForm::Take)->setObjectName(QStringLiteral("PTPTake"));
    FPopUp->addAction(QStringLiteral("An&zeigen"), this, &TPTemplatesForm::ShowTemplate)
        ->setObjectName(QStringLiteral("PTPPreview"));
    FPopUp->addAction(QStringLiteral("&Bearbeiten"), this, &TPTemplatesForm::EditTemplate)
        ->setObjectName(QStringLiteral("PTPEdit"));

    // A new tab refits the grid to that category's template count and moves the selection to the
    // first cell.
    connect(FTabs, &QTabBar::currentChanged, this, [this] {
        Relayout();
        FGrid->SelectIndex(0);
    });
    UpdateButtons();
    Relayout();
}

TPTemplatesForm::~TPTemplatesForm() = default;

QToolButton* TPTemplatesForm::Button(const char* name) const { return FButtons->findChild<QToolButton*>(QString::fromLatin1(name)); }

// The tab index is the category's position in FList.Categories because RebuildTabs adds one tab
// per category in list order; no tab (-1) gives null.
TLQTemplatePage* TPTemplatesForm::CurrentCategory() const {
    const int tab = FTabs->currentIndex();
    return tab >= 0 && tab < int(FList.Categories.size()) ? FList.Categories[std::size_t(tab)].get() : nullptr;
}

// Null when there is no category or FCurrent is -1 or past the category's templates.
TLQTemplate* TPTemplatesForm::CurrentTemplate() const {
    const TLQTemplatePage* category = CurrentCategory();
    return category && FCurrent >= 0 && FCurrent < int(category->Templates.size()) ? category->Templates[std::size_t(FCurrent)].get()
                                                                                   : nullptr;
}

// The take button of step 1, the same step StartStep tests for.
QAbstractButton* TPTemplatesForm::TakeButton() const { return Link.TakeButton ? Link.TakeButton(1) : nullptr; }

bool TPTemplatesForm::TakeEnabled() const {
    const QAbstractButton* take = TakeButton();
    return take && take->isEnabled();
}

bool TPTemplatesForm::StartStep() const { return Link.CurrentStep && Link.CurrentStep() == 1; }

// With no category the path ends in the separator; e.g. a templates folder "/x" and category "A"
// give "/x/A".
QString TPTemplatesForm::CategoryFolder() const {
    const TLQTemplatePage* category = CurrentCategory();
    return Options().TemplatesFolder + QLatin1Char('/') + (category ? category->Name : QString());
}

// ---- tabs and grid ------------------------------------------------------------------------------

void TPTemplatesForm::RebuildTabs() {
    // Blocking the tab bar's signals keeps each removal and addition from firing currentChanged;
    // the layout and the first cell are set once below instead.
    const QSignalBlocker quiet(FTabs);
    while (FTabs->count() > 0) FTabs->removeTab(0);
    for (const auto& category : FList.Categories) FTabs->addTab(category->Name);
    // With no categories the tab index is -1, so CurrentCategory is null and the grid gets no
    // cells.
    FTabs->setCurrentIndex(FList.Categories.empty() ? -1 : 0);
    Relayout();
    FGrid->SelectIndex(0);
}

void TPTemplatesForm::Relayout() {
    const TLQTemplatePage* category = CurrentCategory();
    // The column option is read on each relayout, so a changed option shows at the next one.
    FGrid->SetColumnSetting(Options().PoolGridCols);
    FGrid->SetCount(category ? int(category->Templates.size()) : 0);
    FGrid->Relayout();
}

void TPTemplatesForm::UpdateButtons() {
    const bool start = StartStep();
    for (const char* name : {"AddBtn", "LoadBtn", "EditBtn", "DelBtn"}) Button(name)->setVisible(start);
}

void TPTemplatesForm::SelectCell(int index) {
    const TLQTemplatePage* category = CurrentCategory();
    // FCurrent is kept in every step, so the commands see the selection even when the view is not
    // updated below.
    FCurrent = category && index >= 0 && index < int(category->Templates.size()) ? index : -1;
    if (!StartStep() || !FView) return;
    const TLQTemplate* t = CurrentTemplate();
    QAbstractButton* take = TakeButton();
    // No template at the cell: taking is disabled and, unless the welcome view already shows, the
    // view is emptied and the welcome view comes back.
    if (!t) {
        if (take) take->setEnabled(false);
        if (!(Link.WelcomeShown && Link.WelcomeShown())) ShowWelcomeEmpty();
        return;
    }
    // The view already holds this template's file: nothing changes, not even the take button.
    if (FView->HasTemplate() && FView->Template().FileName == t->FileName) return;
    if (take) take->setEnabled(true);
    // With the preview ticked, selecting loads the template and brings up the preview if it is not
    // shown.
    if (Link.PreviewTicked && Link.PreviewTicked()) {
        FView->LoadTemplate(*t, false);
        if (!(Link.ShownPreview && Link.ShownPreview()) && Link.ShowPreview) Link.ShowPreview();
        return;
    }
    // Without the preview, the welcome view stays if shown; a view holding a template of the same
    // name is left alone.
    if (Link.WelcomeShown && Link.WelcomeShown()) return;
    if (FView->HasTemplate() && FView->Template().Name == t->Name) return;
    ShowWelcomeEmpty();
}

// The layout slot back to the welcome view, the layout view emptied.
void TPTemplatesForm::ShowWelcomeEmpty() {
    if (Link.ShowWelcome) Link.ShowWelcome();
    if (FView) FView->ClearTemplate();
}

// ---- mouse ---------------------------------------------------------------------------------------

void TPTemplatesForm::RightButton(int index, QPoint global) {
    // The menu opens only for a right click on the current cell while it holds a template.
    if (index != FCurrent || !CurrentTemplate()) return;
    const bool take = StartStep() && TakeEnabled();
    // Showing is offered only when taking is possible and the preview is not ticked, as a ticked
    // preview already shows the selection.
    const bool preview = take && !(Link.PreviewTicked && Link.PreviewTicked());
    FPopUp->findChild<QAction*>(QStringLiteral("PTPTake"))->setEnabled(take);
    FPopUp->findChild<QAction*>(QStringLiteral("PTPPreview"))->setEnabled(preview);
    FPopUp->findChild<QAction*>(QStringLiteral("PTPEdit"))->setEnabled(StartStep());
    FPopUp->popup(global);
}

void TPTemplatesForm::StartDrag(int index) {
    const TLQTemplatePage* category = CurrentCategory();
    if (!category || index < 0 || index >= int(category->Templates.size())) return;
    // FDragged points into the category for as long as the blocking exec runs, so a drop target
    // can read DraggedTemplate; the payload carries only the name.
    FDragged = category->Templates[std::size_t(index)].get();
    auto* drag = new QDrag(FGrid);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kTemplateMime), FDragged->Name.toUtf8());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    FDragged = nullptr;
}

// ---- commands -------------------------------------------------------------------------------------

void TPTemplatesForm::Take() {
    // Goes through the step's take button, so taking happens only when that button is enabled and
    // runs whatever its click does.
    if (QAbstractButton* take = TakeButton(); take && take->isEnabled()) take->click();
}

void TPTemplatesForm::NewTemplate() {
    if (!FView || !CurrentCategory()) return;
    // The new layout gets a file name that is free in the current category's folder, built from
    // ModelSettings().NewWord, before step 2 opens.
    FView->NewLayout();
    FView->Template().FileName = FreeTemplateName(CategoryFolder(), ModelSettings().NewWord);
    if (Link.ShowStep) Link.ShowStep(2);
}

void TPTemplatesForm::EditTemplate() {
    const TLQTemplate* t = CurrentTemplate();
    if (!FView || !t) return;
    FView->LoadTemplate(*t, false);
    if (Link.ShowStep) Link.ShowStep(3);
}

void TPTemplatesForm::ShowTemplate() {
    const TLQTemplate* t = CurrentTemplate();
    if (!FView || !t) return;
    FView->LoadTemplate(*t, true);
    if (!(Link.ShownPreview && Link.ShownPreview()) && Link.ShowPreview) Link.ShowPreview();
}

void TPTemplatesForm::ImportTemplates() {
    if (!CurrentCategory()) return;
    // The dialog allows several existing files and preselects "*.qlt".
    QFileDialog dialog(this, DialogCaption(Button("LoadBtn")), LastLayoutFolder());
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(QtNameFilters(LangString(1043)));
    dialog.selectFile(QStringLiteral("*.qlt"));
    if (dialog.exec() != QDialog::Accepted) return;
    ImportFiles(dialog.selectedFiles());
}

void TPTemplatesForm::ImportFiles(const QStringList& files) {
    if (!CurrentCategory() || files.isEmpty()) return;
    if (Link.SetBusy) Link.SetBusy(true);
    const QString folder = CategoryFolder();
    for (const QString& file : files) {
        // The abort request is checked before each file; files already written stay written.
        if (AbortRequested && AbortRequested()) break;
        TLQTemplate layout;
        // A file that cannot be read is skipped.
        if (!layout.LoadFromFile(file, true)) continue;
        // A template that cannot be written is left out; the next file is imported all the same.
        QString errorText;
        // Saving under a free name built from the source file's base name means an existing
        // template of that name is never overwritten.
        layout.SaveToFile(FreeTemplateName(folder, QFileInfo(file).completeBaseName()), 2, errorText);
    }
    if (Link.SetBusy) Link.SetBusy(false);
    // The tab is remembered because RebuildTabs selects the first one; it is restored only if that
    // many tabs still exist after the reload and sort.
    const int tab = FTabs->currentIndex();
    FList.LoadFolder(Options().TemplatesFolder);
    FList.Sort();
    RebuildTabs();
    if (tab < FTabs->count()) FTabs->setCurrentIndex(tab);
}

void TPTemplatesForm::DeleteCurrent() {
    TLQTemplatePage* category = CurrentCategory();
    if (!category) return;
    if (const TLQTemplate* t = CurrentTemplate()) {
        // The user can refuse; then nothing is removed.
        if (!AskDeleteElement(1038, t->FileName)) return;
        // A file that stays would bring the template back at the next start: it is kept then.
        QFile file(t->FileName);
        // A file already gone counts as removed; a failed removal shows the file name and error
        // and leaves the template in the list.
        if (file.exists() && !file.remove()) {
            lqp::showMessage((t->FileName + QLatin1Char('\n') + file.errorString()).toStdString(), {}, lqp::MsgIcon::Error);
            return;
        }
        category->Templates.erase(category->Templates.begin() + FCurrent);
        Relayout();
        return;
    }
    // Without a template at the cell the command deletes the category itself, after a warning.
    if (!AskPoolWarning(LangString(1217))) return;
    // QDir::rmdir removes only an empty folder, so a category that still holds files stays and the
    // error message is shown.
    if (!QDir().rmdir(Options().TemplatesFolder + QLatin1Char('/') + category->Name)) {
        lqp::showMessage(LangString(1218).toStdString(), {}, lqp::MsgIcon::Error);
        return;
    }
    // The current tab index is the category's position in the list, as CurrentCategory relies on.
    FList.Categories.erase(FList.Categories.begin() + FTabs->currentIndex());
    RebuildTabs();
}

// ---- showing -----------------------------------------------------------------------------------

void TPTemplatesForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The step may have changed while the pool was hidden, so the buttons are set again on each
    // showing.
    UpdateButtons();
    Relayout();
}

void TPTemplatesForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}
