/*
 * Builds the side panels of the single-picture editor and forwards their buttons to TLOnePicForm,
 * which holds the image and its undo copy and switches the steps. Step 10 lists the effects and
 * switches to step 11 to 14, 16 (red eyes) or 18 (mirror). Steps 11 to 14 share one slider panel
 * for brightness, contrast, sharpness and colours. The slider and mirror panels leave the image
 * alone while the user tries settings: they run the chosen operation on a copy of PreviewDib and
 * show it doubled. Only Fertig passes the same operation to ApplyEffect, and then the panel
 * returns to step 10. The cut-out panel (step 7) drives the crop frame.
 */
#include "shell/SEffects.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "shell/LQEditRules.h"
#include "shell/LQLangForm.h"
#include "shell/ULOnePic.h"

namespace {

// "Undo", "Fertig" and "Abbruch" have one tag in every effect step.
constexpr int kUndoTag = 309, kDoneTag = 311, kCancelTag = 312;

// The captions carry their language tags (tags 300 to 331, docs/language-texts.md): the main
// window translates the forms at its first show; the built-in texts are German.
template <class Control>
Control* tagged(Control* control, int tag) {
    // The tag sits in a dynamic property under kTagProperty. The control is returned, so the call
    // can be nested inside addWidget.
    control->setProperty(kTagProperty, tag);
    return control;
}

QLabel* headline(QWidget* form, int tag, const QString& text) {
    auto* label = tagged(new QLabel(text, form), tag);
    label->setObjectName("Headline");
    QFont font = label->font();
    font.setBold(true);
    // Two points larger than the form's own font.
    font.setPointSize(font.pointSize() + 2);
    label->setFont(font);
    return label;
}

QPushButton* button(QWidget* form, const char* name, int tag, const QString& text, std::function<void()> click) {
    auto* b = tagged(new QPushButton(text, form), tag);
    b->setObjectName(name);
    // The form is the connection's context, so the handler is dropped when the form is destroyed.
    QObject::connect(b, &QPushButton::clicked, form, std::move(click));
    return b;
}

// The preview picture of the slider and mirror steps; tagged for its hint only.
QLabel* previewLabel(QWidget* form) {
    auto* label = tagged(new QLabel(form), 313);
    label->setObjectName("PreviewImage");
    label->setToolTip(QStringLiteral("So wird das Bild aussehen, wenn Sie auf 'Fertig' klicken"));
    return label;
}

// The preview of `dib` after `operation` (none: unchanged), as a picture twice its size.
QImage previewAfter(TLQDib* dib, const std::function<bool(TLQDib&)>& operation) {
    // No image, an image without pixels, or a failed copy gives a null image, which showPreview
    // turns into an empty label.
    if (!dib || !dib->HasPixels()) return {};
    TLQDib copy;
    // The copy gets a callback that does nothing, so preview operations report their progress
    // nowhere.
    copy.OnProgress = [](TLQDib*, short, const QString&, bool&) {};
    if (!copy.Assign(*dib)) return {};
    // The operation's result is ignored: the picture shows whatever the copy holds afterwards.
    if (operation) operation(copy);
    return copy.ToQImage(0, copy.Height());
}

void showPreview(QLabel* label, const QImage& image) {
    // Scaled to twice the width and height: a 60 × 40 copy shows as 120 × 80.
    label->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image.scaled(image.size() * 2)));
}

}  // namespace

// An empty function stands for no change. When every slider that matters is at 0, the preview
// shows the plain copy and finish applies nothing. Steps other than 11 to 14 also give an empty
// function.
std::function<bool(TLQDib&)> SliderOperation(int step, int red, int middle, int blue) {
    switch (step) {
    case 11:
        if (middle == 0) return {};
        return [middle](TLQDib& dib) { return dib.Brighten(middle); };
    case 12:
        if (middle == 0) return {};
        // Contrast passes the slider as the fourth argument of AdjustColors; the first three
        // arguments are fixed.
        return [middle](TLQDib& dib) { return dib.AdjustColors(10, 10, 10, middle, 0); };
    case 13: {
        if (middle == 0) return {};
        // SharpenAmount may turn a nonzero slider into 0. The operation then answers true without
        // sharpening.
        const int amount = SharpenAmount(middle);
        return [amount](TLQDib& dib) { return amount == 0 ? true : dib.Sharpen(amount); };
    }
    case 14: {
        if (red == 0 && middle == 0 && blue == 0) return {};
        const int r = ColorFactor(red), g = ColorFactor(middle), b = ColorFactor(blue);
        // ColorFactor turns each slider into a factor. AdjustColors takes them in blue, green, red
        // order, so the first slider's factor goes last.
        return [r, g, b](TLQDib& dib) { return dib.AdjustColors(b, g, r, 0, 0); };
    }
    default: return {};
    }
}

