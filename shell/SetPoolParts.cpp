/*
 * Builds and arranges the parts that the set pool windows share, and runs their set file dialogs
 * and Yes/No questions. MakePoolButtons stores each button's final hint in a "hint" property, and
 * DialogCaption later reads it to title the dialog that the button opens. A window either lays out
 * its tabs, grid and button column with Qt layouts (LayOutPoolWindow) or places them by hand
 * through PlacePoolParts whenever its size changes. Both set file dialogs come from one private
 * builder and are held by a unique_ptr for the length of the call.
 */
#include "shell/SetPoolParts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "lang/LQLang.h"
#include "platform/MessageSink.h"
#include "shell/Configuration.h"
#include "shell/LQIcons.h"
#include "shell/LQLangForm.h"

QWidget* MakePoolButtons(QWidget* window, std::initializer_list<TPoolButton> buttons) {
    auto* panel = new QWidget(window);
    panel->setObjectName(QStringLiteral("BtnPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(0);
    for (const TPoolButton& b : buttons) {
        auto* button = new QToolButton(panel);
        button->setObjectName(QString::fromUtf8(b.Name));
        button->setProperty(kTagProperty, b.Tag);
        // The hint is read here, not by a later translation: the dialog captions come from it.
        const QString translated = LangString(HintId(b.Tag));
        // The catalog text wins over the built-in Hint, which is used only when LangString returns
        // an empty string for this tag.
        const QString hint = translated.isEmpty() ? QString::fromUtf8(b.Hint) : translated;
        button->setProperty("hint", hint);
        // The text before the first '|' becomes the tooltip and the rest becomes the status tip.
        // For "Laden|" the status tip part is empty, so the next line falls back to the tooltip
        // "Laden".
        button->setToolTip(hint.section(QLatin1Char('|'), 0, 0).trimmed());
        const QString statusHint = hint.section(QLatin1Char('|'), 1).trimmed();
        button->setStatusTip(statusHint.isEmpty() ? button->toolTip() : statusHint);
        button->setIcon(b.Icon);
        // 26 pixels is the same width that PlacePoolParts reserves for the button column.
        button->setFixedSize(26, 27);
        // The panel is the connection's context object, so the Run callback stops being called
        // once the panel is destroyed.
        QObject::connect(button, &QToolButton::clicked, panel, b.Run);
        column->addWidget(button);
    }
    // The trailing stretch takes up the free height, which keeps the buttons packed at the top of
    // the column.
    column->addStretch(1);
    return panel;
}

void LayOutPoolWindow(QWidget* window, QTabBar* tabs, QWidget* grid, QWidget* buttons, int bottomMargin) {
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    // With stretch 1 the grid takes all the width that the fixed-size button column leaves over.
    body->addWidget(grid, 1);
    body->addWidget(buttons);
    auto* layout = new QVBoxLayout(window);
    // The body is added with stretch 1 below, so the tab bar keeps its own height and the body
    // fills the rest.
    layout->setContentsMargins(1, 1, 1, bottomMargin);
    layout->setSpacing(0);
    layout->addWidget(tabs);
    layout->addLayout(body, 1);
}

void PlacePoolParts(QWidget* window, QWidget* buttons, QWidget* poolPanel, QWidget* grid) {
    const int buttonWidth = 26;  // one button wide
    const int w = window->width(), h = window->height();
    // For a 300×200 window the column sits at x 274 with width 26 and height 200. std::max keeps
    // the sizes from going negative when the window is very small.
    buttons->setGeometry(w - buttonWidth, 0, buttonWidth, std::max(0, h));
    // For the same 300×200 window the panel is at (1, 8) with size 271×184, because 300 − 26 − 3 =
    // 271 and 200 − 16 = 184.
    poolPanel->setGeometry(1, 8, std::max(0, w - buttonWidth - 3), std::max(0, h - 16));
    // rect() starts at 0,0, so the grid covers the panel's whole area in the panel's own
    // coordinates.
    grid->setGeometry(poolPanel->rect());
}

QString DialogCaption(const QToolButton* button) {
    QString hint = button ? button->property("hint").toString() : QString();
    // This drops the last character, so the hint "Laden|" gives the caption "Laden". A null button
    // gives an empty caption.
    hint.chop(1);
    return hint;
}

namespace {
QString setFolder() {
    const QString folder = DataFolder() + LangString(1067);
    // The folder named by language text 1067 under the data folder is used only when it exists;
    // otherwise the data folder itself is used.
    return QFileInfo(folder).isDir() ? folder : DataFolder();
}

QFileDialog* setDialog(QWidget* parent, const QString& caption, int filterText, const QString& ext, const char* kind) {
    auto* dialog = new QFileDialog(parent, caption);
    // "OpenQpsDlg", "SaveQfsDlg", …
    dialog->setObjectName(QLatin1String(kind) + QLatin1Char('Q') + ext.mid(1, 1) + QStringLiteral("sDlg"));
    // The unique_ptr in the caller deletes the dialog, so Qt must not also delete it when it
    // closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(QtNameFilters(LangString(filterText)));
    dialog->setDefaultSuffix(ext);
    return dialog;
}
}  // namespace

QString AskSetFileToLoad(QWidget* parent, const QString& caption, int filterText, const QString& ext) {
    std::unique_ptr<QFileDialog> dialog(setDialog(parent, caption, filterText, ext, "Open"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(setFolder());
    // This puts the "*.<ext>" pattern into the name field, so only files of this kind are listed
    // at first.
    dialog->selectFile(QStringLiteral("*.") + ext);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().first();
}

QString AskSetFileToSave(QWidget* parent, const QString& caption, int filterText, const QString& ext, const QString& proposed) {
    std::unique_ptr<QFileDialog> dialog(setDialog(parent, caption, filterText, ext, "Save"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QFileInfo file(proposed);
    // A proposed path opens the dialog in that file's folder with its name filled in. Without one,
    // the dialog starts in the set files' folder.
    if (!proposed.isEmpty()) {
        dialog->setDirectory(file.absolutePath());
        dialog->selectFile(file.fileName());
    } else {
        dialog->setDirectory(setFolder());
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    const QString chosen = dialog->selectedFiles().first();
    // The folder must exist: the dialog lets a typed path through otherwise.
    if (!QFileInfo(QFileInfo(chosen).absolutePath()).isDir()) return {};
    return chosen;
}

bool AskPoolWarning(const QString& text) {
    // The message text is passed as a std::string, and only the Yes answer counts as true.
    return lqp::showMessage(text.toStdString(), {}, lqp::MsgIcon::Warning, lqp::MsgButtons::YesNo) == lqp::MsgAnswer::Yes;
}

bool AskDeleteElement(int questionText, const QString& name) {
    // The question text, a line break, the quoted name and text 1023 are joined into one message.
    return AskPoolWarning(LangString(questionText) + QLatin1Char('\n') + QLatin1Char('"') + name + QLatin1Char('"') + LangString(1023));
}
