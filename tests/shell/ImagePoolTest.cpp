// The image pool window driven as a person uses it: mouse and keys on the grid, the open and
// save dialogs, drops from a file manager, the clipboard, the questions about unsaved and used
// pictures, the properties menu.
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QUrl>

#include "shell/PoolPreviewLink.h"
#include "shell/ULPrev.h"
#include "shell/UPImageDialogs.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "tests/shell/PoolFixture.h"

namespace {

using pooltest::clickResult;
using pooltest::onNextDialog;
using pooltest::Pool;
using C = TMainCommand;

// Indices of the marked pictures in pool order.
std::vector<int> marked(const TPImagesForm& p) { return p.MarkedIndices(); }

TEST_F(Pool, TheGridHasTheColumnsOfTheSettingAndAsManyRowsAsNeeded) {
    Options().PoolGridCols = 5;
    pool->Relayout();
    // An empty pool still shows one cell, so one column and one row.
    EXPECT_EQ(std::pair(pool->Columns(), pool->Rows()), std::pair(1, 1));  // empty: one cell, text 1020
    for (int i = 0; i < 3; ++i) load(QStringLiteral("p%1.bmp").arg(i));
    // The column count never exceeds the number of pictures: three pictures fill only three
    // columns.
    EXPECT_EQ(std::pair(pool->Columns(), pool->Rows()), std::pair(3, 1));
    for (int i = 3; i < 11; ++i) load(QStringLiteral("p%1.bmp").arg(i));
    EXPECT_EQ(std::pair(pool->Columns(), pool->Rows()), std::pair(5, 3));
    // Two panel pixels and 20 more are kept aside before dividing by the columns. A panel 522
    // pixels wide gives (522 − 22) / 5 = 100.
    EXPECT_EQ(pool->ColumnWidth(), (pool->findChild<QWidget*>(QStringLiteral("GridPanel"))->width() - 2 - 20) / 5);
    // Thumbnails are column width − 8 in both directions.
    EXPECT_EQ(ModelSettings().ThumbWidth, pool->ColumnWidth() - 8);
}

// A plain click marks one picture and sets the anchor. Shift extends the range from the anchor,
// and Ctrl toggles a mark and moves the anchor.
TEST_F(Pool, ClicksWithCtrlShiftAndMarkModeMarkAsDesigned) {
    for (int i = 0; i < 5; ++i) load(QStringLiteral("p%1.bmp").arg(i));
    click(1);
    EXPECT_EQ(marked(*pool), std::vector<int>({1}));
    EXPECT_EQ(pool->Anchor(), 1);
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(marked(*pool), std::vector<int>({1, 2, 3}));
    click(0, Qt::ControlModifier);
    EXPECT_EQ(marked(*pool), std::vector<int>({0, 1, 2, 3}));
    EXPECT_EQ(pool->Anchor(), 0);
    click(2, Qt::ControlModifier);  // toggles off
    EXPECT_EQ(marked(*pool), std::vector<int>({0, 1, 3}));
    // A plain click on a marked picture keeps the marks while pressed; the release reduces them.
    QTest::mousePress(pool->Grid(), Qt::LeftButton, {}, cell(3));
    EXPECT_EQ(marked(*pool), std::vector<int>({0, 1, 3}));
    QTest::mouseRelease(pool->Grid(), Qt::LeftButton, {}, cell(3));
    EXPECT_EQ(marked(*pool), std::vector<int>({3}));
    // Space toggles the current picture's mark.
    QTest::keyClick(pool->Grid(), Qt::Key_Space);
    EXPECT_TRUE(marked(*pool).empty());
    // Mark mode: every click toggles.
    QTest::mouseClick(pool->Button("MarkBtn"), Qt::LeftButton);
    ASSERT_TRUE(pool->MarkMode());
    click(0);
    click(4);
    click(0);
    EXPECT_EQ(marked(*pool), std::vector<int>({4}));
    // A click on an empty cell clears the marks and the anchor.
    pool->SetMarkMode(false);
    // With five pictures, cell 7 is empty.
    QTest::mouseClick(pool->Grid(), Qt::LeftButton, {}, pool->CellRect(7).center());
    EXPECT_TRUE(marked(*pool).empty());
    EXPECT_EQ(pool->Anchor(), -1);
}

TEST_F(Pool, TheOpenDialogLoadsSeveralFilesAndOffersItsOptions) {
    const QString a = picture(QStringLiteral("a.bmp"), 30, 20), b = picture(QStringLiteral("b.png"), 20, 30);
    int optionsShown = 0;
    pool->OnImageOptions = [&] { ++optionsShown; };
    QStringList filters;
    // Runs when the file dialog opens. It presses the options button and enters two quoted names
    // in the name field, and Return accepts them.
    onNextDialog([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("OptionsButton")), Qt::LeftButton);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QStringLiteral("\"a.bmp\" \"b.png\""));
        QTest::keyClick(name, Qt::Key_Return);
    });
    ASSERT_TRUE(form->ExecuteCommand(C::FileOpenImages));
    ASSERT_EQ(pool->PoolCount(), 2);
    EXPECT_EQ(optionsShown, 1);
    QStringList names = {pool->PoolImage(0)->FileName, pool->PoolImage(1)->FileName};
    // Sorted so that the comparison does not depend on the order in which the pool adds the files.
    names.sort();
    EXPECT_EQ(names, QStringList({a, b}));
    ASSERT_GE(filters.size(), 13);
    EXPECT_EQ(filters[0], QStringLiteral("Alle Bilddateien (*.bmp *.cvp *.gif *.jpg *.jpeg *.kdc *.png *.pcx *.pcd *.qjg *.tif *.tiff *.tga)"));
    EXPECT_EQ(filters[1], QStringLiteral("Alle Dateien (*.*)"));
    EXPECT_EQ(filters.last(), QStringLiteral("CVP Raw Format (*.cvp)"));
    // The folder of the chosen files is remembered as the next images folder.
    EXPECT_EQ(Options().ImagesDir, QString::fromStdString(photos.path().string()));
}

