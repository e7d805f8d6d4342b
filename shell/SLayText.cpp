/*
 * Builds the text step over the preview form and keeps the text field and the current text area in
 * step. Refresh copies the area's lines, font, alignment and background colour into the field and
 * the working values while FWriting is set. Typing, the alignment buttons and the font dialog
 * write back through ApplyToArea, which marks the template modified and reports an area change.
 * NewTextArea and Take push an undo state before adding or filling an area; Take's preset comes
 * from the SelectedText hook.
 */
#include "shell/SLayText.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QPushButton>

#include "lang/LQLang.h"
#include "shell/ULPrev.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"

TSLayTextForm::TSLayTextForm(TLPreviewForm& preview, QWidget* parent)
    : TStepForm(19, 448, QStringLiteral("Text bearbeiten und zuweisen"), 830, parent), FPreview(preview) {
    setObjectName(QStringLiteral("SLayTextForm"));
    TextEdit = new QPlainTextEdit(this);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    TextEdit->setMaximumHeight(90);
    Column()->insertWidget(0, TextEdit);
    // textChanged also fires when Refresh fills or clears the field; TextTyped ignores those calls
    // through FWriting.
    connect(TextEdit, &QPlainTextEdit::textChanged, this, [this] { TextTyped(); });
    NewBtn = Tagged(AddButton("NewBtn", QStringLiteral("Neu"), [this] { NewTextArea(); }), 437);
    DeleteBtn = AddDeleteButton([this] { FPreview.DeleteSelection(); });
    FontBtn = Tagged(AddButton("FontBtn", QStringLiteral("Schriftart"), [this] {
        TBereich* area = FPreview.CurrentArea();
        // Does nothing unless the current area holds text and a font dialog is hooked up.
        if (!area || !area->IsTextArea() || !FontDialog) return;
        // The dialog works on copies, so a cancelled dialog leaves the working font and colour as
        // they were.
        TLQFont font = FFont;
        std::int32_t back = FBackColor;
        if (!FontDialog(font, back)) return;
        FFont = font;
        FBackColor = back;
        // The undo state is pushed only once the dialog is confirmed, before the area changes.
        FPreview.Preview().PushUndo();
        ApplyToArea(*area);
    }), 449);
    LeftBtn = Tagged(AddButton("LeftBtn", QStringLiteral("Links"), [this] { Align(0); }), 450);
    CenterBtn = Tagged(AddButton("CenterBtn", QStringLiteral("Zentriert"), [this] { Align(2); }), 451);
    RightBtn = Tagged(AddButton("RightBtn", QStringLiteral("Rechts"), [this] { Align(1); }), 452);
    DoneBtn = AddDoneButton();
    StartBtn = AddStartButton();
}

void TSLayTextForm::Refresh() {
    TVorlage& view = FPreview.Preview();
    // A template that is present but read-only disables every editing button here.
    const bool editable = view.HasTemplate() && !view.ReadOnly();
    DeleteBtn->setEnabled(editable && view.Selector().Attached());
    NewBtn->setEnabled(editable);
    TBereich* area = editable ? FPreview.CurrentArea() : nullptr;
    const bool text = area && area->IsTextArea();
    for (QWidget* w : {static_cast<QWidget*>(TextEdit), static_cast<QWidget*>(FontBtn), static_cast<QWidget*>(LeftBtn),
                       static_cast<QWidget*>(CenterBtn), static_cast<QWidget*>(RightBtn)})
        w->setEnabled(text);
    // Take needs a selected preset and is refused for a pure image area; with no current area it
    // stays enabled, because Take then drops the preset onto the page.
    TakeButton()->setEnabled(editable && SelectedText && SelectedText() && !(area && area->IsImageArea() && !text));
    // Guards the setPlainText and clear calls below so they do not write the field straight back
    // into the area.
    FWriting = true;
    // A non-text area leaves the field's content untouched; it has only been disabled above.
    if (!area) {
        TextEdit->clear();
    } else if (text) {
        const TLQText& t = area->TmplArea().Text;
        FFont = t.Font;
        FAlignment = t.Alignment;
        FBackColor = t.BackColor;
        const QString lines = t.Lines.join(QLatin1Char('\n'));
        // setPlainText resets the cursor and fires textChanged, so unchanged text is left alone to
        // keep the cursor where the user is typing.
        if (TextEdit->toPlainText() != lines) TextEdit->setPlainText(lines);  // only when it differs
    }
    FWriting = false;
}

