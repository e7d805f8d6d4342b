/*
 * Keeps the history entries as QActions appended to the given menu, after one separator made with
 * the first entry. Each action's data holds the full path, so Files, FileAt and the click handler
 * read paths back from the actions instead of a separate list. When the list is full, AddFile
 * rewrites captions and data in place, so the actions and their object names stay the same.
 */
#include "shell/DynMenu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

TDynMenu::TDynMenu(QMenu* menu, QObject* parent) : QObject(parent), FMenu(menu) {}

QString TDynMenu::ShortName(const QString& path) {
    constexpr QChar sep = QLatin1Char('/');
    if (path.size() <= 25 || path.count(sep) <= 3) return path;
    const int afterRoot = path.indexOf(sep);
    const int afterFirstFolder = path.indexOf(sep, afterRoot + 1);
    const int tailStart = path.size() - 16;
    int end = path.indexOf(sep, tailStart);
    if (end < 0) end = path.lastIndexOf(sep);
    if (end <= afterFirstFolder) return path;  // the parts would overlap: nothing to leave out
    // Example: "/data/layouts/family/summer/beach/final.qlt" (43 characters) gives
    // afterFirstFolder 5 and tailStart 27, where "/beach" begins, so the caption is
    // "/data/.../beach/final.qlt".
    return path.left(afterFirstFolder + 1) + QStringLiteral("...") + path.mid(end);
}

void TDynMenu::setEntry(QAction* entry, const QString& path) {
    QString caption = ShortName(path);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a path's "&" is no mnemonic
    entry->setText(caption);
    entry->setStatusTip(path);
    entry->setData(path);
}

void TDynMenu::AddFile(const QString& path) {
    if (path.isEmpty()) return;
    // A path already listed keeps its place; it is not moved to the top.
    for (QAction* entry : FEntries)
        if (entry->data().toString() == path) return;
    if (FEntries.size() < kMaxEntries) {
        if (!FSeparator) FSeparator = FMenu->addSeparator();
        auto* entry = new QAction(FMenu);
        entry->setObjectName(QStringLiteral("MMHistory%1").arg(FEntries.size() + 1));
        // The path is read when the entry is clicked, not captured here, because a full list
        // shifts new paths into existing actions.
        connect(entry, &QAction::triggered, this, [this, entry] {
            if (OnOpen) OnOpen(entry->data().toString());
        });
        FMenu->addAction(entry);
        FEntries << entry;
        setEntry(entry, path);
        return;
    }
    for (int i = kMaxEntries - 1; i > 0; --i) setEntry(FEntries[i], FEntries[i - 1]->data().toString());
    setEntry(FEntries[0], path);
}

QString TDynMenu::FileAt(int n) const {
    return n >= 1 && n <= FEntries.size() ? FEntries[n - 1]->data().toString() : QString();
}

QStringList TDynMenu::Files() const {
    QStringList files;
    for (QAction* entry : FEntries) files << entry->data().toString();
    return files;
}

void TDynMenu::RestoreFiles(const QStringList& paths) {
    for (QAction* entry : FEntries) {
        FMenu->removeAction(entry);
        entry->deleteLater();  // the menu may be open in a nested loop
    }
    FEntries.clear();
    for (const QString& path : paths)
        if (!path.isEmpty() && QFileInfo(path).isFile() && FEntries.size() < kMaxEntries) AddFile(path);
}

QAction* TDynMenu::Entry(int n) const { return n >= 1 && n <= FEntries.size() ? FEntries[n - 1] : nullptr; }