// ---------------------------------------------------------------- overview (10)

TSEffekt0Form::TSEffekt0Form(TLOnePicForm& view) : FView(view) {
    setObjectName("SEffekt0Form");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headline(this, 300, QStringLiteral("Effekte")));
    auto* grid = new QGridLayout;
    // Each entry holds the object name, the language tag, the German caption and the view call.
    // The Helligkeit to Spiegeln entries switch the panel to another step; the others act at once.
    const struct {
        const char* name;
        int tag;
        const char* text;
        std::function<void()> click;
    } buttons[] = {
        {"BrightBtn", 301, "Helligkeit", [&view] { view.ShowStep(11); }},
        {"ContrastBtn", 302, "Kontrast", [&view] { view.ShowStep(12); }},
        {"SharpBtn", 303, "Schärfe", [&view] { view.ShowStep(13); }},
        {"ColorBtn", 304, "Farben", [&view] { view.ShowStep(14); }},
        {"RedEyeBtn", 305, "Korrigieren", [&view] { view.ShowStep(16); }},
        {"MirrorBtn", 306, "Spiegeln", [&view] { view.ShowStep(18); }},
        {"GrayBtn", 307, "Graustufen", [&view] { view.Graustufen(); }},
        {"InvertBtn", 308, "Invertieren", [&view] { view.Invertieren(); }},
        {"UndoBtn", kUndoTag, "Undo", [&view] { view.Undo(); }},
        {"RestartBtn", 310, "Neuanfang", [&view] { view.Neuanfang(); }},
        {"DoneBtn", kDoneTag, "Fertig", [&view] { view.Fertig(); }},
        {"CancelBtn", kCancelTag, "Abbruch", [&view] { view.Abbruch(); }},
    };
    int i = 0;
    for (const auto& b : buttons) {
        // Every click runs its action and then Refresh, so Undo and Neuanfang follow the image's
        // state. The action is copied into the lambda because the table is local to the
        // constructor.
        grid->addWidget(button(this, b.name, b.tag, QString::fromUtf8(b.text), [this, click = b.click] {
                            click();
                            Refresh();
                        }),
                        i / 2, i % 2);
        ++i;
    }
    layout->addLayout(grid);
    layout->addStretch(1);
}

// Looks the button up by object name; a name not created in the constructor gives null.
QPushButton* TSEffekt0Form::Button(const char* objectName) const { return findChild<QPushButton*>(objectName); }

void TSEffekt0Form::Refresh() {
    const bool undo = FView.UndoImage() && FView.UndoImage()->HasPixels();
    // Undo needs a working image, an undo image with pixels, and either UndoOn or GrayToggle.
    // Neuanfang needs a working image that is modified.
    Button("UndoBtn")->setEnabled(FView.WorkingImage() && undo && (FView.UndoOn() || FView.GrayToggle()));
    Button("RestartBtn")->setEnabled(FView.WorkingImage() && FView.Modified());
}

// ---------------------------------------------------------------- sliders (11 to 14)

