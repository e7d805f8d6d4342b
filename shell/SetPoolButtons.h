// What the template and page pool windows share besides their grid: the button column
// (BtnPanel, one button wide), the window's arrangement (tabs over the grid, the buttons at its
// right), a dialog's caption taken from its button's hint, and the Yes/No warning before a
// deletion or a lost change.
#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

class QTabBar;
class QToolButton;
class QWidget;

struct TPoolButton {
    const char* Name;
    const char* Hint;  // "short|long" as the language library has it
    QIcon Icon;
    std::function<void()> Run;
};
QWidget* MakePoolButtons(QWidget* parent, const std::vector<TPoolButton>& buttons);
void LayOutPoolWindow(QWidget* window, QTabBar* tabs, QWidget* grid, QWidget* buttons, int bottomMargin);
// The caption of a dialog a button opens: the button's hint without its last character.
QString PoolDialogCaption(const QToolButton* button);
// A warning with Yes and No; true for Yes.
bool AskPoolWarning(const QString& text);
