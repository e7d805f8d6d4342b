// The main window's status bar: four panels the bar paints itself. Panel 0 shows two blanks
// and the current hint (widened to the whole bar while a hint is shown), panel 1 the status
// text, panel 2 the activity icon, panel 3 the progress as a grey bar.
#pragma once

#include <QStatusBar>

#include "shell/LQIcons.h"

// The icon of panel 2: the layout view's own save or print job first, then the activity
// bits 0 (loading), 1 (saving), 2 (printing), 3 (loading), 4 (scanning), lowest bit first.
TStatusIcon ActivityIconFor(bool viewSaving, bool viewPrinting, unsigned activity);

class TMainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int kHintWidth = 280, kTextWidth = 120, kIconWidth = 25, kProgressWidth = 50;

    explicit TMainStatusBar(QWidget* parent = nullptr);

    // Panel 0: the hint of what is under the mouse; an empty hint shows the default hint.
    void SetHint(const QString& hint);
    void SetDefaultHint(const QString& hint);
    QString HintShown() const;
    bool HintWidened() const { return !FHint.isEmpty(); }

    // Panel 1; replaced only when different.
    void SetStatusText(const QString& text);
    QString StatusText() const { return FStatusText; }

    void SetIcon(TStatusIcon icon);
    TStatusIcon Icon() const { return FIcon; }

    // Panel 3: 0 .. 100. Every call is a display of the value (repainted at once).
    void SetProgress(int percent);
    int Progress() const { return FProgress; }

    // The rectangle of panel n (0 .. 3) in the bar's coordinates.
    QRect PanelRect(int n) const;

signals:
    void ProgressShown(int percent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString FHint, FDefaultHint, FStatusText;
    TStatusIcon FIcon = TStatusIcon::None;
    int FProgress = 0;
};
