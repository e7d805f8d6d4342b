/*
 * Builds the page step's buttons and turns a page format into the layout's page. "Layout",
 * "Auswahl" (Take) and "Größe manuell" all go through ApplyPage. ApplyPage refuses when there is
 * no template or the layout is read-only, asks first when the page does not fit, pushes an undo
 * entry before the change and resizes the preview after it. Refresh enables the buttons with the
 * same template and read-only checks.
 */
#include "shell/SPages.h"

#include <QPushButton>

#include "lang/LQLang.h"
#include "platform/MessageSink.h"
#include "shell/PPagesEditDlg.h"
#include "shell/ULPrev.h"

TSPagesForm::TSPagesForm(TLPreviewForm& preview, QWidget* parent)
    : TStepForm(2, 432, QStringLiteral("Drucker und Seitengröße auswählen"), 810, parent), FPreview(preview) {
    setObjectName(QStringLiteral("SPagesForm"));
    TakeButton()->hide();  // reached through "Objekt zu&weisen"
    LayoutBtn = Tagged(AddButton("LayoutBtn", QStringLiteral("Layout"), [this] {
        const std::optional<TLQPage> page = SelectedPage ? SelectedPage() : std::nullopt;
        // With no page chosen, the layout keeps its page and the step still moves on. A refused or
        // cancelled page returns here, so step 3 is not shown.
        if (page && !ApplyPage(*page)) return;
        if (ShowStep) ShowStep(3);
    }), 433);
    ManualBtn = Tagged(AddButton("ManualBtn", QStringLiteral("Größe manuell"), [this] { ManualSize(); }), 461);
    // The printer setup is a command of the main window, guarded there.
    PrinterBtn = Tagged(AddButton("PrinterBtn", QStringLiteral("Drucker einrichten"), [this] {
        if (OnPrinterSetup) OnPrinterSetup();
    }, false), 434);
    BackBtn = Tagged(AddButton("BackBtn", QStringLiteral("Zurück"), [this] {
        if (ShowStep) ShowStep(0);
    }), 435);
}

bool TSPagesForm::ApplyPage(const TLQPage& page) {
    TVorlage& view = FPreview.Preview();
    // Returns false as a cancel does, so "Layout" stays on this step.
    if (!view.HasTemplate() || view.ReadOnly()) return false;
    bool keepAreas = true;
    if (!view.FitsPage(page)) {
        const lqp::MsgAnswer answer =
            lqp::showMessage(LangString(1042).toStdString(), {}, lqp::MsgIcon::Question, lqp::MsgButtons::YesNoCancel);
        if (answer == lqp::MsgAnswer::Cancel) return false;
        // Yes passes keepAreas as true and No passes it as false. Only Cancel leaves the layout
        // unchanged.
        keepAreas = answer == lqp::MsgAnswer::Yes;
    }
    // The undo entry is taken before ApplyPageFormat, so undo goes back to the page and areas as
    // they were before this change.
    view.PushUndo();
    view.ApplyPageFormat(page, keepAreas);
    FPreview.PreviewResize();
    return true;
}

void TSPagesForm::ManualSize() {
    if (!FPreview.Preview().HasTemplate() || FPreview.Preview().ReadOnly()) return;
    TPPagesEditDlg dialog(this);
    // The printer's physical paper: pixels / resolution × 2.54 (2480 × 3508 at 300 ppi when the
    // printer cannot be asked).
    dialog.Page = TVorlage::PageFromPrinter();
    dialog.Page.Name = QStringLiteral("Other");
    // A cancelled dialog applies nothing. A confirmed one may still be refused by ApplyPage's own
    // question.
    if (dialog.Execute()) ApplyPage(dialog.Page);
}

void TSPagesForm::Take() {
    if (const std::optional<TLQPage> page = SelectedPage ? SelectedPage() : std::nullopt) ApplyPage(*page);
}

void TSPagesForm::Refresh() {
    const TVorlage& view = FPreview.Preview();
    LayoutBtn->setEnabled(view.HasTemplate());
    ManualBtn->setEnabled(view.HasTemplate() && !view.ReadOnly());
    TakeButton()->setEnabled(view.HasTemplate() && !view.ReadOnly() && SelectedPage && SelectedPage());
}
