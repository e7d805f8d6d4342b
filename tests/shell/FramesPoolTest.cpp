// The image format pool used as a person uses it: the grid's layout and cells, the extra cell
// of the crop step, the outline's scale, adding, editing, deleting, turning, and loading and
// saving sets through the file dialogs.
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "shell/PFrames.h"
#include "shell/SetPoolGrid.h"
#include "tests/shell/SetPoolFixture.h"

using setpooltest::AnswerFileDialog;
using setpooltest::OnNextDialog;

namespace {

// Builds a frame from a UTF-8 name, a width and a height. The tests compare whole frames with ==,
// so a result such as F("", 3.5f, 4.5f) has to match the name as well as both sides.
TLQFrame F(const char* name, float w, float h) { return TLQFrame{QString::fromUtf8(name), w, h}; }

// Each test builds one form with make and the destructor deletes it. A test that needs a second
// form deletes the first before calling make again, as the first test does.
class FramesPool : public shellfixture::ShellTest {
protected:
    // Its menus are top-level widgets owned by the form: gone with it, before the fixture's sweep.
    ~FramesPool() override { delete form; }

    // The pool in its own window with five columns; `step` is the shown step.
    TPFramesForm& make(std::vector<TLQFrame> formats, int step = 9) {
        // Set before the form is built and laid out, so that the grid counts five columns. The
        // first test's (viewport width − 20) / 5 column width depends on it.
        Options().PoolGridCols = 5;
        TPoolStepLink link;
        // Reads currentStep each time the form asks, so the form sees the step given to make, not
        // the one current when the lambda was made.
        link.CurrentStep = [this] { return currentStep; };
        // The fixture's take button is handed out only for the shown step and null for any other.
        // Its enabled state and its clicked signal are what the tests check for "Auswahl".
        link.TakeButton = [this](int step) -> QAbstractButton* { return step == currentStep ? &take : nullptr; };
        // Assigned before the form is constructed, so that a query of CurrentStep during
        // construction already sees the requested step.
        currentStep = step;
        // The form keeps the address of defaultSet. Loading a set writes the new path into it, and
        // saving leaves it as it was.
        form = new TPFramesForm(link, &defaultSet);
        // The formats go straight into the list after construction. Nothing is laid out for them
        // until Relayout below.
        form->List().Items = std::move(formats);
        form->resize(560, 420);
        // Shown before Relayout so that the viewport has its real width, which the column width is
        // derived from.
        form->show();
        form->Relayout();
        return *form;
    }
    // Mouse clicks go to the viewport, and cell rectangles are in its coordinates.
    QWidget* vp() const { return form->Grid()->viewport(); }
    // CellRect takes a format index. In the crop-step test a click at centre(1) selects List()[1].
    QPoint centre(int index) const { return form->Grid()->CellRect(index).center(); }
    // A path inside the fixture's data folder, for set files written and read by a test.
    QString file(const char* name) const { return QString::fromStdString(data.file(name)); }
    void click(const char* button) { QTest::mouseClick(form->Button(button), Qt::LeftButton); }

