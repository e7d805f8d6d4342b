// The help: every context leads to a page and anchor that exist in both languages, every link
// of the pages leads somewhere, and the help window shows and browses them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

#include <set>

#include "shell/Help.h"
#include "tests/shell/ShellFixtures.h"

namespace {

using Help = shellfixture::ShellTest;

// The trailing slash lets a page name be appended directly, as in helpSource("de") + "index.html".
QString helpSource(const char* language) { return QString::fromStdString(lqtest::sourceDir() + "/help/") + language + "/"; }

// An unreadable or missing file reads as an empty string, so anchorsOf then returns no anchors.
QString read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::set<QString> anchorsOf(const QString& page) {
    std::set<QString> anchors;
    // Matches id="…" only after whitespace, so `<h2 id="options">` yields "options" and
    // data-id="x" yields nothing. Group 1 is the value without quotes.
    const QRegularExpression id(QStringLiteral(R"re(\sid="([^"]+)")re"));
    for (auto m = id.globalMatch(read(page)); m.hasNext();) anchors.insert(m.next().captured(1));
    return anchors;
}

// Every context listed here must resolve in both languages. A context missing from this list is
// not checked.
const int kContexts[] = {700, 710, 750, 765, 794, 800, 810, 820, 830, 840, 850, 855, 900,
                         40100, 40200, 40300, 40400, 40500, 40600, 301, 364};

TEST(HelpPages, EveryContextLeadsToAPageAndAnchorOfBothLanguages) {
    for (const char* language : {"de", "en"}) {
        for (int context : kContexts) {
            // Page and anchor come from the same mapping for both languages. Only the folder
            // differs.
            const THelpTopic topic = HelpTopic(context);
            const QString page = helpSource(language) + topic.Page;
            ASSERT_TRUE(QFileInfo(page).isFile()) << language << " " << context << " " << topic.Page.toStdString();
            if (!topic.Anchor.isEmpty()) {
                EXPECT_TRUE(anchorsOf(page).count(topic.Anchor)) << language << " " << context << " #" << topic.Anchor.toStdString();
            }
        }
    }
    EXPECT_EQ(HelpTopic(700), (THelpTopic{"getting-started.html", ""}));
    EXPECT_EQ(HelpTopic(40400), (THelpTopic{"settings.html", "cropping"}));
    // An unknown context falls back to the index page with no anchor.
    EXPECT_EQ(HelpTopic(12345), (THelpTopic{"index.html", ""}));
}

TEST(HelpPages, EveryLinkLeadsToAnExistingPageAndAnchorAndBothLanguagesHaveTheSamePages) {
    // Group 1 is the target up to '#' or the closing quote, and group 2 is the anchor, if any.
    // href="#top" leaves group 1 empty, and href="faq.html" leaves group 2 empty.
    const QRegularExpression href(QStringLiteral(R"re(href="([^"#]*)(?:#([^"]*))?")re"));
    std::map<std::string, std::set<QString>> anchorsByLanguage;
    for (const char* language : {"de", "en"}) {
        const QString folder = helpSource(language);
        // Only .html files are checked, in name order, so the failure messages come in a stable
        // order.
        const QStringList pages = QDir(folder).entryList({"*.html"}, QDir::Files, QDir::Name);
        EXPECT_GE(pages.size(), 9);
        for (const QString& page : pages) {
            const QString text = read(folder + page);
            EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << page.toStdString();
            // Anchors are collected as "page#anchor" per language, so the same anchor id on two
            // pages counts twice.
            for (const QString& a : anchorsOf(folder + page)) anchorsByLanguage[language].insert(page + "#" + a);
            for (auto m = href.globalMatch(text); m.hasNext();) {
                const auto link = m.next();
                // An empty target stands for a link within the same page.
                const QString target = link.captured(1).isEmpty() ? page : link.captured(1);
                ASSERT_TRUE(QFileInfo(folder + target).isFile()) << language << "/" << page.toStdString() << " -> " << target.toStdString();
                if (!link.captured(2).isEmpty()) {
                    EXPECT_TRUE(anchorsOf(folder + target).count(link.captured(2)))
                        << language << "/" << page.toStdString() << " -> " << target.toStdString() << "#" << link.captured(2).toStdString();
                }
            }
        }
    }
    // Both languages must offer the same set of "page#anchor" entries.
    EXPECT_EQ(anchorsByLanguage["de"], anchorsByLanguage["en"]);
}

TEST_F(Help, TheWindowShowsFirstStepsInTheCatalogsLanguage) {
    for (const auto& [code, title, words] : {std::tuple{"de", "Erste Schritte", "Passbilder-Bogen"},
                                             std::tuple{"en", "First steps", "passport photos"}}) {
        // Switches the catalog before ShowHelp, so the window picks the title and the pages of
        // that language.
        UseLanguage(code);
        THelpWindow* window = ShowHelp(kHelpFirstSteps);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_TRUE(window->Browser->toPlainText().startsWith(QString::fromUtf8(code == std::string("de") ? "Inhalt" : "Contents")));
        EXPECT_TRUE(window->Browser->toPlainText().contains(QString::fromUtf8(words))) << code;
        // The page shown is the copy under the build folder's share/lumquil/help/<language>, not
        // the one in the source tree.
        EXPECT_EQ(window->Browser->source().path(), QDir(QString::fromStdString(lqtest::binaryDir())).absolutePath() +
                                                         "/share/lumquil/help/" + code + "/getting-started.html");
    }
}

TEST_F(Help, ThePagesAreBrowsedWithLinksContentsBackAndForward) {
    // The window opens at saving.html#options with an empty history, so Back is disabled.
    THelpWindow* window = ShowHelp(kHelpSaveOptions);
    EXPECT_EQ(window->Browser->source().fileName(), "saving.html");
    EXPECT_EQ(window->Browser->source().fragment(), "options");
    EXPECT_FALSE(window->BackBtn->isEnabled());

    QTest::mouseClick(window->ContentsBtn, Qt::LeftButton);
    EXPECT_EQ(window->Browser->source().fileName(), "index.html");
    EXPECT_TRUE(window->BackBtn->isEnabled());
    // The first link of the contents, chosen with the keyboard.
    window->Browser->setFocus();
    // Tab moves the focus to the first link of the contents, and Return follows it.
    QTest::keyClick(window->Browser, Qt::Key_Tab);
    QTest::keyClick(window->Browser, Qt::Key_Return);
    EXPECT_EQ(window->Browser->source().fileName(), "getting-started.html");

    QTest::mouseClick(window->BackBtn, Qt::LeftButton);
    EXPECT_EQ(window->Browser->source().fileName(), "index.html");
    EXPECT_TRUE(window->ForwardBtn->isEnabled());
    QTest::mouseClick(window->ForwardBtn, Qt::LeftButton);
    EXPECT_EQ(window->Browser->source().fileName(), "getting-started.html");
    // One help window for the whole program.
    EXPECT_EQ(ShowHelp(kHelpQuestions), window);
    EXPECT_EQ(window->Browser->source().fileName(), "faq.html");
}

}  // namespace
