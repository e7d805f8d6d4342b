// The file history: up to five layouts at the end of the "&Datei" menu, newest layouts first
// once the list is full. Each entry's caption is the shortened path, its hint the full path.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

class TDynMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 5;

    explicit TDynMenu(QMenu* menu, QObject* parent = nullptr);

    // An empty path is ignored, and so is a path already listed. While fewer than five
    // entries exist the new one is appended; after that the entries move down one place, the
    // fifth is dropped and the new path becomes the first.
    void AddFile(const QString& path);
    // The path of entry n (1 .. 5), empty when there are fewer entries.
    QString FileAt(int n) const;
    int Count() const { return int(FEntries.size()); }
    // All paths in menu order (what the configuration stores as "Last1" … "Last5").
    QStringList Files() const;
    // Replaces the list by the given paths in order, keeping only existing files (start-up).
    void RestoreFiles(const QStringList& paths);
    QAction* Entry(int n) const;

    // Paths of at most 25 characters are shown whole. A longer path with more than three "/"
    // is shown as its beginning up to and including the "/" after the first folder, "...", and
    // its end from the first "/" within its last 16 characters (or its last "/" when there is
    // none there).
    static QString ShortName(const QString& path);

    // Runs when an entry is clicked, with its path (the main window opens the layout).
    std::function<void(const QString& path)> OnOpen;

private:
    void setEntry(QAction* entry, const QString& path);

    QMenu* FMenu;
    QAction* FSeparator = nullptr;
    QList<QAction*> FEntries;
};
