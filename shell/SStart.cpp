/*
 * Builds the start step and the welcome view. The step forwards new, open, settings and end to
 * callbacks. "Neu von Vorlage" and "Auswahl" both run Take, which passes the template from
 * SelectedTemplate to OnTakeTemplate. The "Vorschau" box feeds OnPreview through UpdatePreview,
 * and KeepsLayoutPreview reports whether the box is ticked. The welcome view paints its title
 * itself and places "Erste Schritte" on each resize. It accepts drags only in the template MIME
 * format, and only while AcceptsTemplate agrees; a drop calls OnTemplateDropped.
 */
#include "shell/SStart.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/Help.h"
#include "shell/ULPrev.h"

TSStartForm::TSStartForm(QWidget* parent) : TStepForm(1, 424, QStringLiteral("Startmenü"), 750, parent) {
    setObjectName(QStringLiteral("SStartForm"));
    NewBtn = Tagged(AddButton("NewBtn", QStringLiteral("Neues Layout"), [this] {
        if (OnNewLayout) OnNewLayout();
    }), 425);
    // Reuses Take, so this button and "Auswahl" behave the same.
    NewFromTemplateBtn = Tagged(AddButton("NewFromTemplateBtn", QStringLiteral("Neu von Vorlage"), [this] { Take(); }), 426);
    NewFromTemplateBtn->setToolTip(QStringLiteral("Kopiert die gewählte Vorlage in ein neues Layout"));
    OpenBtn = Tagged(AddButton("OpenBtn", QStringLiteral("Layout öffnen"), [this] {
        if (OnOpenLayout) OnOpenLayout();
    }), 427);
    PreviewBox = Tagged(new QCheckBox(QStringLiteral("Vorschau"), this), 428);
    PreviewBox->setObjectName(QStringLiteral("PreviewBox"));
    PreviewBox->setToolTip(QStringLiteral("blendet die angewählte Schablone auf der Arbeitsfläche ein "));
    // Runs on every toggle, on or off, so unticking also reaches OnPreview, which then gets null.
    connect(PreviewBox, &QCheckBox::toggled, this, [this] { Run([this] { UpdatePreview(); }); });
    Column()->addWidget(PreviewBox);
    SettingsBtn = Tagged(AddButton("SettingsBtn", QStringLiteral("Einstellungen"), [this] {
        if (OnSettings) OnSettings();
    }), 429);
    EndBtn = Tagged(AddButton("EndBtn", QStringLiteral("Ende"), [this] {
        if (OnEnd) OnEnd();
    }), 430);
}

void TSStartForm::Take() {
    const TLQTemplate* chosen = SelectedTemplate ? SelectedTemplate() : nullptr;
    // Does nothing when no template is selected or no handler is set.
    if (!chosen || !OnTakeTemplate) return;
    OnTakeTemplate(*chosen);
}

void TSStartForm::UpdatePreview() {
    if (!OnPreview) return;
    // Null when the box is unticked, when no selector is set, or when the selector finds no
    // template.
    const TLQTemplate* chosen = PreviewBox->isChecked() && SelectedTemplate ? SelectedTemplate() : nullptr;
    OnPreview(chosen);
}

void TSStartForm::Refresh() {
    // The selection is read only when Refresh runs. Both buttons stay as they were until the next
    // call.
    const bool chosen = SelectedTemplate && SelectedTemplate();
    TakeButton()->setEnabled(chosen);
    NewFromTemplateBtn->setEnabled(chosen);
}

// The "Vorschau" box's state is the answer to the base class's query.
bool TSStartForm::KeepsLayoutPreview() const { return PreviewBox->isChecked(); }

// ---- the welcome view ---------------------------------------------------------------------

TLStartForm::TLStartForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LStartForm"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
    FirstStepsBtn = TStepForm::Tagged(new QPushButton(QStringLiteral("Erste Schritte"), this), 431);
    FirstStepsBtn->setObjectName(QStringLiteral("FirstStepsBtn"));
    FirstStepsBtn->setToolTip(QStringLiteral("Eine kurze Einführung anzeigen "));
    connect(FirstStepsBtn, &QPushButton::clicked, this, [] { ShowHelp(700); });
}

void TLStartForm::resizeEvent(QResizeEvent*) {
    // A 15-pixel margin; "Erste Schritte" centred at two thirds of the height.
    const QRect inner = rect().adjusted(15, 15, -15, -15);
    // The button keeps its preferred size, but never less than 140 × 28. Example: a 430 × 330 view
    // with a 140 × 28 button has an inner area of 400 × 300 from (15, 15). Its centre x is 214, so
    // the button's top left is (144, 215 − 14) = (144, 201).
    const QSize button = FirstStepsBtn->sizeHint().expandedTo(QSize(140, 28));
    FirstStepsBtn->setGeometry(inner.center().x() - button.width() / 2, inner.top() + inner.height() * 2 / 3 - button.height() / 2,
                               button.width(), button.height());
}

void TLStartForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect inner = rect().adjusted(15, 15, -15, -15);
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    // The title fills the top half of the inner area, word-wrapped. It is the window title when
    // one is set, otherwise the fixed text.
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), inner.height() / 2), Qt::AlignCenter | Qt::TextWordWrap,
                     windowTitle().isEmpty() ? QStringLiteral("Lumenquiltworks 98") : windowTitle());
}

void TLStartForm::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting here and in dragMoveEvent shows the drop as allowed. Other formats are ignored, so
    // the drag is refused.
    if (event->mimeData()->hasFormat(QLatin1String(kTemplateMime)) && AcceptsTemplate && AcceptsTemplate()) event->acceptProposedAction();
}

void TLStartForm::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(QLatin1String(kTemplateMime)) && AcceptsTemplate && AcceptsTemplate()) event->acceptProposedAction();
}

void TLStartForm::dropEvent(QDropEvent* event) {
    // All three checks run again at the drop, since AcceptsTemplate may answer differently by
    // then.
    if (!event->mimeData()->hasFormat(QLatin1String(kTemplateMime)) || !AcceptsTemplate || !AcceptsTemplate()) return;
    event->acceptProposedAction();
    if (OnTemplateDropped) OnTemplateDropped();
}
