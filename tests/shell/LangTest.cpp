/*
 * Tests the language catalog, the texts read from it and the form translation that uses them. Each
 * fixture test writes a small catalog to a temporary folder, selects it with SetLanguageChoice and
 * then loads it with LoadLanguageLibrary. It then checks how LangString reads texts and how
 * TranslateForm puts them on widgets by their tag. The tests outside the fixture check three
 * things: broken catalogs are refused, the shipped catalogs agree with each other and with the
 * numbers the sources use, and Qt's own texts follow a language code.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>

#include <map>

#include "lang/LQLang.h"
#include "platform/MessageSink.h"
#include "shell/LQLangForm.h"
#include "tests/support/TestSupport.h"

namespace {

class LangTest : public testing::Test {
protected:
    void SetUp() override {
        // The catalog covers the reader's edge cases: a ';' comment line, a CRLF ending, '#'
        // breaks, a 300-character text for the cut, UTF-8 text with '=' inside the value, and an
        // empty value. The numbers from 10070 on are for TranslateForm: tag t reads 10000 + 10·t
        // as caption and one more as hint, so tag 7 takes 10070 and 10071.
        lqtest::writeFile(dir.file("test.lang"), std::string(
            "; comment\n"
            "1000=TEST\r\n"
            "1001=Erste Zeile# zweite Zeile\n"
            "1002=a#b##  c#\n"
            "1003=" + std::string(300, 'x') + "\n"
            "1004=Grüße = Ärger\n"
            "1005=\n"
            "10070=Knopf\n10071=Knopfhinweis\n"
            "10080=Menüpunkt\n10081=Menühinweis\n"
            "10090=Zahl\n10091=Zahlhinweis\n"
            "10100=Formular\n"
            "10120=Gruppe\n"
            "10131=Kurz|Lang und ausführlich\n"
            "10141=Nur kurz|\n"));
        SetLanguageChoice(QString::fromStdString(dir.file("test.lang")));
        // The fixture tests need a loaded catalog; ASSERT stops the test here when loading fails.
        ASSERT_TRUE(LoadLanguageLibrary());
    }
    void TearDown() override {
        // Freeing the library and clearing the choice leaves the next test with nothing loaded.
        FreeLanguageLibrary();
        SetLanguageChoice({});
    }
    lqtest::TempDir dir;
};

TEST_F(LangTest, HashIsALineBreakAndSwallowsOneBlank) {
    // The CRLF line must yield "TEST" with no carriage return left at its end.
    EXPECT_EQ(LangString(1000), "TEST");
    EXPECT_EQ(LangString(1001), "Erste Zeile\nzweite Zeile");
    // Worked example: "a#b##  c#" gives a, break, b, break, break. One of the two blanks is
    // swallowed, which leaves " c", and the last '#' becomes a closing break.
    EXPECT_EQ(LangString(1002), "a\nb\n\n c\n");
    // The '=' inside the value stays, so only the first '=' on a line separates number from text.
    EXPECT_EQ(LangString(1004), QString::fromUtf8("Grüße = Ärger"));
}

TEST_F(LangTest, UnknownAndEmptyTextsAreEmptyAndLongTextsAreCut) {
    // An empty value, an unknown number and the 300-character text are each read without failing.
    // The long text comes back cut to 255 characters.
    EXPECT_EQ(LangString(1005), "");
    EXPECT_EQ(LangString(4711), "");
    EXPECT_EQ(LangString(1003).size(), 255);
    // Once the library is freed, even a number the catalog holds reads as empty.
    FreeLanguageLibrary();
    EXPECT_EQ(LangString(1000), "");
}

TEST_F(LangTest, TranslateFormAppliesCaptionsAndHintsByTag) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    // Widgets need a QApplication. argc and argv must outlive it because QApplication keeps a
    // reference to argc.
    QApplication app(argc, argv);
    QWidget form;
    form.setProperty(kTagProperty, 10);
    form.resize(800, 600);
    auto* button = new QPushButton(QStringLiteral("Designed"), &form);
    button->setProperty(kTagProperty, 7);
    auto* untagged = new QCheckBox(QStringLiteral("Bleibt"), &form);
    auto* emptyText = new QLabel(QStringLiteral("Entwurf"), &form);
    // Tag 11 would read text 10110.
    emptyText->setProperty(kTagProperty, 11);  // no text 10110: keeps its designed caption
    auto* spin = new QDoubleSpinBox(&form);
    // Tag 9 reads 10090 and 10091. The spin box takes only the hint, as a tool tip, and its value
    // must stay 3.5.
    spin->setProperty(kTagProperty, 9);
    spin->setValue(3.5);
    auto* box = new QGroupBox(QStringLiteral("G"), &form);
    box->setProperty(kTagProperty, 12);
    auto* menu = new QMenu(&form);
    QAction* action = menu->addAction(QStringLiteral("Aktion"));
    action->setProperty(kTagProperty, 8);
    // A hint "short|long": the tool tip takes the short part, the status bar the long one.
    QAction* twoPart = menu->addAction(QStringLiteral("Zwei"));
    twoPart->setProperty(kTagProperty, 13);
    auto* shortOnly = new QPushButton(QStringLiteral("K"), &form);
    shortOnly->setProperty(kTagProperty, 14);

    // At a screen width of 1280 the form keeps its designed size of 800 × 600.
    TranslateForm(&form, 1280);
    EXPECT_EQ(form.windowTitle(), "Formular");
    EXPECT_EQ(button->text(), "Knopf");
    EXPECT_EQ(button->toolTip(), "Knopfhinweis");
    EXPECT_EQ(untagged->text(), "Bleibt");
    EXPECT_EQ(emptyText->text(), "Entwurf");
    EXPECT_EQ(spin->value(), 3.5);
    EXPECT_EQ(spin->toolTip(), "Zahlhinweis");
    EXPECT_EQ(box->title(), "Gruppe");
    EXPECT_EQ(action->text(), QString::fromUtf8("Menüpunkt"));
    // A menu action puts its hint (10081) in the status tip, while a button puts it in the tool
    // tip.
    EXPECT_EQ(action->statusTip(), QString::fromUtf8("Menühinweis"));
    EXPECT_EQ(twoPart->toolTip(), "Kurz");
    EXPECT_EQ(twoPart->statusTip(), QString::fromUtf8("Lang und ausführlich"));
    EXPECT_EQ(shortOnly->toolTip(), "Nur kurz");
    // "Nur kurz|" has an empty long part, so the status tip stays empty.
    EXPECT_EQ(shortOnly->statusTip(), "");
    EXPECT_EQ(form.width(), 800);

    TranslateForm(&form, 640);  // a narrow screen shrinks the form
    // Both sides shrink by the same factor: 800 → 700 and 600 → 525, which is 7/8.
    EXPECT_EQ(form.width(), 700);
    EXPECT_EQ(form.height(), 525);
    EXPECT_EQ(form.font().family(), "Arial");
    EXPECT_EQ(form.font().pointSize(), 7);
}

TEST(LangCatalog, MissingOrMalformedCatalogRefusesToRun) {
    lqtest::TempDir dir;
    std::vector<std::string> shown;
    // The sink collects the message texts and answers Ok, so no window waits for input. The
    // previous sink is put back before the test ends.
    auto previous = lqp::setMessageSink([&](const lqp::Message& m) {
        shown.push_back(m.text);
        return lqp::MsgAnswer::Ok;
    });
    SetLanguageChoice(QString::fromStdString(dir.file("none.lang")));
    EXPECT_FALSE(LoadLanguageLibrary());
    // "keine Zahl" has neither a number nor '=', which makes the catalog malformed.
    lqtest::writeFile(dir.file("bad.lang"), std::string("1000=A\nkeine Zahl\n"));
    SetLanguageChoice(QString::fromStdString(dir.file("bad.lang")));
    EXPECT_FALSE(LoadLanguageLibrary());
    // The same number twice is refused as well.
    lqtest::writeFile(dir.file("twice.lang"), std::string("1000=A\n1000=B\n"));
    SetLanguageChoice(QString::fromStdString(dir.file("twice.lang")));
    EXPECT_FALSE(LoadLanguageLibrary());
    EXPECT_FALSE(LanguageLibraryLoaded());
    lqp::setMessageSink(previous);
    SetLanguageChoice({});
    // The three failed loads leave three messages in all. Only the first, for the missing file, is
    // checked word for word.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0],
              "Could not find the required program file LQLANG.DLL in the program directory.\n"
              "Try to reinstall or contact your local software dealer.");
}

// Every number in a LangString call of the program's sources, with where it was seen.
std::map<int, QString> numbersUsedInSources() {
    // std::map::emplace keeps the first path seen for a number, so each number reports one place.
    // The map also sorts the failures by number.
    std::map<int, QString> used;
    // Only literal decimal arguments match, with blanks allowed inside the brackets. A call with a
    // variable or an expression is not found.
    const QRegularExpression call(QStringLiteral(R"(LangString\(\s*(\d+)\s*\))"));
    const QString root = QString::fromStdString(lqtest::sourceDir());
    // Only these folders are searched, with their subfolders, and only .cpp and .h files.
    for (const char* folder : {"platform", "rastervane", "model", "view", "imaging", "printing", "shell", "capture", "tools"}) {
        QDirIterator it(root + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            // A file that cannot be opened is skipped without a failure.
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = call.globalMatch(text); m.hasNext();) used.emplace(m.next().captured(1).toInt(), path);
        }
    }
    return used;
}

void readShippedCatalog(const char* name, QHash<int, QString>& texts) {
    const QString path = QString::fromStdString(lqtest::sourceDir()) + "/lang/" + name;
    QString error;
    // ASSERT in a void helper only leaves the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(ReadLanguageCatalog(path, texts, &error)) << error.toStdString();
}

TEST(LangCatalog, ShippedCatalogsHoldTheSameNumbersAndEveryNumberTheCodeUses) {
    QHash<int, QString> de, en;
    ASSERT_NO_FATAL_FAILURE(readShippedCatalog("de.lang", de));
    ASSERT_NO_FATAL_FAILURE(readShippedCatalog("en.lang", en));
    EXPECT_EQ(de.value(1000), "DEUTSCH");
    // Comparing in upper case keeps the English catalog from being the German one in another case.
    EXPECT_NE(en.value(1000).toUpper(), "DEUTSCH");
    // The check runs in both directions, so a number present in only one catalog is reported from
    // that side.
    for (auto it = de.cbegin(); it != de.cend(); ++it) EXPECT_TRUE(en.contains(it.key())) << "en lacks " << it.key();
    for (auto it = en.cbegin(); it != en.cend(); ++it) EXPECT_TRUE(de.contains(it.key())) << "de lacks " << it.key();
    for (const auto& [id, where] : numbersUsedInSources()) {
        // Used numbers are checked against de.lang only. The two loops above already require the
        // English catalog to hold the same numbers.
        EXPECT_TRUE(de.contains(id)) << "text " << id << " used in " << where.toStdString() << " is not in de.lang";
    }
}

// The program joins many texts directly to paths, values and other texts, and builds file
// dialog filters from "|"-separated texts. A translation must keep what that joining relies
// on: the blanks at either end, a closing line break, the filter separators, and the length
// that LangString keeps.
TEST(LangCatalog, ShippedCatalogsAgreeInWhatTheCompositionsRelyOn) {
    QHash<int, QString> de, en;
    ASSERT_NO_FATAL_FAILURE(readShippedCatalog("de.lang", de));
    ASSERT_NO_FATAL_FAILURE(readShippedCatalog("en.lang", en));
    for (const QHash<int, QString>* catalog : {&de, &en}) {
        // The length check runs over both catalogs.
        for (auto it = catalog->cbegin(); it != catalog->cend(); ++it) {
            EXPECT_LE(it.value().size(), 255) << "text " << it.key() << " is cut by LangString";
        }
    }
    const auto starts = [](const QString& t) { return t.startsWith(QLatin1Char(' ')); };
    const auto ends = [](const QString& t) { return t.endsWith(QLatin1Char(' ')); };
    const auto breaks = [](const QString& t) { return t.endsWith(QLatin1Char('#')); };
    const auto bars = [](const QString& t) { return t.count(QLatin1Char('|')); };
    for (auto it = de.cbegin(); it != de.cend(); ++it) {
        if (!en.contains(it.key())) continue;  // reported by the test above
        const QString& d = it.value();
        const QString& e = en.value(it.key());
        const std::string id = std::to_string(it.key());
        EXPECT_EQ(starts(d), starts(e)) << "leading blank of text " << id;
        EXPECT_EQ(ends(d), ends(e)) << "trailing blank of text " << id;
        EXPECT_EQ(breaks(d), breaks(e)) << "closing line break of text " << id;
        // Counting '|' compares how many filter separators each text has, not where they are.
        EXPECT_EQ(bars(d), bars(e)) << "filter separators of text " << id;
    }
}

// Qt's standard buttons follow the catalog's language; a language Qt has no translation for
// leaves the last one in place.
TEST(QtTranslations, StandardButtonsSpeakTheCatalogsLanguage) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QApplication app(argc, argv);
    // The code comes from the catalog's file name; "de.lang" gives "de".
    EXPECT_EQ(LanguageCodeOfCatalog(QStringLiteral("/usr/share/lumquil/lang/de.lang")), "de");
    ASSERT_TRUE(InstallQtTranslations(QStringLiteral("de")));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Ja");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), "&Nein");
    // A code with no Qt translation fails, and the German texts installed before stay in place.
    EXPECT_FALSE(InstallQtTranslations(QStringLiteral("xx")));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Ja");
    ASSERT_TRUE(InstallQtTranslations(QStringLiteral("en")));
    // Installing "en" makes Qt return its source texts unchanged.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes");
}

}  // namespace
