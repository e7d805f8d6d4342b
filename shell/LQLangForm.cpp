/*
 * Walks a QObject tree and replaces texts from the language catalog according to each object's
 * "tag" property. Captions go to the text, title or window title, and hints to tool and status
 * tips. Forms shown on narrow screens are also shrunk. Separately, one Qt translator for the
 * standard texts is kept installed, and a catalog's language code is taken from its file name.
 */
#include "shell/LQLangForm.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <QFont>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <memory>

#include "lang/LQLang.h"

namespace {

// An object without the property gives an invalid QVariant, whose toInt is 0, so it is skipped.
int tagOf(const QObject* o) { return o->property(kTagProperty).toInt(); }

// Sets the first of the given text properties that the object has.
void setCaption(QObject* o, const QString& text) {
    if (auto* menu = qobject_cast<QMenu*>(o)) {
        menu->setTitle(text);
        return;
    }
    // The order decides: a QGroupBox has both title and windowTitle and gets title. Every QWidget
    // has windowTitle, so a widget without text or title gets that.
    for (const char* name : {"text", "title", "windowTitle"}) {
        if (o->metaObject()->indexOfProperty(name) >= 0) {
            o->setProperty(name, text);
            return;
        }
    }
}

// A hint "short|long": the short part is the tool tip, the long part the status bar's hint.
// Without "|" both are the whole hint.
QString shortHint(const QString& hint) { return hint.section(QLatin1Char('|'), 0, 0); }
// "Open|Opens an image" gives the status hint "Opens an image"; "Open" gives "Open"; "a|b|c" gives
// "b|c", while shortHint gives "a".
QString longHint(const QString& hint) {
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void translateOwned(QObject* o) {
    const int tag = tagOf(o);
    if (tag > 0) {
        // An empty catalog text leaves the designed caption or hint in place.
        const QString caption = LangString(CaptionId(tag));
        const QString hint = LangString(HintId(tag));
        if (auto* action = qobject_cast<QAction*>(o)) {
            if (!caption.isEmpty()) action->setText(caption);
            if (!hint.isEmpty()) {
                action->setToolTip(shortHint(hint));
                action->setStatusTip(longHint(hint));
            }
        } else if (auto* widget = qobject_cast<QWidget*>(o)) {
            // A spin box's text is its value: only its hint is translated.
            if (!caption.isEmpty() && !qobject_cast<QAbstractSpinBox*>(widget)) setCaption(widget, caption);
            if (!hint.isEmpty()) {
                widget->setToolTip(shortHint(hint));
                widget->setStatusTip(longHint(hint));
            }
        }
    }
    // Recurses into every child, tagged or not, so tagged objects deep in layouts are reached.
    for (QObject* child : o->children()) translateOwned(child);
}

}  // namespace

void TranslateForm(QObject* component, int screenWidth) {
    if (!component) return;
    const int tag = tagOf(component);
    // The top component gets only its caption; hints are set on owned objects alone.
    if (tag > 0) {
        const QString caption = LangString(CaptionId(tag));
        if (!caption.isEmpty()) setCaption(component, caption);
    }
    for (QObject* child : component->children()) translateOwned(child);

    auto* form = qobject_cast<QWidget*>(component);
    if (!form || !form->isWindow()) return;
    // Any negative width asks the form's screen; without a screen, 800 is assumed, which means no
    // scaling.
    if (screenWidth < 0) screenWidth = form->screen() ? form->screen()->geometry().width() : 800;
    if (screenWidth >= 800) return;
    form->setFont(QFont(QStringLiteral("Arial"), 7));
    // Integer arithmetic: 640×480 becomes 560×420.
    form->resize(form->width() * 700 / 800, form->height() * 700 / 800);
}

bool InstallQtTranslations(const QString& languageCode) {
    // Holds the one installed translator. The old one is removed only after a new one loads, so a
    // failed load keeps the previous language.
    static std::unique_ptr<QTranslator> installed;
    auto translator = std::make_unique<QTranslator>();
    if (languageCode.isEmpty() ||
        !translator->load(QStringLiteral("qtbase_") + languageCode, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (installed) QCoreApplication::removeTranslator(installed.get());
    installed = std::move(translator);
    QCoreApplication::installTranslator(installed.get());
    return true;
}

// completeBaseName keeps all before the last dot: "de.lang" → "de", "pt.br.lang" → "pt.br".
QString LanguageCodeOfCatalog(const QString& catalogPath) { return QFileInfo(catalogPath).completeBaseName(); }
