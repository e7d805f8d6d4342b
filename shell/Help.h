// The help: HTML pages shipped below share/lumquil/help/<language>/, shown in the program's
// own help window. Every place that offers help names a help context; a context is a page and
// an anchor on it.
#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QPushButton;
class QTextBrowser;

// Help contexts.
constexpr int kHelpFirstSteps = 700;
constexpr int kHelpAreaMeasures = 710;
constexpr int kHelpStartStep = 750;
constexpr int kHelpSettings = 765;
constexpr int kHelpOrderStep = 794;
constexpr int kHelpLayoutStep = 800;
constexpr int kHelpPageStep = 810;
constexpr int kHelpQuestions = 820;
constexpr int kHelpTextStep = 830;
constexpr int kHelpArrangeStep = 840;
constexpr int kHelpPrintStep = 850;
constexpr int kHelpModernControl = 855;
constexpr int kHelpSaveOptions = 900;
// The settings dialog's pages ("Allgemein" ... "Ressourcen"); its controls carry contexts
// 301 to 364, which open the dialog's page.
constexpr std::array<int, 6> kSettingsPageContexts = {40100, 40200, 40300, 40400, 40500, 40600};

// Where a help context leads: a page file of the help folder and an anchor on it (empty: the
// top). Unknown contexts lead to the contents.
struct THelpTopic {
    QString Page;
    QString Anchor;
    bool operator==(const THelpTopic&) const = default;
};
THelpTopic HelpTopic(int context);

// The help pages of the loaded catalog's language (share/lumquil/help/<code>/ beside the
// program's folder), the German ones when there are none for it; with a trailing "/".
QString HelpFolder();

// The help window: a browser of the help pages with "Inhalt", back and forward.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // Shows the page and anchor of `context`.
    void ShowContext(int context);

    QTextBrowser* Browser;
    QPushButton* ContentsBtn;
    QPushButton* BackBtn;
    QPushButton* ForwardBtn;
};

// Shows the program's one help window (made on first use) at `context` and raises it.
THelpWindow* ShowHelp(int context);
