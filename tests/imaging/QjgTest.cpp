// The own image format .QJG: the header byte for byte, the password hash, round trips, JPEG
// data from Pillow inside a hand-made header, and damaged files.
#include <gtest/gtest.h>

#include <QFile>

#include <span>
#include <string>
#include <vector>

#include "imaging/LQCrypt.h"
#include "imaging/LQQjg.h"
#include "lang/LQLang.h"
#include "platform/Dib.h"
#include "platform/MessageSink.h"
#include "rastervane/RVError.h"
#include "rastervane/RVJpeg.h"
#include "tests/model/ModelFixtures.h"
#include "tests/rastervane/RVTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

// Every file starts with these bytes. The damaged-file test shows the reader compares them as
// text.
const QByteArray kSignature = "Lumenquiltworks 97 Image File";
const char kFilePasswordHash[] = "/xMQZcLxfSbOA";   // crypt(3) of "QUORVEX" with salt "/x"

// A catalog whose texts are "T<number>" for the numbers the format uses.
class Catalog {
public:
    Catalog() {
        std::string text;
        // Each line is "number=T<number>", so the expected messages below can be written with the
        // placeholder texts, e.g. "T1332".
        for (int n : {1012, 1082, 1331, 1332, 1333, 1334}) text += std::to_string(n) + "=T" + std::to_string(n) + "\n";
        lqtest::writeFile(dir.file("qjg.lang"), text);
        // The catalog is chosen by file path before it is loaded.
        SetLanguageChoice(QString::fromStdString(dir.file("qjg.lang")));
        LoadLanguageLibrary();
    }
    ~Catalog() {
        // Freeing the library and clearing the choice keeps this catalog out of later tests.
        FreeLanguageLibrary();
        SetLanguageChoice({});
    }

private:
    lqtest::TempDir dir;
};

// Records the messages and answers each with the next scripted answer (OK when none is left).
class ScriptedMessages {
public:
    ScriptedMessages() {
        // The sink installed before is kept so the destructor can put it back.
        previous = lqp::setMessageSink([this](const lqp::Message& m) {
            shown.push_back(QString::fromStdString(m.text));
            if (answers.empty()) return lqp::MsgAnswer::Ok;
            const lqp::MsgAnswer a = answers.front();
            // Answers are used first in, first out, one per message.
            answers.erase(answers.begin());
            return a;
        });
    }
    ~ScriptedMessages() { lqp::setMessageSink(previous); }
    std::vector<QString> shown;
    std::vector<lqp::MsgAnswer> answers;

private:
    lqp::MessageSink previous;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparisons fail instead of aborting the
    // test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT in a void helper returns only from this helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray jpegOf(HLQMEM dib) {
    std::vector<std::uint8_t> jpeg;
    // Quality 100. The header test expects Write to embed exactly these bytes, so this call must
    // encode as the writer does.
    EXPECT_TRUE(rv::wrjpgstreamdib(jpeg, dib, 100, 0));
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
}

rvtest::Rgb decodeJpeg(const QByteArray& jpeg) {
    lqp::MemOwner dib(rv::rdjpgstreamdib(std::span(reinterpret_cast<const std::uint8_t*>(jpeg.data()), std::size_t(jpeg.size()))));
    // A failed decode gives an empty Rgb, which never equals a real picture.
    return dib ? rvtest::dibToRgb(dib.get()) : rvtest::Rgb{};
}

// A .QJG file laid out by hand around the given JPEG.
QByteArray qjgFile(const QByteArray& name, const QByteArray& hash, const QByteArray& jpeg) {
    fixture::Bytes b;
    // Layout: signature, the number 1, the tag "JPG", the stored file name, two zeros, the
    // password hash, the JPEG length as a 32-bit number, then the JPEG bytes.
    b.raw(kSignature).num(1).str("JPG").str(name).num(0).num(0).str(hash).num(std::int32_t(jpeg.size())).raw(jpeg);
    return b.data;
}