    int currentStep = 9;
    QPushButton take;
    QString defaultSet = QStringLiteral("/old/default.qfs");
    TPFramesForm* form = nullptr;
};

// With 11 formats in 5 columns there are 3 rows, because 11 / 5 rounds up. With a viewport 540
// pixels wide, each column would be (540 − 20) / 5 = 104 pixels.
TEST_F(FramesPool, ElevenFormatsInFiveColumnsAndTheCropStepsExtraCell) {
    std::vector<TLQFrame> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(F("F", 9, 13));
    make(eleven);
    EXPECT_EQ(form->Grid()->Columns(), 5);
    EXPECT_EQ(form->Grid()->Rows(), 3);
    EXPECT_EQ(form->Grid()->ColumnWidth(), (form->Grid()->viewport()->width() - 20) / 5);
    // The first form and its menus go before the second make replaces the pointer. The destructor
    // then deletes only the second form.
    delete form;

    // At step 7 four formats give five cells, and the grid's (0, 0) cell is the extra cell rather
    // than a format.
    make({F("9x13", 9, 13), F("10x15", 10, 15), F("13x18", 13, 18), F("Pass", 3.5f, 4.5f)}, 7);
    TSetPoolGrid& grid = *form->Grid();
    EXPECT_EQ(grid.CellCount(), 5);
    EXPECT_EQ(grid.IndexOfCell(0, 0), TSetPoolGrid::kExtraCell);
    // The extra cell is selected and enables "Auswahl", but it is no format to edit.
    EXPECT_EQ(grid.CurrentIndex(), TSetPoolGrid::kExtraCell);
    // The extra cell has no format behind it, so CurrentFormat is null. "Auswahl" is still
    // enabled, but Edit is not.
    EXPECT_EQ(form->CurrentFormat(), nullptr);
    EXPECT_TRUE(take.isEnabled());
    EXPECT_FALSE(form->Button("EditBtn")->isEnabled());
    std::vector<TLQFrame> crops;
    // Installed after make, so only selections made from here on are recorded. Each selected
    // format is pushed once.
    form->SetCropFormat = [&](const TLQFrame& f) { crops.push_back(f); };
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(1));
    ASSERT_NE(form->CurrentFormat(), nullptr);
    EXPECT_EQ(*form->CurrentFormat(), form->List()[1]);
    EXPECT_TRUE(form->Button("DelBtn")->isEnabled());
    ASSERT_EQ(crops.size(), 1u);  // the single-picture view's crop format follows
    EXPECT_EQ(crops[0], form->List()[1]);
    // Enter and a double click on the current cell click the crop step's "Auswahl".
    int takes = 0;
    // Counts clicks of the take button, whether they come from Return or from a double click.
    QObject::connect(&take, &QPushButton::clicked, [&] { ++takes; });
    QTest::keyClick(form->Grid(), Qt::Key_Return);
    EXPECT_EQ(takes, 1);
    QTest::mouseDClick(vp(), Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(takes, 2);
    // Five cells fill exactly one row of five columns, so a point one row height below cell 0 lies
    // in no cell.
    QTest::mouseDClick(vp(), Qt::LeftButton, {}, grid.CellRect(0).center() + QPoint(0, grid.RowHeight()));
    EXPECT_EQ(takes, 2);  // an empty cell
}

// The outline of a cell measured on the painted grid: the black run across its middle row.
int outlineWidth(const QImage& shot, const QRect& cell) {
    // Keeps a 7-pixel margin on each side, which is why the tests take the inner width as
    // ColumnWidth − 14. The rows scanned form a square w pixels high.
    const int w = cell.width() - 14;
    for (int y = cell.top() + 7; y < cell.top() + 7 + w; ++y) {
        int first = -1, last = -1;
        for (int x = cell.left() + 7; x < cell.left() + 7 + w; ++x)
            if (shot.pixelColor(x, y) == Qt::black) {
                if (first < 0) first = x;
                last = x;
            }
        // A row through the box's inside: black at both ends, white between.
        if (first >= 0 && last - first > 4 && shot.pixelColor(first + 3, y) == Qt::white) return last - first + 1;
    }
    // No row crossed the inside of a box, for example in an empty cell.
    return -1;
}

// The largest side here is 8, which is below the minimum, so the scale uses 10. That gives 5/10 =
// 0.5 and 4/10 = 0.4 of the inner width.
TEST_F(FramesPool, OutlinesAreScaledToTheLargestSideOfAtLeastTenCentimetres) {
    make({F("5x5", 5, 5), F("4x8", 4, 8)});
    const int inner = form->Grid()->ColumnWidth() - 14;
    EXPECT_FLOAT_EQ(form->LargestSide(), 10);
    // Grabs what the viewport paints now, so the outlines are measured as drawn.
    QImage shot = vp()->grab().toImage();
    EXPECT_EQ(outlineWidth(shot, form->Grid()->CellRect(0)), Round(inner * 0.5));
    EXPECT_EQ(outlineWidth(shot, form->Grid()->CellRect(1)), Round(inner * 0.4));
    // A larger format sets the scale for all.
    form->List().Items.push_back(F("20x25", 20, 25));
    // The format was pushed straight into the list, so the scale and the cells are only recomputed
    // here. With 25 as the largest side, 5/25 = 0.2 and 20/25 = 0.8.
    form->Relayout();
    shot = vp()->grab().toImage();
    EXPECT_FLOAT_EQ(form->LargestSide(), 25);
    EXPECT_EQ(outlineWidth(shot, form->Grid()->CellRect(0)), Round(inner * 0.2));
    EXPECT_EQ(outlineWidth(shot, form->Grid()->CellRect(2)), Round(inner * 0.8));
}

TEST_F(FramesPool, AddingWithAnEmptiedNameStillAddsAndSelectsTheNewFormat) {
    make({F("10x15", 10, 15)});
    QString name;
    double width = 0, height = 0;
    // Registered before the click that opens the dialog. The handler reads the proposed values,
    // clears the name and confirms with OK.
    OnNextDialog([&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("NameEdt"));
        name = edit->text();
        width = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("WidthEdt"))->value();
        height = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("HeightEdt"))->value();
        edit->clear();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
    });
    click("AddBtn");
    EXPECT_EQ(name, QStringLiteral("Format"));  // text 1021
    EXPECT_DOUBLE_EQ(width, 3.5);
    EXPECT_DOUBLE_EQ(height, 4.5);
    // Even with the name cleared the format is added, with an empty name, at the end of the list.
    // It becomes the current format.
    ASSERT_EQ(form->List().Count(), 2);
    EXPECT_EQ(form->List()[1], F("", 3.5f, 4.5f));  // appended, not sorted in
    EXPECT_TRUE(form->List().Modified);
    EXPECT_EQ(form->CurrentFormat(), &form->List()[1]);
    // Cancelling adds nothing.
    OnNextDialog([](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton); });
    click("AddBtn");
    EXPECT_EQ(form->List().Count(), 2);
}

