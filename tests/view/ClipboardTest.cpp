// Areas on the clipboard: copies placed as the pointer says, the program's own images kept,
// numbers kept apart, and records from outside read as strictly as a file.
#include <QClipboard>
#include <QCursor>
#include <QMimeData>

#include "tests/model/TemplateFixtures.h"
#include "tests/view/ViewFixtures.h"

namespace {

using viewtest::Photo;
using viewtest::ViewTest;

// Adds two helpers to ViewTest: one sets up the selection and one reads back the raw area record
// that the view put on the clipboard.
class Clipboard : public ViewTest {
protected:
    void SelectOnly(std::initializer_list<TBereich*> areas) {
        // Clearing first makes the selection exactly these areas, in list order, whatever an
        // earlier step left selected.
        view.Selector().Clear();
        for (TBereich* area : areas) view.Selector().Select(area, false);
    }
    // This is empty when the clipboard holds only text or an image, because QMimeData gives an
    // empty array for a format it lacks.
    QByteArray ClipboardRecord() const { return QApplication::clipboard()->mimeData()->data("application/x-lumquil-areas"); }
};

// Steps through each kind of clipboard content in turn (plain text, the view's own copy, an image,
// nothing): CanPaste follows only the area format, and the offer's Image follows only a picture.
TEST_F(Clipboard, WhatTheClipboardOffersFollowsItsContents) {
    QClipboard* board = QApplication::clipboard();
    board->setText(QStringLiteral("kein Bereich"));
    EXPECT_FALSE(view.CanPaste());
    EXPECT_FALSE(ClipboardOffer().Image);
    SelectOnly({Area(2, 3, 4, 4)});
    view.CopySelected();
    EXPECT_TRUE(view.CanPaste());
    EXPECT_FALSE(ClipboardOffer().Image);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Setting an image replaces the whole clipboard, so the areas copied just before are no longer
    // offered.
    board->setImage(picture);
    EXPECT_FALSE(view.CanPaste());
    EXPECT_TRUE(ClipboardOffer().Image);
    // Paste reads the clipboard itself: no areas there, nothing pasted.
    const int areas = view.AreaCount();
    EXPECT_FALSE(view.Paste());
    EXPECT_EQ(view.AreaCount(), areas);
    board->clear();
    EXPECT_FALSE(view.CanPaste());
    EXPECT_FALSE(ClipboardOffer().Image);
}

TEST_F(Clipboard, PastedAreasLandHalfACentimetreOffOrAtThePointer) {
    TBereich* a = Area(2, 3, 4, 4, 4, 4, 1, 1);
    TBereich* b = Area(7, 4, 3, 2);
    SelectOnly({a, b});
    view.CopySelected();
    std::vector<int> codes;
    view.OnChange = [&](TVorlage*, int code, bool&) { codes.push_back(code); };
    // The pointer sits outside the view, at negative view coordinates, so each copy is offset by
    // half a centimetre: (2, 3) becomes (2.5, 3.5) and (7, 4) becomes (7.5, 4.5).
    QCursor::setPos(view.mapToGlobal(QPoint(-50, -50)));
    ASSERT_TRUE(view.Paste());
    // The copies are appended after the two originals, at indices 2 and 3, and they become the
    // selection.
    ASSERT_EQ(view.AreaCount(), 4);
    const TLQTemplateArea& pa = view.AreaControl(2)->TmplArea();
    const TLQTemplateArea& pb = view.AreaControl(3)->TmplArea();
    EXPECT_FLOAT_EQ(pa.Left, 2.5f);
    EXPECT_FLOAT_EQ(pa.Top, 3.5f);
    EXPECT_FLOAT_EQ(pb.Left, 7.5f);
    EXPECT_FLOAT_EQ(pb.Top, 4.5f);
    EXPECT_EQ(view.Selector().Items(), (std::vector<TBereich*>{view.AreaControl(2), view.AreaControl(3)}));
    EXPECT_EQ(codes.back(), lqchange::AreasPasted);
    EXPECT_TRUE(view.CanUndo());
    // With the pointer over the view the first copy's corner goes to the pointer.
    QCursor::setPos(view.mapToGlobal(QPoint(200, 300)));
    ASSERT_TRUE(view.Paste());
    // At 20 pixels per cm, the pointer at (200, 300) is (10, 15) cm. The second copy keeps its
    // offset of (5, 1) cm from the first, so it lands at (15, 16).
    EXPECT_FLOAT_EQ(view.AreaControl(4)->TmplArea().Left, 10);
    EXPECT_FLOAT_EQ(view.AreaControl(4)->TmplArea().Top, 15);
    EXPECT_FLOAT_EQ(view.AreaControl(5)->TmplArea().Left, 15);
    EXPECT_FLOAT_EQ(view.AreaControl(5)->TmplArea().Top, 16);
    // Undo takes back only the second paste, which leaves the first pair of copies.
    view.Undo();
    EXPECT_EQ(view.AreaCount(), 4);
}

TEST_F(Clipboard, WithinTheProgramThePastedAreasHoldTheVeryImages) {
    TBereich* unsaved = Area(1, 1, 4, 3, 4, 3, 1, 1);
    TBereich* named = Area(6, 1, 4, 3, 4, 3, 1, 1);
    TLQImageRef scan = Photo("", 400, 300);  // a scan: no file yet
    TLQImageRef photo = Photo("/fotos/zwei.jpg", 400, 300);
    ASSERT_TRUE(unsaved->SetImage(scan));
    ASSERT_TRUE(named->SetImage(photo));
    SelectOnly({unsaved, named});
    view.CopySelected();
    ASSERT_TRUE(view.Paste());
    EXPECT_EQ(view.AreaControl(2)->TmplArea().Image(), scan.get());
    EXPECT_EQ(view.AreaControl(3)->TmplArea().Image(), photo.get());
    // The same record from elsewhere brings file names only.
    ASSERT_TRUE(view.PasteBytes(ClipboardRecord(), std::nullopt));
    EXPECT_EQ(view.AreaControl(4)->TmplArea().Image(), nullptr);
    ASSERT_NE(view.AreaControl(5)->TmplArea().Image(), nullptr);
    EXPECT_NE(view.AreaControl(5)->TmplArea().Image(), photo.get());
    EXPECT_EQ(view.AreaControl(5)->TmplArea().Image()->FileName, "/fotos/zwei.jpg");
}

TEST_F(Clipboard, APastedNumberAlreadyTakenMovesOnAndItsTextsFollow) {
    TBereich* image = Area(1, 1, 4, 3, 4, 3, 1, 1);
    TBereich* text = Area(1, 6, 6, 1);
    TLQText caption;
    caption.SetText("<Bild1_Name> und <Bild3_Name>");
    text->ApplyText(caption);
    ASSERT_EQ(image->TmplArea().AreaNumber, 1);
    SelectOnly({image, text});
    view.CopySelected();
    ASSERT_TRUE(view.Paste());
    // Number 1 is taken, so the pasted image area moves on to 2. The copied caption's reference to
    // it follows, while Bild3, which no copied area held, stays as it was.
    EXPECT_EQ(view.AreaControl(2)->TmplArea().AreaNumber, 2);
    EXPECT_EQ(view.AreaControl(3)->TmplArea().Text.Text(), "<Bild2_Name> und <Bild3_Name>");
    // The original caption is left untouched; only the copy is renumbered.
    EXPECT_EQ(text->TmplArea().Text.Text(), "<Bild1_Name> und <Bild3_Name>");
}

// A record made byte by byte: signature, count, then per area a property list, an empty string
// and an area record of a layout file (version 12).
QByteArray record(const std::vector<fixture::AreaRecord>& areas, std::optional<int> count = std::nullopt) {
    fixture::Bytes b;
    // The 25 bytes are the 24 signature characters plus a terminating zero. The count defaults to
    // the real number of areas; passing another value makes a count that disagrees with the
    // contents.
    b.raw(QByteArray("Lumenquiltworks 98 Areas", 25)).num(count.value_or(int(areas.size())));
    for (const fixture::AreaRecord& a : areas) {
        b.tag(1).tag(7).raw(QByteArray(1, 4)).raw("Left").num(20).tag(0);
        b.str("");
        fixture::area(b, 12, a);
    }
    return b.data;
}

TEST_F(Clipboard, ARecordMadeElsewhereIsReadLikeAFile) {
    fixture::AreaRecord foreign;
    foreign.name = "Fremd";
    foreign.left = 3;
    foreign.top = 4;
    foreign.width = 8.5f;
    foreign.cellWidth = foreign.cellHeight = 4;
    foreign.cols = 2;
    foreign.rows = 1;
    foreign.number = 5;
    foreign.path = "/fotos/fremd.jpg";
    // The explicit point (1, 1) cm replaces the record's own left and top of 3 and 4.
    ASSERT_TRUE(view.PasteBytes(record({foreign}), QPointF(1, 1)));
    const TLQTemplateArea& a = view.AreaControl(0)->TmplArea();
    EXPECT_EQ(a.Name, "Fremd");
    EXPECT_FLOAT_EQ(a.Left, 1);
    EXPECT_FLOAT_EQ(a.Top, 1);
    EXPECT_EQ(a.Cols, 2);
    EXPECT_EQ(a.AreaNumber, 5);
    ASSERT_NE(a.Image(), nullptr);
    EXPECT_EQ(a.Image()->FileName, "/fotos/fremd.jpg");
    // What the view writes reads back into the same area.
    SelectOnly({view.AreaControl(0)});
    view.CopySelected();
    std::vector<std::unique_ptr<TLQTemplateArea>> back;
    // Round trip: ReadAreaRecords parses the bytes the view copied, so what the view writes must
    // satisfy the same reader.
    ASSERT_TRUE(ReadAreaRecords(ClipboardRecord(), view.Template(), back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->Name, "Fremd");
    EXPECT_EQ(back[0]->Cols, 2);
    EXPECT_EQ(back[0]->Image()->FileName, "/fotos/fremd.jpg");
}

TEST_F(Clipboard, ADamagedRecordPastesNothingAndChangesNothing) {
    Area(1, 1, 4, 3, 4, 3, 1, 1);
    const QByteArray before = Saved();
    fixture::AreaRecord foreign;
    // The good record holds two areas, so the cut-short cases also end between areas, not only
    // inside one.
    const QByteArray good = record({foreign, foreign});
    fixture::AreaRecord longText = foreign;
    longText.text = QByteArray(2001, 'x');
    fixture::Bytes nested;
    // After the property name, a second tag(1) opens another list where a value is expected.
    nested.raw(QByteArray("Lumenquiltworks 98 Areas", 25)).num(1).tag(1).tag(7).raw(QByteArray(1, 1)).raw("X").tag(1).tag(0).tag(0);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {"nothing", QByteArray()},
        {"another signature", QByteArray(good).replace(0, 1, "X")},
        {"no areas", record({}, 0)},
        {"a negative count", record({foreign}, -1)},
        {"more areas than allowed", record({foreign}, kMaxPastedAreas + 1)},
        {"more areas counted than there are", record({foreign}, 2)},
        {"a byte left over", good + QByteArray(1, 0)},
        {"a text of 2001 characters", record({longText})},
        {"a list where a value belongs", nested.data},
    };
    // Every record cut short anywhere.
    for (qsizetype n = 1; n < good.size(); n += 3) cases.push_back({"cut short", good.left(n)});
    // Each damaged case must be refused as a whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(view.PasteBytes(c.bytes, std::nullopt));
    }
    // After all the refusals the view still has one area, no undo step and the same saved bytes,
    // so a failed paste leaves nothing half-added.
    EXPECT_EQ(view.AreaCount(), 1);
    EXPECT_FALSE(view.CanUndo());
    EXPECT_EQ(Saved(), before);
    // The good record itself pastes.
    EXPECT_TRUE(view.PasteBytes(good, std::nullopt));
    // The original area plus the good record's two areas make three.
    EXPECT_EQ(view.AreaCount(), 3);
}

}  // namespace
