// TPPagesEditDlg: "Seitenformat einrichten", the page pool's dialog for a page format's name
// and size. It shows the size in the display unit and stores it back in centimetres.
#pragma once

#include <QDialog>

#include "model/LQSets.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;

class TPPagesEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPPagesEditDlg(QWidget* parent = nullptr);

    // The working page: the caller fills it before Execute and reads it after a confirmation.
    // Only the name, width and height are edited; the other fields stay as they were.
    TLQPage Page;
    // Shows the working page; on "OK" stores the fields into it and answers true. "Abbrechen"
    // and closing the window leave the working page as it was.
    bool Execute();

    QLineEdit* NameEdt;
    QDoubleSpinBox* WidthEdt;
    QDoubleSpinBox* HeightEdt;
    QLabel* WidthLbl;
    QLabel* HeightLbl;
};