TSEffekt1Form::TSEffekt1Form(TLOnePicForm& view) : FView(view) {
    setObjectName("SEffekt1Form");
    auto* layout = new QVBoxLayout(this);
    // The headline has tag 0 and no text here; Enter sets its text for each step.
    FHeadline = headline(this, 0, {});  // the step's headline, text 18330, 13650, 17870 or 16750
    layout->addWidget(FHeadline);
    for (int i = 0; i < 3; ++i) {
        auto* slider = new QScrollBar(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("EffectSlider%1").arg(i + 1));
        // Values run from -99 to 99, and 0 means unchanged. A page click moves by 19.
        slider->setRange(-99, 99);
        slider->setPageStep(19);
        slider->setSingleStep(1);
        slider->setInvertedControls(false);  // the right arrow key moves right, as the arrow button does
        FSliders[std::size_t(i)] = slider;
        FLabels[std::size_t(i)] = new QLabel(this);
        layout->addWidget(slider);
        layout->addWidget(FLabels[std::size_t(i)]);
        // Each move rewrites the slider's label and computes the whole preview again.
        connect(slider, &QScrollBar::valueChanged, this, [this, i] { sliderMoved(i); });
    }
    FPreviewLabel = previewLabel(this);
    layout->addWidget(FPreviewLabel);
    layout->addWidget(button(this, "DoneBtn", kDoneTag, QStringLiteral("Fertig"), [this] { finish(); }));
    layout->addWidget(button(this, "CancelBtn", kCancelTag, QStringLiteral("Abbruch"), [this] { FView.ShowStep(10); }));
    layout->addStretch(1);
}

void TSEffekt1Form::Enter(int step) {
    FStep = step;
    const int titles[] = {18330, 13650, 17870, 16750};
    // Step 11 picks 18330 and step 14 picks 16750. Steps outside 11..14 are clamped to the first
    // or the last title.
    FHeadline->setText(LangString(titles[std::clamp(step - 11, 0, 3)]));
    for (int i = 0; i < 3; ++i) {
        // Only the middle slider is shown, except in step 14, which shows all three.
        const bool visible = step == 14 || i == 1;
        // The reset to 0 runs with signals blocked, so no valueChanged fires for it. sliderMoved
        // is then called by hand to set each label and the preview.
        FSliders[std::size_t(i)]->blockSignals(true);
        FSliders[std::size_t(i)]->setValue(0);
        FSliders[std::size_t(i)]->blockSignals(false);
        FSliders[std::size_t(i)]->setVisible(visible);
        FLabels[std::size_t(i)]->setVisible(visible);
        sliderMoved(i);
    }
}

void TSEffekt1Form::sliderMoved(int index) {
    const int p = FSliders[std::size_t(index)]->value();
    // In step 14 each label starts with its own text, 1039 to 1041 by slider, before the value.
    // Otherwise the label is only the value in brackets, e.g. "(-12)".
    FLabels[std::size_t(index)]->setText(FStep == 14 ? LangString(1039 + index) + " (" + QString::number(p) + ")"
                                                     : "(" + QString::number(p) + ")");
    RefreshPreview();
}

void TSEffekt1Form::RefreshPreview() {
    // Always passes all three slider values; outside step 14, SliderOperation uses only the middle
    // one.
    FPreviewImage = previewAfter(FView.PreviewDib(), SliderOperation(FStep, FSliders[0]->value(), FSliders[1]->value(),
                                                                     FSliders[2]->value()));
    showPreview(FPreviewLabel, FPreviewImage);
}

void TSEffekt1Form::finish() {
    // The operation is built again from the final slider values, so the applied effect matches the
    // last preview.
    const auto operation = SliderOperation(FStep, FSliders[0]->value(), FSliders[1]->value(), FSliders[2]->value());
    // When every slider is at 0, nothing is applied; the panel returns to step 10 either way.
    if (operation) FView.ApplyEffect(operation);
    FView.ShowStep(10);
}

// ---------------------------------------------------------------- red eyes (16)

