/*
 * Builds and runs the modal dialog that edits one page format's name, width and height. Execute
 * copies the working page into the fields, converting its centimetres into the display unit, and
 * only after "OK" reads the fields back, converting to centimetres again. The unit labels and the
 * name's length limit are set on each Execute, so a display unit changed between two calls is
 * shown.
 */
#include "shell/PPagesEditDlg.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "model/LQMeasures.h"

namespace {

// One side's spin box: 0 to 100 display units in steps of 0.1 with two decimals; setValue clamps a
// larger size to 100, which is what "OK" then stores.
QDoubleSpinBox* sizeEdit(const char* name) {
    auto* e = new QDoubleSpinBox;
    e->setObjectName(QString::fromLatin1(name));
    e->setRange(0, 100);
    e->setSingleStep(0.1);
    e->setDecimals(2);
    return e;
}

// The spin box takes the row's stretch and the unit label sits after it at its own width; zero
// margins keep the row aligned with the name field.
QWidget* withUnit(QDoubleSpinBox* edit, QLabel* unit) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    layout->addWidget(unit);
    return row;
}

}  // namespace

TPPagesEditDlg::TPPagesEditDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PPagesEditDlg"));
    setWindowTitle(QStringLiteral("Seitenformat einrichten"));
    setModal(true);
    NameEdt = new QLineEdit;
    NameEdt->setObjectName(QStringLiteral("NameEdt"));
    // Only a first limit: Execute widens it to the length of the page's name.
    NameEdt->setMaxLength(10);
    WidthEdt = sizeEdit("WidthEdt");
    HeightEdt = sizeEdit("HeightEdt");
    WidthLbl = new QLabel;
    WidthLbl->setObjectName(QStringLiteral("WidthLbl"));
    HeightLbl = new QLabel;
    HeightLbl->setObjectName(QStringLiteral("HeightLbl"));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Name:"), NameEdt);
    form->addRow(QStringLiteral("&Breite:"), withUnit(WidthEdt, WidthLbl));
    form->addRow(QStringLiteral("Höh&e:"), withUnit(HeightEdt, HeightLbl));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("OKBtn"));
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

bool TPPagesEditDlg::Execute() {
    // Display unit 2 shows "inch"; every other value shows "cm", matching what CmToDisplayUnit and
    // DisplayUnitToCm convert.
    const QString unit = ModelSettings().DisplayUnit == 2 ? QStringLiteral("inch") : QStringLiteral("cm");
    WidthLbl->setText(unit);
    HeightLbl->setText(unit);
    // Names are typed with at most 10 characters; a longer one (a printer's paper) is kept.
    NameEdt->setMaxLength(std::max(10, int(Page.Name.size())));
    NameEdt->setText(Page.Name);
    WidthEdt->setValue(CmToDisplayUnit(Page.Width));
    HeightEdt->setValue(CmToDisplayUnit(Page.Height));
    // On rejection the fields are not read, so Page keeps the values it was given.
    if (exec() != QDialog::Accepted) return false;
    Page.Name = NameEdt->text();
    Page.Width = float(DisplayUnitToCm(WidthEdt->value()));
    Page.Height = float(DisplayUnitToCm(HeightEdt->value()));
    return true;
}