class Qjg : public testing::Test {
protected:
    // Declared first so the catalog is loaded before the sink and the image exist, and freed after
    // them.
    Catalog catalog;
    ScriptedMessages messages;
    lqtest::TempDir dir;
    QString path = fixture::qpath(dir, "bild.qjg");
    // A 37 x 21 pattern as a 24-bit DIB, owned by the fixture.
    lqp::MemOwner dib{rvtest::makeDib(rvtest::pattern(37, 21), 24)};
};

TEST(QjgHash, FilePasswordAndEdgeCases) {
    // The hash is case-blind: the mixed-case spelling hashes the same. An empty password gives an
    // empty hash, and the longer name shows only the first eight upper-cased characters count.
    EXPECT_EQ(QString::fromLatin1(kFilePasswordHash), TLQQjgFile::PasswordHash(kQjgFilePassword));
    EXPECT_EQ(QString::fromLatin1(kFilePasswordHash), TLQQjgFile::PasswordHash(QStringLiteral("qUoRvEx")));
    EXPECT_EQ(QString(), TLQQjgFile::PasswordHash(QString()));
    EXPECT_EQ(QString::fromLatin1(LQCrypt("LUMENQUI", "/x")), TLQQjgFile::PasswordHash(QStringLiteral("Lumenquiltworks")));
    // Upper-cased, then stored as Windows-1252 bytes: "ö" becomes 0xD6.
    EXPECT_EQ(QString::fromLatin1(LQCrypt("KENNW\xD6RT", "/x")), TLQQjgFile::PasswordHash(QStringLiteral("Kennwörter")));
}

TEST_F(Qjg, WritesTheHeaderByteForByte) {
    ASSERT_TRUE(TLQQjgFile::Write(dib.get(), path));
    EXPECT_TRUE(messages.shown.empty());
    // By default the stored name is the target path as Latin-1 and the hash is the program's own
    // password hash.
    EXPECT_EQ(qjgFile(path.toLatin1(), kFilePasswordHash, jpegOf(dib.get())), readAll(path));

    ASSERT_TRUE(TLQQjgFile::Write(dib.get(), path, QString()));   // no password: empty hash
    EXPECT_EQ(qjgFile(path.toLatin1(), "", jpegOf(dib.get())), readAll(path));
}

TEST_F(Qjg, ReadsBackWhatTheJpegCoderGivesWithItsResolution) {
    {
        // The lock lives in its own scope so it is released before Write locks the block again.
        lqp::MemLock lock(dib.get());
        lqp::DibHeader h = lqp::readDibHeader(lock.data());
        h.xPelsPerMeter = h.yPelsPerMeter = 11811;   // 300 dpi
        lqp::writeDibHeader(lock.data(), h);
    }
    ASSERT_TRUE(TLQQjgFile::Write(dib.get(), path));
    lqp::MemOwner read(TLQQjgFile::Read(path));
    ASSERT_TRUE(read) << rv::RVLastErrorText();
    // JPEG is lossy, so the pixels are compared with the coder's own decode rather than with the
    // pattern.
    EXPECT_EQ(decodeJpeg(jpegOf(dib.get())), rvtest::dibToRgb(read.get()));
    lqp::MemLock lock(read.get());
    const lqp::DibHeader h = lqp::readDibHeader(lock.data());
    EXPECT_EQ(24, h.bitCount);
    EXPECT_EQ(11811, h.xPelsPerMeter);
    EXPECT_EQ(11811, h.yPelsPerMeter);
}

TEST_F(Qjg, JpegFromPillowInsideReadsAsPillowDecodesIt) {
    const std::string jpegPath = dir.file("pillow.jpg");
    rvtest::python("img = Image.new('RGB', (50, 30))\n"
                   "img.putdata([((x * 5) % 256, (y * 8) % 256, (x * y) % 256) for y in range(30) for x in range(50)])\n"
                   "img.save('" + jpegPath + "', quality=90)\n");
    const QByteArray jpeg = readAll(QString::fromStdString(jpegPath));
    ASSERT_FALSE(jpeg.isEmpty());
    // Without a hash the file is read whatever the password.
    writeAll(path, qjgFile("C:\\Bilder\\pillow.qjg", "", jpeg));
    lqp::MemOwner read(TLQQjgFile::Read(path, QStringLiteral("anders")));
    ASSERT_TRUE(read) << rv::RVLastErrorText();
    // Two different JPEG decoders may round differently, so one step per channel is allowed.
    EXPECT_LE(rvtest::maxDifference(rvtest::pillowDecode(jpegPath), rvtest::dibToRgb(read.get())), 1);
}