TSEffekt6Form::TSEffekt6Form(TLOnePicForm& view) : FView(view) {
    setObjectName("SEffekt6Form");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headline(this, 314, QStringLiteral("Korrekturen")));
    const char* names[] = {"AutoBtn", "BrushBtn", "PipetteBtn", "ZoomBtn"};
    const char* texts[] = {"Auto", "Pinsel", "Pipette", "Zoom"};
    for (int i = 0; i < 4; ++i) {
        // Tags 315 to 318 follow the button order.
        auto* tool = tagged(new QRadioButton(QString::fromUtf8(texts[i]), this), 315 + i);
        tool->setObjectName(names[i]);
        FTools[std::size_t(i)] = tool;
        layout->addWidget(tool);
        connect(tool, &QRadioButton::toggled, this, [this, i](bool on) {
            // The button's index is cast to TRedEyeTool, so the order of the names must match that
            // enum.
            if (on) FView.Tool = TLOnePicForm::TRedEyeTool(i);
        });
    }
    FSensitivity = new QSlider(Qt::Horizontal, this);
    FSensitivity->setObjectName("SensitivitySlider");
    FSensitivity->setRange(0, 255);
    FSensitivityLabel = new QLabel(this);
    layout->addWidget(FSensitivity);
    layout->addWidget(FSensitivityLabel);
    connect(FSensitivity, &QSlider::valueChanged, this, [this](int v) {
        // Sensitivity() is a static reached through the class, not through FView; the slider
        // writes its value there directly.
        TLOnePicForm::Sensitivity() = v;
        ShowSensitivity();
    });
    FColorPanel = new QLabel(this);
    FColorPanel->setObjectName("ColorPanel");
    FColorPanel->setFixedSize(40, 20);
    FColorPanel->setAutoFillBackground(true);
    layout->addWidget(FColorPanel);
    layout->addWidget(button(this, "ColorBtn", 319, QStringLiteral("Einstellen..."), [this] {
        // The dialog starts on the current replacement colour. Cancel gives an invalid colour,
        // which keeps the old one.
        const QColor c = QColorDialog::getColor(QColor(lqp::redOf(FView.ReplaceColor), lqp::greenOf(FView.ReplaceColor),
                                                       lqp::blueOf(FView.ReplaceColor)),
                                                this);
        if (c.isValid()) FView.ReplaceColor = lqp::rgb(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
        ShowColor();
    }));
    layout->addWidget(button(this, "UndoBtn", kUndoTag, QStringLiteral("Undo"), [this] { FView.RedEyeUndo(); }));
    layout->addWidget(button(this, "DoneBtn", kDoneTag, QStringLiteral("Fertig"), [this] { FView.RedEyeFertig(); }));
    layout->addWidget(button(this, "CancelBtn", kCancelTag, QStringLiteral("Abbruch"), [this] { FView.RedEyeAbbruch(); }));
    layout->addStretch(1);
}

void TSEffekt6Form::Enter() {
    // setValue emits only on a change, so the label is also updated explicitly.
    FSensitivity->setValue(TLOnePicForm::Sensitivity());
    ShowSensitivity();
    // Checking the view's current tool fires toggled, which writes the same tool back.
    FTools[std::size_t(FView.Tool)]->setChecked(true);
    ShowColor();
}

// The sensitivity under its slider: text 1201 + " (" + value + ")".
void TSEffekt6Form::ShowSensitivity() {
    FSensitivityLabel->setText(QStringLiteral("%1 (%2)").arg(LangString(1201)).arg(TLOnePicForm::Sensitivity()));
}

void TSEffekt6Form::ShowColor() {
    QPalette p = FColorPanel->palette();
    p.setColor(QPalette::Window,
               QColor(lqp::redOf(FView.ReplaceColor), lqp::greenOf(FView.ReplaceColor), lqp::blueOf(FView.ReplaceColor)));
    FColorPanel->setPalette(p);
}

// ---------------------------------------------------------------- mirror (18)

TSEffekt8Form::TSEffekt8Form(TLOnePicForm& view) : FView(view) {
    setObjectName("SEffekt8Form");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headline(this, 306, QStringLiteral("Spiegeln")));
    // clicked fires after a checkable button has toggled, so RefreshPreview sees the new state.
    FHorizontal = button(this, "HorzBtn", 320, QStringLiteral("Horizontal"), [this] { RefreshPreview(); });
    FVertical = button(this, "VertBtn", 321, QStringLiteral("Vertikal"), [this] { RefreshPreview(); });
    FHorizontal->setCheckable(true);
    FVertical->setCheckable(true);
    layout->addWidget(FHorizontal);
    layout->addWidget(FVertical);
    FPreviewLabel = previewLabel(this);
    layout->addWidget(FPreviewLabel);
    layout->addWidget(button(this, "DoneBtn", kDoneTag, QStringLiteral("Fertig"), [this] {
        const bool h = FHorizontal->isChecked(), v = FVertical->isChecked();
        // Both directions go to one Mirror call; with neither checked, nothing is applied.
        if (h || v) FView.ApplyEffect([h, v](TLQDib& dib) { return dib.Mirror(h, v); });
        FView.ShowStep(10);
    }));
    layout->addWidget(button(this, "CancelBtn", kCancelTag, QStringLiteral("Abbruch"), [this] { FView.ShowStep(10); }));
    layout->addStretch(1);
}

