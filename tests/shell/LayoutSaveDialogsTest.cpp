// The save command's questions: replacing an existing file, and the list of the layout's
// unsaved images, used with the mouse and the keyboard; what the user chose is what the save
// then writes.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "imaging/LQDib.h"
#include "model/LQLayoutSave.h"
#include "model/LQTmpl.h"
#include "shell/LayoutSaveDialogs.h"
#include "tests/model/PixelFixtures.h"
#include "tests/shell/ShellFixtures.h"

namespace {

// Fixture that gives each test a temporary folder, three solid-colour images and a layout with one
// area per image. SetUp builds the save plan; the tests change that plan through the dialog and
// then run the save with it.
class SaveDialogs : public shellfixture::ShellTest {
protected:
    // Absolute path of `name` inside the test's temporary folder, as a QString for the Qt calls.
    QString file(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

    // A layout of three photos that have no file in the layout's folder yet.
    void SetUp() override {
        // Both folders must exist before the first two images are written into src and before the
        // plan names the layout file in album.
        QDir().mkpath(file("album"));
        QDir().mkpath(file("src"));
        // The third image gets an empty file name, so unlike the first two it has no file
        // anywhere.
        images = {fixture::solidImage(file("src/a.png"), 30, 20, qRgb(200, 0, 0)),
                  fixture::solidImage(file("src/b.png"), 30, 20, qRgb(0, 200, 0)),
                  fixture::solidImage(QString(), 30, 20, qRgb(0, 0, 200))};
        // Only the first two images have names, so only they are written to disk; a failed write
        // stops SetUp before the plan is built.
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(images[std::size_t(i)]->Dib()->SaveToFile(images[std::size_t(i)]->FileName));
        for (const TLQImageRef& image : images) {
            TLQTemplateArea& area = layout.AddArea();
            area.Width = area.Height = area.CellWidth = area.CellHeight = 4;
            area.SetImage(image);
        }
        // With mode 2 all three images count as unsaved, even the two with files in src, since
        // none lies in album. The proposed names come from the layout's base name and the row,
        // e.g. album/Trip_1.jpg for the first.
        plan = PlanLayoutSave(layout, file("album/Trip.qlt"), 2, QStringLiteral("jpg"));
        ASSERT_EQ(plan.Unsaved().size(), 3u);
    }

    // Clicks the centre of the row's rectangle in the list viewport, as a user would, and fails
    // unless that row became current. The dialog must already be shown so the row has a laid-out
    // rectangle.
    void selectRow(TSaveImagesDlg& dlg, int row) {
        QTest::mouseClick(dlg.List->viewport(), Qt::LeftButton, {}, dlg.List->visualItemRect(dlg.List->item(row)).center());
        ASSERT_EQ(dlg.List->currentRow(), row);
    }

    lqtest::TempDir dir;
    std::vector<TLQImageRef> images;
    TLQTemplate layout;
    TLQLayoutSavePlan plan;
};

// Types `name` into the image-name dialog that "Speichern unter..." opens and accepts it.
void nameInDialog(const QString& name) {
    // Deferred through Later so that it finds the file dialog, opened by the Save As click that
    // follows, as the active modal widget while that click is still blocked in the dialog.
    shellfixture::Later([name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), LangString(1073));
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(name);  // pasted: typed key by key, the dialog's completer takes over
        // Return accepts the name as set, which ends the file dialog's loop so that the click
        // which opened it returns.
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

TEST_F(SaveDialogs, TheOverwriteQuestionNamesTheFileAndAnswersYesOrNo) {
    // Each answer is tried in turn: Yes must give true and No false, and each call shows one
    // message.
    for (const auto answer : {lqp::MsgAnswer::Yes, lqp::MsgAnswer::No}) {
        messages.answer = [answer](const lqp::Message&) { return answer; };
        EXPECT_EQ(AskOverwrite("/fotos/Trip.qlt"), answer == lqp::MsgAnswer::Yes);
    }
    ASSERT_EQ(messages.shown.size(), 2u);
    // The path is put into the question exactly as passed, and only the first message is checked
    // in full.
    EXPECT_EQ(messages.shown[0].text, "Die Datei /fotos/Trip.qlt existiert bereits.\nSoll sie ersetzt werden?");
    EXPECT_EQ(messages.shown[0].buttons, lqp::MsgButtons::YesNo);
}

TEST_F(SaveDialogs, TheUsersChoicesForEachImageAreWhatTheSaveWrites) {
    TSaveImagesDlg dlg(plan);
    dlg.show();
    // The caption carries the full path of the layout being saved.
    EXPECT_EQ(dlg.windowTitle(), "Layout: " + file("album/Trip.qlt"));
    ASSERT_EQ(dlg.List->count(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(dlg.List->item(row)->icon().isNull()) << row;
        // Each row shows its proposed name: row 0 Trip_1.jpg, row 1 Trip_2.jpg, row 2 Trip_3.jpg.
        EXPECT_TRUE(dlg.List->item(row)->text().contains(QStringLiteral("Trip_%1.jpg").arg(row + 1))) << row;
    }
    // The second image stays unsaved, the third gets a name of the user's.
    selectRow(dlg, 1);
    QTest::mouseClick(dlg.SkipBtn, Qt::LeftButton);
    selectRow(dlg, 2);
    nameInDialog(file("album/Strand.png"));
    QTest::mouseClick(dlg.SaveAsBtn, Qt::LeftButton);
    // Save As changes the row's text at once.
    EXPECT_TRUE(dlg.List->item(2)->text().endsWith("Strand.png"));
    EXPECT_EQ(plan.Images[2].Name, file("album/Trip_3.jpg"));  // nothing taken before OK
    QTest::mouseClick(dlg.OkBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // The job runs on the plan as the dialog left it after OK, and Finish puts the written names
    // into the layout's images.
    TLQLayoutSaveJob job(layout, plan, TLQJobSettings::Current());
    ASSERT_TRUE(job.Run()) << job.ErrorText().toStdString();
    job.Finish(&layout);
    // Image 0 kept its proposed name, the skipped image 1 keeps its source file, and image 2 has
    // the user's name.
    EXPECT_EQ(images[0]->FileName, file("album/Trip_1.jpg"));
    EXPECT_EQ(images[1]->FileName, file("src/b.png"));
    EXPECT_EQ(images[2]->FileName, file("album/Strand.png"));
    // The skipped image's proposed file must not be written at all.
    EXPECT_FALSE(QFileInfo::exists(file("album/Trip_2.jpg")));
    TLQDib strand;
    ASSERT_TRUE(strand.LoadFromFile(file("album/Strand.png")));
    // The blue pixel shows that the third image's own content was written under the user's name.
    EXPECT_EQ(fixture::pixelOf(strand, 1, 1), qRgb(0, 0, 200));
    TLQTemplate reread;
    // Reading the saved layout back shows that the file records the same paths as the images in
    // memory.
    ASSERT_TRUE(reread.LoadFromFile(file("album/Trip.qlt")));
    EXPECT_EQ(reread.Area(1).Image()->FileName, file("src/b.png"));
    EXPECT_EQ(reread.Area(2).Image()->FileName, file("album/Strand.png"));
}

TEST_F(SaveDialogs, ReplacingAnExistingFileIsAskedFirst) {
    const QString taken = file("album/schon-da.png");
    // The file holds text rather than an image, so the load further down can only succeed if the
    // save replaced it.
    lqtest::writeFile(taken.toStdString(), std::string("someone's picture"));
    TSaveImagesDlg dlg(plan);
    dlg.show();
    selectRow(dlg, 0);
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::No; };
    nameInDialog(taken);
    QTest::mouseClick(dlg.SaveAsBtn, Qt::LeftButton);
    // Picking an existing name asks exactly once before the name is taken.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(dlg.List->item(0)->text().endsWith("schon-da.png"));  // "No": nothing changes

    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::Yes; };
    nameInDialog(taken);
    QTest::mouseClick(dlg.SaveAsBtn, Qt::LeftButton);
    // This time Yes: a second question is shown and the name is accepted.
    EXPECT_EQ(messages.shown.size(), 2u);
    QTest::mouseClick(dlg.OkBtn, Qt::LeftButton);
    // After OK the plan carries permission to replace the existing file.
    EXPECT_TRUE(plan.Images[0].Replace);

    TLQLayoutSaveJob job(layout, plan, TLQJobSettings::Current());
    ASSERT_TRUE(job.Run()) << job.ErrorText().toStdString();
    job.Finish(&layout);
    TLQDib replaced;
    ASSERT_TRUE(replaced.LoadFromFile(taken));
    // Red is the first image's colour, so the text file was overwritten with that image.
    EXPECT_EQ(fixture::pixelOf(replaced, 1, 1), qRgb(200, 0, 0));
    EXPECT_EQ(images[0]->FileName, taken);
}

TEST_F(SaveDialogs, CancelStopsTheSaveAndAPlanWithoutUnsavedImagesAsksNothing) {
    // Runs inside the modal dialog that ReviewUnsavedImages opens: it skips the current row and
    // then cancels.
    shellfixture::Later([] {
        auto* dlg = qobject_cast<TSaveImagesDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        QTest::mouseClick(dlg->SkipBtn, Qt::LeftButton);
        QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
    });
    // Cancel makes the review return false.
    EXPECT_FALSE(ReviewUnsavedImages(plan));
    EXPECT_TRUE(plan.Images[0].Save);  // the skip before Cancel is not taken

    TLQLayoutSavePlan kept = PlanLayoutSave(layout, file("album/Trip.qlt"), 0, QStringLiteral("jpg"));
    EXPECT_TRUE(ReviewUnsavedImages(kept));  // mode 0: nothing to save, nothing shown
    // No modal widget is left open afterwards.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
