// Saving a layout with its images: naming by image mode, writing what has no file yet, and
// every way a save can fail leaving the previous layout and its images as they were.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "imaging/LQDib.h"
#include "imaging/LQProgress.h"
#include "model/LQLayoutSave.h"
#include "model/LQTmpl.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PixelFixtures.h"

namespace {

constexpr QRgb kRed = qRgb(220, 20, 30);
constexpr QRgb kGreen = qRgb(20, 200, 40);
constexpr QRgb kBlue = qRgb(30, 40, 210);
constexpr QRgb kYellow = qRgb(230, 220, 20);

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below `folder` with its bytes.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) files[f.fileName()] = bytesOf(f.absoluteFilePath());
    return files;
}

// A photo of one colour; written to its file when `onDisk`.
TLQImageRef photo(const QString& file, QRgb colour, bool onDisk = true, int w = 40, int h = 30) {
    TLQImageRef image = fixture::solidImage(file, w, h, colour);
    if (onDisk) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        EXPECT_TRUE(image->Dib()->SaveToFile(file)) << file.toStdString();
    }
    return image;
}

// A layout with one image area per image (and a text area quoting the first one's name).
std::unique_ptr<TLQTemplate> layoutOf(const std::vector<TLQImageRef>& images) {
    auto layout = std::make_unique<TLQTemplate>();
    layout->Name = QStringLiteral("Reise");
    layout->Page.Width = 21;
    layout->Page.Height = 29.7f;
    float top = 1;
    int number = 0;
    for (const TLQImageRef& image : images) {
        TLQTemplateArea& area = layout->AddArea();
        area.Name = QStringLiteral("Bild");
        area.Left = 1, area.Top = top, area.Width = 9, area.Height = 6;
        area.CellWidth = 9, area.CellHeight = 6;
        area.AreaNumber = ++number;
        area.SetImage(image);
        top += 7;
    }
    TLQTemplateArea& text = layout->AddArea();
    text.Name = QStringLiteral("Text");
    text.Left = 11, text.Top = 1, text.Width = 8, text.Height = 2;
    text.Text.SetText(QStringLiteral("<Bild1 Name>"));
    return layout;
}

struct Saved {
    bool ok;
    QString error;
    TLQLayoutSavePlan plan;
};

// One whole save on this thread: plan, run, finish.
Saved save(TLQTemplate& layout, const QString& path, int mode, const QString& extension = QStringLiteral("jpg")) {
    TLQLayoutSaveJob job(layout, PlanLayoutSave(layout, path, mode, extension), TLQJobSettings::Current());
    const bool ok = job.Run();
    job.Finish(&layout);
    return {ok, job.ErrorText(), job.Plan()};
}

// The layout as an independent reader sees it: parsed from its bytes in Python, each image it
// refers to opened with Pillow.
QJsonObject readIndependently(const QString& path) {
    const std::string script = lqtest::sourceDir() + "/tests/model/read_layout.py";
    const lqtest::CommandResult r = lqtest::run("/usr/bin/python3 " + lqtest::shellQuote(script) + " " + lqtest::shellQuote(path.toStdString()));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.output)).object();
}

bool near(const QJsonArray& rgb, QRgb colour) {
    const int tolerance = 12;  // JPEG at quality 100 on a flat colour
    return rgb.size() == 3 && std::abs(rgb[0].toInt() - qRed(colour)) <= tolerance &&
           std::abs(rgb[1].toInt() - qGreen(colour)) <= tolerance && std::abs(rgb[2].toInt() - qBlue(colour)) <= tolerance;
}

class LayoutSave : public fixture::PixelTest {
protected:
    QString file(const std::string& name) const { return fixture::qpath(dir, name); }

    fixture::Catalog catalog;
    fixture::Messages messages;
    lqtest::TempDir dir;
};

// ---- Names and image modes ------------------------------------------------------------------

