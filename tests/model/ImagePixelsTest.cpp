// TLQImage with a real pixel object: measures, cached bitmaps, dormant pixels, rotation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <thread>

#include "imaging/LQDib.h"
#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"
#include "platform/MemBlock.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PixelFixtures.h"

namespace {

using fixture::pixelOf;
using fixture::solidImage;
using ImagePixels = fixture::PixelTest;

class Printer600x300 : public TLQPrinterMetricsSource {
public:
    std::optional<int> Metric(TPrinterMetric m) const override {
        if (m == TPrinterMetric::ResolutionX) return 600;
        if (m == TPrinterMetric::ResolutionY) return 300;
        return std::nullopt;
    }
};

TEST_F(ImagePixels, SizesInCentimetresComeFromThePixelsAndTheHorizontalResolution) {
    TLQImageRef image = solidImage("/a.jpg", 3000, 1500, qRgb(0, 0, 0));
    EXPECT_DOUBLE_EQ(image->GetCMWidth(), 25.4);  // no printer: 300 dpi
    SetPrinterMetricsSource(std::make_shared<Printer600x300>());
    EXPECT_DOUBLE_EQ(image->GetCMWidth(), 12.7);
    EXPECT_DOUBLE_EQ(image->GetCMHeight(), 6.35);  // 600 dpi, not the vertical 300
    TLQImage bare("/b.jpg");
    bare.CMWidth = 4.1f;
    bare.CMHeight = 5.6f;
    EXPECT_FLOAT_EQ(bare.GetCMWidth(), 4.1f);
    EXPECT_FLOAT_EQ(bare.GetCMHeight(), 5.6f);
}

TEST_F(ImagePixels, TheThumbnailFitsTheSquareAndIsKeptUntilThePixelsChange) {
    TLQImageRef image = solidImage("/a.jpg", 3000, 2000, qRgb(200, 0, 0));
    const QImage thumb = image->GetThumbnail();
    EXPECT_EQ(thumb.size(), QSize(64, 43));
    EXPECT_EQ(thumb.pixel(32, 20), qRgb(200, 0, 0));
    const qint64 key = thumb.cacheKey();
    EXPECT_EQ(image->GetThumbnail().cacheKey(), key);

    auto other = std::make_unique<TLQDib>();
    other->AttachHandle(rv::RVTDib::CreateDib(100, 400, 24));
    image->SetDib(std::move(other));
    EXPECT_EQ(image->GetThumbnail().size(), QSize(16, 64));
}

TEST_F(ImagePixels, PreviewsAreLimitedToHalfOrAllOfTheScreen) {
    const struct { int mode, w, h; QSize expected; } cases[] = {
        {0, 3000, 2000, QSize(500, 333)},   // above a quarter of the 1000 × 800 screen, landscape
        {0, 1000, 3000, QSize(133, 400)},   // portrait: half the screen height
        {0, 400, 500, QSize(400, 500)},     // 200000 pixels: not above a quarter
        {1, 3000, 2000, QSize(1000, 667)},
        {1, 900, 800, QSize(900, 800)},
        {2, 3000, 2000, QSize(3000, 2000)},
    };
    for (const auto& c : cases) {
        TLQModelSettings settings;
        settings.PreviewMode = c.mode;
        SetModelSettings(settings);
        TLQImageRef image = solidImage("/p.jpg", c.w, c.h, qRgb(0, 90, 0));
        const QImage preview = image->GetPreview();
        EXPECT_EQ(preview.size(), c.expected) << "mode " << c.mode << ", " << c.w << " x " << c.h;
        EXPECT_EQ(preview.pixel(c.expected.width() / 2, c.expected.height() / 2), qRgb(0, 90, 0));
    }
}

// w × h pixels, the left half `left`, the right half `right`.
TLQImageRef halvesImage(int w, int h, QRgb left, QRgb right) {
    TLQImageRef image = solidImage("/m.jpg", w, h, left);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) image->Dib()->SetPixelColor(x, y, lqp::rgb(qRed(right), qGreen(right), qBlue(right)));
    return image;
}

// One row of mask pixels: 1-bit (0 black, 1 white) or 8-bit grey values.
QImage monoMask(std::initializer_list<int> bits) {
    QImage mask(int(bits.size()), 1, QImage::Format_Mono);
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    int x = 0;
    for (const int bit : bits) mask.setPixel(x++, 0, uint(bit));
    return mask;
}

QImage greyMask(std::initializer_list<int> greys) {
    QImage mask(int(greys.size()), 1, QImage::Format_Grayscale8);
    int x = 0;
    for (const int grey : greys) mask.scanLine(0)[x++] = uchar(grey);
    return mask;
}

