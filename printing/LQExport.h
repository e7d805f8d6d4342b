// A layout page as one picture: the bitmap export. The page is drawn by the print routine
// (DrawTemplate, full quality) straight into the memory of a 24-bit image object and written
// by that object's own writers, so the picture is held once, whatever its size.
#pragma once

#include <QString>

#include <memory>

#include "printing/LQTmplPrint.h"

class TLQDib;
class TLQTemplate;

// The page of `layout` at `options.Resolution` dots per inch: Round(dpi × width / 2.54) by
// Round(dpi × height / 2.54) pixels, white where nothing is drawn. None when the picture
// cannot be made (`errorText`: text 1286) or drawing failed or was stopped (`errorText`: why;
// empty when stopped).
std::unique_ptr<TLQDib> RenderPageBitmap(const TLQTemplate& layout, const TLQCanvasOptions& options,
                                         TLQDrawProgress progress = {}, QString* errorText = nullptr);

// RenderPageBitmap written to `path` by the image object's writer for `type` ("BMP", "PNG",
// "JPG", "TIF"; see TLQDib::SaveToFileAs). False with the reason in `errorText`.
bool ExportBitmap(const TLQTemplate& layout, const QString& path, const QString& type, const TLQCanvasOptions& options,
                  TLQDrawProgress progress = {}, QString* errorText = nullptr);
