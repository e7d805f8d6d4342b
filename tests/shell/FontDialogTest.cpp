// The font dialog used with the mouse: what it shows on opening, every change reaching the
// sample, the colour dialogs, "&Transparent", and cancelling leaving the caller's font alone.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "shell/LQFontDlg.h"
#include "tests/shell/SetPoolFixture.h"

using setpooltest::OnNextDialog;

namespace {

using FontDialog = shellfixture::ShellTest;

// A box is ticked by a click on its square, at its left end.
void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

template <class W>
W* child(QWidget* dialog, const char* name) {
    W* w = dialog->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TLQFont startFont() {
    TLQFont f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.Size = 14;
    f.Italic = true;
    f.Color = 0x0000FF;  // red in the platform's order
    return f;
}

TEST_F(FontDialog, ShowsTheFontAndAppliesEveryChangeWhenConfirmed) {
    TLQFontDlg dialog;
    QString title, name;
    int size = 0;
    bool italic = false, transparent = false;
    QColor sampleBack, swatch;
    QFont sample;
    OnNextDialog([&](QWidget* d) {
        title = d->windowTitle();
        name = child<QComboBox>(d, "FontNameCBox")->currentText();
        size = child<QSpinBox>(d, "FontSizeEdt")->value();
        italic = child<QCheckBox>(d, "ItalicChk")->isChecked();
        transparent = child<QCheckBox>(d, "TransparentChk")->isChecked();
        swatch = child<QLabel>(d, "FontShowColor")->property("colour").value<QColor>();
        // Bold on, size 20 typed: the sample follows at once.
        tick(child<QCheckBox>(d, "BoldChk"));
        auto* sizeEdit = child<QSpinBox>(d, "FontSizeEdt");
        sizeEdit->selectAll();
        QTest::keyClicks(sizeEdit, QStringLiteral("20"));
        sample = child<QLabel>(d, "ExampleBar")->font();
        // Background "&Wählen": a colour dialog; choosing unticks "&Transparent".
        OnNextDialog([](QWidget* c) {
            auto* colours = qobject_cast<QColorDialog*>(c);
            ASSERT_NE(colours, nullptr);
            colours->setCurrentColor(QColor(0, 128, 255));
            colours->accept();
        });
        QTest::mouseClick(child<QPushButton>(d, "BackChooseBtn"), Qt::LeftButton);
        EXPECT_FALSE(child<QCheckBox>(d, "TransparentChk")->isChecked());
        sampleBack = child<QLabel>(d, "ExampleBar")->palette().color(QPalette::Window);
        QTest::mouseClick(child<QPushButton>(d, "OkBtn"), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.Execute(startFont(), -1));
    EXPECT_EQ(title, QStringLiteral("Schriftart"));  // text 1077
    EXPECT_EQ(name, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(size, 14);
    EXPECT_TRUE(italic);
    EXPECT_TRUE(transparent);  // negative background
    EXPECT_EQ(swatch, QColor(255, 0, 0));
    EXPECT_TRUE(sample.bold());
    EXPECT_EQ(sample.pointSize(), 20);
    EXPECT_EQ(sampleBack, QColor(0, 128, 255));
    EXPECT_TRUE(dialog.Font().Bold);
    EXPECT_TRUE(dialog.Font().Italic);
    EXPECT_EQ(dialog.Font().Size, 20);
    EXPECT_EQ(dialog.BackColor(), 0xFF8000);  // blue 255, green 128, red 0
}

TEST_F(FontDialog, TransparentAndBackAgain) {
    TLQFontDlg dialog;
    OnNextDialog([&](QWidget* d) {
        auto* transparent = child<QCheckBox>(d, "TransparentChk");
        EXPECT_FALSE(transparent->isChecked());
        EXPECT_EQ(child<QLabel>(d, "BackShowColor")->property("colour").value<QColor>(), QColor(0, 255, 0));
        tick(transparent);
        EXPECT_EQ(child<QLabel>(d, "ExampleBar")->palette().color(QPalette::Window), d->palette().color(QPalette::Button));
        QTest::mouseClick(child<QPushButton>(d, "OkBtn"), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.Execute(startFont(), 0x00FF00));
    EXPECT_EQ(dialog.BackColor(), -1);
    OnNextDialog([&](QWidget* d) {
        tick(child<QCheckBox>(d, "TransparentChk"));  // unticked: the swatch's colour
        QTest::mouseClick(child<QPushButton>(d, "OkBtn"), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.Execute(startFont(), -1));
    EXPECT_EQ(dialog.BackColor(), 0xFFFFFF);  // the white swatch of "no background"
}

TEST_F(FontDialog, CancellingChangesNothing) {
    // A caller applies the result only when confirmed: cancelling after changes leaves its text.
    TLQText text;
    text.Font = startFont();
    text.BackColor = 0x00FF00;
    const TLQText before = text;
    TLQFontDlg dialog;
    OnNextDialog([&](QWidget* d) {
        tick(child<QCheckBox>(d, "BoldChk"));
        tick(child<QCheckBox>(d, "TransparentChk"));
        QTest::mouseClick(child<QPushButton>(d, "CancelBtn"), Qt::LeftButton);
    });
    if (dialog.Execute(text.Font, text.BackColor)) {
        text.Font = dialog.Font();
        text.BackColor = dialog.BackColor();
    }
    EXPECT_EQ(text, before);
    // Opening again starts from the caller's font, not the cancelled changes.
    bool bold = true;
    OnNextDialog([&](QWidget* d) {
        bold = child<QCheckBox>(d, "BoldChk")->isChecked();
        d->close();
    });
    EXPECT_FALSE(dialog.Execute(text.Font, text.BackColor));
    EXPECT_FALSE(bold);
}

}  // namespace