// Each column of the mask preview: the picture's colour with the alpha 255 − mask grey (every
// row alike); a fully transparent pixel is 0.
void expectColumns(const QImage preview, const std::vector<QRgb>& columns) {
    ASSERT_EQ(preview.width(), int(columns.size()));
    EXPECT_EQ(preview.format(), QImage::Format_ARGB32);
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            EXPECT_EQ(preview.pixel(x, y), columns[std::size_t(x)]) << "x " << x << ", y " << y;
}

TEST_F(ImagePixels, TheMaskPreviewShowsThePictureWhereTheMaskIsBlack) {
    const QRgb red = qRgb(200, 0, 0), black = qRgb(0, 0, 0), clear = 0;
    TLQImageRef image = halvesImage(8, 2, red, black);
    EXPECT_TRUE(image->GetMaskPreview().isNull());  // no mask, no mask preview

    // A 1-bit mask of 4 × 1 stretched over the 8 × 2 pixels: white columns vanish, black ones
    // show the picture, black picture pixels included.
    image->Dib()->SetMask(monoMask({1, 0, 1, 0}));
    const QImage first = image->GetMaskPreview();
    EXPECT_EQ(first.size(), QSize(8, 2));
    expectColumns(first, {clear, clear, red, red, clear, clear, black, black});
    const qint64 key = first.cacheKey();
    EXPECT_EQ(image->GetMaskPreview().cacheKey(), key);  // kept while the mask is unchanged

    // A changed mask (8-bit, greys give partial alpha) makes it afresh.
    image->Dib()->SetMask(greyMask({128, 255, 0, 0}));
    expectColumns(image->GetMaskPreview(), {qRgba(200, 0, 0, 127), qRgba(200, 0, 0, 127), clear, clear, black, black, black, black});

    image->Dib()->SetMask(QImage());
    EXPECT_TRUE(image->GetMaskPreview().isNull());
}

TEST_F(ImagePixels, NewOrTurnedPixelsMakeTheMaskPreviewAfresh) {
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0);
    TLQImageList pool;
    pool.Add(halvesImage(4, 4, red, blue));
    TLQImage& image = *pool[0];
    image.Dib()->SetMask(monoMask({0}));  // the whole picture shows
    expectColumns(image.GetMaskPreview(), {red, red, blue, blue});

    // Another pixel object of the same size whose mask has the same stamp.
    auto other = std::make_unique<TLQDib>();
    other->AttachHandle(rv::RVTDib::CreateDib(4, 4, 24));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) other->SetPixelColor(x, y, lqp::rgb(0, 255, 0));
    other->SetMask(monoMask({0}));
    ASSERT_EQ(other->MaskStamp(), image.Dib()->MaskStamp());
    image.SetDib(std::move(other));
    expectColumns(image.GetMaskPreview(), {green, green, green, green});

    // A square picture turned: same size, same mask, new pixels.
    TLQImageRef halves = halvesImage(4, 4, red, blue);
    halves->Dib()->SetMask(monoMask({0}));
    pool.Add(halves);
    EXPECT_EQ(halves->GetMaskPreview().pixel(0, 0), red);
    ASSERT_TRUE(pool.Rotate(1, 90));  // counter-clockwise: the right half comes to the top
    const QImage turned = halves->GetMaskPreview();
    EXPECT_EQ(turned.pixel(0, 0), blue);
    EXPECT_EQ(turned.pixel(0, 3), red);
}

TEST_F(ImagePixels, AMaskedImageIsPreviewedAtFullSize) {
    // Preview mode 0: 600 × 400 is above a quarter of the 1000 × 800 screen.
    TLQImageRef image = solidImage("/p.jpg", 600, 400, qRgb(0, 90, 0));
    EXPECT_EQ(image->GetPreview().size(), QSize(500, 333));
    image->Dib()->SetMask(monoMask({0, 1}));
    EXPECT_EQ(image->GetPreview().size(), QSize(600, 400));
}

