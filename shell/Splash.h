// The window shown while the program starts, and the information box of "Inf&o...".
#pragma once

#include <QDialog>
#include <QWidget>

// Borderless, as large as its picture, centred on the screen; the version label ("Build:" and
// the program's version) sits centred 6 pixels above its bottom edge.
class TSplashDlg : public QWidget {
    Q_OBJECT
public:
    explicit TSplashDlg(const QString& version, QWidget* parent = nullptr);
    QString VersionText() const { return FVersion; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString FVersion;
};

// The information box: program name, version and what the program is.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};