TEST_F(LayoutSave, CollectingCopiesTheImagesBesideTheLayoutAndSavingAgainKeepsThem) {
    TLQImageRef red = photo(file("elsewhere/urlaub1.png"), kRed);
    TLQImageRef green = photo(file("elsewhere/urlaub2.png"), kGreen);
    auto layout = layoutOf({red, green});
    const QString trip = file("album/Trip.qlt");
    QDir().mkpath(file("album"));

    const Saved first = save(*layout, trip, 2);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(red->FileName, file("album/Trip_1.jpg"));
    EXPECT_EQ(green->FileName, file("album/Trip_2.jpg"));
    EXPECT_EQ(layout->FileName, trip);

    // Read back by an independent reader, field by field, each image decoded by Pillow.
    const QJsonObject read = readIndependently(trip);
    EXPECT_EQ(read["name"].toString(), "Reise");
    EXPECT_EQ(read["rest"].toInt(), 0);
    const QJsonArray areas = read["areas"].toArray();
    ASSERT_EQ(areas.size(), 3);
    EXPECT_EQ(areas[0].toObject()["path"].toString(), "$::Trip_1.jpg");
    EXPECT_EQ(areas[1].toObject()["path"].toString(), "$::Trip_2.jpg");
    EXPECT_EQ(areas[2].toObject()["path"].toString(), "");
    EXPECT_EQ(areas[0].toObject()["imageMode"].toInt(), 2);
    // The text was written with its placeholder resolved: the first image's new name.
    EXPECT_EQ(areas[2].toObject()["text"].toString(), "Trip_1.jpg");
    const QJsonObject images = read["images"].toObject();
    const QJsonObject one = images[file("album/Trip_1.jpg")].toObject();
    const QJsonObject two = images[file("album/Trip_2.jpg")].toObject();
    EXPECT_EQ(one["size"].toArray(), QJsonArray({40, 30})) << QJsonDocument(one).toJson().toStdString();
    EXPECT_TRUE(near(one["centre"].toArray(), kRed));
    EXPECT_TRUE(near(two["centre"].toArray(), kGreen));
    // The originals are where they were.
    EXPECT_TRUE(QFileInfo::exists(file("elsewhere/urlaub1.png")));

    // Mode 4: both are saved in the layout's folder now, so both keep their names.
    const auto before = snapshot(file("album"));
    const Saved again = save(*layout, trip, 4);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(red->FileName, file("album/Trip_1.jpg"));
    EXPECT_EQ(green->FileName, file("album/Trip_2.jpg"));
    const auto after = snapshot(file("album"));
    EXPECT_EQ(after.size(), before.size());  // no Trip_3
    EXPECT_EQ(after.at("Trip_1.jpg"), before.at("Trip_1.jpg"));
    EXPECT_EQ(readIndependently(trip)["areas"].toArray()[1].toObject()["path"].toString(), "$::Trip_2.jpg");

    // Mode 0: no paths, no images.
    QDir().mkpath(file("bare"));
    ASSERT_TRUE(save(*layout, file("bare/Ohne.qlt"), 0).ok);
    EXPECT_EQ(snapshot(file("bare")).size(), 1u);
    for (const QJsonValue& a : readIndependently(file("bare/Ohne.qlt"))["areas"].toArray()) {
        EXPECT_EQ(a.toObject()["path"].toString(), "");
        EXPECT_EQ(a.toObject()["imageMode"].toInt(), 0);
    }
}

