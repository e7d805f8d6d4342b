// The text preset pool used as a person uses it: cells fitted to their text, adding from the
// layout's current area (and only with one), renaming, deleting, the text step's "Auswahl" by
// Enter and double click, and loading and saving sets.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "model/LQTmpl.h"
#include "shell/PText.h"
#include "shell/SetPoolGrid.h"
#include "shell/ULPrev.h"
#include "tests/shell/SetPoolFixture.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

using setpooltest::AnswerFileDialog;
using setpooltest::OnNextDialog;

namespace {

// Builds one text preset; a `back` of -1 leaves it without a colour of its own, and the cell test
// below expects such a text on white.
TLQText T(const char* name, QStringList lines, std::int32_t back = -1) {
    TLQText t;
    t.Name = QString::fromUtf8(name);
    t.Lines = std::move(lines);
    t.BackColor = back;
    return t;
}

// A text pool window with a layout preview beside it, wired through a TPoolStepLink whose lambdas
// read the fixture's own fields, so a test can change `currentStep` after `make` and the form sees
// it.
class TextPool : public shellfixture::ShellTest {
protected:
    // The form is deleted before the preview that its link's ShownPreview returns. Both go before
    // the base destructor sweeps the top-level widgets.
    ~TextPool() override {
        delete form;
        delete preview;
    }
    // Call `make` before any helper that uses `form` or `preview`; those helpers dereference the
    // pointers without checking. The grid is fixed at 5 columns before the form is built, so cell
    // positions do not depend on earlier tests' options.
    TPTextForm& make(std::vector<TLQText> texts, int step = lqstep::Text) {
        Options().PoolGridCols = 5;
        currentStep = step;
        preview = new TLPreviewForm;
        preview->resize(500, 600);
        TLQTemplate page;
        page.Page.Width = 20;
        page.Page.Height = 30;
        preview->Preview().LoadTemplate(page, false);
        preview->show();
        TPoolStepLink link;
        link.CurrentStep = [this] { return currentStep; };
        // Only the text step has an "Auswahl" here; every other step gets null, which is how the
        // test for other steps checks that nothing is taken.
        link.TakeButton = [this](int step) -> QAbstractButton* { return step == lqstep::Text ? &take : nullptr; };
        link.ShownPreview = [this] { return preview; };
        // The form gets `defaultSet` by address; the loading test reads it back to see which set
        // became the default.
        form = new TPTextForm(link, &defaultSet);
        form->List().Items = std::move(texts);
        form->resize(560, 420);
        form->show();
        // Relayout runs after show, so the cells are laid out for the size the form was given.
        form->Relayout();
        QObject::connect(&take, &QPushButton::clicked, [this] { ++takes; });
        return *form;
    }
    // A text area (`text`) or an image area as the layout's single selection.
    TBereich* currentArea(bool image, const QStringList& text = {}) {
        TBereich* area = preview->Preview().NewArea(4, 6, 2, 2);
        // Cells of 3 by 3 make the area an image area. The text fields below are filled either
        // way, so the adding test can check that each one is copied.
        if (image) area->TmplArea().CellWidth = area->TmplArea().CellHeight = 3;
        area->TmplArea().Text.Lines = text;
        area->TmplArea().Text.Font.Name = QStringLiteral("DejaVu Sans");
        area->TmplArea().Text.Font.Bold = true;
        area->TmplArea().Text.Alignment = 2;
        area->TmplArea().Text.BackColor = 0x00FF00;
        // After the selection changes, the test calls UpdateButtons itself, and AddBtn and
        // "Auswahl" are judged only after that.
        preview->Preview().Selector().Select(area, true);
        form->UpdateButtons();
        return area;
    }
    QWidget* vp() const { return form->Grid()->viewport(); }
    QPoint centre(int index) const { return form->Grid()->CellRect(index).center(); }
    // The path lies in the ShellTest's own data folder, which is removed with the fixture.
    QString file(const char* name) const { return QString::fromStdString(data.file(name)); }
    void click(const char* button) { QTest::mouseClick(form->Button(button), Qt::LeftButton); }