TEST_F(ImagePixels, DormantPixelsLiveInATemporaryBitmapAndComeBack) {
    TLQImageRef first = solidImage("/eins.jpg", 120, 80, qRgb(10, 20, 30));
    TLQImageRef second = solidImage("/zwei.jpg", 60, 40, qRgb(1, 2, 3));
    const std::size_t liveBefore = lqMemLiveBlocks();
    ASSERT_TRUE(first->MakeDormant());
    ASSERT_TRUE(second->MakeDormant());
    EXPECT_EQ(lqMemLiveBlocks(), liveBefore - 2);  // both pixel blocks released
    const QString folder = QString::fromStdString(cache.path().string()) + "/lumquil/Temp/";
    EXPECT_EQ(first->Dib()->DormantFile, folder + "LQDImg1.bmp");
    EXPECT_EQ(second->Dib()->DormantFile, folder + "LQDImg2.bmp");
    EXPECT_FALSE(first->Dib()->HasPixels());
    EXPECT_EQ(first->GetThumbnail().size(), QSize(64, 43));  // made before the pixels left
    EXPECT_EQ(first->GetPreview().size(), QSize(120, 80));
    EXPECT_EQ(first->Dib()->Width(), 120);
    EXPECT_FALSE(first->MakeDormant());  // already dormant

    ASSERT_NE(first->Dib()->GetDibHandle(), nullptr);  // wakes from the file
    EXPECT_EQ(pixelOf(*first->Dib(), 119, 79), qRgb(10, 20, 30));
    first.reset();
    EXPECT_FALSE(QFile::exists(folder + "LQDImg1.bmp"));  // the dormant file goes with the image

    TLQImageRef third = solidImage("/drei.jpg", 10, 10, qRgb(0, 0, 0));
    ASSERT_TRUE(third->MakeDormant());
    EXPECT_EQ(third->Dib()->DormantFile, folder + "LQDImg1.bmp");  // the smallest free number
}

TEST_F(ImagePixels, AnImageInUseStaysAwake) {
    TLQImageRef image = solidImage("/a.jpg", 20, 20, qRgb(0, 0, 0));
    image->Dib()->Lock();
    bool dormant = true;
    std::thread([&] { dormant = image->MakeDormant(); }).join();
    EXPECT_FALSE(dormant);
    EXPECT_TRUE(image->Dib()->HasPixels());
    EXPECT_TRUE(image->Dib()->DormantFile.isEmpty());
    image->Dib()->Unlock();
}

// After printing or saving woke it, an image can be parked again: unchanged pixels go back to
// their file without writing it, changed ones (an effect, a turn asked for while dormant) to a
// new file, and the old file, which no longer holds them, is deleted.
TEST_F(ImagePixels, AWokenImageIsParkedAgainNeverInAStaleFile) {
    TLQImageRef image = solidImage("/eins.jpg", 40, 20, qRgb(10, 20, 30));
    ASSERT_TRUE(image->MakeDormant());
    const QString first = image->Dib()->DormantFile;
    ASSERT_NE(image->Dib()->GetDibHandle(), nullptr);
    const QDateTime written = QFileInfo(first).lastModified();
    const std::size_t live = lqMemLiveBlocks();
    ASSERT_TRUE(image->MakeDormant());  // unchanged since it woke
    EXPECT_EQ(image->Dib()->DormantFile, first);
    EXPECT_FALSE(image->Dib()->HasPixels());
    EXPECT_EQ(lqMemLiveBlocks(), live - 1);
    EXPECT_EQ(QFileInfo(first).lastModified(), written);

    ASSERT_TRUE(image->Dib()->Invert());  // wakes and changes the pixels
    ASSERT_TRUE(image->MakeDormant());
    const QString second = image->Dib()->DormantFile;
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(pixelOf(*image->Dib(), 0, 0), qRgb(245, 235, 225));  // woken from the new file

    ASSERT_TRUE(image->MakeDormant());
    TLQImageList pool;
    pool.Add(image);
    ASSERT_TRUE(pool.Rotate(0, 90));  // remembered while dormant, done on waking
    ASSERT_NE(image->Dib()->GetDibHandle(), nullptr);
    EXPECT_EQ(image->Dib()->Width(), 20);
    ASSERT_TRUE(image->MakeDormant());  // the file holds the unturned pixels: not reused
    EXPECT_NE(image->Dib()->DormantFile, second);
    EXPECT_FALSE(QFile::exists(second));
    ASSERT_NE(image->Dib()->GetDibHandle(), nullptr);
    EXPECT_EQ(image->Dib()->Width(), 20);  // turned once, not twice
    EXPECT_EQ(image->Dib()->Height(), 40);

    // Pixels written through the rows count once the writer says so.
    ASSERT_TRUE(image->MakeDormant());
    const QString third = image->Dib()->DormantFile;
    {
        const std::shared_ptr<TLQDib> dib = image->Dib();
        const TLQDibLock locked(*dib);
        ASSERT_NE(dib->GetDibHandle(), nullptr);
        dib->Row(0)[0] = 7;
        dib->Changed();
    }
    ASSERT_TRUE(image->MakeDormant());
    EXPECT_NE(image->Dib()->DormantFile, third);
}