void TSEffekt8Form::Enter() {
    // Both directions start unchecked each time the step is entered.
    FHorizontal->setChecked(false);
    FVertical->setChecked(false);
}

void TSEffekt8Form::RefreshPreview() {
    const bool h = FHorizontal->isChecked(), v = FVertical->isChecked();
    // With neither direction checked, the operation is empty and the preview is the plain copy.
    FPreviewImage = previewAfter(FView.PreviewDib(), h || v ? std::function<bool(TLQDib&)>([h, v](TLQDib& dib) {
                                                                 return dib.Mirror(h, v);
                                                             })
                                                           : std::function<bool(TLQDib&)>());
    showPreview(FPreviewLabel, FPreviewImage);
}

// ---------------------------------------------------------------- cut-out (7)

TSEditImageForm::TSEditImageForm(TLOnePicForm& view) : FView(view) {
    setObjectName("SEditImageForm");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headline(this, 322, QStringLiteral("Bild zuschneiden")));
    layout->addWidget(button(this, "TakeBtn", 323, QStringLiteral("Auswahl"), [this] { FView.CutSelect(); }));
    layout->addWidget(button(this, "CutBtn", 324, QStringLiteral("Schneiden"), [this] { FView.Cut(); }));
    layout->addWidget(button(this, "DeleteBtn", 325, QStringLiteral("Löschen"), [this] { FView.CutDelete(); }));
    auto* grid = new QGridLayout;
    // Each move button is tagged after it is created. dx, dy and grow are -1, 0 or 1, and
    // moveButton scales them by the repeat count.
    grid->addWidget(tagged(moveButton("UpBtn", QStringLiteral("oben"), 0, -1, 0), 326), 0, 1);
    grid->addWidget(tagged(moveButton("LeftBtn", QStringLiteral("links"), -1, 0, 0), 327), 1, 0);
    grid->addWidget(tagged(moveButton("RightBtn", QStringLiteral("rechts"), 1, 0, 0), 328), 1, 2);
    grid->addWidget(tagged(moveButton("DownBtn", QStringLiteral("unten"), 0, 1, 0), 329), 2, 1);
    grid->addWidget(tagged(moveButton("BiggerBtn", QStringLiteral("größer"), 0, 0, 1), 330), 3, 0);
    grid->addWidget(tagged(moveButton("SmallerBtn", QStringLiteral("kleiner"), 0, 0, -1), 331), 3, 2);
    layout->addLayout(grid);
    layout->addWidget(button(this, "CancelBtn", kCancelTag, QStringLiteral("Abbruch"), [this] { FView.Abbruch(); }));
    layout->addStretch(1);
    // The frame buttons start disabled until a frame is reported.
    FrameState(false, false);
}

QPushButton* TSEditImageForm::moveButton(const char* name, const QString& text, int dx, int dy, int grow) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Auto-repeat fires clicked again and again while the button is held.
    b->setAutoRepeat(true);
    // Each repeat of a held button moves further than the one before.
    connect(b, &QPushButton::pressed, this, [this] { FStepSize = 0; });
    connect(b, &QPushButton::clicked, this, [this, dx, dy, grow] {
        // pressed resets the count and each click raises it. Three repeats move by 1, 2 and 3,
        // which is 6 in all.
        FStepSize += 1;
        FView.CutMove(dx * FStepSize, dy * FStepSize, grow * FStepSize);
    });
    return b;
}

void TSEditImageForm::FrameState(bool present, bool fromLayoutStep) {
    // The frame buttons follow whether a frame is present; Auswahl and Abbruch are never disabled
    // here.
    for (const char* name : {"CutBtn", "UpBtn", "LeftBtn", "RightBtn", "DownBtn", "BiggerBtn", "SmallerBtn"})
        findChild<QPushButton*>(name)->setEnabled(present);
    // Löschen stays off whenever fromLayoutStep is true, even with a frame present.
    findChild<QPushButton*>("DeleteBtn")->setEnabled(present && !fromLayoutStep);
}