TEST_F(Qjg, WrittenJpegPartDecodesInPillow) {
    ASSERT_TRUE(TLQQjgFile::Write(dib.get(), path));
    const QByteArray file = readAll(path);
    const QByteArray jpeg = jpegOf(dib.get());
    // The JPEG stream is the last part of the file, exactly as jpegOf encodes it.
    ASSERT_TRUE(file.endsWith(jpeg));
    const std::string jpegPath = dir.file("part.jpg");
    writeAll(QString::fromStdString(jpegPath), file.right(jpeg.size()));
    EXPECT_LE(rvtest::maxDifference(decodeJpeg(jpeg), rvtest::pillowDecode(jpegPath)), 1);
}

TEST_F(Qjg, RefusesWrongSignatureWrongHashAndDamagedFiles) {
    const QByteArray jpeg = jpegOf(dib.get());
    const QByteArray good = qjgFile("x.qjg", kFilePasswordHash, jpeg);
    QByteArray otherSignature = good;
    // One changed letter inside the signature.
    otherSignature[3] = 'E';
    QByteArray shortSignature = good;
    shortSignature[10] = '\0';   // compared as text: the signature would end early
    fixture::Bytes hugeLength, negativeLength, wrongTag;
    // Both lengths are impossible: 0x7FFFFFFF reaches past the end of the file, and -5 is
    // negative.
    hugeLength.raw(kSignature).num(1).str("JPG").str("x").num(0).num(0).str("").num(0x7FFFFFFF).raw(jpeg);
    negativeLength.raw(kSignature).num(1).str("JPG").str("x").num(0).num(0).str("").num(-5).raw(jpeg);
    // A number stands where the reader expects the "JPG" string.
    wrongTag.raw(kSignature).num(1).num(7);

    struct Case {
        const char* what;
        QByteArray bytes;
        QString error;   // empty: any reason
    };
    std::vector<Case> cases = {
        {"other signature", otherSignature, QStringLiteral("ist keine Lumenquiltworks 97 Bilddatei")},
        {"signature cut by a zero byte", shortSignature, QStringLiteral("ist keine Lumenquiltworks 97 Bilddatei")},
        {"shorter than the signature", kSignature.left(20), QStringLiteral("ist keine Lumenquiltworks 97 Bilddatei")},
        {"other password", qjgFile("x.qjg", LQCrypt("ANDERS", "/x").c_str(), jpeg), QStringLiteral("T1332")},
        {"JPEG length past the end", hugeLength.data, {}},
        {"negative JPEG length", negativeLength.data, {}},
        {"integer where a string belongs", wrongTag.data, {}},
        {"JPEG data damaged", qjgFile("x.qjg", "", jpeg.left(200) + QByteArray(jpeg.size() - 200, '\x55')), {}},
    };
    // Cuts run one byte at a time from the end of the signature to 150 bytes, covering every
    // header field, then every 97 bytes through the JPEG: e.g. 149, 150, 247, 344, ...
    for (qsizetype cut = kSignature.size(); cut < good.size(); cut += cut < 150 ? 1 : 97)
        cases.push_back({"truncated", good.left(cut), {}});

    for (const Case& c : cases) {
        writeAll(path, c.bytes);
        // Clearing the last error first proves that this Read set the error checked below.
        rv::RVSetLastError(rv::kRVErrNone, "");
        lqp::MemOwner read(TLQQjgFile::Read(path));
        EXPECT_FALSE(read) << c.what << ", " << c.bytes.size() << " bytes";
        EXPECT_NE(rv::kRVErrNone, rv::RVLastErrorCode()) << c.what;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(c.error.toStdString(), rv::RVLastErrorText()) << c.what;
        }
    }
    EXPECT_TRUE(messages.shown.empty());   // reading shows nothing, except for an empty file

    writeAll(path, QByteArray());
    EXPECT_FALSE(lqp::MemOwner(TLQQjgFile::Read(path)));
    ASSERT_EQ(1u, messages.shown.size());
    // An empty file is the only failure that shows a message: catalog text 1333, the path, then
    // text 1334.
    EXPECT_EQ(QStringLiteral("T1333") + path + QStringLiteral("T1334"), messages.shown[0]);
}

