// Camera photos: the EXIF orientation stands pictures upright on every loading path (Pillow's
// exif_transpose is the oracle), the EXIF date is the picture's date, and the pool's quick load
// reads a JPEG only at preview size until its full pixels are needed.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLocale>

#include "model/LQImageFit.h"
#include "model/LQTmpl.h"
#include "rastervane/RVJpeg.h"
#include "tests/model/PixelFixtures.h"

namespace {

// Writes o1.jpg .. o8.jpg: one 64 × 48 picture of four coloured quarters stored with each
// orientation, EXIF dates 2021-07-14 15:30:00 (taken) in the EXIF block; and oN.png, what
// Pillow shows upright from each. big.jpg is 1600 × 1200 with orientation 6.
void makePhotos(const std::string& folder) {
    const lqtest::CommandResult r = lqtest::runPython(R"(
import struct
from PIL import Image, ImageOps
folder = ')" + folder + R"('
def exif(orientation):
    # TIFF header, IFD0 (orientation, pointer to the EXIF IFD), EXIF IFD (DateTimeOriginal).
    date = b'2021:07:14 15:30:00\0'
    ifd0 = 8
    exif_ifd = ifd0 + 2 + 2 * 12 + 4
    date_at = exif_ifd + 2 + 12 + 4
    out = b'II*\0' + struct.pack('<I', ifd0)
    out += struct.pack('<H', 2)
    out += struct.pack('<HHIHH', 0x0112, 3, 1, orientation, 0)
    out += struct.pack('<HHII', 0x8769, 4, 1, exif_ifd)
    out += struct.pack('<I', 0)
    out += struct.pack('<H', 1) + struct.pack('<HHII', 0x9003, 2, len(date), date_at) + struct.pack('<I', 0)
    return b'Exif\0\0' + out + date
def photo(w, h):
    im = Image.new('RGB', (w, h))
    colours = [(220, 30, 30), (30, 200, 40), (40, 50, 210), (240, 230, 40)]
    for i, c in enumerate(colours):
        x0, y0 = (i % 2) * w // 2, (i // 2) * h // 2
        im.paste(c, (x0, y0, x0 + w // 2, y0 + h // 2))
    return im
for o in range(1, 9):
    name = folder + '/o%d.jpg' % o
    photo(64, 48).save(name, quality=95, exif=exif(o))
    ImageOps.exif_transpose(Image.open(name)).convert('RGB').save(folder + '/o%d.png' % o)
photo(1600, 1200).save(folder + '/big.jpg', quality=90, exif=exif(6))
)");
    ASSERT_EQ(r.exitCode, 0) << r.output;
}

QImage upright(TLQDib& dib) {
    QImage out(dib.Width(), dib.Height(), QImage::Format_RGB32);
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x) out.setPixel(x, y, fixture::pixelOf(dib, x, y));
    return out;
}

int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

class PictureLoad : public fixture::PixelTest {
protected:
    void SetUp() override { makePhotos(photos.path().string()); }
    QString photo(const std::string& name) const { return QString::fromStdString(photos.file(name)); }
    lqtest::TempDir photos;
};

TEST_F(PictureLoad, EveryOrientationStandsUprightAsPillowShowsIt) {
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        TLQDib dib;
        ASSERT_TRUE(dib.LoadFromFile(photo("o" + std::to_string(o) + ".jpg")));
        const QImage expected(photo("o" + std::to_string(o) + ".png"));
        EXPECT_EQ(QSize(dib.Width(), dib.Height()), expected.size());
        EXPECT_LE(largestDifference(upright(dib), expected.convertToFormat(QImage::Format_RGB32)), 2);
    }
}

TEST_F(PictureLoad, TheCamerasDateIsThePicturesDate) {
    TLQDib dib;
    ASSERT_TRUE(dib.LoadFromFile(photo("o6.jpg")));
    EXPECT_EQ(dib.DateTime(), QDateTime(QDate(2021, 7, 14), QTime(15, 30)));
    // A file without EXIF keeps its modification time.
    TLQDib plain;
    ASSERT_TRUE(plain.LoadFromFile(photo("o1.png")));
    EXPECT_NE(plain.DateTime().date(), QDate(2021, 7, 14));
}

TEST_F(PictureLoad, ThePortraitPhotosDateFillsADatePlaceholder) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TLQTemplate layout;
    TLQTemplateArea& area = layout.AddArea();
    area.AreaNumber = 1;
    area.CellWidth = 4.8f;
    area.CellHeight = 6.4f;
    TLQImageRef image = MakeImage();
    ASSERT_TRUE(image->LoadPicture(photo("o6.jpg")));
    image->FileName = photo("o6.jpg");
    area.SetImage(image);
    TLQTemplateArea& text = layout.AddArea();
    text.Text.SetText(QStringLiteral("<Bild1_Datum> <Bild1_Breite>x<Bild1_Höhe>"));
    EXPECT_EQ(text.ExpandText(), QStringLiteral("14.07.21 48x64"));
    // Upright, the portrait photo fits the portrait area exactly.
    EXPECT_EQ(FitOf(&area, image.get()), TLQFit::Green);
    QLocale::setDefault(QLocale::c());
}

