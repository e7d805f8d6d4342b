// The program's one top-level window. Its regions, menus and command tables grow here; for
// now it is the titled frame that start-up opens.
#pragma once

#include <QMainWindow>

inline const QString kApplicationTitle = QStringLiteral("Lumenquiltworks 98");

// Loads the language catalog chosen by `choice` (a code or a catalog file; empty: the
// environment, else German) for the whole program: the texts, Qt's own translation for the
// catalog's language, and the words the document model uses. False (after the message) when
// no catalog can be loaded: the program must then end.
bool LoadProgramLanguage(const QString& choice);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};
