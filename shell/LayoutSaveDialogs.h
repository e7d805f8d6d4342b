// The questions the save command asks before a layout is written: whether to replace an
// existing file, and, when images are not saved automatically, what to do with each image of
// the layout that has no file yet.
#pragma once

#include <QDialog>

#include <functional>

#include "model/LQLayoutSave.h"

class QLabel;
class QListWidget;
class QPushButton;

// Asks whether to replace `path`: text 1231 + path + 1232, Yes and No. True for Yes.
bool AskOverwrite(const QString& path, QWidget* parent = nullptr);

// "Layout: " + path: every image of the plan that is not saved yet, with its thumbnail and the
// file it will be saved as. "Speichern unter..." saves the selected image under another name,
// "Überspringen" leaves it unsaved (the layout keeps referring to the file it has), OK goes on
// with the save and "Abbrechen" cancels it. The plan is changed only by OK.
class TSaveImagesDlg : public QDialog {
    Q_OBJECT
public:
    TSaveImagesDlg(TLQLayoutSavePlan& plan, QWidget* parent = nullptr);

    QLabel* Prompt;
    QListWidget* List;
    QPushButton* SaveAsBtn;
    QPushButton* SkipBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // Asks for a file name (a save dialog titled text 1073 with the filter of text 1031,
    // proposing `proposed`); empty when cancelled.
    std::function<QString(const QString& proposed)> ChooseName;

private:
    struct TRow {
        TLQImageTarget* Target;
        QString Name;
        bool Save;
        bool Replace;
    };
    void ShowRow(int row);
    void SaveSelectedAs();
    void SkipSelected();
    void TakeRows();

    TLQLayoutSavePlan& FPlan;
    std::vector<TRow> FRows;
};

// Shows TSaveImagesDlg when the plan has images that are not saved; false when the user
// cancelled the save. True at once when every image is saved.
bool ReviewUnsavedImages(TLQLayoutSavePlan& plan, QWidget* parent = nullptr);
