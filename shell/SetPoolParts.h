// What the set pool windows (templates, pages, formats, texts) share besides their grid: the
// button column (BtnPanel, one button wide), the window's arrangement, a dialog's caption taken
// from its button's hint, the Yes/No warning and the delete question, the set file dialogs and
// replacing a list by a loaded set.
#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QTabBar;
class QToolButton;
class QWidget;

struct TPoolButton {
    const char* Name;      // object name ("LoadBtn")
    int Tag;               // language tag: the catalog's hint (tag × 10 + 10001) replaces Hint
    const char* Hint;      // "short|" or "short|long"; the dialogs it opens take the part before "|"
    QIcon Icon;
    std::function<void()> Run;
};
// The button column "BtnPanel" of `window`: one button wide, the buttons at its top.
QWidget* MakePoolButtons(QWidget* window, std::initializer_list<TPoolButton> buttons);
// The windows with category or printer tabs: the tabs over the grid, the buttons at its right,
// `bottomMargin` pixels below.
void LayOutPoolWindow(QWidget* window, QTabBar* tabs, QWidget* grid, QWidget* buttons, int bottomMargin);
// The windows without tabs: the button column at the right edge, the grid panel (with the grid
// filling it) at left 1, top 8, with 3 pixels between them and 8 below.
void PlacePoolParts(QWidget* window, QWidget* buttons, QWidget* poolPanel, QWidget* grid);
// The caption of a dialog opened from a pool button: its hint without its last character.
QString DialogCaption(const QToolButton* button);
// A warning with Yes and No (a deletion, a lost change): true for Yes.
bool AskPoolWarning(const QString& text);

// The open and save dialogs of a set file (filter: the language text, index 1), named
// "OpenQ?sDlg"/"SaveQ?sDlg" after the extension. Load starts in the set files' folder (the
// user's data folder + text 1067, or the data folder when that is missing) with "*.<ext>"; save
// proposes `proposed` in its folder, asks before overwriting and wants an existing folder.
// Empty when cancelled.
QString AskSetFileToLoad(QWidget* parent, const QString& caption, int filterText, const QString& ext);
QString AskSetFileToSave(QWidget* parent, const QString& caption, int filterText, const QString& ext, const QString& proposed);

// "Soll … <line break>"name" wirklich gelöscht werden?" as AskPoolWarning: true for Yes.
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
