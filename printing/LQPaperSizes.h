// Paper sizes by their codes: the numbering printer settings have always used (1 Letter,
// 9 A4, 256 a size of the user's own ...), as Qt knows it (QPageSize::windowsId), with the
// names the program shows for them.
#pragma once

#include <QPageSize>
#include <QSize>
#include <QString>

// The name of paper size `code`: the table's name for a known code; for a code below 1 or
// one the table lacks, the size itself in centimetres, "21.00x29.70" (width and length given
// in tenths of a millimetre).
QString PaperSizeName(int code, int widthTenthsMm, int lengthTenthsMm);
// The code of a page size (256 for a size of its own).
int PaperSizeCode(const QPageSize& page);
// The page size of a code; invalid for codes Qt does not know.
QPageSize PageSizeOfCode(int code);
// A page size in tenths of a millimetre (portrait).
QSize TenthsOfMillimetre(const QPageSize& page);