// Which images keep their files under each mode: a saved in the layout's folder, b saved
// elsewhere, c saved in the layout's folder but edited since, d never saved, e known by name
// only (no pixels). New names count up in area order.
TEST_F(LayoutSave, EachImageModeKeepsExactlyTheFilesItShould) {
    struct Case {
        int mode;
        const char* imageFolderBefore;  // below the layout folder; empty: none
        const char* layoutName;
        std::vector<char> keep;
        const char* imageFolderAfter;
    };
    const Case cases[] = {
        {2, "", "Trip", {'e'}, ""},
        {4, "", "Trip", {'a', 'e'}, ""},
        {5, "", "Trip", {'a', 'b', 'e'}, ""},
        {3, "Trip", "Trip", {'a', 'e'}, "Trip"},
        // Another layout whose name merely begins with the collected one's is a new name.
        {3, "Trip", "Trip2", {'e'}, "Trip2"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " as " << c.layoutName);
        const QString L = file("run" + std::to_string(++run));
        const QString O = L + "-other";
        std::map<char, TLQImageRef> img = {
            {'a', photo(L + "/a.png", kRed)},
            {'b', photo(O + "/b.png", kGreen)},
            {'c', photo(L + "/c.png", kBlue)},
            {'d', photo(QString(), kYellow, false)},
            {'e', MakeImage(O + "/e.png")},
        };
        img['c']->Modified = true;
        const QByteArray cBefore = bytesOf(L + "/c.png");
        auto layout = layoutOf({img['a'], img['b'], img['c'], img['d'], img['e']});
        if (*c.imageFolderBefore) layout->ImageFolder = L + "/" + c.imageFolderBefore;
        const QString path = L + "/" + c.layoutName + ".qlt";

        const Saved s = save(*layout, path, c.mode);
        ASSERT_TRUE(s.ok) << s.error.toStdString();
        int n = 0;
        for (const char key : {'a', 'b', 'c', 'd', 'e'}) {
            const bool keeps = std::find(c.keep.begin(), c.keep.end(), key) != c.keep.end();
            const QString expected = keeps ? (key == 'a' || key == 'c' ? L : O) + "/" + QChar(key) + ".png"
                                           : QStringLiteral("%1/%2_%3.jpg").arg(L, c.layoutName).arg(++n);
            EXPECT_EQ(img[key]->FileName, expected) << "image " << key;
            if (!keeps) {
                TLQDib check;
                EXPECT_TRUE(check.LoadFromFile(expected)) << expected.toStdString();
            }
        }
        EXPECT_EQ(bytesOf(L + "/c.png"), cBefore);  // an edited image never overwrites its original
        EXPECT_FALSE(img['c']->Modified);
        EXPECT_EQ(layout->ImageFolder, *c.imageFolderAfter ? L + "/" + c.imageFolderAfter : QString());
    }
}

TEST_F(LayoutSave, NewNamesSkipEveryExistingFileAndEveryNameTheLayoutUses) {
    QDir().mkpath(file("a"));
    lqtest::writeFile(dir.file("a/Trip_1.jpg"), std::string("someone else's"));
    // An image whose file was deleted still owns its name: no other image may take it.
    TLQImageRef lost = photo(file("a/Trip_2.jpg"), kRed, false);
    TLQImageRef other = photo(file("b/x.png"), kGreen);
    auto layout = layoutOf({other, lost});
    const TLQLayoutSavePlan plan = PlanLayoutSave(*layout, file("a/Trip.qlt"), 5, QStringLiteral("jpg"));
    ASSERT_EQ(plan.Images.size(), 2u);
    EXPECT_FALSE(plan.Images[0].Save);  // saved elsewhere, mode 5 keeps it
    EXPECT_TRUE(plan.Images[1].Save);
    EXPECT_EQ(plan.Images[1].Name, file("a/Trip_3.jpg"));
}

TEST_F(LayoutSave, AnImageFileDeletedWhileItsPixelsAreInMemoryIsWrittenBack) {
    TLQImageRef image = photo(file("a/kept.png"), kBlue);
    auto layout = layoutOf({image});
    ASSERT_TRUE(QFile::remove(file("a/kept.png")));
    QString error;
    ASSERT_TRUE(layout->SaveMissingImages(error)) << error.toStdString();
    TLQDib back;
    ASSERT_TRUE(back.LoadFromFile(file("a/kept.png")));
    EXPECT_EQ(fixture::pixelOf(back, 5, 5), kBlue);
}

TEST_F(LayoutSave, ParkedPixelsAreWrittenAndParkedAgain) {
    TLQImageRef image = photo(file("a/p.png"), kGreen, false);
    ASSERT_TRUE(image->MakeDormant());
    auto layout = layoutOf({image});
    QDir().mkpath(file("out"));
    const Saved s = save(*layout, file("out/L.qlt"), 2, QStringLiteral("png"));
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    TLQDib back;
    ASSERT_TRUE(back.LoadFromFile(file("out/L_1.png")));
    EXPECT_EQ(fixture::pixelOf(back, 1, 1), kGreen);
    const std::shared_ptr<TLQDib> dib = image->Dib();
    const TLQDibLock locked(*dib);
    EXPECT_FALSE(dib->HasPixels());  // parked again once the save was done
}

// ---- Failures that leave everything as it was -------------------------------------------------