TEST_F(FramesPool, EditingShowsTheDisplayUnitAndStoresCentimetres) {
    // Display unit 2 shows sizes in inches. The dialog converts for display only, and the list
    // keeps centimetres.
    TLQModelSettings settings = ModelSettings();
    settings.DisplayUnit = 2;
    SetModelSettings(settings);
    make({F("Zoll", 2.54f, 5.08f)});
    QString unit;
    double shownWidth = 0;
    OnNextDialog([&](QWidget* dialog) {
        unit = dialog->findChild<QLabel*>(QStringLiteral("WidthLbl"))->text();
        auto* w = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("WidthEdt"));
        shownWidth = w->value();
        w->setValue(3);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
    });
    // Selects the only format first, because Edit needs a current format.
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(0));
    click("EditBtn");
    EXPECT_EQ(unit, QStringLiteral("inch"));
    // 2.54 cm is shown as 1.0 inch. The 3 entered comes back as 3 × 2.54 = 7.62 cm, while the
    // height stays 5.08 cm.
    EXPECT_NEAR(shownWidth, 1.0, 1e-6);
    EXPECT_NEAR(form->List()[0].Width, 7.62, 1e-4);
    EXPECT_NEAR(form->List()[0].Height, 5.08, 1e-4);
    EXPECT_TRUE(form->List().Modified);
}

TEST_F(FramesPool, DeletingAsksWithTheNameInQuotes) {
    make({F("9x13", 9, 13), F("10x15", 10, 15)});
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(1));
    // Called for each message the form shows, and answers No. The list and its Modified flag must
    // then stay as they were.
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::No; };
    // The Delete key asks the same question as the Delete button.
    QTest::keyClick(form->Grid(), Qt::Key_Delete);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(QString::fromStdString(messages.shown[0].text),
              QStringLiteral("Soll das Bildformat\n\"10x15\" wirklich gelöscht werden?"));
    EXPECT_EQ(messages.shown[0].buttons, lqp::MsgButtons::YesNo);
    EXPECT_EQ(form->List().Count(), 2);
    EXPECT_FALSE(form->List().Modified);
    messages.answer = [](const lqp::Message&) { return lqp::MsgAnswer::Yes; };
    click("DelBtn");
    ASSERT_EQ(form->List().Count(), 1);
    EXPECT_EQ(form->List()[0].Name, QStringLiteral("9x13"));
    EXPECT_TRUE(form->List().Modified);
    // The current cell moved to (0, 0); an empty pool leaves nothing to delete.
    click("DelBtn");
    EXPECT_EQ(form->List().Count(), 0);
    // With no format left, Delete is disabled, but the grid still keeps one cell.
    EXPECT_FALSE(form->Button("DelBtn")->isEnabled());
    EXPECT_EQ(form->Grid()->CellCount(), 1);
}

