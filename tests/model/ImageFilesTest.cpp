// Images of a layout bound to their picture files: measured from the file's header, read when
// first needed, dropped and read again while unchanged, never written back to the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "imaging/LQDib.h"
#include "model/LQImage.h"
#include "model/LQImageFiles.h"
#include "model/LQTmpl.h"
#include "tests/model/PixelFixtures.h"

namespace {

using fixture::pixelOf;
using fixture::solidImage;

class ImageFiles : public fixture::PixelTest {
protected:
    // A picture file of w × h pixels in one colour, written by the image object's writer.
    QString picture(const QString& name, int w, int h, QRgb colour) {
        const QString path = QString::fromStdString(files.file(name.toStdString()));
        TLQImageRef image = solidImage(path, w, h, colour);
        EXPECT_TRUE(image->Dib()->SaveToFile(path));
        return path;
    }
    static TLQTemplateArea& imageArea(TLQTemplate& layout, const QString& file) {
        TLQTemplateArea& area = layout.AddArea();
        area.CellWidth = area.CellHeight = 5;
        area.SetImage(MakeImage(file));
        return area;
    }
    QStringList parkedFiles() const { return QDir(TempImageFolder()).entryList({"LQDImg*"}, QDir::Files); }

    lqtest::TempDir files;
};

TEST_F(ImageFiles, AnImageIsMeasuredFromItsFileAndReadOnlyWhenNeeded) {
    const QString file = picture("red.png", 120, 80, qRgb(220, 10, 10));
    const QByteArray bytes = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    TLQTemplate layout;
    imageArea(layout, file);
    ASSERT_TRUE(AttachAreaImageFiles(layout).empty());

    TLQImage& image = *layout.Area(0).Image();
    const std::shared_ptr<TLQDib> dib = image.Dib();
    EXPECT_FALSE(dib->HasPixels());
    EXPECT_EQ(dib->Width(), 120);
    EXPECT_EQ(dib->Height(), 80);
    ASSERT_TRUE(image.PixelFacts(300));
    EXPECT_EQ(image.PixelFacts(300)->Width, 120);

    // Read when needed; dropped without writing anything while unchanged; read again.
    ASSERT_TRUE(dib->GetDibHandle());
    EXPECT_EQ(pixelOf(*dib, 60, 40), qRgb(220, 10, 10));
    EXPECT_TRUE(image.MakeDormant());
    EXPECT_FALSE(dib->HasPixels());
    EXPECT_TRUE(parkedFiles().isEmpty());
    ASSERT_TRUE(dib->GetDibHandle());
    EXPECT_EQ(pixelOf(*dib, 0, 0), qRgb(220, 10, 10));

    // Changed pixels are parked in a file of their own; the picture file stays as it was.
    EXPECT_TRUE(dib->Invert());
    EXPECT_TRUE(image.MakeDormant());
    EXPECT_EQ(parkedFiles().size(), 1);
    ASSERT_TRUE(dib->GetDibHandle());
    EXPECT_EQ(pixelOf(*dib, 0, 0), qRgb(35, 245, 245));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(ImageFiles, EveryFileThatCannotBeTakenIsNamedWithItsReason) {
    const QString good = picture("good.png", 10, 10, qRgb(0, 0, 255));
    const QString missing = QString::fromStdString(files.file("missing.jpg"));
    const QString text = QString::fromStdString(files.file("notes.jpg"));
    lqtest::writeFile(text.toStdString(), std::string("not a picture"));
    TLQTemplate layout;
    imageArea(layout, missing);
    imageArea(layout, good);
    imageArea(layout, text);
    imageArea(layout, missing);  // another image of the same file: named again
    TLQTemplateArea& textArea = layout.AddArea();  // not an image area: its image is no concern
    textArea.SetImage(MakeImage(missing));

    const std::vector<TLQFileFailure> failures = AttachAreaImageFiles(layout);
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0].File, missing);
    EXPECT_TRUE(failures[0].Reason.contains("No such file")) << failures[0].Reason.toStdString();
    EXPECT_EQ(failures[1].File, text);
    EXPECT_FALSE(failures[1].Reason.isEmpty());
    EXPECT_EQ(failures[2].File, missing);
    // The good one is bound all the same; the failed ones have nothing to draw.
    EXPECT_EQ(layout.Area(1).Image()->Dib()->Width(), 10);
    EXPECT_TRUE(layout.Area(1).Image()->Dib()->GetDibHandle());
    EXPECT_FALSE(layout.Area(0).Image()->Dib()->GetDibHandle());
}

TEST_F(ImageFiles, AnImageWithPixelsOrOneSharedByTwoAreasIsTakenOnce) {
    const QString file = picture("blue.png", 30, 20, qRgb(0, 0, 200));
    TLQTemplate layout;
    // A pool image already in memory: its pixels stay, the file is not read.
    TLQImageRef pooled = solidImage(file, 4, 4, qRgb(0, 255, 0));
    layout.AddArea().CellWidth = 1;
    layout.Area(0).CellHeight = 1;
    layout.Area(0).SetImage(pooled);
    TLQImageRef shared = MakeImage(file);
    for (int i = 0; i < 2; ++i) {
        TLQTemplateArea& area = layout.AddArea();
        area.CellWidth = area.CellHeight = 2;
        area.SetImage(shared);
    }
    ASSERT_TRUE(AttachAreaImageFiles(layout).empty());
    EXPECT_EQ(pooled->Dib()->Width(), 4);
    EXPECT_TRUE(pooled->Dib()->SourceFile().isEmpty());
    EXPECT_EQ(shared->Dib()->SourceFile(), file);
    EXPECT_EQ(shared->Dib()->Width(), 30);
}

}  // namespace
