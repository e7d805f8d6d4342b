// The whole program as a new user meets it: started the way lumquil starts (a fresh home, the
// shipped templates seeded into the data folder, the configuration read at the first show), a
// collage from a shipped template filled with four photos by the pool's three ways of
// assigning, a caption quoting a photo's date, printed through the real cups-pdf queue, saved
// with copies of its photos, the program ended from its menu. Then poppler's raster of the
// printed page shows each photo where the layout has it, the saved layout opens from the
// command line with every photo, and the configuration written at the end holds the layout in
// the file history.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "lang/LQLang.h"
#include "model/LQOptions.h"
#include "platform/MessageSink.h"
#include "shell/Main.h"
#include "shell/PTemplates.h"
#include "shell/ProgramStart.h"
#include "shell/SLayText.h"
#include "shell/SLayout.h"
#include "shell/SPrint.h"
#include "shell/SStart.h"
#include "shell/SetPoolGrid.h"
#include "shell/ULPrev.h"
#include "shell/ULPrevDialogs.h"
#include "shell/UPImage.h"
#include "shell/UPImageLayout.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/TestSupport.h"
#include "view/Bereich.h"
#include "view/Vorlage.h"

namespace {

namespace fs = std::filesystem;
using C = TMainCommand;

bool cupsPdfReady() { return lqtest::run("lpstat -r").exitCode == 0 && lqtest::run("lpstat -p LumquilPDF").exitCode == 0; }

// cups-pdf writes the printing user's jobs into ~/PDF of the password database (not $HOME).
fs::path pdfFolder() { return fs::path(getpwuid(getuid())->pw_dir) / "PDF"; }

// The PDFs of the program's print jobs, which carry its title (cups-pdf names the file after
// it): other tests on the machine print with titles of their own.
std::map<fs::path, fs::file_time_type> pdfFiles() {
    std::map<fs::path, fs::file_time_type> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(pdfFolder(), error))
        if (entry.path().extension() == ".pdf" && entry.path().filename().string().rfind("Lumenquiltworks", 0) == 0)
            files[entry.path()] = entry.last_write_time(error);
    return files;
}

// A widget of type T below `root` (step forms and views have no meta-object of their own).
template <class T>
T* findWidget(QWidget* root) {
    if (auto* w = dynamic_cast<T*>(root)) return w;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* w = dynamic_cast<T*>(child)) return w;
    return nullptr;
}

TMainForm* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TMainForm*>(w); form && form->isVisible()) return form;
    return nullptr;
}

// Polls the event loop until `done` holds or `seconds` pass.
bool waitFor(const std::function<bool()>& done, int seconds = 60) {
    for (int i = 0; i < seconds * 100 && !done(); ++i) QTest::qWait(10);
    return done();
}

void click(QWidget* button) {
    ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << (button ? button->objectName().toStdString() : "none");
    QTest::mouseClick(button, Qt::LeftButton);
}

// The four photos: distinct solid colours, each of the collage frames' shape (9 × 6.3 cm).
struct Photo {
    const char* name;
    QRgb colour;
};
constexpr Photo kPhotos[] = {{"rot.jpg", qRgb(210, 30, 30)},
                             {"gruen.jpg", qRgb(30, 170, 50)},
                             {"blau.jpg", qRgb(30, 60, 210)},
                             {"gelb.jpg", qRgb(230, 200, 20)}};
const QDateTime kTaken(QDate(2024, 7, 14), QTime(15, 30));

