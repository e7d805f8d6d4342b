/*
 * Builds a dialog with one row per control that the source reports through Controls(). Integers
 * get a slider and a spin box, booleans a check box, menus a combo box, and buttons a push button.
 * Each edit goes straight to SetControl with the control's id, without an apply step. FEditors is
 * kept in the same order as FControls, so resetAll pairs them by index. A second dialog lists
 * frame sizes and answers the chosen one.
 */
#include "capture/VideoControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The tag of a control (its texts are tag × 10 + 10000 in the catalogs).
void tag(QObject* o, int t) { o->setProperty("tag", t); }

}  // namespace

// The controls are read once here; the editors show the values as they were at construction.
TLQVideoControlsDlg::TLQVideoControlsDlg(TLQFrameSource& source, QWidget* parent)
    : QDialog(parent), FSource(source), FControls(source.Controls()) {
    setObjectName(QStringLiteral("VideoControlsDlg"));
    setWindowTitle(QStringLiteral("Einstellungen der Videoquelle"));
    tag(this, 268);
    build();
}

void TLQVideoControlsDlg::build() {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (const TLQVideoControl& c : FControls) {
        QWidget* editor = nullptr;
        const std::uint32_t id = c.Id;
        switch (c.Type) {
        case TLQVideoControl::Integer: {
            auto* row = new QWidget(this);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* slider = new QSlider(Qt::Horizontal, row);
            auto* spin = new QSpinBox(row);
            slider->setRange(c.Minimum, c.Maximum);
            spin->setRange(c.Minimum, c.Maximum);
            slider->setSingleStep(c.Step);
            spin->setSingleStep(c.Step);
            slider->setValue(c.Value);
            spin->setValue(c.Value);
            h->addWidget(slider, 1);
            h->addWidget(spin);
            // Connected only after the initial values are set, so building the dialog sends
            // nothing. The two widgets mirror each other and only the spin box forwards, so one
            // slider move sends one SetControl.
            connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
            connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
            connect(spin, &QSpinBox::valueChanged, this, [this, id](int v) { FSource.SetControl(id, v); });
            // The name goes on the spin box rather than on its row, so the check below leaves the
            // row unnamed.
            spin->setObjectName(QStringLiteral("control%1").arg(id));
            editor = row;
            break;
        }
        case TLQVideoControl::Boolean: {
            auto* box = new QCheckBox(this);
            box->setChecked(c.Value != 0);
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { FSource.SetControl(id, on ? 1 : 0); });
            editor = box;
            break;
        }
        case TLQVideoControl::Menu: {
            auto* box = new QComboBox(this);
            // Menu item v sits at index v − Minimum; value() gives an empty string beyond the
            // list. Minimum 0, Maximum 3 and items "a", "", "c" give entries for 0 and 2 only.
            for (int v = c.Minimum; v <= c.Maximum; ++v) {
                const QString item = c.MenuItems.value(v - c.Minimum);
                if (!item.isEmpty()) box->addItem(item, v);  // gaps in a driver's menu are skipped
            }
            // A current value missing from the list gives index -1, so no entry is shown.
            box->setCurrentIndex(box->findData(c.Value));
            // activated fires only on a user choice, not on setCurrentIndex.
            connect(box, &QComboBox::activated, this, [this, id, box](int i) { FSource.SetControl(id, box->itemData(i).toInt()); });
            editor = box;
            break;
        }
        case TLQVideoControl::Button: {
            auto* button = new QPushButton(c.Name, this);
            connect(button, &QPushButton::clicked, this, [this, id] { FSource.SetControl(id, 1); });
            editor = button;
            break;
        }
        }
        if (editor->objectName().isEmpty()) editor->setObjectName(QStringLiteral("control%1").arg(id));
        // Button rows have no label, since the button itself shows the name.
        form->addRow(c.Type == TLQVideoControl::Button ? QString() : c.Name + QLatin1Char(':'), editor);
        // Keeps FEditors index-aligned with FControls for resetAll.
        FEditors.push_back(editor);
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* defaults = buttons->addButton(QStringLiteral("&Standardwerte"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("DefaultsBtn"));
    tag(defaults, 269);
    auto* close = buttons->addButton(QStringLiteral("&Schließen"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("CloseBtn"));
    tag(close, 270);
    connect(defaults, &QPushButton::clicked, this, &TLQVideoControlsDlg::resetAll);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void TLQVideoControlsDlg::resetAll() {
    for (std::size_t i = 0; i < FControls.size(); ++i) {
        const TLQVideoControl& c = FControls[i];
        if (c.Type == TLQVideoControl::Button) continue;
        // Setting the spin box reaches the source through its valueChanged connection, and the
        // check box does the same through toggled; both fire only when the value changes.
        if (auto* spin = FEditors[i]->findChild<QSpinBox*>())
            spin->setValue(c.Default);
        else if (auto* box = qobject_cast<QCheckBox*>(FEditors[i]))
            box->setChecked(c.Default != 0);
        else if (auto* menu = qobject_cast<QComboBox*>(FEditors[i])) {
            menu->setCurrentIndex(menu->findData(c.Default));
            // setCurrentIndex does not fire activated, so the menu default is sent explicitly.
            FSource.SetControl(c.Id, c.Default);
        }
    }
}

TLQVideoFormatDlg::TLQVideoFormatDlg(const std::vector<std::pair<int, int>>& sizes, QSize current, QWidget* parent)
    : QDialog(parent), FSizes(new QComboBox(this)) {
    setObjectName(QStringLiteral("VideoFormatDlg"));
    setWindowTitle(QStringLiteral("Videoformat"));
    tag(this, 271);
    FSizes->setObjectName(QStringLiteral("SizeBox"));
    for (const auto& [w, h] : sizes) {
        FSizes->addItem(QStringLiteral("%1 × %2").arg(w).arg(h), QSize(w, h));
        // Selects the entry equal to `current`; without a match, the combo box keeps its first
        // entry.
        if (QSize(w, h) == current) FSizes->setCurrentIndex(FSizes->count() - 1);
    }
    auto* layout = new QFormLayout(this);
    auto* label = new QLabel(QStringLiteral("Bildgröße:"), this);
    tag(label, 272);
    layout->addRow(label, FSizes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

// Empty when no sizes were listed, which gives an invalid QSize.
QSize TLQVideoFormatDlg::Chosen() const { return FSizes->currentData().toSize(); }
