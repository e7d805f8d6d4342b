#include "shell/Main.h"

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "shell/LQLangForm.h"

bool LoadProgramLanguage(const QString& choice) {
    SetLanguageChoice(choice);
    if (!LoadLanguageLibrary()) return false;
    InstallQtTranslations(LanguageCodeOfCatalog(LanguageLibraryPath()));
    TakeModelWordsFromLanguage();
    return true;
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kApplicationTitle);
    resize(1024, 720);
}