TEST_F(Qjg, NoPixelsAndAFullDiskAreReportedAndLeaveTheOldFile) {
    writeAll(path, "old");
    EXPECT_FALSE(TLQQjgFile::Write(nullptr, path));
    ASSERT_EQ(1u, messages.shown.size());
    // A null image is refused with text 1012, the path and a fixed English reason, and nothing is
    // written.
    EXPECT_EQ(QStringLiteral("T1012 ") + path + QStringLiteral(":\nInput image is empty."), messages.shown[0]);

    messages.shown.clear();
    // The probe reports 10 000 free bytes whatever the path, which is too little. The old file
    // must survive.
    const auto nearlyFull = [](const std::string&) { return std::optional<std::uint64_t>(10000); };
    EXPECT_FALSE(TLQQjgFile::Write(dib.get(), path, kQjgFilePassword, {}, nearlyFull));
    ASSERT_EQ(1u, messages.shown.size());
    EXPECT_EQ(QStringLiteral("T1012 ") + path + QStringLiteral(":\nT1082"), messages.shown[0]);
    EXPECT_EQ(QByteArray("old"), readAll(path));
}

// Too little room for the image: the user is asked once to make room. A refusal, or too
// little room after OK, ends the save with the no-space message (a sink that answers every
// question with OK, as in a scripted run, must not make the save ask forever).
TEST_F(Qjg, TooLittleRoomForTheImageAsksOnceThenSavesOrGivesUp) {
    writeAll(path, "old");
    // The probes below report needed - 1 for too little room and needed for enough, so the
    // writer's room check must lie between these two values.
    const qsizetype needed = jpegOf(dib.get()).size() + 256;
    const QString noSpace = QStringLiteral("T1012 ") + path + QStringLiteral(":\nT1082");
    const struct {
        const char* what;
        int fitsFromProbe;  // the first probe with room for the image (probe 1 is the 10 000-byte check)
        std::vector<lqp::MsgAnswer> answers;
        bool saved;
        QStringList shown;
    } cases[] = {
        {"room made after OK", 3, {lqp::MsgAnswer::Ok}, true, {"T1331"}},
        {"the user refuses", 3, {lqp::MsgAnswer::Cancel}, false, {"T1331", noSpace}},
        {"still full after OK", 6, {}, false, {"T1331", noSpace}},
    };
    for (const auto& c : cases) {
        writeAll(path, "old");
        int probes = 0;
        const auto filling = [&](const std::string&) {
            ++probes;
            // Probe 1 returns 20 000 to pass the first check, then needed - 1 until probe
            // fitsFromProbe. With 3, the one retry after the question finds room; with 6 it does
            // not.
            return std::optional<std::uint64_t>(probes == 1 ? 20000 : probes < c.fitsFromProbe ? std::uint64_t(needed - 1) : std::uint64_t(needed));
        };
        messages.shown.clear();
        // The third case scripts no answer, so the sink answers OK, yet only one T1331 question
        // may appear.
        messages.answers = c.answers;  // OK when none is left
        EXPECT_EQ(c.saved, TLQQjgFile::Write(dib.get(), path, kQjgFilePassword, {}, filling)) << c.what;
        EXPECT_EQ(c.shown, QStringList(messages.shown.begin(), messages.shown.end())) << c.what;
        // A successful save holds the full expected file. Any failure leaves the old three bytes
        // untouched.
        if (c.saved) EXPECT_EQ(qjgFile(path.toLatin1(), kFilePasswordHash, jpegOf(dib.get())), readAll(path)) << c.what;
        else EXPECT_EQ(QByteArray("old"), readAll(path)) << c.what;
    }
}

}  // namespace
