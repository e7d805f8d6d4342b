#include "shell/LQIcons.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>

static void initResources() { Q_INIT_RESOURCE(lumquil); }

void InitShellResources() {
    static const bool done = (initResources(), true);
    (void)done;
}

namespace {

QIcon fromResource(const QString& name) {
    InitShellResources();
    return QIcon(QStringLiteral(":/lumquil/icons/") + name + QStringLiteral(".svg"));
}

// A cursor drawn from its SVG at the screen's scale; the hot spot is given in the 32-pixel
// picture's coordinates.
QCursor svgCursor(const QString& name, QPoint hotSpot) {
    InitShellResources();
    const qreal scale = qGuiApp && qGuiApp->primaryScreen() ? qGuiApp->primaryScreen()->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(32, 32) * scale);
    pixmap.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/lumquil/cursors/") + name + QStringLiteral(".svg"));
    QPainter p(&pixmap);
    svg.render(&p);
    p.end();
    pixmap.setDevicePixelRatio(scale);
    return QCursor(pixmap, hotSpot.x(), hotSpot.y());
}

}  // namespace

const QStringList& GlyphNames() {
    static const QStringList names = {"BMOPEN", "BMSCAN", "BMVIDEO", "BMVIEW", "BMSAVE", "BMDEL", "BMLEFT", "BMRIGHT",
                                      "BMCUT", "BMEDIT", "BMNEW", "BMIMAGE", "BMAREA", "BMTEXT", "BMSELECT", "BMNONE"};
    return names;
}

QIcon Glyph(int index) {
    if (index < 0 || index >= kGlyphCount) return {};
    return fromResource(GlyphNames()[index].toLower());
}

QIcon StatusIcon(TStatusIcon icon) {
    switch (icon) {
    case TStatusIcon::Print: return fromResource(QStringLiteral("printicon"));
    case TStatusIcon::Abort: return fromResource(QStringLiteral("aborticon"));
    case TStatusIcon::Save: return fromResource(QStringLiteral("saveicon"));
    case TStatusIcon::Load: return fromResource(QStringLiteral("loadicon"));
    case TStatusIcon::PCCard: return fromResource(QStringLiteral("pccardicon"));
    case TStatusIcon::None: break;
    }
    return {};
}

QIcon ToolIcon(const QString& name) { return fromResource(name); }

QIcon ProgramIcon() { return fromResource(QStringLiteral("lumquil")); }

const QStringList& CursorNames() {
    static const QStringList names = {"PIPETTE", "LUPE", "STIFT", "ROTATE", "ZOOMIN", "ZOOMOUT"};
    return names;
}

QCursor ScreenCursor(int slot) {
    switch (slot) {
    case 6: return svgCursor(QStringLiteral("pipette"), {2, 29});
    case 7: return svgCursor(QStringLiteral("lupe"), {12, 12});
    case 8: return QCursor(Qt::SizeAllCursor);
    case 9: return svgCursor(QStringLiteral("stift"), {2, 29});
    case 10: return svgCursor(QStringLiteral("rotate"), {16, 16});
    case 11: return svgCursor(QStringLiteral("zoomin"), {12, 12});
    case 12: return svgCursor(QStringLiteral("zoomout"), {12, 12});
    default: return QCursor(Qt::ArrowCursor);
    }
}
