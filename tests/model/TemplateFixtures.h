// Template and layout files built byte by byte from the file layout, for any version.
#pragma once

#include <array>
#include <vector>

#include "model/LQImage.h"
#include "tests/model/ModelFixtures.h"

namespace fixture {

// templateFile writes these bytes raw ahead of the version number, so a reader must skip 28 bytes
// to reach the version, as mid(28) does in the tests; the truncation test starts its cuts at this
// size.
const QByteArray kTemplateSig("Lumenquiltworks 97 Template", 28);  // 27 characters and a NUL

// One area record with its fields in file order. The defaults describe a 9 × 4 cm area with 4 cm
// cells, 0.5 cm gaps, an empty path and no text, so tests set only the fields they check.
struct AreaRecord {
    QByteArray name = "Bild";
    float left = 1, top = 2, width = 9, height = 4, gapX = 0.5f, gapY = 0.5f;
    QByteArray storedText;
    float cellWidth = 4, cellHeight = 4;
    int rows = 0, cols = 0;
    int imageMode = 2;
    QByteArray path;
    std::array<int, 4> crop{};
    QByteArray textName, text;  // a text block only when text is not empty
    QByteArray fontName = "Arial";
    int fontSize = 12, fontColor = 0, alignment = 0, backColor = -1;
    bool bold = false, italic = false;
    int stored1 = 0, number = 0, angle = 0, kind = 0;
    float lineWidth = 0.1f;
    int lineColor = 0, fillColor = 0, fillStyle = 1;
};

// One area record of version v: only the fields that version stores.
inline void area(Bytes& b, int v, const AreaRecord& a) {
    // Each later version appends fields: image mode from 3, text flag from 2 (with a text block
    // from 5 and back colour from 8), crop from 6, two numbers from 9, angle and kind from 10, and
    // line and fill from 11. The flag depends only on text, so a textName without text writes
    // nothing.
    b.str(a.name);
    for (float f : {a.left, a.top, a.width, a.height, a.gapX, a.gapY}) b.real(f);
    b.str(a.storedText).real(a.cellWidth).real(a.cellHeight).num(a.rows).num(a.cols);
    if (v >= 3) b.num(a.imageMode);
    b.str(a.path);
    if (v > 5)
        for (int c : a.crop) b.num(c);
    if (v > 1) {
        b.boolean(!a.text.isEmpty());
        if (!a.text.isEmpty()) {
            b.str(a.textName);
            if (v > 4) b.textBlock(a.text);
            else b.str(a.text);
            b.font(a.fontName, a.fontSize, a.bold, a.italic, false, false, a.fontColor).num(a.alignment);
            if (v > 7) b.num(a.backColor);
        }
    }
    if (v > 8) b.num(a.stored1).num(a.number);
    if (v > 9) b.num(a.angle).num(a.kind);
    if (v > 10) b.real(a.lineWidth).num(a.lineColor).num(a.fillColor).num(a.fillStyle);
}

struct TemplateRecord {
    QByteArray name = "Vorlage";
    QByteArray imageFolder;
    float pageWidth = 21, pageHeight = 29.7f;
    int pageInt1 = 300, pageInt2 = 300;
    std::vector<AreaRecord> areas;
    QByteArray printer, paper;
    int paperCode = 0;
};

// Template sets use this too and embed bodies with no signature or version. The image folder
// starts at version 4, the printer tail at 12, and the area count comes before the records.
inline void body(Bytes& b, int v, const TemplateRecord& t) {
    b.str(t.name);
    if (v > 3) b.str(t.imageFolder);
    b.real(t.pageWidth).real(t.pageHeight).num(t.pageInt1).num(t.pageInt2).num(int(t.areas.size()));
    for (const AreaRecord& a : t.areas) area(b, v, a);
    if (v > 11) b.str(t.printer).num(t.paperCode).str(t.paper);
}

inline QByteArray templateFile(int v, const TemplateRecord& t) {
    Bytes b;
    b.raw(kTemplateSig).num(v);
    body(b, v, t);
    return b.data;
}

// A pixel object that reports fixed facts, standing in for a loaded photo.
class FakePixels : public TLQImagePixelPart {
public:
    explicit FakePixels(TLQImageFacts facts) : facts_(std::move(facts)) {}
    // Returns the stored facts whatever image and number it is asked about.
    TLQImageFacts Facts(const TLQImage&, int) const override { return facts_; }

private:
    TLQImageFacts facts_;
};

// Makes an image whose pixel object reports the given facts without any file being read. The
// centimetre sizes assume 300 dpi: 1200 px gives 1200 × 2.54 / 300 = 10.16 cm.
inline TLQImageRef photo(const QString& fileName, int width, int height, int bits = 24,
                         const QDateTime& when = QDateTime(QDate(2023, 7, 14), QTime(18, 30, 5))) {
    TLQImageRef image = MakeImage(fileName);
    TLQImageFacts facts;
    facts.Width = width;
    facts.Height = height;
    facts.Bits = bits;
    facts.CMWidth = width * 2.54 / 300;
    facts.CMHeight = height * 2.54 / 300;
    facts.DateTime = when;
    image->PixelPart([&] { return std::make_unique<FakePixels>(facts); });
    return image;
}

}  // namespace fixture