bool near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class EndToEnd : public testing::Test {
protected:
    EndToEnd() {
        // A user who never ran the program: a home, configuration and data folder of the test.
        for (const char* dir : {"home", "config", "data", "cache", "runtime"}) QDir(home.path()).mkpath(QString::fromLatin1(dir));
        setenv("HOME", path("home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
        setenv("XDG_DATA_HOME", path("data").c_str(), 1);
        setenv("XDG_CACHE_HOME", path("cache").c_str(), 1);
        QFile::setPermissions(QString::fromStdString(path("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv("XDG_RUNTIME_DIR", path("runtime").c_str(), 1);
        unsetenv("LUMQUIL_LANG");
        previousSink = lqp::setMessageSink([this](const lqp::Message& m) {
            messages.push_back(m.text);
            return lqp::defaultAnswer(m.buttons);
        });
    }
    ~EndToEnd() override {
        lqp::setMessageSink(previousSink);
        FreeLanguageLibrary();
        SetLanguageChoice({});
        Options() = TLQOptions();
    }
    std::string path(const char* sub) const { return home.path().toStdString() + "/" + sub; }
    QString qpath(const QString& sub) const { return home.filePath(sub); }

    // Runs the program's own start with `arguments` and `scenario` driven from inside its
    // message loop; a scenario that stopped on a failure ends the program.
    int runProgram(const QStringList& arguments, std::function<void(TMainForm&)> scenario) {
        // Polled from the loop: the start runs events of its own before the window is shown.
        auto* poll = new QTimer(app.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, scenario] {
            TMainForm* form = mainWindow();
            if (!form || !form->FirstShowDone() || !QApplication::activeWindow()) return;
            poll->stop();
            poll->deleteLater();
            scenario(*form);
            if (testing::Test::HasFailure()) {
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                QApplication::exit(1);
            }
        });
        poll->start(10);
        return RunMainWindow(*app, arguments);
    }

    QTemporaryDir home;
    std::vector<std::string> messages;
    lqp::MessageSink previousSink;
    int argc = 1;
    char name[8] = "lumquil";
    char* argv[1] = {name};
    std::unique_ptr<QApplication> app;
};

// Step 1: the tab "Collagen" of the template pool, the cell of `templateName`, "Neu von Vorlage".
void newFromTemplate(TMainForm& main, const QString& category, const QString& templateName) {
    ASSERT_EQ(main.CurrentStep(), 1);
    auto* pool = qobject_cast<TPTemplatesForm*>(main.PoolPanel());
    ASSERT_NE(pool, nullptr) << "the template pool is not in the pool slot";
    int tab = -1;
    for (int i = 0; i < pool->Tabs()->count(); ++i)
        if (pool->Tabs()->tabText(i).remove(QLatin1Char('&')) == category) tab = i;
    ASSERT_GE(tab, 0) << "no category tab " << category.toStdString();
    QTest::mouseClick(pool->Tabs(), Qt::LeftButton, {}, pool->Tabs()->tabRect(tab).center());
    ASSERT_EQ(pool->CurrentCategory()->Name, category);
    int cell = -1;
    const auto& templates = pool->CurrentCategory()->Templates;
    for (std::size_t i = 0; i < templates.size(); ++i)
        if (QFileInfo(templates[i]->FileName).completeBaseName() == templateName) cell = int(i);
    ASSERT_GE(cell, 0) << "no shipped template " << templateName.toStdString();
    const QRect at = pool->Grid()->CellRect(cell);
    ASSERT_TRUE(pool->Grid()->viewport()->rect().contains(at.center())) << "the template's cell is not in view";
    QTest::mouseClick(pool->Grid()->viewport(), Qt::LeftButton, {}, at.center());
    ASSERT_EQ(pool->CurrentTemplate(), templates[std::size_t(cell)].get());
    auto* start = dynamic_cast<TSStartForm*>(main.StepPanel());
    ASSERT_NE(start, nullptr);
    click(start->NewFromTemplateBtn);
    ASSERT_EQ(main.CurrentStep(), 3);
}

// What a file manager sends when files are dropped on a widget.
void dropFiles(QWidget* target, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "the pool refuses a file drop";
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(drop.isAccepted());
}

// The pool's drag of its marked pictures, ended over `at` of the layout view: offscreen a
// QDrag ends at once, so the events the drag-and-drop system would send carry the pool's data.
void dragPoolPictureTo(TVorlage& view, QPoint at) {
    QMimeData data;
    data.setData(QString::fromLatin1(kPoolImagesMime), "1");
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    ASSERT_TRUE(move.isAccepted()) << "the view refuses the pool's picture";
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    ASSERT_TRUE(drop.isAccepted());
}

// The image areas of the layout in drawing order.
std::vector<TBereich*> imageAreas(TVorlage& view) {
    std::vector<TBereich*> areas;
    for (int i = 0; i < view.AreaCount(); ++i)
        if (view.AreaControl(i)->TmplArea().IsImageArea()) areas.push_back(view.AreaControl(i));
    return areas;
}

// The pool's menu of a right click on the grid's empty part, its item `item` of the submenu
// `submenu` clicked.
void chooseInPoolMenu(TPImagesForm& pool, const QString& submenu, const QString& item) {
    TPoolGrid* grid = pool.Grid();
    const QPoint empty(grid->width() - 5, grid->height() - 5);
    ASSERT_LT(grid->IndexAt(empty), 0) << "no empty part of the grid to click";
    bool chosen = false;
    auto* poll = new QTimer(&pool);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, submenu, item, &chosen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll->deleteLater();
        poll->stop();
        QAction* sub = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == submenu) sub = a;
        if (!sub || !sub->menu()) {
            menu->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(sub).center());
        for (QAction* a : sub->menu()->actions())
            if (a->text() == item) {
                chosen = true;
                QTest::mouseClick(sub->menu(), Qt::LeftButton, {}, sub->menu()->actionGeometry(a).center());
            }
        if (menu->isVisible()) menu->close();
    });
    poll->start(10);
    QTest::mouseClick(grid, Qt::RightButton, {}, empty);
    ASSERT_TRUE(chosen) << "no item " << submenu.toStdString() << " / " << item.toStdString();
}

void clickMenuItem(TMainForm& main, const QString& menuTitle, QAction* item) {
    QMenuBar* bar = main.menuBar();
    QAction* menuAction = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == menuTitle) menuAction = a;
    ASSERT_NE(menuAction, nullptr) << menuTitle.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
    QMenu* menu = menuAction->menu();
    ASSERT_TRUE(waitFor([menu] { return menu->isVisible(); }, 5)) << "the menu did not open";
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

TEST_F(EndToEnd, ANewUserFillsACollagePrintsItSavesItAndFindsItAgain) {
    if (!cupsPdfReady()) GTEST_SKIP() << "CUPS with the queue LumquilPDF is not running; scripts/services starts it (scripts/test does)";
    app = std::make_unique<QApplication>(argc, argv);
    ASSERT_TRUE(LoadProgramLanguage(QString()));  // as lumquil starts: German by default

    // Four photos as a camera leaves them: JPEG files dated by the file time.
    const QString photos = qpath(QStringLiteral("Fotos"));
    QDir().mkpath(photos);
    QStringList photoFiles;
    for (const Photo& p : kPhotos) {
        QImage image(630, 441, QImage::Format_RGB32);
        image.fill(p.colour);
        const QString file = photos + QLatin1Char('/') + QLatin1String(p.name);
        ASSERT_TRUE(image.save(file, "JPEG", 95));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(kTaken, QFileDevice::FileModificationTime));
        photoFiles << file;
    }
    const QString saveFolder = qpath(QStringLiteral("Layouts"));
    QDir().mkpath(saveFolder);
    const QString saved = saveFolder + QStringLiteral("/Sommer.qlt");
    const QString caption = QStringLiteral("Aufgenommen am ");
    const auto before = pdfFiles();

    // What the first run leaves for the checks after it.
    struct Placed {
        QRgb colour;
        QRectF cm;  // the first frame of its area on the page
    };
    std::vector<Placed> placed;
    QRectF captionCm, emptyCm;
    QSizeF pageCm;
    fs::path pdf;

    const int firstRun = runProgram({}, [&](TMainForm& main) {
        // A first start: step 1 with the welcome view, the shipped templates in the pool.
        ASSERT_TRUE(QFileInfo::exists(qpath(QStringLiteral("data/lumquil/Vorlagen/Collagen/Collage 8 Bilder A4.qts"))))
            << "the data folder was not seeded";
        ASSERT_NO_FATAL_FAILURE(newFromTemplate(main, QStringLiteral("Collagen"), QStringLiteral("Collage 8 Bilder A4")));
        auto* preview = dynamic_cast<TLPreviewForm*>(main.LayoutPanel());
        ASSERT_NE(preview, nullptr);
        TVorlage& view = preview->Preview();
        ASSERT_TRUE(view.HasTemplate());
        ASSERT_FALSE(view.ReadOnly());
        pageCm = QSizeF(view.Template().Page.Width, view.Template().Page.Height);
        const std::vector<TBereich*> frames = imageAreas(view);
        ASSERT_GE(frames.size(), 5u);

        // Step 3: the four photos dropped on the image pool from a file manager.
        auto* pool = qobject_cast<TPImagesForm*>(main.PoolPanel());
        ASSERT_NE(pool, nullptr) << "the image pool is not in the pool slot";
        ASSERT_NO_FATAL_FAILURE(dropFiles(pool->Grid(), photoFiles));
        ASSERT_TRUE(waitFor([pool] { return pool->PoolCount() == 4; })) << pool->PoolCount() << " pictures in the pool";
        std::map<QString, int> cellOf;
        for (int i = 0; i < 4; ++i) cellOf[QFileInfo(pool->PoolImage(i)->FileName).fileName()] = i;
        const auto poolCell = [&](int photo) { return pool->CellRect(cellOf.at(QLatin1String(kPhotos[photo].name))).center(); };
        auto* layout = dynamic_cast<TSLayoutForm*>(main.StepPanel());
        ASSERT_NE(layout, nullptr);

        // The first frame: clicked in the view, the red photo's cell clicked, "Auswahl".
        QTest::mouseClick(&view, Qt::LeftButton, {}, frames[0]->Bounds().center());
        QTest::mouseClick(pool->Grid(), Qt::LeftButton, {}, poolCell(0));
        click(layout->TakeButton());
        if (layout->CutPopup->isVisible())  // the photo's shape differs from the frame's
            QTest::mouseClick(layout->CutPopup, Qt::LeftButton, {}, layout->CutPopup->actionGeometry(layout->AutoCutItem).center());
        // The second frame: clicked, then a double click on the green photo.
        QTest::mouseClick(&view, Qt::LeftButton, {}, frames[1]->Bounds().center());
        QTest::mouseDClick(pool->Grid(), Qt::LeftButton, {}, poolCell(1));
        // The third and fourth: blue and yellow dragged from the pool onto them.
        for (int photo : {2, 3}) {
            QTest::mouseClick(pool->Grid(), Qt::LeftButton, {}, poolCell(photo));
            ASSERT_NO_FATAL_FAILURE(dragPoolPictureTo(view, frames[std::size_t(photo)]->Bounds().center()));
        }
        QApplication::processEvents();
        for (int photo = 0; photo < 4; ++photo) {
            TLQTemplateArea& a = frames[std::size_t(photo)]->TmplArea();
            ASSERT_NE(a.Image(), nullptr) << "frame " << photo << " got no photo";
            EXPECT_EQ(QFileInfo(a.Image()->FileName).fileName(), QLatin1String(kPhotos[photo].name));
            placed.push_back({kPhotos[photo].colour, QRectF(a.Left, a.Top, a.CellWidth, a.CellHeight)});
        }
        const TLQTemplateArea& empty = frames[4]->TmplArea();
        EXPECT_EQ(empty.Image(), nullptr);
        emptyCm = QRectF(empty.Left, empty.Top, empty.CellWidth, empty.CellHeight);

        // Step 19 ("Texte"): a new text area, the caption typed with the first frame's date.
        QTest::mouseClick(main.StepTabs(), Qt::LeftButton, {}, main.StepTabs()->tabRect(1).center());
        ASSERT_EQ(main.CurrentStep(), 19);
        auto* texts = dynamic_cast<TSLayTextForm*>(main.StepPanel());
        ASSERT_NE(texts, nullptr);
        const int areasBefore = view.AreaCount();
        click(texts->NewBtn);
        ASSERT_EQ(view.AreaCount(), areasBefore + 1);
        TBereich* text = view.AreaControl(view.AreaCount() - 1);
        ASSERT_TRUE(texts->TextEdit->hasFocus() || texts->TextEdit->isEnabled());
        texts->TextEdit->setFocus();
        texts->TextEdit->selectAll();
        const QString placeholder = QStringLiteral("<Bild%1_Datum>").arg(frames[0]->TmplArea().AreaNumber);
        QTest::keyClicks(texts->TextEdit, caption + placeholder);
        const QString expectedDate = QLocale().toString(kTaken.date(), QLocale::ShortFormat);
        EXPECT_EQ(text->TmplArea().Text.Text(), caption + placeholder);
        EXPECT_EQ(text->TmplArea().ExpandText(), caption + expectedDate);
        const TLQTemplateArea& t = text->TmplArea();
        captionCm = QRectF(t.Left, t.Top, t.Width, t.Height);
        for (const Placed& p : placed)
            ASSERT_FALSE(captionCm.contains(p.cm.center())) << "the caption covers a photo's middle";

        // Step 4 ("Fertig"): "Drucken", the print dialog answered with the cups-pdf queue.
        click(texts->DoneBtn);
        ASSERT_EQ(main.CurrentStep(), 4);
        auto* print = dynamic_cast<TSPrintForm*>(main.StepPanel());
        ASSERT_NE(print, nullptr);
        bool asked = false;
        lqtest::whenShown<QPrintDialog>([&asked](QPrintDialog* d) {
            asked = true;
            auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
            ASSERT_TRUE(printers);
            const int queue = printers->findText(QStringLiteral("LumquilPDF"));
            ASSERT_GE(queue, 0) << "the print dialog does not list LumquilPDF";
            printers->setCurrentIndex(queue);
            QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        click(print->PrintBtn);
        EXPECT_TRUE(asked);
        ASSERT_TRUE(waitFor([&view] { return view.PrintCount() == 0; }, 120)) << "the print job did not end";
        ASSERT_TRUE(waitFor(
            [&] {
                for (const auto& [file, time] : pdfFiles()) {
                    const auto old = before.find(file);
                    if ((old == before.end() || old->second != time) && lqtest::run("pdfinfo " + lqtest::shellQuote(file.string())).exitCode == 0) {
                        pdf = file;
                        return true;
                    }
                }
                return false;
            },
            120))
            << "cups-pdf wrote no PDF into " << pdfFolder();

        // "&Speichern" (Ctrl+S) on the unnamed layout: the save dialog, the name typed.
        bool named = false;
        lqtest::whenShown<QDialog>([&named, saveFolder](QDialog* modal) {
            auto* dialog = dynamic_cast<TSaveLayoutDlg*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "not the save dialog: " << modal->metaObject()->className();
                modal->close();
                return;
            }
            named = true;
            dialog->FileDialog()->setDirectory(saveFolder);
            auto* name = dialog->FileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Sommer"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        // The offscreen platform has no window manager to give the window back its activation
        // when the print dialog closes; a person's click on it would.
        QApplication::setActiveWindow(&main);
        QTest::keyClick(&main, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(named);
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(saved) && !view.Modified(); }, 60)) << "the layout was not saved";

        // "&Beenden" from the menu "&Datei".
        ASSERT_NO_FATAL_FAILURE(clickMenuItem(main, QStringLiteral("&Datei"), main.Action(C::FileExit)));
    });
    ASSERT_EQ(firstRun, 0);
    std::printf("printed: %s\n", pdf.string().c_str());
    EXPECT_TRUE(messages.empty()) << "a message was shown: " << messages.front();
    ASSERT_FALSE(pdf.empty());

    // The printed page, rastered at 30 dpi: each photo's colour in the middle of its frame, the
    // light background in the frame left empty, dark type in the caption's area. The page's
    // corner is the paper's (cups-pdf prints A4 as the layout is).
    const std::string png = path("page");
    const auto raster = lqtest::run("pdftoppm -r 30 -png -singlefile " + lqtest::shellQuote(pdf.string()) + " " + lqtest::shellQuote(png));
    ASSERT_EQ(raster.exitCode, 0) << raster.output;
    const QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    const double pxPerCm = 30 / 2.54;
    EXPECT_NEAR(page.width(), pageCm.width() * pxPerCm, 2);
    EXPECT_NEAR(page.height(), pageCm.height() * pxPerCm, 2);
    const auto pixelAt = [&](QPointF cm) { return page.pixel(int(cm.x() * pxPerCm), int(cm.y() * pxPerCm)); };
    for (const Placed& p : placed) {
        const QRgb got = pixelAt(p.cm.center());
        std::printf("frame at %.2f, %.2f cm: %06x, photo %06x\n", p.cm.center().x(), p.cm.center().y(), got & 0xffffff, p.colour & 0xffffff);
        EXPECT_TRUE(near(got, p.colour)) << "at " << p.cm.center().x() << ", " << p.cm.center().y() << " cm: " << std::hex << got
                                         << " for " << p.colour;
    }
    const QRgb empty = pixelAt(emptyCm.center());
    for (const Placed& p : placed) EXPECT_FALSE(near(empty, p.colour)) << "the empty frame shows a photo";
    int dark = 0;
    const QRect captionPx(int(captionCm.left() * pxPerCm), int(captionCm.top() * pxPerCm), int(captionCm.width() * pxPerCm),
                          int(captionCm.height() * pxPerCm));
    for (int y = captionPx.top(); y <= captionPx.bottom(); ++y)
        for (int x = captionPx.left(); x <= captionPx.right(); ++x) dark += qGray(page.pixel(x, y)) < 100;
    std::printf("caption area: %d dark pixels\n", dark);
    EXPECT_GT(dark, 3) << "no type in the caption's area";
    fs::remove(pdf);

    // The save copied the photos beside the layout.
    const QStringList copies = QDir(saveFolder).entryList({QStringLiteral("Sommer_*.jpg")}, QDir::Files);
    EXPECT_EQ(copies.size(), 4) << copies.join(QLatin1Char(' ')).toStdString();

    // The configuration written at the end holds the layout in the file history.
    QSettings configuration(qpath(QStringLiteral("config/Quorvex/Lumenquiltworks 98.ini")), QSettings::IniFormat);
    EXPECT_EQ(configuration.value(QStringLiteral("FileHistory/Last1")).toString(), saved);

    // The originals gone, the saved layout named on the command line: step 3, every photo in
    // its frame and in the pool, read from the copies.
    ASSERT_TRUE(QDir(photos).removeRecursively());
    messages.clear();
    const int secondRun = runProgram({saved}, [&](TMainForm& main) {
        ASSERT_TRUE(waitFor([&main] { return main.CurrentStep() == 3; }, 30)) << "step " << main.CurrentStep();
        auto* preview = dynamic_cast<TLPreviewForm*>(main.LayoutPanel());
        ASSERT_NE(preview, nullptr);
        TVorlage& view = preview->Preview();
        ASSERT_TRUE(view.HasTemplate());
        EXPECT_EQ(view.Template().FileName, saved);
        const std::vector<TBereich*> frames = imageAreas(view);
        ASSERT_GE(frames.size(), 4u);
        std::set<QString> inFrames;
        for (std::size_t i = 0; i < 4; ++i) {
            TLQImage* image = frames[i]->TmplArea().Image();
            ASSERT_NE(image, nullptr) << "frame " << i;
            EXPECT_TRUE(image->FileName.startsWith(saveFolder)) << image->FileName.toStdString();
            EXPECT_TRUE(QFileInfo::exists(image->FileName)) << image->FileName.toStdString();
            inFrames.insert(image->FileName);
        }
        EXPECT_EQ(inFrames.size(), 4u);
        auto* pool = qobject_cast<TPImagesForm*>(main.PoolPanel());
        ASSERT_NE(pool, nullptr);
        // The layout's photos came into the pool as layout images, which the pool's first view
        // ("Alle Bilder außer Bilder des Layouts") leaves out: its menu shows "Alle Bilder".
        ASSERT_NO_FATAL_FAILURE(chooseInPoolMenu(*pool, QStringLiteral("Anzeigen"), QStringLiteral("Alle Bilder")));
        ASSERT_TRUE(waitFor([&] { return pool->PoolCount() >= 4; }, 30)) << pool->PoolCount() << " pictures in the pool";
        std::set<QString> inPool;
        for (int i = 0; i < pool->PoolCount(); ++i) inPool.insert(pool->PoolImage(i)->FileName);
        for (const QString& f : inFrames) EXPECT_TRUE(inPool.count(f)) << f.toStdString() << " is not in the pool";
        main.close();
    });
    EXPECT_EQ(secondRun, 0);
    EXPECT_TRUE(messages.empty()) << "a message was shown: " << messages.front();
}

}  // namespace
