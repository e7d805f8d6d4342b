/*
 * Maps help contexts to a page file and anchor, finds the help folder of the loaded language, and
 * shows the pages in one shared browser window. ShowHelp makes the window on first use and passes
 * it the context. ShowContext turns the context into a local file URL through HelpTopic and
 * HelpFolder, and the browser's history signals switch the back and forward buttons on and off.
 */
#include "shell/Help.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "lang/LQLang.h"
#include "platform/Files.h"
#include "shell/LQLangForm.h"

namespace {

const QString kContents = QStringLiteral("index.html");

QString helpRoot() {
    // cleanPath resolves the ".." against the program folder; the trailing "/" lets callers append
    // a language code or page name directly.
    return QDir::cleanPath(QString::fromStdString(lqp::programFolder()) + QStringLiteral("/../share/lumquil/help")) + QLatin1Char('/');
}

}  // namespace

THelpTopic HelpTopic(int context) {
    const auto page = [](const char* file, const char* anchor = "") {
        return THelpTopic{QString::fromLatin1(file), QString::fromLatin1(anchor)};
    };
    switch (context) {
    case kHelpFirstSteps: return page("getting-started.html");
    case kHelpAreaMeasures: return page("steps.html", "measures");
    case kHelpStartStep: return page("steps.html", "start");
    case kHelpSettings: return page("settings.html");
    case kHelpOrderStep: return page("steps.html", "order");
    case kHelpLayoutStep: return page("steps.html", "images");
    case kHelpPageStep: return page("steps.html", "page");
    case kHelpQuestions: return page("faq.html");
    case kHelpTextStep: return page("steps.html", "texts");
    case kHelpArrangeStep: return page("steps.html", "arrange");
    case kHelpPrintStep: return page("printing.html");
    case kHelpModernControl: return page("steps.html", "classic");
    case kHelpSaveOptions: return page("saving.html", "options");
    }
    // Paired by position with kSettingsPageContexts: the second settings context, 40200, opens
    // settings.html#measures.
    static const char* const pageAnchors[] = {"general", "measures", "graphics", "cropping", "saving", "resources"};
    for (std::size_t i = 0; i < kSettingsPageContexts.size(); ++i)
        if (context == kSettingsPageContexts[i]) return page("settings.html", pageAnchors[i]);
    // These contexts open the top of the settings page, with no anchor. Anything else, including
    // the 0 used by the contents button, falls through to index.html.
    if (context >= 301 && context <= 364) return page("settings.html");
    return THelpTopic{kContents, {}};
}

QString HelpFolder() {
    const QString root = helpRoot();
    const QString code = LanguageCodeOfCatalog(LanguageLibraryPath());
    // A language counts only when its folder holds the contents page: a catalog with code "en" but
    // no en/index.html falls back to "de/", whose existence is not checked.
    if (!code.isEmpty() && QFileInfo(root + code + QStringLiteral("/") + kContents).isFile()) return root + code + QLatin1Char('/');
    return root + QStringLiteral("de/");
}

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setProperty(kTagProperty, 870);
    setWindowTitle(QStringLiteral("Hilfe"));
    Browser = new QTextBrowser;
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    Browser->setOpenExternalLinks(true);
    ContentsBtn = new QPushButton(QStringLiteral("&Inhalt"));
    BackBtn = new QPushButton(QStringLiteral("&Zurück"));
    ForwardBtn = new QPushButton(QStringLiteral("&Vor"));
    ContentsBtn->setObjectName(QStringLiteral("HelpContentsBtn"));
    BackBtn->setObjectName(QStringLiteral("HelpBackBtn"));
    ForwardBtn->setObjectName(QStringLiteral("HelpForwardBtn"));
    ContentsBtn->setProperty(kTagProperty, 871);
    BackBtn->setProperty(kTagProperty, 872);
    ForwardBtn->setProperty(kTagProperty, 873);
    // Both start disabled; the browser's backwardAvailable and forwardAvailable signals enable
    // them as its history grows.
    BackBtn->setEnabled(false);
    ForwardBtn->setEnabled(false);
    connect(ContentsBtn, &QPushButton::clicked, this, [this] { ShowContext(0); });
    connect(BackBtn, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardBtn, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    connect(Browser, &QTextBrowser::backwardAvailable, BackBtn, &QPushButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardBtn, &QPushButton::setEnabled);
    // The title follows each loaded page's HTML title, and the program name stands in for a page
    // that has none.
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Lumenquiltworks 98") : title);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ContentsBtn);
    buttons->addWidget(BackBtn);
    buttons->addWidget(ForwardBtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser, 1);
    resize(760, 640);
    TranslateForm(this);
}

void THelpWindow::ShowContext(int context) {
    const THelpTopic topic = HelpTopic(context);
    QUrl url = QUrl::fromLocalFile(HelpFolder() + topic.Page);
    if (!topic.Anchor.isEmpty()) url.setFragment(topic.Anchor);
    Browser->setSource(url);
}

THelpWindow* ShowHelp(int context) {
    // QPointer becomes null when the window is destroyed, so a later call makes a new one; with
    // delete-on-close off, closing only hides the window and keeps its history.
    static QPointer<THelpWindow> window;
    if (!window) {
        window = new THelpWindow;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    window->ShowContext(context);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