TEST_F(Pool, FilesDroppedFromAFileManagerAreLoadedAndANonPictureChangesNothing) {
    const QString photo = picture(QStringLiteral("photo.jpg"), 64, 48);
    const QString text = QString::fromStdString(photos.file("notes.txt"));
    lqtest::writeFile(text.toStdString(), "just words\n");
    QMimeData data;
    // text/uri-list takes one URL per line ended by CRLF. Here it carries one picture and one text
    // file.
    data.setData(QStringLiteral("text/uri-list"), (QUrl::fromLocalFile(photo).toString() + QStringLiteral("\r\n") +
                                                    QUrl::fromLocalFile(text).toString() + QStringLiteral("\r\n")).toUtf8());
    ASSERT_TRUE(data.hasUrls());
    // The grid must accept the drag enter before the drop is delivered.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pool->Grid(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pool->Grid(), &drop);
    ASSERT_EQ(pool->PoolCount(), 1);
    EXPECT_EQ(pool->PoolImage(0)->FileName, photo);
    // The text file fails alone. It produces one single-line error naming the file, while the
    // picture is still loaded.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Fehler beim Lesen der Datei ") + text)) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QLatin1Char('\n'))) << "one line";
}

TEST_F(Pool, CopyAndPasteGoThroughTheClipboard) {
    load(QStringLiteral("c.bmp"), 33, 21);
    // Cleared first, so hasImage proves that CopyToClipboard put the picture there.
    QApplication::clipboard()->clear();
    pool->CopyToClipboard();
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasImage());
    // The pool menu of an empty cell offers "Aus &Zwischenablage".
    QAction* paste = nullptr;
    // The right click opens a popup whose event loop blocks mouseClick. This timer fires inside
    // that loop, triggers "Aus &Zwischenablage" and closes the menu.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Aus &Zwischenablage")) paste = a;
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        menu->close();
    });
    // With one picture in the pool, cell 3 is empty, so the pool menu opens, not the picture menu.
    QTest::mouseClick(pool->Grid(), Qt::RightButton, {}, pool->CellRect(3).center());
    ASSERT_EQ(pool->PoolCount(), 2);
    TLQImage* pasted = pool->CurrentImage();
    EXPECT_TRUE(TPImagesForm::IsUnsaved(pasted));
    EXPECT_TRUE(pasted->FileName.startsWith(QStringLiteral("(Unbenannt"))) << pasted->FileName.toStdString();
    // The pasted picture keeps the copied size of 33 × 21 and counts as unsaved under a generated
    // name.
    EXPECT_EQ(QSize(pasted->Dib()->Width(), pasted->Dib()->Height()), QSize(33, 21));
}

