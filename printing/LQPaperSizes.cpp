/*
 * Converts between Windows paper size codes, display names, Qt page sizes and sizes in tenths of a
 * millimetre. A fixed table names codes 1 to 26 and 256; any other code is named by its width and
 * length in centimetres.
 */
#include "printing/LQPaperSizes.h"

#include <cmath>
#include <map>

namespace {

const std::map<int, const char*>& names() {
    // Built once, on first use.
    static const std::map<int, const char*> table = {
        {1, "Letter 8 1/2 x 11 in"},
        {2, "Letter Small 8 1/2 x 11 in"},
        {3, "Tabloid 11 x 17 in"},
        {4, "Ledger 17 x 11 in"},
        {5, "Legal 8 1/2 x 14 in"},
        {6, "Statement 5 1/2 x 8 1/2 in"},
        {7, "Executive 7 1/2 x 10 in"},
        {8, "A3 297 x 420 mm"},
        {9, "A4 210 x 297 mm"},
        {10, "A4 Small 210 x 297 mm"},
        {11, "A5 148 x 210 mm"},
        {12, "B4 250 x 354"},
        {13, "B5 182 x 257 mm"},
        {14, "Folio 8 1/2 x 13 in"},
        {15, "Quarto 215 x 275 mm"},
        {16, "10x14 in"},
        {17, "11x17 in"},
        {18, "Note 8 1/2 x 11 in"},
        {19, "Envelope #9 3 7/8 x 8 7/8 in"},
        {20, "Envelope #10 4 1/8 x 9 1/2 in"},
        {21, "Envelope #11 4 1/2 x 10 3/8 in"},
        {22, "Envelope #12 4 \u00be x 11 in"},
        {23, "Envelope #14 5 x 11 1/2 in"},
        {24, "C size sheet"},
        {25, "D size sheet"},
        {26, "E size sheet"},
        {256, "User Defined Size"},
    };
    return table;
}

}  // namespace

QString PaperSizeName(int code, int widthTenthsMm, int lengthTenthsMm) {
    // Codes below 1 or missing from the table fall through to a name built from the size.
    if (code >= 1) {
        const auto it = names().find(code);
        if (it != names().end()) return QString::fromUtf8(it->second);
    }
    // Tenths of a millimetre × 0.01 are centimetres; "#0.00" with a point.
    return QString::number(widthTenthsMm * 0.01, 'f', 2) + QLatin1Char('x') + QString::number(lengthTenthsMm * 0.01, 'f', 2);
}

// An invalid page size gives code 0.
int PaperSizeCode(const QPageSize& page) { return page.isValid() ? page.windowsId() : 0; }

QPageSize PageSizeOfCode(int code) {
    const QPageSize::PageSizeId id = QPageSize::id(code);
    // A code Qt does not know maps to Custom and comes back as an invalid QPageSize.
    return id == QPageSize::Custom ? QPageSize() : QPageSize(id);
}

QSize TenthsOfMillimetre(const QPageSize& page) {
    const QSizeF mm = page.size(QPageSize::Millimeter);
    // Rounded to the nearest tenth: 210.0 mm gives 2100.
    return QSize(int(std::lround(mm.width() * 10)), int(std::lround(mm.height() * 10)));
}
