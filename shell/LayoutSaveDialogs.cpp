/*
 * Asks whether to overwrite a file through the message sink, and lets the user decide per image
 * what happens to each unsaved image of a layout save plan. The dialog copies each unsaved target
 * into a row (name, replace flag, Save set to true). Save as and Skip change only these rows, and
 * OK's TakeRows writes them back into the targets just before accepting. ChooseName is a
 * replaceable function member, so the file prompt can be swapped out.
 */
#include "shell/LayoutSaveDialogs.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "platform/MessageSink.h"
#include "shell/LQLangForm.h"

namespace {

QPushButton* tagged(QPushButton* button, const char* name, int tag) {
    button->setObjectName(QLatin1String(name));
    button->setProperty(kTagProperty, tag);
    return button;
}

// The pool's thumbnail when the image is free; an interface never waits for an image a job holds.
QIcon thumbnailOf(TLQImage& image) {
    // Without a pixel object the Dib is not touched at all.
    if (!image.HasPixelObject()) return {};
    const std::shared_ptr<TLQDib> dib = image.Dib();
    // The thumbnail is made while the try-lock is held; a failed lock leaves the row without an
    // icon.
    if (TLQDibTryLock locked(*dib); locked) return QIcon(QPixmap::fromImage(image.GetThumbnail()));
    return {};
}

}  // namespace

bool AskOverwrite(const QString& path, QWidget*) {
    const QString question = LangString(1231) + path + LangString(1232);
    // Only Yes counts; No or a closed box is false.
    return lqp::showMessage(question.toStdString(), {}, lqp::MsgIcon::Question, lqp::MsgButtons::YesNo) == lqp::MsgAnswer::Yes;
}

TSaveImagesDlg::TSaveImagesDlg(TLQLayoutSavePlan& plan, QWidget* parent) : QDialog(parent), FPlan(plan) {
    setObjectName(QStringLiteral("SaveImagesDlg"));
    setWindowTitle(QStringLiteral("Layout: ") + plan.Path);
    Prompt = new QLabel(QStringLiteral("Diese Bilder des Layouts sind noch nicht gespeichert:"));
    Prompt->setProperty(kTagProperty, 884);
    List = new QListWidget;
    List->setObjectName(QStringLiteral("UnsavedImages"));
    List->setIconSize(QSize(64, 64));
    for (TLQImageTarget* target : plan.Unsaved()) {
        FRows.push_back({target, target->Name, true, target->Replace});
        // Item text starts empty and is filled by ShowRow. Item index and FRows index match, which
        // ShowRow and the buttons rely on.
        auto* item = new QListWidgetItem(thumbnailOf(*target->Image), QString());
        List->addItem(item);
        ShowRow(int(FRows.size()) - 1);
    }
    // Selects the first row, so Save as and Skip act on something without a click.
    List->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox;
    SaveAsBtn = tagged(buttons->addButton(QStringLiteral("Speichern &unter..."), QDialogButtonBox::ActionRole), "SaveAsBtn", 880);
    SkipBtn = tagged(buttons->addButton(QStringLiteral("Ü&berspringen"), QDialogButtonBox::ActionRole), "SkipBtn", 881);
    OkBtn = tagged(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "OkBtn", 882);
    CancelBtn = tagged(buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole), "CancelBtn", 883);
    OkBtn->setDefault(true);
    connect(SaveAsBtn, &QPushButton::clicked, this, &TSaveImagesDlg::SaveSelectedAs);
    connect(SkipBtn, &QPushButton::clicked, this, &TSaveImagesDlg::SkipSelected);
    // The rows are written back before accept, so the plan holds the decisions when exec returns.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        TakeRows();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    ChooseName = [this](const QString& proposed) {
        QFileDialog chooser(this, LangString(1073), proposed);
        chooser.setObjectName(QStringLiteral("ImageNameChooser"));
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        // The overwrite question is asked by SaveSelectedAs itself, on the name actually written.
        chooser.setOption(QFileDialog::DontConfirmOverwrite);
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        chooser.setNameFilters(QtNameFilters(LangString(1031)));
        chooser.selectFile(proposed);
        // Empty when cancelled or nothing was selected.
        return chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty() ? chooser.selectedFiles().first() : QString();
    };

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Prompt);
    layout->addWidget(List, 1);
    layout->addWidget(buttons);
    resize(640, 420);
    // Runs after every tagged widget exists, so the prompt and buttons get their catalog texts.
    TranslateForm(this);
}

void TSaveImagesDlg::ShowRow(int row) {
    const TRow& r = FRows[std::size_t(row)];
    const TLQImage& image = *r.Target->Image;
    // An image with no file yet shows a dash as its source.
    const QString from = image.FileName.isEmpty() ? QStringLiteral("–") : image.FileName;
    List->item(row)->setText(r.Save ? from + QStringLiteral("\n→ ") + r.Name : from + QStringLiteral("\n✗"));
}

void TSaveImagesDlg::SaveSelectedAs() {
    const int row = List->currentRow();
    if (row < 0 || !ChooseName) return;
    TRow& r = FRows[std::size_t(row)];
    const QString picked = ChooseName(r.Name);
    if (picked.isEmpty()) return;
    // Existence and the overwrite question use the name WrittenName gives, not the typed one.
    const QString chosen = TLQDib::WrittenName(picked);
    const bool exists = QFileInfo::exists(chosen);
    if (exists && !AskOverwrite(chosen, this)) return;
    r.Name = chosen;
    r.Save = true;
    // Replace records that the file existed and the user agreed to replace it.
    r.Replace = exists;
    ShowRow(row);
}

void TSaveImagesDlg::SkipSelected() {
    const int row = List->currentRow();
    if (row < 0) return;
    FRows[std::size_t(row)].Save = false;
    ShowRow(row);
    // Moving to the next row lets repeated Skip clicks walk down the list.
    if (row + 1 < List->count()) List->setCurrentRow(row + 1);
}

void TSaveImagesDlg::TakeRows() {
    for (const TRow& r : FRows) {
        r.Target->Save = r.Save;
        // Replace counts only for a saved image; a skipped one keeps its image's own file name, so
        // the layout refers to that file.
        r.Target->Replace = r.Save && r.Replace;
        r.Target->Name = r.Save ? r.Name : r.Target->Image->FileName;
    }
}

bool ReviewUnsavedImages(TLQLayoutSavePlan& plan, QWidget* parent) {
    // Nothing to ask: the save goes on without a dialog.
    if (plan.Unsaved().empty()) return true;
    TSaveImagesDlg dialog(plan, parent);
    return dialog.exec() == QDialog::Accepted;
}
