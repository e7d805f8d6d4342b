/*
 * Builds the start warning that names a missing data folder or file and turns the user's answer
 * into a path to use. The dialog stores the pressed button in FChoice, and AskForDataPath reads it
 * after exec returns. Only for the choose button does it open a non-native file dialog, set to
 * pick a folder for templates or an existing set file for the other kinds.
 */
#include "shell/ConfigurationDlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "lang/LQLang.h"
#include "model/LQOptions.h"
#include "shell/LQLangForm.h"

namespace {

QPushButton* tagged(QPushButton* button, int tag) {
    button->setProperty(kTagProperty, tag);
    return button;
}

// The filter of the open dialog for a set file.
int filterText(TDataKind kind) {
    switch (kind) {
    // Only the three file kinds reach this code; templates use a folder dialog without filters,
    // and texts share the default filter.
    case TDataKind::Pages: return 1030;
    case TDataKind::Frames: return 1029;
    default: return 1028;
    }
}

}  // namespace

TDlgStartFiles::TDlgStartFiles(TDataKind kind, const QString& path, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgStartFiles"));
    setProperty(kTagProperty, 890);
    setWindowTitle(QStringLiteral("Warnung"));
    // Templates are a folder and the other kinds are files; this picks the message texts here and
    // the dialog mode in AskForDataPath.
    const bool folder = kind == TDataKind::Templates;
    Message = new QLabel(LangString(folder ? 1001 : 1003) + QLatin1Char('\n') + path + QStringLiteral("\n\n") +
                         LangString(folder ? 1002 : 1004));
    Message->setWordWrap(true);
    Message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox;
    StandardBtn = tagged(buttons->addButton(QStringLiteral("Standard"), QDialogButtonBox::AcceptRole), 891);
    ChooseBtn = tagged(buttons->addButton(QStringLiteral("Auswählen"), QDialogButtonBox::ActionRole), 892);
    IgnoreBtn = tagged(buttons->addButton(QStringLiteral("Ignorieren"), QDialogButtonBox::RejectRole), 893);
    StandardBtn->setDefault(true);
    // Each button sets FChoice before closing; closing the window or pressing Escape leaves
    // FChoice at its initial Ignore.
    connect(StandardBtn, &QPushButton::clicked, this, [this] { FChoice = Standard; accept(); });
    connect(ChooseBtn, &QPushButton::clicked, this, [this] { FChoice = Choose; accept(); });
    connect(IgnoreBtn, &QPushButton::clicked, this, [this] { FChoice = Ignore; reject(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Message);
    layout->addWidget(buttons);
    // Only the width is fixed; the height follows the wrapped message's size hint.
    resize(520, sizeHint().height());
    TranslateForm(this);
}

QString AskForDataPath(TDataKind kind, const QString& path, QWidget* parent) {
    TDlgStartFiles warning(kind, path, parent);
    warning.exec();
    // Choose falls through to the file dialog below; the other two choices return at once without
    // opening it.
    switch (warning.Choice()) {
    case TDlgStartFiles::Standard: return DefaultDataPath(kind);
    case TDlgStartFiles::Ignore: return {};
    case TDlgStartFiles::Choose: break;
    }
    QFileDialog chooser(parent);
    chooser.setObjectName(QStringLiteral("DataPathChooser"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (kind == TDataKind::Templates) {
        chooser.setWindowTitle(LangString(1074));
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly);
        chooser.setDirectory(Options().TemplatesFolder.isEmpty() ? DataFolder() : Options().TemplatesFolder);
    } else {
        chooser.setFileMode(QFileDialog::ExistingFile);
        chooser.setNameFilters(QtNameFilters(LangString(filterText(kind))));
        chooser.setDirectory(DataFolder());
    }
    // A cancelled dialog, or one with no selection, gives empty, which leaves that pool empty.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return {};
    QString chosen = chooser.selectedFiles().first();
    while (kind == TDataKind::Templates && chosen.size() > 1 && chosen.endsWith(QLatin1Char('/'))) chosen.chop(1);
    return chosen;
}
