// The small edit dialogs of the format and text pools. Each returns true from Execute when
// confirmed with "OK"; "Abbrechen" and closing the window otherwise do not confirm.
#pragma once

#include <QDialog>

#include <optional>

#include "model/LQSets.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Bildformat einrichten": name (at most 10 characters), width and height in the display unit
// (0 to 100, two decimals). Works on its own format, which "OK" fills.
class TPFramesEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPFramesEditDlg(QWidget* parent = nullptr);
    TLQFrame Frame;  // the working format
    bool Execute();

private:
    QLineEdit* FName;
    QDoubleSpinBox* FWidth;
    QDoubleSpinBox* FHeight;
    QLabel* FWidthUnit;
    QLabel* FHeightUnit;
};

// "Textformat hinzufügen": a name; "OK" only while it is not empty.
class TPTextEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPTextEditDlg(QWidget* parent = nullptr);
    // Shows `name`; answers the entered name, or nothing when not confirmed.
    std::optional<QString> Execute(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* FName;
    QPushButton* FOk;
};
