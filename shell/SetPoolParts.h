// What the format, page and text pools share besides their grid: the button column, the set
// file dialogs, the delete question and replacing a list by a loaded set.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QToolButton;
class QWidget;

struct TPoolButton {
    const char* Name;      // object name ("LoadBtn")
    const char* Hint;      // "short|" or "short|long"; the dialogs it opens take the part before "|"
    QString Icon;          // a tool icon's base name
    std::function<void()> Run;
};
// A column one button wide of the given buttons, at the top of `panel`.
void BuildPoolButtons(QWidget* panel, std::initializer_list<TPoolButton> buttons);
// Places a pool window's parts: the button column at the right edge, the grid panel (with
// the grid filling it) at left 1, top 8, with 3 pixels between them and 8 below.
void PlacePoolParts(QWidget* window, QWidget* buttons, QWidget* poolPanel, QWidget* grid);
// The caption of a dialog opened from a pool button: its hint without its last character.
QString DialogCaption(const QToolButton* button);

// The open and save dialogs of a set file (filter: the language text, index 1). Load starts in
// the user's data folder, where the set files live, with "*.<ext>"; save proposes `proposed` in
// its folder, asks before overwriting and wants an existing folder. Empty when cancelled.
QString AskSetFileToLoad(QWidget* parent, const QString& caption, int filterText, const QString& ext);
QString AskSetFileToSave(QWidget* parent, const QString& caption, int filterText, const QString& ext, const QString& proposed);

// "Soll … \n"name" wirklich gelöscht werden?" with Yes and No: true for Yes.
bool AskDeleteElement(int questionText, const QString& name);

// Loads a set into a fresh list; only when that succeeds it replaces `list` and the file
// becomes the pool's default set file. The load reports its own errors.
template <class List>
bool LoadSetReplacing(List& list, const QString& path, QString* defaultSetFile) {
    List fresh;
    if (!fresh.Load(path)) return false;
    list = std::move(fresh);
    if (defaultSetFile) *defaultSetFile = path;
    return true;
}
