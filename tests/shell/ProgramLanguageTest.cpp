// The program's language: the catalog chosen at start gives the texts and the document
// model's words, so that areas and placeholders speak the catalog's language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"
#include "shell/Main.h"
#include "tests/model/TemplateFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

// Builds a catalog path from a language code; for "de" it is binaryDir() +
// "/share/lumquil/lang/de.lang".
QString catalog(const char* code) {
    return QString::fromStdString(lqtest::binaryDir() + "/share/lumquil/lang/" + code + ".lang");
}

class ProgramLanguage : public testing::Test {
protected:
    // The destructor undoes the global state each test changes: it frees the loaded language
    // library, clears the language choice, resets the model settings and sets the default locale
    // back to C.
    ~ProgramLanguage() override {
        FreeLanguageLibrary();
        SetLanguageChoice({});
        SetModelSettings(TLQModelSettings());
        QLocale::setDefault(QLocale::c());
    }
};

TEST_F(ProgramLanguage, TheModelTakesItsWordsFromTheCatalog) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    const struct { const char* code; const char* imageWord; const char* newWord; int languageCode; const char* placeholder; } cases[] = {
        {"en", "Image", "New", 2, "<Image1_Width> x <Image1_Height>"},
        {"de", "Bild", "Neu", 1, "<Bild1_Breite> x <Bild1_Höhe>"},
    };
    for (const auto& c : cases) {
        // Both catalogs load one after the other in the same run, so the second case checks that
        // loading replaces the first catalog's words rather than only setting them once.
        ASSERT_TRUE(LoadProgramLanguage(catalog(c.code))) << c.code;
        const TLQModelSettings settings = ModelSettings();
        EXPECT_EQ(settings.ImageWord, c.imageWord) << c.code;
        EXPECT_EQ(settings.NewWord, c.newWord) << c.code;
        EXPECT_EQ(settings.LanguageCode, c.languageCode) << c.code;
        TLQTemplate layout;
        TLQTemplateArea& photo = layout.AddArea();
        photo.AreaNumber = 1;
        // Area number 1 holds a 1200 × 800 photo, so a placeholder written in the catalog's words,
        // such as <Bild1_Breite> for "de", resolves to 1200 only when the model uses those words.
        photo.SetImage(fixture::photo("/fotos/a.jpg", 1200, 800));
        TLQTemplateArea& text = layout.AddArea();
        text.Text.SetText(QString::fromUtf8(c.placeholder));
        EXPECT_EQ(text.ExpandText(), "1200 x 800") << c.code;
        // A new layout's page name is the catalog's NewWord in parentheses, for example "(Neu)"
        // with the German catalog.
        EXPECT_EQ(layout.Page.Name, QStringLiteral("(%1)").arg(c.newWord)) << c.code;
    }
}

}  // namespace
