// The program's pictures: the sixteen glyphs of its lists, the status icons, the tool bar
// icons and the cursors of the layout view and the single-picture view. All are SVG files
// shipped as Qt resources (shell/icons/), so they stay sharp at every screen scale.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QStringList>

enum class TStatusIcon { None, Print, Abort, Save, Load, PCCard };

// The glyph list, by index: 0 "BMOPEN", 1 "BMSCAN", 2 "BMVIDEO", 3 "BMVIEW", 4 "BMSAVE",
// 5 "BMDEL", 6 "BMLEFT", 7 "BMRIGHT", 8 "BMCUT", 9 "BMEDIT", 10 "BMNEW", 11 "BMIMAGE",
// 12 "BMAREA", 13 "BMTEXT", 14 "BMSELECT", 15 "BMNONE".
inline constexpr int kGlyphCount = 16;
const QStringList& GlyphNames();
QIcon Glyph(int index);
QIcon StatusIcon(TStatusIcon icon);
// A tool bar icon by its file's base name (shell/icons/<name>.svg).
QIcon ToolIcon(const QString& name);
QIcon ProgramIcon();

// The screen cursor slots the views use: 6 "PIPETTE", 7 "LUPE", 8 the size-all cursor,
// 9 "STIFT", 10 "ROTATE", 11 "ZOOMIN", 12 "ZOOMOUT". Any other slot is the arrow.
QCursor ScreenCursor(int slot);
// The resource names of the cursors in slot order 6, 7, 9, 10, 11, 12.
const QStringList& CursorNames();

// Makes the resources of the shell's static library known (once; idempotent).
void InitShellResources();
