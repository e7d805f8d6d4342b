/*
 * Builds the print step's buttons and hands printing, saving and the settings to callbacks.
 * Refresh enables Print and Save only when HasLayout answers true, and puts the printer's name
 * into Print's hint.
 */
#include "shell/SPrint.h"

#include <QPushButton>

#include "lang/LQLang.h"

TSPrintForm::TSPrintForm(QWidget* parent)
    : TStepForm(4, 445, QStringLiteral("Seite drucken und /oder Layout speichern"), 850, parent) {
    setObjectName(QStringLiteral("SPrintForm"));
    TakeButton()->hide();
    // Printing and saving are the main window's commands, guarded there.
    PrintBtn = Tagged(AddButton("PrintBtn", QStringLiteral("Drucken"), [this] {
        if (OnPrint) OnPrint();
        // Refresh runs after the print command, so the enabled state and the printer name in the
        // hint are read again.
        Refresh();
    }, false), 446);
    SaveBtn = Tagged(AddButton("SaveBtn", QStringLiteral("Layout speichern"), [this] {
        if (OnSave) OnSave();
    }, false), 447);
    BackBtn = Tagged(AddButton("BackBtn", QStringLiteral("Zurück"), [this] {
        if (ShowStep) ShowStep(3);
    }), 435);
    StartBtn = AddStartButton();
    SettingsBtn = Tagged(AddButton("SettingsBtn", QStringLiteral("Einstellungen"), [this] {
        if (OnSettings) OnSettings();
    }), 429);
}

void TSPrintForm::Refresh() {
    const bool layout = HasLayout && HasLayout();
    PrintBtn->setEnabled(layout);
    SaveBtn->setEnabled(layout);
    // The print button names the printer it prints on.
    const QString printer = PrinterName ? PrinterName() : QString();
    QString hint = LangString(1072);
    // Example: a printer named P gives text 1072 followed by " (P)". With no name, the hint is
    // text 1072 alone.
    if (!printer.isEmpty()) hint += QStringLiteral(" (") + printer + QLatin1Char(')');
    PrintBtn->setToolTip(hint);
}
