/*
 * Runs a modal dialog that edits a working copy of a TLQFont and a background colour. Execute
 * loads the copy, and ShowState pushes it into the controls. Each control's signal then writes its
 * value back into the copy and calls ShowSample, which repaints the sample text and both swatches.
 * FShowing is set while the code itself fills the controls, so their signals do not echo back into
 * the copy. The background lives in two fields: FBack is the answer (-1 for transparent) and
 * FSwatchBack is the last real colour, which comes back when Transparent is unchecked.
 */
#include "shell/LQFontDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "lang/LQLang.h"
#include "platform/qt/QtColor.h"

namespace {

// Converts a stored int32 colour through lqp::ColorRef; used for the font colour and both
// backgrounds.
QColor colourOf(std::int32_t value) { return lqp::toQColor(lqp::ColorRef(value)); }

void paintSwatch(QLabel* swatch, const QColor& colour) {
    // A QLabel paints its palette's Window colour only when it fills its background. The colour is
    // also stored as the dynamic property "colour", so it can be read back from the widget.
    swatch->setAutoFillBackground(true);
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, colour);
    swatch->setPalette(p);
    swatch->setProperty("colour", colour);
}

// A colour dialog starting at `start`; the chosen colour, or `start` when cancelled.
std::optional<QColor> askColour(QWidget* parent, const QColor& start) {
    QColorDialog dialog(start, parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.currentColor();
}

}  // namespace

TLQFontDlg::TLQFontDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LQFontDlg"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        if (buddy) l->setBuddy(buddy);
        return l;
    };
    FName = new QComboBox(this);
    FName->setObjectName(QStringLiteral("FontNameCBox"));
    FSize = new QSpinBox(this);
    FSize->setObjectName(QStringLiteral("FontSizeEdt"));
    // The same 1..255 range is applied by the clamps in ShowState and ShowSample.
    FSize->setRange(1, 255);
    FFontSwatch = new QLabel(this);
    FFontSwatch->setObjectName(QStringLiteral("FontShowColor"));
    FFontSwatch->setFixedSize(40, 20);
    FFontSwatch->setFrameShape(QFrame::Box);
    auto* fontChoose = new QPushButton(QStringLiteral("&Wählen"), this);
    fontChoose->setObjectName(QStringLiteral("FontChooseBtn"));
    FBackSwatch = new QLabel(this);
    FBackSwatch->setObjectName(QStringLiteral("BackShowColor"));
    FBackSwatch->setFixedSize(40, 20);
    FBackSwatch->setFrameShape(QFrame::Box);
    auto* backChoose = new QPushButton(QStringLiteral("&Wählen"), this);
    backChoose->setObjectName(QStringLiteral("BackChooseBtn"));
    FTransparent = new QCheckBox(QStringLiteral("&Transparent"), this);
    FTransparent->setObjectName(QStringLiteral("TransparentChk"));

    grid->addWidget(label(QStringLiteral("&Schriftart:"), FName), 0, 0);
    grid->addWidget(FName, 0, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("&Grad:"), FSize), 1, 0);
    grid->addWidget(FSize, 1, 1);
    grid->addWidget(label(QStringLiteral("Farbe:"), nullptr), 2, 0);
    grid->addWidget(FFontSwatch, 2, 1);
    grid->addWidget(fontChoose, 2, 2);
    grid->addWidget(label(QStringLiteral("Hintergrund:"), nullptr), 3, 0);
    grid->addWidget(FBackSwatch, 3, 1);
    grid->addWidget(backChoose, 3, 2);
    grid->addWidget(FTransparent, 3, 3);

    auto* sampleBox = new QGroupBox(QStringLiteral("Muster"), this);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    FSample = new QLabel(QStringLiteral("AaBbYyZz"), sampleBox);
    FSample->setObjectName(QStringLiteral("ExampleBar"));
    FSample->setAlignment(Qt::AlignCenter);
    FSample->setMinimumSize(220, 60);
    FSample->setAutoFillBackground(true);
    sampleLayout->addWidget(FSample);
    grid->addWidget(sampleBox, 4, 0, 1, 4);

    auto* options = new QGroupBox(QStringLiteral("Optionen"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    auto box = [options, optionsLayout](const char* text, const char* name) {
        auto* c = new QCheckBox(QString::fromUtf8(text), options);
        c->setObjectName(QString::fromUtf8(name));
        optionsLayout->addWidget(c);
        return c;
    };
    FBold = box("&Fett", "BoldChk");
    FItalic = box("&Kursiv", "ItalicChk");
    FUnderline = box("&Unterstrichen", "UnderlineChk");
    FStrikeOut = box("&Durchgestrichen", "StrikeOutChk");
    grid->addWidget(options, 0, 4, 4, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 5, 0, 1, 5);

    // Every change shows at once in the sample.
    connect(FName, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // An empty name is ignored, so the working font never loses its family.
        if (FShowing || name.isEmpty()) return;
        FFont.Name = name;
        ShowSample();
    });
    // Both the live value and the end of editing go through TakeSize, which skips an emptied
    // field.
    connect(FSize, &QSpinBox::valueChanged, this, [this] { TakeSize(); });
    connect(FSize, &QSpinBox::editingFinished, this, [this] { TakeSize(); });
    // A pointer-to-member table lets one lambda serve all four style boxes; each connection
    // captures its own member by value.
    const std::pair<QCheckBox*, bool TLQFont::*> styles[] = {
        {FBold, &TLQFont::Bold}, {FItalic, &TLQFont::Italic}, {FUnderline, &TLQFont::Underline}, {FStrikeOut, &TLQFont::StrikeOut}};
    for (const auto& [check, member] : styles)
        connect(check, &QCheckBox::toggled, this, [this, m = member](bool on) {
            if (FShowing) return;
            FFont.*m = on;
            ShowSample();
        });
    connect(fontChoose, &QPushButton::clicked, this, [this] { ChooseFontColor(); });
    connect(backChoose, &QPushButton::clicked, this, [this] { ChooseBackColor(); });
    connect(FTransparent, &QCheckBox::toggled, this, [this](bool on) {
        if (FShowing) return;
        // Unchecking restores the last chosen colour. For example, choose red, check Transparent
        // (FBack -1), then uncheck it: FBack is red again.
        FBack = on ? -1 : FSwatchBack;
        ShowSample();
    });
}