TEST_F(Pool, GeneratedNamesCountUpFromOne) {
    const QString first = TPImagesForm::GenerateName(), second = TPImagesForm::GenerateName();
    // Strips "(Unbenannt", which is 10 characters, and the closing ")". "(Unbenannt12)" has 13
    // characters, so mid(10, 2) gives "12". The counter is not assumed to start at any value.
    const int n = first.mid(10, first.size() - 11).toInt();
    EXPECT_TRUE(first.startsWith(QStringLiteral("(Unbenannt")));
    EXPECT_EQ(second, QStringLiteral("(Unbenannt%1)").arg(n + 1));
}

TEST_F(Pool, TheSaveDialogProposesNumberedNamesAndKeepsTheFormatOptions) {
    Options().SaveImgExt = 0;  // JPG
    TLQImageRef image = MakeImage(TPImagesForm::GenerateName());
    image->Dib()->AttachHandle(rv::RVTDib::CreateDib(16, 16, 24));
    pool->AddImage(image);
    const QString folder = QString::fromStdString(saved.path().string()) + QLatin1Char('/');
    QString proposed;
    onNextDialog([&](QWidget* w) {
        auto* dialog = qobject_cast<TImgSaveDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        // The quality is set inside the dialog, and the test expects it on the picture's DIB after
        // saving.
        dialog->QualityEdit()->setValue(77);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QStringLiteral("Urlaub12.png"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    ASSERT_TRUE(form->ExecuteCommand(C::FileSaveImage));
    // For an unnamed picture the proposal is "Image" with the extension of the save setting, here
    // jpg.
    EXPECT_EQ(proposed, QStringLiteral("Image.jpg"));
    EXPECT_EQ(image->FileName, folder + QStringLiteral("Urlaub12.png"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Urlaub12.png")));
    EXPECT_EQ(image->Dib()->JPegSaveQuality(), 77);
    // The next proposal continues with the base name, four digits and the last extension.
    TLQImageRef next = MakeImage(TPImagesForm::GenerateName());
    next->Dib()->AttachHandle(rv::RVTDib::CreateDib(8, 8, 24));
    pool->AddImage(next);
    onNextDialog([&](QWidget* w) {
        proposed = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(pool->SaveImage(next.get(), QStringLiteral("*")));
    // The digits of "Urlaub12" are dropped and the counter is added with four digits:
    // "Urlaub0001". The extension is the last one used, png.
    EXPECT_EQ(proposed, QStringLiteral("Urlaub0001.png"));
    // Rejecting the dialog makes SaveImage return false, and the picture stays unsaved.
    EXPECT_TRUE(TPImagesForm::IsUnsaved(next.get()));
}

TEST(SaveDialog, TheFilterFollowsTheExtensionAndAddsItsOwn) {
    const struct { const char* name; int index; } cases[] = {
        {"a.BMP", 1}, {"a.gif", 2}, {"a.jpg", 3}, {"a.JPEG", 3}, {"a.xyz", 3}, {"a.png", 4},
        {"a.pcx", 5}, {"a.qjg", 6}, {"a.tif", 7}, {"a.tiff", 3}, {"a.tga", 8},
    };
    // Letter case does not matter. Unknown extensions, .jpeg and .tiff all land on index 3, the
    // same as .jpg.
    for (const auto& c : cases) EXPECT_EQ(TImgSaveDialog::FilterIndexFor(QString::fromUtf8(c.name)), c.index) << c.name;
    // A name ending in "." receives the extension of filter 4, png. A name that already has an
    // extension keeps it.
    EXPECT_EQ(TImgSaveDialog::TargetFor(QStringLiteral("/x/Bild."), 4), QStringLiteral("/x/Bild.png"));
    EXPECT_EQ(TImgSaveDialog::TargetFor(QStringLiteral("/x/Bild.gif"), 4), QStringLiteral("/x/Bild.gif"));
}

TEST_F(Pool, SavingThePoolAsksOnceThenNumbersTheRest) {
    Options().SaveImgExt = 4;  // PNG
    for (int i = 0; i < 3; ++i) {
        TLQImageRef image = MakeImage(TPImagesForm::GenerateName());
        image->Dib()->AttachHandle(rv::RVTDib::CreateDib(8, 8, 24));
        pool->AddImage(image);
    }
    QString proposed;
    int count = -1;
    // The first dialog is the question with the number of unsaved pictures. The file dialog's
    // handler is registered before clickResult, because choosing 1 opens that file dialog.
    onNextDialog([&](QWidget* question) {
        ASSERT_EQ(question->objectName(), QStringLiteral("TDlgPoolSaveImg"));
        count = question->findChild<QLabel*>(QStringLiteral("NumberLabel"))->text().toInt();
        onNextDialog([&](QWidget* w) {
            auto* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            proposed = name->text();
            QTest::keyClick(name, Qt::Key_Return);
        });
        clickResult(question, 1);
    });
    ASSERT_TRUE(form->ExecuteCommand(C::ImageSaveAll));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(proposed, QStringLiteral("Image0001.png"));
    const QDir folder(QString::fromStdString(saved.path().string()));
    // After the one file dialog the other pictures are numbered on without asking: 0002 and 0003.
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), QStringList({"Image0001.png", "Image0002.png", "Image0003.png"}));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(TPImagesForm::IsUnsaved(pool->PoolImage(i)));
}

TEST_F(Pool, TurningAPictureTheLayoutUsesTurnsACopy) {
    pooltest::FakeLayout layout;
    pool->SetLayoutLink(&layout);
    // Keeping the pointers lets the test find the copy below as the one picture that is neither of
    // them.
    TLQImage* used = load(QStringLiteral("used.bmp"), 60, 40);
    TLQImage* free = load(QStringLiteral("free.bmp"), 50, 30);
    layout.layout.AddArea().SetImage(TLQImageRef(used));
    pool->SelectImage(used);
    QTest::mouseClick(pool->Button("TurnLBtn"), Qt::LeftButton);
    // The layout uses the picture, so turning it adds a turned copy of 40 × 60. The original stays
    // 60 × 40 and saved.
    ASSERT_EQ(pool->PoolCount(), 3);
    EXPECT_EQ(QSize(used->Dib()->Width(), used->Dib()->Height()), QSize(60, 40));
    EXPECT_FALSE(TPImagesForm::IsUnsaved(used));
    TLQImage* copy = nullptr;
    for (int i = 0; i < 3; ++i)
        if (pool->PoolImage(i) != used && pool->PoolImage(i) != free) copy = pool->PoolImage(i);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(TPImagesForm::IsUnsaved(copy));
    EXPECT_EQ(QSize(copy->Dib()->Width(), copy->Dib()->Height()), QSize(40, 60));
    // A picture the layout does not use turns itself and counts as unsaved.
    pool->SelectImage(free);
    QTest::mouseClick(pool->Button("TurnRBtn"), Qt::LeftButton);
    EXPECT_EQ(QSize(free->Dib()->Width(), free->Dib()->Height()), QSize(30, 50));
    EXPECT_TRUE(TPImagesForm::IsUnsaved(free));
    // The layout is local to the test, so the pool is unlinked before it goes.
    pool->SetLayoutLink(nullptr);
}

TEST_F(Pool, DeletingAsksAboutUnsavedAndUsedPictures) {
    pooltest::FakeLayout layout;
    pool->SetLayoutLink(&layout);
    TLQImageRef unsaved = MakeImage(TPImagesForm::GenerateName());
    unsaved->Dib()->AttachHandle(rv::RVTDib::CreateDib(8, 8, 24));
    pool->AddImage(unsaved);
    // "&Abbrechen" keeps it.
    onNextDialog([](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("TDlgQuestDelImg"));
        // Answer 2 on the unsaved-picture question keeps the picture.
        clickResult(w, 2);
    });
    QTest::keyClick(pool->Grid(), Qt::Key_Delete);
    EXPECT_EQ(pool->PoolCount(), 1);
    // "&Verwerfen" lets it go.
    onNextDialog([](QWidget* w) { clickResult(w, 1); });
    QTest::mouseClick(pool->Button("DelBtn"), Qt::LeftButton);
    EXPECT_EQ(pool->PoolCount(), 0);
    // A picture on the page: "&Behalten" keeps both, "&Verwerfen" takes it off the page too.
    TLQImage* used = load(QStringLiteral("used.bmp"));
    layout.layout.AddArea().SetImage(TLQImageRef(used));
    onNextDialog([](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("TDlgQuestDelImg2"));
        // Answer 4 on the used-picture question keeps the picture in the pool and on the page.
        // Answer 1 below removes it from both and releases it once.
        clickResult(w, 4);
    });
    QTest::mouseClick(pool->Button("DelBtn"), Qt::LeftButton);
    EXPECT_EQ(pool->PoolCount(), 1);
    onNextDialog([](QWidget* w) { clickResult(w, 1); });
    QTest::mouseClick(pool->Button("DelBtn"), Qt::LeftButton);
    EXPECT_EQ(pool->PoolCount(), 0);
    EXPECT_EQ(layout.released, 1);
    EXPECT_EQ(layout.layout.Areas[0]->Image(), nullptr);
    pool->SetLayoutLink(nullptr);
}

TEST_F(Pool, ClearingThePoolAsksFirstAndKeepsWhatTheLayoutUses) {
    pooltest::FakeLayout layout;
    pool->SetLayoutLink(&layout);
    for (int i = 0; i < 2; ++i) {
        TLQImageRef image = MakeImage(TPImagesForm::GenerateName());
        image->Dib()->AttachHandle(rv::RVTDib::CreateDib(8, 8, 24));
        pool->AddImage(image);
    }
    TLQImage* used = load(QStringLiteral("used.bmp"));
    layout.layout.AddArea().SetImage(TLQImageRef(used));
    // Two unsaved pictures: the question first; "&Abbrechen" leaves the pool as it was.
    onNextDialog([](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("TDlgQuestSaveImg"));
        // Answer 2 cancels the clear, and all three pictures stay.
        clickResult(w, 2);
    });
    ASSERT_TRUE(form->ExecuteCommand(C::ImageClearPool));
    EXPECT_EQ(pool->PoolCount(), 3);
    onNextDialog([](QWidget* w) { clickResult(w, 1); });  // "Alle &schließen"
    ASSERT_TRUE(form->ExecuteCommand(C::ImageClearPool));
    // Answer 1 closes every picture except the one the layout uses.
    ASSERT_EQ(pool->PoolCount(), 1);
    EXPECT_EQ(pool->PoolImage(0), used);
    pool->SetLayoutLink(nullptr);
}

TEST_F(Pool, FindByNameTakesTheSamePathBeforeTheSameFileName) {
    QDir(QString::fromStdString(photos.path().string())).mkpath(QStringLiteral("card1"));
    QDir(QString::fromStdString(photos.path().string())).mkpath(QStringLiteral("card2"));
    TLQImage* first = load(QStringLiteral("card1/IMG_0001.JPG"));
    TLQImage* second = load(QStringLiteral("card2/IMG_0001.JPG"));
    // A full path finds its own picture even when another picture has the same file name.
    EXPECT_EQ(pool->FindByName(first->FileName), first);
    EXPECT_EQ(pool->FindByName(second->FileName), second);
    // An unknown folder falls back to the file name, and of two matches the later-loaded picture
    // wins.
    EXPECT_EQ(pool->FindByName(QStringLiteral("/elsewhere/IMG_0001.JPG")), second);  // by name: the last
    // A path with no file name matches nothing.
    EXPECT_EQ(pool->FindByName(QStringLiteral("/elsewhere/")), nullptr);
}

TEST_F(Pool, AReopenedLayoutKeepsACropThatTouchesTheCorner) {
    const QString file = picture(QStringLiteral("layout.bmp"), 300, 200);
    // A crop that covers the whole picture becomes an empty crop. A crop reaching the right and
    // bottom edges is kept unchanged.
    const struct { TLQCrop stored, expected; } cases[] = {
        {{0, 0, 300, 200}, {}},                           // the whole picture: no crop
        {{100, 50, 200, 150}, {100, 50, 200, 150}},       // reaches the right and bottom edges
    };
    for (const auto& c : cases) {
        TLQTemplateArea area;
        area.CellWidth = 3;
        area.CellHeight = 2;
        area.Crop = c.stored;
        area.SetImage(MakeImage(file));
        // Replaces the area's image with the pool's loaded picture, so both cases end up sharing
        // one pool entry.
        pool->ResolveAreaImage(area);
        ASSERT_NE(area.Image(), nullptr);
        EXPECT_EQ(area.Crop, c.expected);
        EXPECT_EQ(area.Image(), pool->FindByName(file));
        EXPECT_EQ(area.Image()->MapName, QStringLiteral("LayoutImage"));
    }
    EXPECT_EQ(pool->PoolCount(), 1);
}

TEST_F(Pool, TheFitMarkIsGreenYellowOrRedForTheCurrentArea) {
    pooltest::FakeLayout layout;
    TLQTemplateArea& area = layout.layout.AddArea();
    // The area is 10 × 15, an upright 2:3 shape.
    area.CellWidth = 10;
    area.CellHeight = 15;
    layout.current = &area;
    pool->SetLayoutLink(&layout);
    // 400 × 600 is exactly 2:3, 620 × 900 is slightly off, and 900 × 600 is landscape. These give
    // green, yellow and red.
    load(QStringLiteral("green.bmp"), 400, 600);
    load(QStringLiteral("yellow.bmp"), 620, 900);
    load(QStringLiteral("red.bmp"), 900, 600);
    const QImage shot = pool->Grid()->grab().toImage();
    const QColor expected[] = {QColor(0, 255, 0), QColor(255, 255, 0), QColor(255, 0, 0)};
    const TLQFit fits[] = {TLQFit::Green, TLQFit::Yellow, TLQFit::Red};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pool->FitOfImage(pool->PoolImage(i)), fits[i]);
        const QRect c = pool->CellRect(i);
        // The mark is sampled 8 pixels from the cell's right edge and 9 pixels below the thumbnail
        // square.
        const QPoint mark(c.right() - 8, c.top() + pool->ColumnWidth() + 9);
        EXPECT_EQ(QColor(shot.pixel(mark)), expected[i]) << i;
    }
    pool->SetLayoutLink(nullptr);
}