    int currentStep = lqstep::Text;
    int takes = 0;
    QPushButton take;
    QString defaultSet = QStringLiteral("/old/default.qxs");
    TLPreviewForm* preview = nullptr;
    TPTextForm* form = nullptr;
};

TEST_F(TextPool, TheTextBoxIsFittedIntoTheSquareKeepingItsProportions) {
    const QRect square(10, 20, 80, 80);
    // A wide single line: the width is kept, the box centred vertically; the font fills it.
    int fontHeight = 0;
    const TLQText wide = T("w", {QStringLiteral("Herzlichen Glückwunsch zum Geburtstag")});
    const QRect w = TPTextForm::FitTextBox(wide, square, 14, &fontHeight);
    EXPECT_EQ(w.width(), 80);
    EXPECT_EQ(w.left(), 10);
    EXPECT_LT(w.height(), 20);
    // The integer division centres the box: a height of 12 gives a top of 20 + 68 / 2 = 54.
    EXPECT_EQ(w.top(), 20 + (80 - w.height()) / 2);
    // With one line, the font height is the whole box height.
    EXPECT_EQ(fontHeight, w.height());
    // Many short lines: the height is kept, the box centred horizontally; each line gets a share.
    const TLQText tall = T("t", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    const QRect t = TPTextForm::FitTextBox(tall, square, 14, &fontHeight);
    EXPECT_EQ(t.height(), 80);
    EXPECT_EQ(t.top(), 20);
    // The narrowest box is 10 pixels wide at 16-pixel measuring: 10 / (4 × 14) of the height.
    EXPECT_EQ(t.width(), Round(10.0 / (56.0 / 80)));
    EXPECT_EQ(t.left(), 10 + (80 - t.width()) / 2);
    EXPECT_EQ(fontHeight, 20);
    // No lines at all is one line's height, not a division by zero.
    const QRect none = TPTextForm::FitTextBox(T("n", {}), square, 14, &fontHeight);
    EXPECT_TRUE(square.contains(none));
    EXPECT_GT(fontHeight, 0);
}

TEST_F(TextPool, CellsShowTheTextOnItsBackground) {
    make({T("Grün", {QStringLiteral("Hallo")}, 0x00FF00), T("Ohne", {QStringLiteral("Welt")})});
    const QImage shot = vp()->grab().toImage();
    const QRect cell = form->Grid()->CellRect(0);
    // The square is inset 4 pixels in the cell and is as tall as it is wide. The box is fitted
    // with the grid's label font height as the line height, as the cell painting does.
    const QRect square(cell.left() + 4, cell.top() + 4, cell.width() - 8, cell.width() - 8);
    const QRect box = TPTextForm::FitTextBox(form->List()[0], square, QFontMetrics(TSetPoolGrid::LabelFont()).height());
    // Inside the box near its left edge: the green background (no writing there for left text).
    EXPECT_EQ(shot.pixelColor(box.left() + 1, box.bottom() - 1), QColor(0, 255, 0));
    // Just left of the box the cell is black, so the green really stays inside the fitted box.
    EXPECT_EQ(shot.pixelColor(box.left() - 1, box.center().y()), QColor(Qt::black));
    const QRect cell2 = form->Grid()->CellRect(1);
    const QRect square2(cell2.left() + 4, cell2.top() + 4, cell2.width() - 8, cell2.width() - 8);
    const QRect box2 = TPTextForm::FitTextBox(form->List()[1], square2, QFontMetrics(TSetPoolGrid::LabelFont()).height());
    EXPECT_EQ(shot.pixelColor(box2.left() + 1, box2.bottom() - 1), QColor(Qt::white));  // negative: white
}

TEST_F(TextPool, AddingNeedsACurrentAreaAndCopiesItsText) {
    make({T("Alt", {QStringLiteral("x")})});
    EXPECT_FALSE(form->Button("AddBtn")->isEnabled());
    form->AddText();  // no current area: nothing happens, no dialog
    EXPECT_EQ(form->List().Count(), 1);
    currentArea(false, {QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2")});
    ASSERT_TRUE(form->Button("AddBtn")->isEnabled());
    QString proposed;
    // These start as the opposite of what is expected, so a dialog that never opens makes the
    // checks fail.
    bool okWhileEmpty = true;
    // The answerer is registered before the click, because the dialog is modal and only returns
    // once the lambda has closed it.
    OnNextDialog([&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("NameEdt"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OkBtn"));
        proposed = name->text();
        EXPECT_TRUE(name->hasFocus());
        name->clear();
        // With the name cleared, OK must be disabled; the typed name then enables it again.
        okWhileEmpty = ok->isEnabled();
        QTest::keyClicks(name, QStringLiteral("Gruß"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    click("AddBtn");
    EXPECT_EQ(proposed, QStringLiteral("Text"));
    EXPECT_FALSE(okWhileEmpty);
    ASSERT_EQ(form->List().Count(), 2);
    const TLQText& added = form->List()[1];
    EXPECT_EQ(added.Name, QStringLiteral("Gruß"));
    EXPECT_EQ(added.Lines, (QStringList{QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2")}));
    EXPECT_TRUE(added.Font.Bold);
    EXPECT_EQ(added.Alignment, 2);
    EXPECT_EQ(added.BackColor, 0x00FF00);
    EXPECT_TRUE(form->List().Modified);
    // The new text is appended at the end and becomes the current cell.
    EXPECT_EQ(form->CurrentIndex(), 1);
}

TEST_F(TextPool, RenamingAndDeleting) {
    make({T("Eins", {QStringLiteral("1")}), T("Zwei", {QStringLiteral("2")})});
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(1));
    OnNextDialog([](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("NameEdt"));
        EXPECT_EQ(name->text(), QStringLiteral("Zwei"));
        name->setText(QStringLiteral("Drei"));
        // Return in the name field accepts the dialog, just as OK would.
        QTest::keyClick(name, Qt::Key_Return);
    });
    click("EditBtn");
    EXPECT_EQ(form->List()[1].Name, QStringLiteral("Drei"));
    EXPECT_EQ(form->List()[1].Lines, QStringList{QStringLiteral("2")});
    EXPECT_TRUE(form->List().Modified);

    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::Yes; };
    // The delete key goes to the grid and acts on the current cell, which is "Drei" after the
    // rename, so only "Eins" stays.
    QTest::keyClick(form->Grid(), Qt::Key_Delete);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(QString::fromStdString(messages.shown[0].text), QStringLiteral("Soll die Textvorlage\n\"Drei\" wirklich gelöscht werden?"));
    ASSERT_EQ(form->List().Count(), 1);
    EXPECT_EQ(form->List()[0].Name, QStringLiteral("Eins"));
}

TEST_F(TextPool, TheTextStepsAuswahlFollowsSelectionAndTheCurrentArea) {
    make({T("Eins", {QStringLiteral("1")})});
    EXPECT_TRUE(take.isEnabled());
    // With no area selected, "Auswahl" is enabled as soon as there is a text to take.
    currentArea(true);  // an image area takes no text preset
    EXPECT_FALSE(take.isEnabled());
    preview->Preview().Selector().Clear();
    form->UpdateButtons();
    EXPECT_TRUE(take.isEnabled());
    // Enter acts on key release; a double click on a text on the release that follows.
    QTest::keyPress(form->Grid(), Qt::Key_Return);
    EXPECT_EQ(takes, 0);
    QTest::keyRelease(form->Grid(), Qt::Key_Return);
    EXPECT_EQ(takes, 1);
    // This is the full event sequence of a real double click: press, release, double click,
    // release. It must add exactly one take.
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(0));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(0));
    QTest::mouseDClick(vp(), Qt::LeftButton, {}, centre(0));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(takes, 2);
    // Outside the text step nothing is taken; the element menu's "&Auswählen" stays harmless.
    currentStep = lqstep::Modern;
    QTest::keyClick(form->Grid(), Qt::Key_Return);
    EXPECT_EQ(takes, 2);
}

TEST_F(TextPool, MenusFollowTheButtons) {
    make({T("Eins", {QStringLiteral("1")})});
    auto action = [](QMenu* menu, const char* name) { return menu->findChild<QAction*>(QString::fromUtf8(name)); };
    // Cell 3 is empty with a single text, so the right click opens the menu for empty space rather
    // than the element menu.
    QTest::mousePress(vp(), Qt::RightButton, {}, centre(3));
    ASSERT_TRUE(form->PoolTextPopup2()->isVisible());
    // Without a current area, "Add" is hidden rather than disabled.
    EXPECT_FALSE(action(form->PoolTextPopup2(), "Add")->isVisible());  // no current area
    form->PoolTextPopup2()->hide();
    currentArea(false, {QStringLiteral("x")});
    QTest::mousePress(vp(), Qt::RightButton, {}, centre(0));
    ASSERT_TRUE(form->PoolTextPopUp()->isVisible());
    EXPECT_TRUE(action(form->PoolTextPopUp(), "Add")->isVisible());
    EXPECT_TRUE(action(form->PoolTextPopUp(), "Delete")->isEnabled());
    EXPECT_TRUE(action(form->PoolTextPopUp(), "Take")->isEnabled());
    form->PoolTextPopUp()->hide();
}

TEST_F(TextPool, LoadingASetReplacesThePoolOnlyWhenItLoads) {
    TLQTextList set;
    set.Items = {T("A", {QStringLiteral("a")}), T("B", {QStringLiteral("b")})};
    const QString path = file("gruesse.qxs");
    // The set is saved before the form exists, so loading it reads only the file.
    ASSERT_TRUE(set.Save(path));
    make({T("Alt", {QStringLiteral("x")})});
    QStringList filters;
    // The answerer also records the dialog's filters. The first filter is the German catalog's
    // text for the set files.
    AnswerFileDialog(path, &filters);
    click("LoadBtn");
    ASSERT_EQ(form->List().Count(), 2);
    EXPECT_EQ(form->List()[1].Name, QStringLiteral("B"));
    EXPECT_EQ(defaultSet, path);
    EXPECT_EQ(filters.value(0), QStringLiteral("Textvorlagen (*.qxs)"));
    const QString bad = file("kaputt.qxs");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three bytes that are no text set: the load fails, a message is shown, and both the pool and
    // the default path stay as they were.
    f.write("\x01\x02\x03");
    f.close();
    AnswerFileDialog(bad);
    click("LoadBtn");
    EXPECT_EQ(form->List().Count(), 2);
    EXPECT_EQ(defaultSet, path);
    EXPECT_FALSE(messages.shown.empty());
    // Saving writes what the pool holds.
    const QString saved = file("neu.qxs");
    // Saving under a new name leaves `defaultSet` at the loaded set's path, as the last check
    // shows.
    AnswerFileDialog(saved);
    click("SaveBtn");
    TLQTextList back;
    ASSERT_TRUE(back.Load(saved));
    // The comparison covers every field that TLQText's equality compares, not only the names.
    EXPECT_EQ(back.Items, form->List().Items);
    EXPECT_EQ(defaultSet, path);
}

}  // namespace
