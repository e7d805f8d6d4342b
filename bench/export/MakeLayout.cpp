// export-bench-layout OUT.qlt PHOTO...
//
// Writes the layout bench/export/run-bench exports: an A4 page with eight image areas of one
// 9.3 × 6.2 cm cell each (the 3 : 2 of a camera's photo, so nothing is cut), in two columns and
// four rows 0.8 cm apart, the photos in turn. It prints each cell's rectangle in centimetres
// (left top width height), which the peer composes the same page from.
#include <QFileInfo>

#include <cstdio>

#include "model/LQImage.h"
#include "model/LQTmpl.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: export-bench-layout OUT.qlt PHOTO...\n", stderr);
        return 2;
    }
    TLQTemplate layout;
    layout.Name = QStringLiteral("Collage mit 8 Fotos");
    layout.Page.Width = 21;
    layout.Page.Height = 29.7f;
    constexpr float kCellWidth = 9.3f, kCellHeight = 6.2f, kGap = 0.8f;
    const float left = (21 - 2 * kCellWidth - kGap) / 2, top = (29.7f - 4 * kCellHeight - 3 * kGap) / 2;
    for (int i = 0; i < 8; ++i) {
        TLQTemplateArea& area = layout.AddArea();
        area.Name = QStringLiteral("Foto %1").arg(i + 1);
        area.AreaNumber = i + 1;
        area.Left = left + float(i % 2) * (kCellWidth + kGap);
        area.Top = top + float(i / 2) * (kCellHeight + kGap);
        area.Width = area.CellWidth = kCellWidth;
        area.Height = area.CellHeight = kCellHeight;
        area.Cols = area.Rows = 1;
        area.GapX = area.GapY = 0;
        const char* photo = argv[2 + i % (argc - 2)];
        area.SetImage(MakeImage(QFileInfo(QString::fromLocal8Bit(photo)).absoluteFilePath()));
        std::printf("%.4f %.4f %.4f %.4f\n", area.Left, area.Top, area.Width, area.Height);
    }
    QString error;
    if (!layout.SaveToFile(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath(), 2, error)) {
        std::fprintf(stderr, "export-bench-layout: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