class LayoutSaveFailure : public LayoutSave {
protected:
    // A saved layout with two images, then a third image that a second save must collect.
    void SetUp() override {
        QDir().mkpath(file("album"));
        one = photo(file("src/1.png"), kRed);
        two = photo(file("src/2.png"), kGreen);
        layout = layoutOf({one, two});
        ASSERT_TRUE(save(*layout, trip(), 2, QStringLiteral("bmp")).ok);
        before = snapshot(file("album"));
        ASSERT_EQ(before.size(), 3u);
        three = photo(file("src/3.png"), kBlue);
        layout->Area(1).SetImage(three);
        layout->Modified = true;
    }
    QString trip() const { return file("album/Trip.qlt"); }
    // The previous layout and its images, byte for byte, and nobody renamed.
    void expectUnchanged() {
        EXPECT_EQ(snapshot(file("album")), before);
        EXPECT_TRUE(layout->Modified);
        EXPECT_EQ(one->FileName, file("album/Trip_1.bmp"));
        EXPECT_EQ(three->FileName, file("src/3.png"));
        TLQTemplate reread;
        ASSERT_TRUE(reread.LoadFromFile(trip()));
        EXPECT_EQ(reread.Area(1).Image()->FileName, file("album/Trip_2.bmp"));
    }

    TLQImageRef one, two, three;
    std::unique_ptr<TLQTemplate> layout;
    std::map<QString, QByteArray> before;
};

TEST_F(LayoutSaveFailure, AnImageWhoseFolderIsMissingFailsWithAMessage) {
    TLQLayoutSavePlan plan = PlanLayoutSave(*layout, trip(), 2, QStringLiteral("bmp"));
    ASSERT_EQ(plan.Images.size(), 2u);
    plan.Images[1].Name = file("gone/3.bmp");  // as the unsaved-images dialog may choose
    TLQLayoutSaveJob job(*layout, plan, TLQJobSettings::Current());
    EXPECT_FALSE(job.Run());
    job.Finish(layout.get());
    EXPECT_EQ(job.ErrorText(), "T1012 " + file("gone/3.bmp") + ":\nT1342.");
    expectUnchanged();  // the first image, already written by this save, is gone again
    EXPECT_EQ(layout->FileName, trip());
}

TEST_F(LayoutSaveFailure, ParkedPixelsThatCannotComeBackFailWithAMessage) {
    ASSERT_TRUE(three->MakeDormant());
    QString parked;
    {
        const std::shared_ptr<TLQDib> dib = three->Dib();
        const TLQDibLock locked(*dib);
        parked = dib->DormantFile;
    }
    ASSERT_TRUE(QFile::remove(parked));
    const Saved s = save(*layout, trip(), 2, QStringLiteral("bmp"));
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, "T1012 " + file("album/Trip_4.bmp") + ":\nT1346.");
    expectUnchanged();
}

TEST_F(LayoutSaveFailure, ALayoutThatCannotBeWrittenTakesItsNewImagesAway) {
    // The layout's name is taken by a folder: its images are written first, then removed.
    QDir().mkpath(file("album/Blocked.qlt"));
    before = snapshot(file("album"));
    const Saved s = save(*layout, file("album/Blocked.qlt"), 2, QStringLiteral("bmp"));
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.error.startsWith("T1012 " + file("album/Blocked.qlt") + ":\n")) << s.error.toStdString();
    expectUnchanged();
}

