// The warning at start when a data folder or file of the configuration is missing.
#pragma once

#include <QDialog>

#include "shell/Configuration.h"

class QLabel;
class QPushButton;

// "Warnung": the missing path and what the three buttons do. "Standard" is the default button,
// "Ignorieren" the cancel button (Escape).
class TDlgStartFiles : public QDialog {
    Q_OBJECT
public:
    enum TChoice { Standard, Choose, Ignore };

    TDlgStartFiles(TDataKind kind, const QString& path, QWidget* parent = nullptr);
    TChoice Choice() const { return FChoice; }

    QLabel* Message;
    QPushButton* StandardBtn;
    QPushButton* ChooseBtn;
    QPushButton* IgnoreBtn;

private:
    TChoice FChoice = Ignore;
};

// Shows TDlgStartFiles for the missing `path` and answers the path to use: the default, one
// the user chooses (empty when that dialog is cancelled), or empty.
QString AskForDataPath(TDataKind kind, const QString& path, QWidget* parent);
