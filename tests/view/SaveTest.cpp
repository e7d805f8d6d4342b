// Saving the layout the view shows: directly and on a save thread, the save counter and its
// change codes, the modified flag and the undo history, and a failure shown to the user.
#include <QDir>
#include <QFileInfo>

#include "model/LQOptions.h"
#include "tests/view/ViewFixtures.h"
#include "view/VorlageSave.h"

namespace viewtest {
namespace {

// Each test starts from a layout with one photo that has no file yet, moved once, so the view is
// modified and has an undo step. SetUp keeps a copy of the shared options and TearDown puts it
// back, since the tests change them.
class ViewSave : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        saved = Options();
        Options().TemplatesFolder = file("Vorlagen");
        Options().SaveImgExt = 4;  // PNG: the pixels come back exactly
        // With automatic image saving on, a save writes the fileless photo next to the layout
        // without asking. The review test turns it off to get the question instead.
        Options().AutoSaveImg = true;
        QDir().mkpath(file("Vorlagen/Karten"));
        QDir().mkpath(file("Alben"));
        // Only the save-count and templates codes are recorded, each with the counter at that
        // moment, so a test can check their order, e.g. 1 when a save starts and 0 when it ends.
        view.OnChange = [this](TVorlage* sender, int code, bool&) {
            if (code == lqchange::SaveCount || code == lqchange::SavedIntoTemplates) changes.push_back({code, sender->SaveCount()});
        };
        // A photo without a file in an image area, moved once with the keyboard (an edit to undo).
        area = Area(2, 2, 6, 4, 6, 4, 1, 1);
        // The image has no file name, so every save must write it out as a new file.
        ASSERT_TRUE(area->SetImage(fixture::solidImage(QString(), 60, 40, qRgb(30, 160, 90))));
        // The click selects the area and the arrow key makes the edit that must be undoable.
        QTest::mouseClick(&view, Qt::LeftButton, {}, area->AreaRect().center());
        QTest::keyClick(&view.FocusHandler(), Qt::Key_Right);
        ASSERT_TRUE(view.Modified());
        ASSERT_TRUE(view.CanUndo());
    }
    void TearDown() override {
        // The handler captures this, so it is removed before the fixture's members go away.
        view.OnChange = nullptr;
        Options() = saved;
        ViewTest::TearDown();
    }
    // Paths inside the temporary folder, as QString for the view's calls.
    QString file(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

    struct Seen {
        int code;
        int saveCount;
        // The defaulted comparison lets whole vectors of codes be compared with EXPECT_EQ.
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> changes;
    TBereich* area = nullptr;
    TLQOptions saved;
    lqtest::TempDir dir;
};

TEST_F(ViewSave, ADirectSaveWritesLayoutAndPhotoAndCountsWhileItRuns) {
    struct Case {
        const char* target;
        bool intoTemplates;
    };
    // One layout in an album folder and one under the templates folder; only the second also
    // raises the templates code.
    for (const Case& c : {Case{"Alben/Fest.qlt", false}, Case{"Vorlagen/Karten/Fest.qts", true}}) {
        SCOPED_TRACE(c.target);
        changes.clear();
        // A new edit in each round, because the first round's save cleared the modified flag.
        QTest::keyClick(&view.FocusHandler(), Qt::Key_Down);  // modified again
        ASSERT_TRUE(view.Modified());
        const QString target = file(c.target);
        EXPECT_TRUE(view.Save(target, 2, QString()));
        // The counter is 1 while the direct save runs and 0 after it. The templates code follows
        // with the counter already at 0.
        std::vector<Seen> expected = {{lqchange::SaveCount, 1}, {lqchange::SaveCount, 0}};
        if (c.intoTemplates) expected.push_back({lqchange::SavedIntoTemplates, 0});
        EXPECT_EQ(changes, expected);
        EXPECT_FALSE(view.Modified());
        // A successful save drops the undo history as well as the modified flag.
        EXPECT_FALSE(view.CanUndo());
        EXPECT_EQ(view.Template().FileName, target);
        // The photo is named after the layout's base name plus _1 and the PNG extension set in
        // SetUp, e.g. Alben/Fest.qlt gives Alben/Fest_1.png.
        const QString photo = QFileInfo(target).absolutePath() + "/Fest_1.png";
        EXPECT_EQ(area->TmplArea().Image()->FileName, photo);
        TLQDib back;
        ASSERT_TRUE(back.LoadFromFile(photo));
        EXPECT_EQ(fixture::pixelOf(back, 5, 5), qRgb(30, 160, 90));
        TLQTemplate reread;
        ASSERT_TRUE(reread.LoadFromFile(target));
        EXPECT_EQ(reread.Area(0).Image()->FileName, photo);
    }
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? std::string() : messages.shown[0].text.toStdString());
}

TEST_F(ViewSave, AFailedSaveIsShownAndTheLayoutStaysModifiedWithItsHistory) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        changes.clear();
        messages.shown.clear();
        view.ThreadedSaving = threaded;
        // A directory at the target path makes writing fail in both modes.
        QDir().mkpath(file("Vorlagen/Blocked.qts"));  // a folder where the file should go
        const bool started = view.Save(file("Vorlagen/Blocked.qts"), 2, QString());
        EXPECT_EQ(started, threaded);  // the thread starts; the direct save reports failure
        // For the direct save the counter is already 0, so this wait returns at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.SaveCount() == 0; }, 10000));
        EXPECT_EQ(changes, (std::vector<Seen>{{lqchange::SaveCount, 1}, {lqchange::SaveCount, 0}}));  // no 22
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].text.startsWith("Fehler beim Schreiben der Datei " + file("Vorlagen/Blocked.qts")))
            << messages.shown[0].text.toStdString();
        EXPECT_TRUE(view.Modified());
        EXPECT_TRUE(view.CanUndo());
        // On failure the photo keeps no file name and no photo file is left behind.
        EXPECT_EQ(area->TmplArea().Image()->FileName, QString());
        EXPECT_FALSE(QFileInfo::exists(file("Vorlagen/Blocked_1.png")));
    }
}