TEST_F(Pool, ThePropertiesShowThePrintedSizeAt300Dpi) {
    // The German locale yields "3.000" and "25,40". It is set back to C before the assertions, so
    // a failing check cannot leave it behind.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    load(QStringLiteral("big.bmp"), 3000, 2000);
    QStringList lines;
    onNextDialog([](QWidget*) {});  // no modal dialog: the menu is a popup
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) lines << a->text();
        menu->close();
    });
    pool->ShowProperties(QPoint(10, 10));
    QLocale::setDefault(QLocale::c());
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("Bildgröße:\t3.000 x 2.000 Pixel"));
    EXPECT_EQ(lines[1], QStringLiteral("Farben:\t16.777.216"));
    EXPECT_EQ(lines[2], QStringLiteral("Speicherbedarf:\t18.000.040 Bytes"));
    // 3000 / 300 × 2.54 = 25.40 cm, and 2000 / 300 × 2.54 = 16.93 cm.
    EXPECT_EQ(lines[8], QStringLiteral("Druckgröße bei 300 dpi:\t25,40 x 16,93 cm"));
}

}  // namespace

namespace {

TEST_F(Pool, ClosingTheProgramAsksAboutUnsavedPicturesBeforeThePoolGoes) {
    for (int i = 0; i < 2; ++i) {
        TLQImageRef image = MakeImage(TPImagesForm::GenerateName());
        image->Dib()->AttachHandle(rv::RVTDib::CreateDib(8, 8, 24));
        pool->AddImage(image);
    }
    QString asked;
    onNextDialog([&](QWidget* w) {
        asked = w->objectName();
        clickResult(w, 2);
    });
    // Answer 2 on the unsaved-pictures question stops the close, and the pool keeps both pictures.
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_EQ(asked, QStringLiteral("TDlgQuestSaveImg"));
    EXPECT_EQ(pool->PoolCount(), 2);
    // "&Einzelbestätigung", then "&Verwerfen" for each: the pool may go.
    onNextDialog([&](QWidget* w) {
        onNextDialog([&](QWidget* first) {
            onNextDialog([](QWidget* second) { clickResult(second, 1); });
            clickResult(first, 1);
        });
        clickResult(w, 4);
    });
    EXPECT_TRUE(form->CloseQuery());
    EXPECT_EQ(pool->PoolCount(), 0);
}

}  // namespace