bool TLQFontDlg::Execute(const TLQFont& font, std::int32_t backColor) {
    FFont = font;
    FBack = backColor;
    // Without a background the swatch starts white, so it shows a colour and unchecking
    // Transparent gives white.
    FSwatchBack = backColor < 0 ? 0xFFFFFF : backColor;
    setWindowTitle(LangString(1077));
    ShowState();
    return exec() == QDialog::Accepted;
}

void TLQFontDlg::ShowState() {
    // Guards the signals below. FName->clear(), setCurrentText, setValue and setChecked all emit
    // signals that would otherwise write into FFont and FBack mid-load.
    FShowing = true;
    QStringList families = QFontDatabase::families();
    // Adding the missing name lets setCurrentText find it, so the font is not shown as some other
    // family.
    if (!families.contains(FFont.Name)) families.append(FFont.Name);  // keep a font this system lacks
    families.sort(Qt::CaseInsensitive);
    FName->clear();
    FName->addItems(families);
    FName->setCurrentText(FFont.Name);
    // Because FShowing blocks TakeSize, a stored size of 300 displays as 255 but FFont.Size stays
    // 300 until the user touches the spin box.
    FSize->setValue(std::clamp<int>(FFont.Size, 1, 255));
    FBold->setChecked(FFont.Bold);
    FItalic->setChecked(FFont.Italic);
    FUnderline->setChecked(FFont.Underline);
    FStrikeOut->setChecked(FFont.StrikeOut);
    FTransparent->setChecked(FBack < 0);
    FShowing = false;
    // One repaint after the guard is lifted.
    ShowSample();
}

void TLQFontDlg::ShowSample() {
    paintSwatch(FFontSwatch, colourOf(FFont.Color));
    paintSwatch(FBackSwatch, colourOf(FSwatchBack));
    QFont f(FFont.Name);
    f.setPointSize(std::clamp<int>(FFont.Size, 1, 255));
    f.setBold(FFont.Bold);
    f.setItalic(FFont.Italic);
    f.setUnderline(FFont.Underline);
    f.setStrikeOut(FFont.StrikeOut);
    FSample->setFont(f);
    QPalette p = FSample->palette();
    p.setColor(QPalette::WindowText, colourOf(FFont.Color));
    // A transparent background is shown in the dialog's Button colour.
    p.setColor(QPalette::Window, FBack < 0 ? palette().color(QPalette::Button) : colourOf(FBack));
    FSample->setPalette(p);
}

void TLQFontDlg::TakeSize() {
    // cleanText is empty while the user has deleted the digits; value() would then give a stale
    // number.
    if (FShowing || FSize->cleanText().isEmpty()) return;
    FFont.Size = FSize->value();
    ShowSample();
}

void TLQFontDlg::ChooseFontColor() {
    if (const std::optional<QColor> c = askColour(this, colourOf(FFont.Color))) {
        // A cancelled colour dialog leaves the font colour unchanged.
        FFont.Color = std::int32_t(lqp::fromQColor(*c));
        ShowSample();
    }
}

void TLQFontDlg::ChooseBackColor() {
    if (const std::optional<QColor> c = askColour(this, colourOf(FSwatchBack))) {
        FSwatchBack = std::int32_t(lqp::fromQColor(*c));
        // Picking a colour implies an opaque background. FBack is set here, and the guard keeps
        // the Transparent handler from running on setChecked.
        FBack = FSwatchBack;
        FShowing = true;
        FTransparent->setChecked(false);
        FShowing = false;
        ShowSample();
    }
}