TEST_F(PictureLoad, ThePoolReadsAPhotoAtPreviewSizeAndItsFullPixelsWhenNeeded) {
    const QString file = photo("big.jpg");
    TLQDib full;
    ASSERT_TRUE(full.LoadFromFile(file));
    ASSERT_EQ(QSize(full.Width(), full.Height()), QSize(1200, 1600));
    {
        TLQImageRef image = MakeImage(file);
        ASSERT_TRUE(image->LoadPicture(file));
        const std::shared_ptr<TLQDib> dib = image->Dib();
        EXPECT_FALSE(dib->HasPixels());  // only the preview was decoded
        EXPECT_EQ(QSize(dib->Width(), dib->Height()), QSize(1200, 1600));
        EXPECT_EQ(dib->DateTime(), QDateTime(QDate(2021, 7, 14), QTime(15, 30)));
        const QImage thumbnail = image->GetThumbnail();
        const QImage preview = image->GetPreview();
        EXPECT_EQ(thumbnail.size(), QSize(48, 64));
        EXPECT_EQ(preview.size(), QSize(300, 400));  // half of the 1000 × 800 screen's height
        // The stored top-left quarter (red) stands at the top right once turned.
        EXPECT_GT(qRed(preview.pixel(280, 20)), 180);
        EXPECT_LT(qRed(preview.pixel(20, 20)), 100);
        // Used on the page: the full pixels come from the file, upright, as a full load gives.
        ASSERT_TRUE(dib->GetDibHandle());
        EXPECT_EQ(largestDifference(upright(*dib), upright(full)), 0);
        // Parking them again writes nothing: the photo itself is their file.
        EXPECT_TRUE(image->MakeDormant());
        EXPECT_EQ(dib->DormantFile, file);
    }
    EXPECT_TRUE(QFile::exists(file));  // the user's photo is never deleted with the picture
}

TEST_F(PictureLoad, AFileThatIsNoPictureLoadsNothing) {
    const std::string name = photos.file("notes.txt");
    lqtest::writeFile(name, "not a picture\n");
    TLQImageRef image = MakeImage();
    EXPECT_FALSE(image->LoadPicture(QString::fromStdString(name)));
    EXPECT_FALSE(image->Dib()->HasPixels());
    EXPECT_EQ(image->Dib()->Width(), 0);
}

TEST(AutomaticCut, CutsToTheAreasRatioFromTheTopLeftCorner) {
    const struct {
        int w, h;
        double areaRatio;
        QRect cut;
    } cases[] = {
        {3000, 2000, 1.0, QRect(QPoint(0, 0), QPoint(1999, 1999))},
        {2000, 3000, 1.0, QRect(QPoint(0, 0), QPoint(1999, 1999))},
        {3000, 2000, 0.5, QRect(QPoint(0, 0), QPoint(999, 1999))},
        {1000, 1000, 2.0, QRect(QPoint(0, 0), QPoint(999, 499))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutomaticCut(c.w, c.h, double(c.w) / c.h, c.areaRatio), c.cut) << c.w << "x" << c.h << " into " << c.areaRatio;
        EXPECT_EQ(CropOfCut(c.cut), (TLQCrop{0, 0, c.cut.width(), c.cut.height()}));
    }
}

TEST(Fit, GreenYellowRedByTheRatiosAfterTwoAndOneDecimals) {
    EXPECT_EQ(FitOf(true, 10, 15, 4, 6), TLQFit::Green);       // 0.67 = 0.67
    EXPECT_EQ(FitOf(true, 10, 15, 6.2, 9), TLQFit::Yellow);    // 0.67 vs 0.69, both 0.7
    EXPECT_EQ(FitOf(true, 10, 15, 9, 6), TLQFit::Red);         // 0.67 vs 1.5
    EXPECT_EQ(FitOf(true, 10, 15, 0, 0), TLQFit::Red);         // no known size
    EXPECT_EQ(FitOf(false, 10, 15, 4, 6), TLQFit::Red);        // not an image area
    EXPECT_EQ(FitOf(nullptr, nullptr), TLQFit::None);          // no current area
}

TEST(Crop, OnlyACropOfTheWholePictureIsDropped) {
    EXPECT_EQ(NormalizedCrop({0, 0, 3000, 2000}, 3000, 2000), TLQCrop{});
    // Touching the right and bottom edges from inside is a real crop.
    EXPECT_EQ(NormalizedCrop({1000, 500, 2000, 1500}, 3000, 2000), (TLQCrop{1000, 500, 2000, 1500}));
    EXPECT_EQ(NormalizedCrop({0, 0, 1999, 1999}, 3000, 2000), (TLQCrop{0, 0, 1999, 1999}));
}

}  // namespace
