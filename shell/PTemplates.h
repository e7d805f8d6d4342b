// TPTemplatesForm: the template pool (pool slot kind 0, the start step). One tab per category
// of the template folder, each a grid of its templates drawn as thumbnails. From it the user
// chooses a template to start from ("Auswahl" of the start step, double click, Enter, dragging
// onto the welcome view with kTemplateMime) and, in the start step, makes, imports, edits and
// deletes templates and deletes empty categories.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "model/LQTmpl.h"
#include "shell/PoolStepLink.h"

class QMenu;
class QTabBar;
class QToolButton;
class TSetPoolGrid;
class TVorlage;

// The first free template file name in `folder`: base + ".qts", else base + 1, 2, 3, … + ".qts".
QString FreeTemplateName(const QString& folder, const QString& base);

class TPTemplatesForm : public QWidget {
    Q_OBJECT
public:
    explicit TPTemplatesForm(const TPoolStepLink& link = {}, QWidget* parent = nullptr);
    ~TPTemplatesForm() override;

    TPoolStepLink Link;
    // The main window's abort request, asked between the files of an import. Empty: never.
    std::function<bool()> AbortRequested;

    // The layout view the templates are shown in, edited and started from.
    void SetLayoutView(TVorlage* view) { FView = view; }

    TLQTemplateList& List() { return FList; }
    // The category of the selected tab and the template at the current cell (null: none).
    TLQTemplatePage* CurrentCategory() const;
    TLQTemplate* CurrentTemplate() const;
    // The template of the running drag (for the welcome view's and the preview's drop).
    const TLQTemplate* DraggedTemplate() const { return FDragged; }

    // One tab per category in list order, the first selected, the grid on its first cell.
    void RebuildTabs();
    void Relayout();
    // The buttons of the start step (new, import, edit, delete) show only while it is shown:
    // the step machine calls this when the step changes (showing the pool does it too).
    void UpdateButtons();

    // ---- commands
    void NewTemplate();        // AddBtn "Neue Layoutvorlage anlegen"
    void ImportTemplates();    // LoadBtn "Layoutvorlage importieren"
    // Imports `files` into the current category (the work behind the import dialog).
    void ImportFiles(const QStringList& files);
    void EditTemplate();       // EditBtn "Layoutvorlage bearbeiten", PTPEdit
    void ShowTemplate();       // PTPPreview "An&zeigen"
    void Take();               // PTPTake "&Auswählen": the start step's "Auswahl"
    void DeleteCurrent();      // DelBtn, the Delete key: the template, or the empty category

    QTabBar* Tabs() const { return FTabs; }
    // The category tabs with their grid, in one panel (the layout choice dialog borrows it).
    QWidget* CategoryTabs() const { return FTabsPanel; }
    TSetPoolGrid* Grid() const { return FGrid; }
    QToolButton* Button(const char* name) const;
    QMenu* PoolTmplPopUp() const { return FPopUp; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SelectCell(int index);
    void RightButton(int index, QPoint global);
    void StartDrag(int index);
    QAbstractButton* TakeButton() const;
    bool TakeEnabled() const;
    bool StartStep() const;
    QString CategoryFolder() const;
    void ShowWelcomeEmpty();

    TLQTemplateList FList;
    int FCurrent = -1;
    const TLQTemplate* FDragged = nullptr;
    TVorlage* FView = nullptr;
    QWidget* FTabsPanel;
    QTabBar* FTabs;
    TSetPoolGrid* FGrid;
    QWidget* FButtons;
    QMenu* FPopUp;
};
