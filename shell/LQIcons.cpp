/*
 * Supplies icons and cursors drawn from SVG files in the compiled-in Qt resource "lumquil",
 * registering that resource once. Icons use a lazy engine that renders a pixmap per size, mode and
 * state and keeps it in QPixmapCache. Cursors are rendered at once at the primary screen's scale.
 * Glyph, StatusIcon, ToolIcon and ProgramIcon map indexes, enum values or names to file base
 * names. ScreenCursor maps slot numbers to cursor files and hot spots.
 */
#include "shell/LQIcons.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

// Q_INIT_RESOURCE may not be used inside a namespace, so registration sits in this global static
// function.
static void initResources() { Q_INIT_RESOURCE(lumquil); }

void InitShellResources() {
    // A function-local static is initialised once, even across threads; the comma expression
    // registers and then yields true.
    static const bool done = (initResources(), true);
    (void)done;
}

namespace {

// An icon drawn from its SVG file when it is first painted, at the size and scale it is painted
// at. Qt's own SVG icon engine reads and parses the file as soon as the icon is made, and the
// window makes its menus', tool bars' and pools' icons before its first show, most of them
// never painted in a session (the parsing was a tenth of the start's processor time).
class TSvgIconEngine final : public QIconEngine {
public:
    explicit TSvgIconEngine(QString file) : FFile(std::move(file)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The key holds the device-pixel size, so a 16×16 icon on a 2.0 screen is cached as 32x32,
        // separately from its 1.0 form.
        const QString key = QStringLiteral("lq-icon:%1:%2x%3:%4:%5")
                                .arg(FFile)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(int(mode))
                                .arg(int(state));
        QPixmap picture;
        // QPixmapCache may evict entries; an evicted picture is simply rendered again.
        if (QPixmapCache::find(key, &picture)) return picture;
        picture = QPixmap(size);
        picture.fill(Qt::transparent);
        {
            // The renderer draws the SVG over the whole new pixmap. The inner scope ends the
            // painter before the pixmap is copied or cached.
            QSvgRenderer svg(FFile);
            QPainter p(&picture);
            svg.render(&p);
        }
        // Greying needs a QStyle, which only a widget QApplication has; under a plain
        // QGuiApplication the disabled picture stays as rendered.
        if (mode == QIcon::Disabled && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
        }
        QPixmapCache::insert(key, picture);
        return picture;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Renders at device pixels and marks the ratio. For example, a 16×16 rect at ratio 2.0
        // draws a 32×32 pixmap into 16 logical pixels.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap picture = pixmap(rect.size() * scale, mode, state);
        picture.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, picture);
    }

    // An SVG scales to any size, so every requested size is available as is.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // Checks only that the file exists, without parsing it.
    bool isNull() override { return !QFile::exists(FFile); }
    // A clone needs only the path; rendered pictures are shared through the cache key.
    QIconEngine* clone() const override { return new TSvgIconEngine(FFile); }
    QString key() const override { return QStringLiteral("TSvgIconEngine"); }

private:
    QString FFile;
};

QIcon fromResource(const QString& name) {
    InitShellResources();
    return QIcon(new TSvgIconEngine(QStringLiteral(":/lumquil/icons/") + name + QStringLiteral(".svg")));
}

// A cursor drawn from its SVG at the screen's scale; the hot spot is given in the 32-pixel
// picture's coordinates.
QCursor svgCursor(const QString& name, QPoint hotSpot) {
    InitShellResources();
    // Falls back to scale 1.0 when there is no application or screen.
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
    // An index outside 0..15 gives a null icon.
    if (index < 0 || index >= kGlyphCount) return {};
    // The file is the lower-cased glyph name, e.g. index 3 "BMVIEW" → bmview.svg.
    return fromResource(GlyphNames()[index].toLower());
}

QIcon StatusIcon(TStatusIcon icon) {
    switch (icon) {
    case TStatusIcon::Print: return fromResource(QStringLiteral("printicon"));
    case TStatusIcon::Abort: return fromResource(QStringLiteral("aborticon"));
    case TStatusIcon::Save: return fromResource(QStringLiteral("saveicon"));
    case TStatusIcon::Load: return fromResource(QStringLiteral("loadicon"));
    case TStatusIcon::PCCard: return fromResource(QStringLiteral("pccardicon"));
    // None yields a null icon.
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
    // Slot 8 is Qt's built-in cursor with no SVG, which is why CursorNames has six entries for
    // seven slots.
    case 8: return QCursor(Qt::SizeAllCursor);
    case 9: return svgCursor(QStringLiteral("stift"), {2, 29});
    case 10: return svgCursor(QStringLiteral("rotate"), {16, 16});
    case 11: return svgCursor(QStringLiteral("zoomin"), {12, 12});
    case 12: return svgCursor(QStringLiteral("zoomout"), {12, 12});
    default: return QCursor(Qt::ArrowCursor);
    }
}