void TSLayTextForm::ApplyToArea(TBereich& area) {
    TLQTemplateArea& a = area.TmplArea();
    // Each line of the field becomes one entry, so a field without a newline gives a single line.
    a.Text.Lines = TextEdit->toPlainText().split(QLatin1Char('\n'));
    a.Text.Font = FFont;
    a.Text.Alignment = FAlignment;
    a.Text.BackColor = FBackColor;
    area.UpdateBounds(0);
    area.Invalidate();
    FPreview.Preview().SetModified(true);
    FPreview.PreviewChange(lqchange::AreaChanged);
}

void TSLayTextForm::TextTyped() {
    // An empty field is never written, so clearing the field does not wipe the area's lines.
    if (FWriting || TextEdit->toPlainText().isEmpty()) return;
    TBereich* area = FPreview.CurrentArea();
    if (!area || !area->IsTextArea() || FPreview.Preview().ReadOnly()) return;
    FWriting = true;
    ApplyToArea(*area);
    TextEdit->setFocus();
    FWriting = false;
}

// FAlignment is stored even without a text area, so the next area from NewTextArea takes it.
void TSLayTextForm::Align(std::uint8_t alignment) {
    FAlignment = alignment;
    TBereich* area = FPreview.CurrentArea();
    if (!area || !area->IsTextArea()) return;
    FPreview.Preview().PushUndo();
    ApplyToArea(*area);
}

void TSLayTextForm::NewTextArea() {
    TVorlage& view = FPreview.Preview();
    if (!view.HasTemplate() || view.ReadOnly()) return;
    view.PushUndo();
    TBereich* area = view.NewArea(2, 2, 0.5f, 0.5f);
    if (!area) return;
    TLQTemplateArea& a = area->TmplArea();
    // The text is reset first, then given the working font, alignment and colour plus a
    // placeholder line from the language table.
    a.Text = TLQText();
    a.Text.Font = FFont;
    a.Text.Alignment = FAlignment;
    a.Text.BackColor = FBackColor;
    a.Text.Lines = QStringList{LangString(1212)};
    a.GapX = a.GapY = 0;
    area->UpdateBounds(0);
    // Selecting the new area makes it current, so Refresh loads its placeholder into the field;
    // selectAll lets the first keystroke replace it.
    view.Selector().Select(area, true);
    FPreview.PreviewChange(lqchange::AreaChanged);
    Refresh();
    TextEdit->setFocus();
    TextEdit->selectAll();
}

void TSLayTextForm::Take() {
    // Without a SelectedText hook there is no preset and Take does nothing.
    const std::optional<TLQText> preset = SelectedText ? SelectedText() : std::nullopt;
    TVorlage& view = FPreview.Preview();
    if (!preset || !view.HasTemplate() || view.ReadOnly()) return;
    view.PushUndo();
    // A current area gets the preset through the Link.AssignText hook when one is set, otherwise
    // through ApplyText; without a current area the preset is dropped at 0, 0.
    if (TBereich* area = FPreview.CurrentArea()) {
        if (FPreview.Link.AssignText) FPreview.Link.AssignText(*area, *preset);
        else area->ApplyText(*preset);
    } else {
        view.DropText(*preset, 0, 0);
    }
    FPreview.PreviewChange(lqchange::AreaChanged);
    Refresh();
}
