/*
 * Builds the two pool edit dialogs from shared helpers: an OK/Abbrechen button box wired to accept
 * and reject, a name field capped at ten characters, and measure spin boxes. TPFramesEditDlg
 * copies its Frame into the fields in the display unit and runs modally. Only on OK does it write
 * the fields back, converted to centimetres. TPTextEditDlg keeps OK disabled while the name is
 * empty and answers the name only when it is confirmed and not empty. Both dialogs size and centre
 * themselves on their screen just before exec.
 */
#include "shell/PoolEditDlgs.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "model/LQMeasures.h"

namespace {

// The OK button is named "OkBtn" because TPTextEditDlg looks it up by that name to enable and
// disable it; as the default button it is the one Enter triggers.
QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QLineEdit* nameEdit(QDialog* dialog) {
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("NameEdt"));
    edit->setMaxLength(10);
    return edit;
}

// Values are in the display unit, from 0 to 100 in steps of 0.1 with two decimals; the spin box
// keeps any set value within that range.
QDoubleSpinBox* measureEdit(QDialog* dialog, const char* name) {
    auto* edit = new QDoubleSpinBox(dialog);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setRange(0, 100);
    edit->setSingleStep(0.1);
    edit->setDecimals(2);
    return edit;
}

// adjustSize comes first so that rect() is the final size. The dialog's centre then goes onto the
// centre of the screen's available area: 1920x1040 available and a 300x120 dialog put it at (811,
// 461). Without a screen the dialog stays where it is.
void centreOnScreen(QDialog* dialog) {
    if (const QScreen* screen = dialog->screen()) {
        dialog->adjustSize();
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    }
}

}  // namespace

// Name spans two columns on row 0, width and height sit with their unit labels on rows 1 and 2,
// and the buttons span row 3; each label's buddy lets its & shortcut focus the field.
TPFramesEditDlg::TPFramesEditDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PFramesEditDlg"));
    setWindowTitle(QStringLiteral("Bildformat einrichten"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    FName = nameEdit(this);
    FWidth = measureEdit(this, "WidthEdt");
    FHeight = measureEdit(this, "HeightEdt");
    FWidthUnit = new QLabel(this);
    FWidthUnit->setObjectName(QStringLiteral("WidthLbl"));
    FHeightUnit = new QLabel(this);
    FHeightUnit->setObjectName(QStringLiteral("HeightLbl"));
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("&Name:"), FName), 0, 0);
    grid->addWidget(FName, 0, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("&Breite:"), FWidth), 1, 0);
    grid->addWidget(FWidth, 1, 1);
    grid->addWidget(FWidthUnit, 1, 2);
    grid->addWidget(label(QStringLiteral("Höh&e:"), FHeight), 2, 0);
    grid->addWidget(FHeight, 2, 1);
    grid->addWidget(FHeightUnit, 2, 2);
    grid->addWidget(okCancel(this), 3, 0, 1, 3);
}

bool TPFramesEditDlg::Execute() {
    // A DisplayUnit setting of 2 labels the fields "inch"; any other value labels them "cm".
    const QString unit = ModelSettings().DisplayUnit == 2 ? QStringLiteral("inch") : QStringLiteral("cm");
    FWidthUnit->setText(unit);
    FHeightUnit->setText(unit);
    FName->setText(Frame.Name);
    // Frame holds centimetres; the fields show the converted values and are converted back only on
    // OK.
    FWidth->setValue(CmToDisplayUnit(Frame.Width));
    FHeight->setValue(CmToDisplayUnit(Frame.Height));
    centreOnScreen(this);
    // On Abbrechen or closing the window, Frame stays as it was.
    if (exec() != QDialog::Accepted) return false;
    Frame.Name = FName->text();
    Frame.Width = float(DisplayUnitToCm(FWidth->value()));
    Frame.Height = float(DisplayUnitToCm(FHeight->value()));
    return true;
}

// FOk is found by the object name okCancel gave it, and the textChanged hook keeps it disabled
// while the name is empty.
TPTextEditDlg::TPTextEditDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PTextEditDlg"));
    setWindowTitle(QStringLiteral("Textformat hinzufügen"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    FName = nameEdit(this);
    auto* label = new QLabel(QStringLiteral("&Name:"), this);
    label->setBuddy(FName);
    grid->addWidget(label, 0, 0);
    grid->addWidget(FName, 0, 1);
    QDialogButtonBox* box = okCancel(this);
    FOk = box->findChild<QPushButton*>(QStringLiteral("OkBtn"));
    grid->addWidget(box, 1, 0, 1, 2);
    connect(FName, &QLineEdit::textChanged, this, [this](const QString& text) { FOk->setEnabled(!text.isEmpty()); });
}

std::optional<QString> TPTextEditDlg::Execute(const QString& name) {
    FName->setText(name);
    // textChanged fires only when the text changes, so the enabled state for the initial name is
    // set here directly.
    FOk->setEnabled(!name.isEmpty());
    centreOnScreen(this);
    // An empty name answers nothing even when the dialog was accepted.
    if (exec() != QDialog::Accepted || FName->text().isEmpty()) return std::nullopt;
    return FName->text();
}

// Focus goes to the name once the dialog is visible, so typing starts there.
void TPTextEditDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FName->setFocus();
}