TEST_F(ViewSave, AThreadedSaveMarksTheLayoutSavedWhenItEndsUnlessItWasEditedMeanwhile) {
    view.ThreadedSaving = true;
    struct Case {
        const char* target;
        bool intoTemplates;
        bool editWhileSaving;
    };
    for (const Case& c : {Case{"Vorlagen/Karten/Neu.qts", true, false}, Case{"Alben/Neu.qlt", false, true}}) {
        SCOPED_TRACE(c.target);
        changes.clear();
        QTest::keyClick(&view.FocusHandler(), Qt::Key_Down);
        // In threaded mode Save returns true as soon as the thread has started.
        ASSERT_TRUE(view.Save(file(c.target), 2, QString()));
        // Running: counted, still modified until it has ended.
        EXPECT_EQ(view.SaveCount(), 1);
        EXPECT_TRUE(view.IsSaving());
        EXPECT_TRUE(view.Modified());
        // SavedIntoTemplates is set while the save runs and is cleared at its end.
        EXPECT_EQ(view.SavedIntoTemplates, c.intoTemplates);
        // The end can arrive only through the event loop: a key pressed now is an edit made
        // while the thread runs.
        if (c.editWhileSaving) QTest::keyClick(&view.FocusHandler(), Qt::Key_Left);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.SaveCount() == 0; }, 10000));
        std::vector<Seen> expected = {{lqchange::SaveCount, 1}, {lqchange::SaveCount, 0}};
        if (c.intoTemplates) expected.push_back({lqchange::SavedIntoTemplates, 0});
        EXPECT_EQ(changes, expected);
        EXPECT_FALSE(view.SavedIntoTemplates);
        // An edit made during the thread keeps the layout modified and its history. The file name
        // and the photo's name are still updated.
        EXPECT_EQ(view.Modified(), c.editWhileSaving);
        EXPECT_EQ(view.CanUndo(), c.editWhileSaving);
        EXPECT_EQ(view.Template().FileName, file(c.target));
        const QString photo = QFileInfo(file(c.target)).absolutePath() + "/Neu_1.png";
        EXPECT_EQ(area->TmplArea().Image()->FileName, photo);
        EXPECT_TRUE(QFileInfo(photo).isFile());
    }
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? std::string() : messages.shown[0].text.toStdString());
}

TEST_F(ViewSave, TheReviewOfUnsavedImagesCanRenameOrCancel) {
    // With automatic saving off, the review callback is asked about the unsaved photo.
    Options().AutoSaveImg = false;
    int asked = 0;
    SetLayoutSaveReview([&](TLQLayoutSavePlan& plan) {
        ++asked;
        if (asked == 1) return false;  // the user cancels
        // The name set on the first unsaved image in the plan decides where the photo is written.
        plan.Unsaved()[0]->Name = file("Alben/Wiese.png");
        return true;
    });
    // A cancelled review stops before anything is counted or written.
    EXPECT_FALSE(view.Save(file("Alben/Feld.qlt"), 2, QString()));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(view.Modified());
    EXPECT_FALSE(QFileInfo::exists(file("Alben/Feld.qlt")));
    EXPECT_TRUE(view.Save(file("Alben/Feld.qlt"), 2, QString()));
    // Reset so the callback, which captures the local counter, does not outlive this test.
    SetLayoutSaveReview({});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(area->TmplArea().Image()->FileName, file("Alben/Wiese.png"));
    EXPECT_TRUE(QFileInfo(file("Alben/Wiese.png")).isFile());
    EXPECT_FALSE(view.Modified());
}

}  // namespace
}  // namespace viewtest
