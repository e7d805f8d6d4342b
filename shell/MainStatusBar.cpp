/*
 * Paints a four-panel status bar itself and picks the activity icon for panel 2. The setters store
 * state and repaint only what they affect. PanelRect lays the panels out left to right from fixed
 * widths, except that a non-empty hint widens panel 0 to the whole bar. Qt's messageChanged feeds
 * SetHint, so clearing a temporary message brings back the default hint.
 */
#include "shell/MainStatusBar.h"

#include <QPainter>
#include <QStyleOption>

#include <cmath>

TStatusIcon ActivityIconFor(bool viewSaving, bool viewPrinting, unsigned activity) {
    if (viewSaving) return TStatusIcon::Save;
    if (viewPrinting) return TStatusIcon::Print;
    // Lower bits win: activity 0b10100 has bits 2 and 4 set, so bit 2 returns Print.
    static constexpr TStatusIcon kByBit[] = {TStatusIcon::Load, TStatusIcon::Save, TStatusIcon::Print,
                                              TStatusIcon::Load, TStatusIcon::PCCard};
    for (int bit = 0; bit < 5; ++bit)
        if (activity & (1u << bit)) return kByBit[bit];
    return TStatusIcon::None;
}

TMainStatusBar::TMainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("MainStatusBar"));
    setSizeGripEnabled(false);
    setMinimumHeight(fontMetrics().height() + 8);
    // Qt's own temporary messages (the status tips of menus and buttons) become panel 0's hint.
    connect(this, &QStatusBar::messageChanged, this, &TMainStatusBar::SetHint);
}

void TMainStatusBar::SetHint(const QString& hint) {
    if (hint == FHint) return;
    FHint = hint;
    // The whole bar repaints, because a hint becoming empty or non-empty changes panel 0's width
    // and whether the other panels are drawn.
    update();
}

void TMainStatusBar::SetDefaultHint(const QString& hint) {
    FDefaultHint = hint;
    update(PanelRect(0));
}

QString TMainStatusBar::HintShown() const { return QStringLiteral("  ") + (FHint.isEmpty() ? FDefaultHint : FHint); }

void TMainStatusBar::SetStatusText(const QString& text) {
    if (text == FStatusText) return;
    FStatusText = text;
    update();
}

void TMainStatusBar::SetIcon(TStatusIcon icon) {
    if (icon == FIcon) return;
    FIcon = icon;
    update(PanelRect(2));
}

void TMainStatusBar::SetProgress(int percent) {
    FProgress = std::clamp(percent, 0, 100);
    // repaint paints immediately instead of waiting for the event loop. Every call emits
    // ProgressShown, even when the value is unchanged.
    repaint(PanelRect(3));
    emit ProgressShown(FProgress);
}

QRect TMainStatusBar::PanelRect(int n) const {
    const int widths[] = {HintWidened() ? width() : kHintWidth, kTextWidth, kIconWidth, kProgressWidth};
    int x = 0;
    // Unwidened, panel 3 starts at 280 + 120 + 25 = 425 and is 50 wide. Widened, panels 1 to 3
    // start beyond the bar's right edge.
    for (int i = 0; i < n; ++i) x += widths[i];
    return QRect(x, 0, widths[n], height());
}

void TMainStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const auto frame = [&](const QRect& r) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(1, 1, -2, -2));
    };
    const QRect hint = PanelRect(0);
    frame(hint);
    p.setPen(palette().color(QPalette::WindowText));
    // The 3-pixel inset on each side matches the width minus 6 used for eliding.
    p.drawText(hint.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fontMetrics().elidedText(HintShown(), Qt::ElideRight, hint.width() - 6));
    // The widened hint covers the whole bar, so the other panels are not drawn.
    if (HintWidened()) return;

    const QRect text = PanelRect(1);
    frame(text);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, fontMetrics().elidedText(FStatusText, Qt::ElideRight, text.width() - 4));

    const QRect icon = PanelRect(2);
    frame(icon);
    if (FIcon != TStatusIcon::None) StatusIcon(FIcon).paint(&p, icon.adjusted(2, 2, -2, -2));

    // The progress: grey from the panel's left edge, panel width × progress / 100 rounded.
    const QRect progress = PanelRect(3);
    frame(progress);
    const int filled = int(std::nearbyint(double(progress.width()) * FProgress / 100.0));
    // At width 50 and 30 %, 15 pixels are filled; 0 % draws nothing.
    if (filled > 0) p.fillRect(QRect(progress.left(), progress.top(), filled, progress.height()), QColor(128, 128, 128));
}