// A temporary file (a scan, a pasted picture) is deleted with the image that made it, never
// with the copies of a template area, an undo snapshot or a job that name the same file.
TEST_F(ImagePixels, OnlyTheImageThatMadeATemporaryFileDeletesIt) {
    QDir().mkpath(TempImageFolder());
    const QString temp = TempImageFolder() + "scan.bmp";
    const QString kept = QString::fromStdString(cache.file("foto.bmp"));
    // Paths are case-sensitive: ".../temp/" is a folder of the user's, not the temporary one.
    const QString otherCase = QString(TempImageFolder()).replace("/Temp/", "/temp/") + "scan.bmp";
    QDir().mkpath(QFileInfo(otherCase).path());
    for (const QString& f : {temp, kept, otherCase}) lqtest::writeFile(f.toStdString(), std::string("x"));

    TLQImageRef scan = MakeImage();
    scan->TakeTemporaryFile(temp);
    EXPECT_EQ(scan->FileName, temp);
    TLQTemplate layout;
    layout.AddArea().SetImage(scan);
    for (int i = 0; i < 2; ++i) {
        TLQTemplate snapshot;
        snapshot.Assign(layout);
        EXPECT_EQ(snapshot.Area(0).Image()->FileName, temp);
        EXPECT_NE(snapshot.Area(0).Image(), scan.get());
    }
    delete new TLQImage(temp);
    EXPECT_TRUE(QFile::exists(temp));

    for (const QString& f : {kept, otherCase}) MakeImage()->TakeTemporaryFile(f);
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_TRUE(QFile::exists(otherCase));

    TLQImageList pool;
    pool.Add(MakeImage(temp));
    pool.Add(scan);  // renamed by the pool: the file it made is still its own
    EXPECT_EQ(scan->FileName, temp + " (2)");
    scan.reset();
    layout.Area(0).SetImage({});
    EXPECT_TRUE(QFile::exists(temp));
    pool.Delete(1);
    EXPECT_FALSE(QFile::exists(temp));
}

TEST_F(ImagePixels, RotatingPoolImagesAwakeAndDormant) {
    TLQImageList pool;
    pool.Add(solidImage("/wach.jpg", 30, 20, qRgb(255, 0, 0)));
    pool.Add(solidImage("/schlaf.jpg", 60, 40, qRgb(0, 0, 255)));
    pool[0]->CMWidth = 3;
    EXPECT_EQ(pool[0]->GetThumbnail().size(), QSize(64, 43));
    ASSERT_TRUE(pool.Rotate(0, 90));
    EXPECT_EQ(pool[0]->Dib()->Width(), 20);
    EXPECT_EQ(pool[0]->Dib()->Height(), 30);
    EXPECT_EQ(pool[0]->CMWidth, 0.0f);
    EXPECT_EQ(pool[0]->GetThumbnail().size(), QSize(43, 64));

    ASSERT_TRUE(pool[1]->MakeDormant());
    ASSERT_TRUE(pool.Rotate(1, -90));
    EXPECT_FALSE(pool[1]->Dib()->HasPixels());  // not woken
    EXPECT_EQ(pool[1]->GetThumbnail().size(), QSize(43, 64));
    EXPECT_EQ(pool[1]->GetPreview().size(), QSize(40, 60));
    EXPECT_EQ(pool[1]->Dib()->Width(), 40);
    ASSERT_NE(pool[1]->Dib()->GetDibHandle(), nullptr);
    EXPECT_EQ(pool[1]->Dib()->Width(), 40);
    EXPECT_EQ(pool[1]->Dib()->Height(), 60);

    pool[0]->Dib()->Lock();
    bool rotated = true;
    std::thread([&] { rotated = pool.Rotate(0, 90); }).join();
    EXPECT_FALSE(rotated);
    pool[0]->Dib()->Unlock();
    EXPECT_TRUE(pool.Rotate(7, 90));  // no such entry: nothing to do
}

TEST_F(ImagePixels, PlaceholdersQuoteTheRealPixelObject) {
    TLQTemplate layout;
    TLQTemplateArea& photo = layout.AddArea();
    photo.AreaNumber = 1;
    photo.SetImage(solidImage("/fotos/Turm.jpg", 1200, 900, qRgb(0, 0, 0)));
    TLQTemplateArea& text = layout.AddArea();
    text.Text.SetText(QString::fromUtf8("<Bild1_Breite> x <Bild1_Höhe>, <Bild1_Farbtiefe> Bit, <Bild1_BreiteCM> cm"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(text.ExpandText(), "1200 x 900, 24 Bit, 10.16 cm");
}

}  // namespace
