// TStepForm: what every step form of the layout assistant has in common. A step form is a
// small borderless form that the main window puts into its step slot while its step is shown:
// a headline, an "Info" button that opens the step's help, an "Auswahl" button ("TakeBtn",
// which assigns the object selected in the pool and which "Objekt zu&weisen" clicks) and the
// step's own buttons below.
#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TStepForm : public QWidget {
public:
    // `headlineTag`: the language tag of the headline.
    TStepForm(int step, int headlineTag, const QString& headline, int helpContext, QWidget* parent = nullptr);

    // Gives `control` its language tag: the main window's first show puts the catalog's caption
    // and hint on it (tags 420 to 477, docs/language-texts.md); the built-in texts are German.
    template <class Control>
    static Control* Tagged(Control* control, int tag) {
        SetTag(control, tag);
        return control;
    }
    static void SetTag(QObject* control, int tag);

    int Step() const { return FStep; }
    int HelpContext() const { return FHelpContext; }
    QPushButton* TakeButton() const { return FTakeBtn; }
    QPushButton* InfoButton() const { return FInfoBtn; }
    // The enabled state of the buttons, recomputed from the layout view and the pools.
    virtual void Refresh() {}
    // Runs when the step is shown, and again when the shown step is shown once more.
    virtual void StepShown() { Refresh(); }
    // The start step keeps the layout preview in the layout slot while its "Vorschau" is ticked.
    virtual bool KeepsLayoutPreview() const { return false; }
    // What "Auswahl" does ("Objekt zu&weisen" calls it too).
    virtual void Take() {}

    // Runs what a button of the form does. The main window runs it as a command: refused
    // while another command runs (a nested event loop of a progress, a dialog or a drag).
    // Empty: it just runs.
    std::function<bool(const std::function<void()>&)> Runner;
    void Run(const std::function<void()>& action);
    // The main window's step switch and the question before the layout is left.
    std::function<void(int step)> ShowStep;
    std::function<bool()> QuerySaveLayout;

protected:
    // A push button named `name` in the form's button column, calling `clicked` through Run
    // (`guarded`), or directly when what it calls is a command of its own.
    QPushButton* AddButton(const char* name, const QString& caption, std::function<void()> clicked, bool guarded = true);
    QVBoxLayout* Column() const { return FColumn; }
    // "Start" (the question, then step 1) and "Fertig" (step 4) of the layout steps.
    QPushButton* AddStartButton();
    QPushButton* AddDoneButton();
    // "Löschen" of the steps that edit areas: runs `deleteSelection`, then refreshes the form.
    QPushButton* AddDeleteButton(std::function<void()> deleteSelection);

private:
    int FStep;
    int FHelpContext;
    QLabel* FHeadline = nullptr;
    QPushButton* FInfoBtn = nullptr;
    QPushButton* FTakeBtn = nullptr;
    QVBoxLayout* FColumn = nullptr;
};