namespace {

TEST_F(Pool, MarksAndTheCurrentPictureFollowTheirPicturesWhenThePoolIsSorted) {
    TLQImage* c = load(QStringLiteral("c.bmp"));
    load(QStringLiteral("a.bmp"));
    TLQImage* b = load(QStringLiteral("b.bmp"));
    click(0);
    click(2, Qt::ControlModifier);
    ASSERT_EQ(pool->CurrentImage(), b);
    // Sorting by name turns c, a, b into a, b, c. The marks on c and b move with them, from {0, 2}
    // to {1, 2}.
    pool->SortBy(1);  // "&Name"
    ASSERT_EQ(pool->PoolImage(2), c);
    EXPECT_EQ(marked(*pool), std::vector<int>({1, 2}));
    EXPECT_EQ(pool->CurrentImage(), b);
    // The anchor also follows b to its new index.
    EXPECT_EQ(pool->PoolImage(pool->Anchor()), b);
}

TEST_F(Pool, TwoMarkedPicturesDraggedFromTheGridOntoTheSecondOfThreeImageAreasFillItAndTheNext) {
    TLPreviewForm preview;
    ConnectPoolAndPreview(*pool, preview);
    // The preview lies beside the pool window, so a drop position finds the preview.
    preview.setGeometry(520, 0, 400, 560);  // beside the main window: the drop finds it
    TLQTemplate page;
    page.Page.Width = 20;
    page.Page.Height = 30;
    TVorlage& view = preview.Preview();
    view.LoadTemplate(page, false);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    std::vector<TBereich*> areas;
    for (int i = 0; i < 3; ++i) {
        // Three 6 × 6 areas at x = 1, 9 and 17. The drop goes onto the middle one.
        TBereich* area = view.NewArea(6, 6, 1 + 8.0f * float(i), 2);
        area->TmplArea().CellWidth = area->TmplArea().CellHeight = 6;
        area->UpdateBounds(1);
        areas.push_back(area);
    }
    // Cleared so that no area starts out selected.
    view.Selector().Clear();
    load(QStringLiteral("a.bmp"));
    TLQImage* b = load(QStringLiteral("b.bmp"));
    TLQImage* c = load(QStringLiteral("c.bmp"));
    click(1);
    click(2, Qt::ControlModifier);
    // b and c are marked, so the drop should place b in the target area and c in the next one.
    ASSERT_EQ(pool->MarkedIndices(), (std::vector<int>{1, 2}));

    // The drop as the drag-and-drop system delivers it, with the data of the pool's drag (the
    // offscreen platform ends a QDrag at once, so its loop cannot carry the mouse here).
    QMimeData data;
    data.setData(QString::fromLatin1(kPoolImagesMime), QByteArray::number(2));
    const QPoint at = areas[1]->Bounds().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    // The move must be accepted, or the drop that follows would not reach the view.
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    const bool dropped = drop.isAccepted();
    EXPECT_TRUE(dropped);
    // The area before the target stays empty. The pictures fill only the target and the areas
    // after it.
    EXPECT_FALSE(areas[0]->HasImage());
    EXPECT_EQ(areas[1]->TmplArea().Image(), b);
    EXPECT_EQ(areas[2]->TmplArea().Image(), c);
    EXPECT_TRUE(view.Modified());
}

}  // namespace