// Turning swaps the width and height of each format: 9×13 becomes 13×9 and 15×10 becomes 10×15.
// The set is not marked as modified.
TEST_F(FramesPool, TurningSortsAndLeavesTheSetUnmodified) {
    make({F("9x13", 9, 13), F("15x10", 15, 10)});
    click("TurnBtn");
    EXPECT_EQ(form->List()[0], F("9x13", 13, 9));  // landscape first
    EXPECT_EQ(form->List()[1], F("15x10", 10, 15));
    EXPECT_FALSE(form->List().Modified);
}

TEST_F(FramesPool, LoadingASetReplacesThePoolAndBecomesTheDefault) {
    TLQFrameList set;
    set.Items = {F("A", 10, 15), F("B", 13, 18), F("C", 20, 30)};
    const QString path = file("urlaub.qfs");
    // The set is written through the list's own Save, so the load below reads the real file
    // format.
    ASSERT_TRUE(set.Save(path));
    make({F("Alt", 9, 13)});
    // Marked modified so that the load shows it resets the flag to false.
    form->List().Modified = true;
    QStringList filters;
    QString title;
    // Answers the next file dialog with path and records the filters and the title it offered.
    AnswerFileDialog(path, &filters, &title);
    click("LoadBtn");
    ASSERT_EQ(form->List().Count(), 3);
    EXPECT_EQ(form->List()[2].Name, QStringLiteral("C"));
    EXPECT_FALSE(form->List().Modified);
    EXPECT_EQ(defaultSet, path);
    EXPECT_EQ(form->Grid()->Count(), 3);
    EXPECT_EQ(filters.value(0), QStringLiteral("Bildformate (*.qfs)"));
    EXPECT_EQ(title, QStringLiteral("Bildformate laden"));

    // A file that is no format set: the error is shown and the pool stays as it was.
    const QString bad = file("kaputt.qfs");
    // Writes plain text that does not form a format set, so the load below has to fail.
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein Format");
    f.close();
    // A snapshot of the pool to compare with after the failed load and the cancelled one.
    const std::vector<TLQFrame> before = form->List().Items;
    AnswerFileDialog(bad);
    click("LoadBtn");
    EXPECT_EQ(form->List().Items, before);
    EXPECT_EQ(defaultSet, path);
    EXPECT_FALSE(messages.shown.empty());
    // Cancelling the dialog changes nothing either.
    AnswerFileDialog(QString());
    click("LoadBtn");
    EXPECT_EQ(form->List().Items, before);
}

TEST_F(FramesPool, SavingWritesTheSetWithoutChangingTheDefault) {
    make({F("A", 10, 15), F("B", 13, 18)});
    form->List().Modified = true;
    const QString path = file("neu.qfs");
    AnswerFileDialog(path);
    click("SaveBtn");
    TLQFrameList back;
    // Read back through Load to show that the file holds exactly the pool's formats.
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.Items, form->List().Items);
    EXPECT_EQ(defaultSet, QStringLiteral("/old/default.qfs"));
}

TEST_F(FramesPool, TheRightButtonOpensTheFormatOrThePoolMenu) {
    make({F("A", 10, 15)});
    // Pressing on a format's cell opens the format menu. The menu is hidden and the button
    // released, so that the next press starts anew.
    QTest::mousePress(vp(), Qt::RightButton, {}, centre(0));
    EXPECT_TRUE(form->PoolPopUp()->isVisible());
    form->PoolPopUp()->hide();
    QTest::mouseRelease(vp(), Qt::RightButton, {}, centre(0));
    // With one format, cell 3 holds no format, so the pool menu opens instead of the format menu.
    QTest::mousePress(vp(), Qt::RightButton, {}, centre(3));
    EXPECT_TRUE(form->PoolPopup2()->isVisible());
    EXPECT_FALSE(form->PoolPopUp()->isVisible());
    // Hidden before the test ends; both menus are deleted with the form.
    form->PoolPopup2()->hide();
}

}  // namespace