TEST_F(LayoutSaveFailure, TooLittleFreeSpaceWritesNothing) {
    // Only a real file system that is nearly full can show this: a small one of our own.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    const QString small = file("small");
    QDir().mkpath(small);
    ASSERT_EQ(mount("tmpfs", small.toLocal8Bit().constData(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    const QString target = small + "/Trip.qlt";

    // Below 10000 bytes free: the no-space message, nothing written.
    {
        QFile filler(small + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {}
    }
    const auto full = snapshot(small);
    Saved s = save(*layout, target, 2, QStringLiteral("bmp"));
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, "T1012 " + target + ":\nT1082");
    EXPECT_EQ(snapshot(small), full);

    // Room for the layout but not for the images (the third is 3.6 KB as BMP, two of them
    // would be 7.2 KB): the write error, and what was written is taken away again.
    ASSERT_TRUE(QFile::remove(small + "/filler"));
    QFile filler(small + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    filler.write(QByteArray(64 * 1024 - 12 * 1024, 'x'));
    filler.close();
    TLQImageRef big = photo(QString(), kYellow, false, 200, 200);  // 120 KB as BMP
    layout->Area(0).SetImage(big);
    const auto partly = snapshot(small);
    s = save(*layout, target, 2, QStringLiteral("bmp"));
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.error.startsWith("T1012 " + small + "/Trip_1.bmp:\n")) << s.error.toStdString();
    EXPECT_EQ(snapshot(small), partly);
    EXPECT_EQ(big->FileName, QString());
    umount(small.toLocal8Bit().constData());
}

TEST_F(LayoutSaveFailure, AReadOnlyFolderRefusesTheSaveAndLosesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only file system needs root (as root, permissions do not stop writes)";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    const QByteArray album = file("album").toLocal8Bit();
    ASSERT_EQ(mount(album.constData(), album.constData(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, album.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    const Saved s = save(*layout, trip(), 2, QStringLiteral("bmp"));
    umount(album.constData());
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.error.startsWith("T1012 " + file("album/Trip_3.bmp") + ":\n")) << s.error.toStdString();
    expectUnchanged();
}

// The save runs in a child process that the test limits or kills; the parent then finds the
// previous layout and its images whole.
enum class ChildEnd { Exit, Signal };
struct ChildResult {
    ChildEnd end;
    int code;  // exit status or signal number
};

template <class Prepare>
ChildResult saveInChild(TLQTemplate& layout, const QString& path, Prepare prepare) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        prepare(pipeFds[1]);
        const bool ok = save(layout, path, 2, QStringLiteral("bmp")).ok;
        _exit(ok ? 0 : 1);
    }
    close(pipeFds[1]);
    // A child that paused itself says so with one byte; it is then killed where it stands.
    char byte = 0;
    if (read(pipeFds[0], &byte, 1) == 1 && byte == 'P') kill(child, SIGKILL);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? ChildResult{ChildEnd::Signal, WTERMSIG(status)} : ChildResult{ChildEnd::Exit, WEXITSTATUS(status)};
}

TEST_F(LayoutSaveFailure, AFileSizeLimitFailsTheSave) {
    // With the limit's signal ignored the writer sees EFBIG and the save reports it.
    const ChildResult reported = saveInChild(*layout, trip(), [](int) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(reported.end, ChildEnd::Exit);
    EXPECT_EQ(reported.code, 1);
    expectUnchanged();
    // As a shell's ulimit -f leaves it, the signal ends the process in the middle of the write.
    const ChildResult killed = saveInChild(*layout, trip(), [](int) {
        const rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(killed.end, ChildEnd::Signal);
    EXPECT_EQ(killed.code, SIGXFSZ);
    const auto left = snapshot(file("album"));
    for (const auto& [name, bytes] : before) EXPECT_EQ(left.at(name), bytes) << name.toStdString();
}

TEST_F(LayoutSaveFailure, ASaveKilledMidwayLeavesThePreviousLayoutWhole) {
    // The child stops when the second new image starts to be written (the first is on disk,
    // the layout not yet), and is killed there.
    const ChildResult r = saveInChild(*layout, trip(), [](int fd) {
        SetProgressHook([fd, starts = 0](TLQDib*, short percent, const QString&, bool&) mutable {
            if (percent != 0 || ++starts < 2) return;
            [[maybe_unused]] const ssize_t n = write(fd, "P", 1);
            pause();
        });
    });
    EXPECT_EQ(r.end, ChildEnd::Signal);
    EXPECT_EQ(r.code, SIGKILL);
    const auto left = snapshot(file("album"));
    EXPECT_EQ(left.count("Trip_3.bmp"), 1u);  // it was killed after the first new image
    for (const auto& [name, bytes] : before) EXPECT_EQ(left.at(name), bytes) << name.toStdString();
    TLQTemplate reread;
    ASSERT_TRUE(reread.LoadFromFile(trip()));
    TLQDib back;
    ASSERT_TRUE(back.LoadFromFile(reread.Area(1).Image()->FileName));
    EXPECT_EQ(fixture::pixelOf(back, 3, 3), kGreen);
}

TEST_F(LayoutSaveFailure, ASaveCancelledDuringAnImageTakesBackWhatItWrote) {
    // The user cancels through the progress display while the second new image is written.
    int starts = 0;
    SetProgressHook([&starts](TLQDib*, short percent, const QString&, bool& cancel) {
        if (percent == 0) ++starts;
        if (starts >= 2) cancel = true;
    });
    const Saved s = save(*layout, trip(), 2, QStringLiteral("bmp"));
    SetProgressHook({});
    ASSERT_GE(starts, 2);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.error.startsWith("T1012 " + file("album/Trip_4.bmp") + ":\n")) << s.error.toStdString();
    expectUnchanged();  // Trip_3.bmp, written before the cancel, is gone again
}

// ---- Moving a layout with its images ------------------------------------------------------------

TEST_F(LayoutSave, ACollectedLayoutMovedElsewhereOpensWithEveryPhoto) {
    TLQImageRef red = photo(file("fotos/rot.png"), kRed);
    TLQImageRef blue = photo(file("fotos/blau.png"), kBlue);
    auto layout = layoutOf({red, blue});
    QDir().mkpath(file("home/anna/Alben"));
    ASSERT_TRUE(save(*layout, file("home/anna/Alben/Fest.qlt"), 2, QStringLiteral("png")).ok);
    // Another machine: the folder lands under a different path, the old one is gone.
    QDir().mkpath(file("mnt/usb"));
    ASSERT_TRUE(QDir().rename(file("home/anna/Alben"), file("mnt/usb/Fest")));
    QDir(file("fotos")).removeRecursively();

    TLQTemplate opened;
    ASSERT_TRUE(opened.LoadFromFile(file("mnt/usb/Fest/Fest.qlt")));
    const std::vector<QRgb> colours = {kRed, kBlue};
    for (int i = 0; i < 2; ++i) {
        const QString name = opened.Area(i).Image()->FileName;
        EXPECT_EQ(name, file("mnt/usb/Fest/Fest_" + std::to_string(i + 1) + ".png"));
        TLQDib back;
        ASSERT_TRUE(back.LoadFromFile(name));
        EXPECT_EQ(fixture::pixelOf(back, 10, 10), colours[std::size_t(i)]);
    }
    const QJsonObject read = readIndependently(file("mnt/usb/Fest/Fest.qlt"));
    for (const QJsonValue& image : read["images"].toObject()) EXPECT_FALSE(image.toObject().contains("error"));
    EXPECT_EQ(read["images"].toObject().size(), 2);
}

// ---- Small rules of the save command --------------------------------------------------------------

TEST(LayoutSaveRules, KindsExtensionsAndFolders) {
    EXPECT_EQ(LayoutFileKindOf("/a/b.QLT"), TLQLayoutFileKind::Layout);
    EXPECT_EQ(LayoutFileKindOf("/a/b.qts"), TLQLayoutFileKind::Template);
    EXPECT_EQ(LayoutFileKindOf("/a/b.Bmp"), TLQLayoutFileKind::Bitmap);
    EXPECT_EQ(LayoutFileKindOf("/a/b.jpg"), std::nullopt);
    EXPECT_EQ(WithLayoutExtension("/a/Trip", TLQLayoutFileKind::Layout), "/a/Trip.qlt");
    EXPECT_EQ(WithLayoutExtension("/a/Trip.v2", TLQLayoutFileKind::Template), "/a/Trip.v2.qts");
    EXPECT_EQ(WithLayoutExtension("/a/Trip.qlt", TLQLayoutFileKind::Bitmap), "/a/Trip.qlt");
    EXPECT_EQ(ImageSaveExtension(0), "jpg");
    EXPECT_EQ(ImageSaveExtension(5), "tif");
    EXPECT_EQ(ImageSaveExtension(9), "jpg");
    EXPECT_TRUE(PathLiesIn("/d/Vorlagen/Karten/x.qts", "/d/Vorlagen"));
    EXPECT_TRUE(PathLiesIn("/d/Vorlagen/x.qts", "/d/Vorlagen/"));
    EXPECT_FALSE(PathLiesIn("/d/Vorlagen2/x.qts", "/d/Vorlagen"));
    EXPECT_FALSE(PathLiesIn("/d/x.qts", ""));

    TLQTemplate t;
    RecordPrinter(t, "PDF", QPageSize(QPageSize::A4));
    EXPECT_EQ(t.PrinterName, "PDF");
    EXPECT_EQ(t.PaperCode, 9);  // the drivers' number for A4
    EXPECT_EQ(t.PaperName, "A4");
}

}  // namespace
