// Applies the language texts to a form and everything it owns. A widget or action carries its
// number as the dynamic property "tag"; objects with tag 0 keep their designed texts. A hint
// "short|long" gives the tool tip (short) and the status bar's hint (long); a hint without "|"
// is both.
#pragma once

class QObject;
class QString;
class QWidget;

// The dynamic property that holds a control's tag.
inline constexpr char kTagProperty[] = "tag";

// `screenWidth` is the width of the screen the form is shown on; -1 asks the form's screen.
// Forms on screens narrower than 800 pixels are scaled by 700/800 and use "Arial" 7 points.
void TranslateForm(QObject* component, int screenWidth = -1);

// Loads Qt's own translation for a language code ("de", "en"), so that the standard buttons
// of message boxes and dialogs ("&Ja", "&Nein") speak the catalog's language. The code of a
// catalog file is its base name ("de.lang" → "de"). False when Qt has no translation for it;
// the program then goes on in English for those few texts.
bool InstallQtTranslations(const QString& languageCode);
QString LanguageCodeOfCatalog(const QString& catalogPath);

// Number of the caption, hint and tips of a tag.
constexpr int CaptionId(int tag) { return tag * 10 + 10000; }
constexpr int HintId(int tag) { return tag * 10 + 10001; }
constexpr int TipId(int tag, int n) { return tag * 10 + 10005 + n; }  // n = 0 .. 4
