// The digitizer dialog driven as a person uses it: shown, keys and clicks on its buttons,
// the source and controls dialogs, the settings in a configuration file, the image sink.
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "capture/EnhAVICap.h"
#include "capture/V4L2Source.h"
#include "capture/VfWGrab.h"
#include "capture/VideoControls.h"
#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "tests/capture/CaptureFixture.h"

using namespace capturetest;
using TEncoding = TLQTestFrameSource::TEncoding;

namespace {

// What the image pool would do: name images "(Bild<n>)" and keep them.
class TestSink : public TLQImageSink {
public:
    QString NewImageName() override { return QStringLiteral("(Bild%1)").arg(++Counter); }
    bool AddImage(TLQImageRef image) override {
        Images.push_back(std::move(image));
        return true;
    }
    int Counter = 0;
    std::vector<TLQImageRef> Images;
};

class GrabDlg : public testing::Test {
protected:
    void SetUp() override {
        application();
        SetLanguageChoice(catalog("de"));
        ASSERT_TRUE(LoadLanguageLibrary());
    }
    void TearDown() override {
        dialog.reset();
        FreeLanguageLibrary();
        SetLanguageChoice({});
    }
    // A shown dialog over a test source (kept in `source`).
    TVfWGrabDlg& show(TEncoding encoding = TEncoding::RGB24, int devices = 1) {
        auto owned = std::make_unique<TLQTestFrameSource>(encoding, devices);
        source = owned.get();
        dialog = std::make_unique<TVfWGrabDlg>(nullptr, std::move(owned));
        dialog->resize(1000, 700);
        return *dialog;
    }
    void open() {
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));  // x is a window shortcut
    }
    // Runs `act` on the modal dialog that the next step opens.
    static void whenModal(std::function<void(QWidget*)> act) {
        QTimer::singleShot(0, [act] {
            QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 3000);
            // Clicks go by position: the dialog must be shown before they land.
            QWidget* modal = QApplication::activeModalWidget();
            if (modal) (void)QTest::qWaitForWindowExposed(modal);
            act(modal);
        });
    }

    std::unique_ptr<TVfWGrabDlg> dialog;
    TLQTestFrameSource* source = nullptr;
};

}  // namespace

// Without any capture device, Execute says text 1284 in the interface's language (German and
// English alike) and answers false, for a test source with no devices and for this machine's
// V4L2 devices when it has none.
TEST_F(GrabDlg, ExecuteWithoutDevicesSays1284InEveryLanguage) {
    struct Case {
        const char* Language;
        const char* Text;
    };
    for (const Case& c : {Case{"de", "Es wurde keine Videoquelle gefunden."}, Case{"en", "No video source was found."}}) {
        SetLanguageChoice(catalog(c.Language));
        ASSERT_TRUE(LoadLanguageLibrary());
        RecordedMessages messages;
        TVfWGrabDlg none(nullptr, std::make_unique<TLQTestFrameSource>(TEncoding::YUYV, 0));
        EXPECT_FALSE(none.Execute(0));
        EXPECT_FALSE(none.isVisible());
        EXPECT_EQ(messages.Texts, QStringList{QString::fromUtf8(c.Text)}) << c.Language;
        if (QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty()) {
            TVfWGrabDlg system(nullptr, std::make_unique<TLQV4L2Source>());
            EXPECT_FALSE(system.Execute(0));
            EXPECT_EQ(messages.Texts.size(), 2);
            EXPECT_EQ(messages.Texts.last(), QString::fromUtf8(c.Text));
        }
    }
}

// Showing the dialog connects the source: the YUYV pattern arrives live at the device's
// 640 × 480 (the control asked for 736 × 552), centred in a bevel, "Overlay" (Linux has
// none) turned into "Preview", the device's own dialogs enabled as it offers them.
TEST_F(GrabDlg, ShowingConnectsAndShowsTheLivePicture) {
    TVfWGrabDlg& d = show(TEncoding::YUYV);
    EXPECT_TRUE(d.OverlayRadio->isChecked());
    EXPECT_FALSE(d.PauseBtn->isEnabled());
    open();
    ASSERT_TRUE(d.video->Connected());
    EXPECT_TRUE(d.PreviewRadio->isChecked());
    EXPECT_FALSE(d.OverlayRadio->isEnabled());
    EXPECT_EQ(d.ConnectBtn->text(), "Trennen");
    EXPECT_TRUE(d.PauseBtn->isEnabled());
    EXPECT_FALSE(d.TakeBtn->isEnabled());  // no image sink
    EXPECT_TRUE(d.SourceDlgBtn->isEnabled());
    EXPECT_TRUE(d.FormatBtn->isEnabled());
    EXPECT_FALSE(d.DisplayBtn->isEnabled());
    EXPECT_EQ(d.video->size(), QSize(640, 480));
    EXPECT_EQ(d.video->x(), (1000 - 640) / 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source->FramesDelivered() >= 2; }, 5000));
    const QImage shown = d.video->grab().toImage();
    EXPECT_NEAR(shown.pixelColor(5 * 80 + 40, 100).red(), 255, 2);   // red bar
    EXPECT_NEAR(shown.pixelColor(5 * 80 + 40, 100).green(), 0, 2);
    EXPECT_NEAR(shown.pixelColor(3 * 80 + 40, 400).red(), 109, 2);   // grey step 3

    // "Verbinden" again disconnects; the picture goes to the left edge below the panel.
    QTest::mouseClick(d.SettingsBtn, Qt::LeftButton);
    EXPECT_TRUE(d.SettingsBarVisible());
    QTest::mouseClick(d.ConnectBtn, Qt::LeftButton);
    EXPECT_FALSE(d.video->Connected());
    EXPECT_EQ(d.ConnectBtn->text(), "Verbinden");
    EXPECT_FALSE(d.PauseBtn->isEnabled());
    EXPECT_EQ(d.video->pos(), QPoint(0, 40));
}

// x freezes the picture and x again lets it run; the caption says what the button will do.
TEST_F(GrabDlg, PressingXTwiceFreezesAndUnfreezes) {
    TVfWGrabDlg& d = show();
    open();
    QTest::keyClick(&d, Qt::Key_X);
    EXPECT_TRUE(d.Frozen());
    EXPECT_FALSE(d.video->Previewing());
    EXPECT_EQ(d.PauseBtn->text(), "&Weiter");
    const int frames = source->FramesDelivered();
    QTest::qWait(250);
    EXPECT_EQ(source->FramesDelivered(), frames);  // frozen: no more frames read
    QTest::keyClick(&d, Qt::Key_X);
    EXPECT_FALSE(d.Frozen());
    EXPECT_TRUE(d.video->Previewing());
    EXPECT_EQ(d.PauseBtn->text(), "&Pause");
}

// "Über&nehmen" adds one image to the sink: the sink's generated name, the frame's pixels, and
// the physical size from the working resolution (200 dpi here: 640 px = 8.128 cm). The system
// clipboard keeps what the user had copied.
TEST_F(GrabDlg, TakeAddsOneImageWithNameAndPhysicalSize) {
    TLQModelSettings settings = ModelSettings();
    const TLQModelSettings saved = settings;
    settings.UsePrinterResolution = false;
    settings.DefaultResolution = 200;
    SetModelSettings(settings);
    QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));

    TVfWGrabDlg& d = show(TEncoding::YUYV);
    TestSink sink;
    sink.Counter = 6;
    d.SetImageSink(&sink);
    open();
    ASSERT_TRUE(d.TakeBtn->isEnabled());
    QTest::mouseClick(d.TakeBtn, Qt::LeftButton);
    ASSERT_EQ(sink.Images.size(), 1u);
    TLQImage& image = *sink.Images[0];
    EXPECT_EQ(image.FileName, "(Bild7)");
    EXPECT_FLOAT_EQ(image.CMWidth, 8.128f);
    EXPECT_FLOAT_EQ(image.CMHeight, 6.096f);
    EXPECT_NEAR(image.GetCMWidth(), 8.128, 1e-6);
    std::shared_ptr<TLQDib> dib = image.Dib();
    EXPECT_EQ(patternMismatches(*dib, 2), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep me");
    EXPECT_TRUE(d.TakeBtn->isEnabled());
    EXPECT_TRUE(d.PauseBtn->isEnabled());
    SetModelSettings(saved);
}

// An unplugged camera: a message with the reason, and a dialog that is disconnected but
// usable: "Verbinden" connects again and pictures come.
TEST_F(GrabDlg, ADeviceLostMidStreamLeavesAUsableDialog) {
    RecordedMessages messages;
    TVfWGrabDlg& d = show();
    source->FailAfter(4);
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.video->Connected(); }, 5000));
    ASSERT_EQ(messages.Texts.size(), 1);
    EXPECT_EQ(messages.Texts[0], "Die Verbindung zur Videoquelle ist abgebrochen:\nNo such device");
    EXPECT_EQ(d.ConnectBtn->text(), "Verbinden");
    EXPECT_FALSE(d.PauseBtn->isEnabled());
    EXPECT_FALSE(d.Frozen());

    source->FailAfter(-1);
    QTest::mouseClick(d.SettingsBtn, Qt::LeftButton);
    QTest::mouseClick(d.ConnectBtn, Qt::LeftButton);
    EXPECT_TRUE(d.video->Connected());
    const int frames = source->FramesDelivered();
    EXPECT_TRUE(QTest::qWaitFor([&] { return source->FramesDelivered() > frames; }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::keyClick(&d, Qt::Key_X);
    EXPECT_TRUE(d.Frozen());
}

// A source that cannot be opened: text 1280 with the reason, and the dialog stays disconnected.
TEST_F(GrabDlg, AFailedConnectionSays1280) {
    RecordedMessages messages;
    TVfWGrabDlg& d = show();
    source->RefuseOpen(true);
    open();
    EXPECT_FALSE(d.video->Connected());
    EXPECT_EQ(messages.Texts, QStringList{"Die Verbindung zur Videoquelle ist fehlgeschlagen.\nDevice or resource busy"});
    EXPECT_EQ(d.ConnectBtn->text(), "Verbinden");
}

// "Quelle..." lists "index - device" with the version; a double click on an entry selects it
// and sets that device up.
TEST_F(GrabDlg, SelectingASourceByDoubleClick) {
    TVfWGrabDlg& d = show(TEncoding::RGB24, 3);
    open();
    const int opened = source->OpenCount();
    QString version;
    QStringList entries;
    whenModal([&](QWidget* w) {
        auto* select = qobject_cast<TVfWSelectDlg*>(w);
        ASSERT_TRUE(select);
        version = select->VersionEdit->text();
        for (int i = 0; i < select->SourceList->count(); ++i) entries << select->SourceList->item(i)->text();
        const QRect row = select->SourceList->visualItemRect(select->SourceList->item(2));
        QTest::mouseClick(select->SourceList->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(select->SourceList->viewport(), Qt::LeftButton, {}, row.center());
    });
    QTest::mouseClick(d.SettingsBtn, Qt::LeftButton);
    QTest::mouseClick(d.SourceBtn, Qt::LeftButton);
    EXPECT_EQ(version, "6.1.0");
    EXPECT_EQ(entries, (QStringList{"0 - Testbild 1 lumquil-test 6.1.0", "1 - Testbild 2 lumquil-test 6.1.0",
                                    "2 - Testbild 3 lumquil-test 6.1.0"}));
    EXPECT_EQ(d.SourceIndex(), 2);
    EXPECT_EQ(d.video->DriverIndex(), 2);
    EXPECT_EQ(source->OpenCount(), opened + 1);
    EXPECT_TRUE(d.video->Previewing());
}

// "Source" opens the device's controls: brightness typed in changes the next frames; the
// defaults button sets it back.
TEST_F(GrabDlg, TheDevicesControlsChangeThePicture) {
    TVfWGrabDlg& d = show(TEncoding::RGB24);
    open();
    whenModal([&](QWidget* w) {
        auto* controls = qobject_cast<TLQVideoControlsDlg*>(w);
        ASSERT_TRUE(controls);
        auto* spin = controls->findChild<QSpinBox*>(QStringLiteral("control%1").arg(TLQTestFrameSource::kBrightnessId));
        ASSERT_TRUE(spin);
        spin->selectAll();
        QTest::keyClicks(spin, "40");
        QTest::keyClick(spin, Qt::Key_Enter);
        QTest::mouseClick(controls->findChild<QPushButton*>(QStringLiteral("CloseBtn")), Qt::LeftButton);
    });
    QTest::mouseClick(d.SettingsBtn, Qt::LeftButton);
    QTest::mouseClick(d.SourceDlgBtn, Qt::LeftButton);
    // The pause button, not the x shortcut: after the controls dialog the offscreen platform does
    // not make the dialog's window active again, and a window shortcut needs that.
    QTest::mouseClick(d.PauseBtn, Qt::LeftButton);  // freeze on a frame taken now
    std::unique_ptr<TLQDib> frame = d.video->CopyFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(patternMismatches(*frame, 0, 40), 0);

    whenModal([&](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("DefaultsBtn")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("CloseBtn")), Qt::LeftButton);
    });
    QTest::mouseClick(d.SourceDlgBtn, Qt::LeftButton);
    QTest::mouseClick(d.PauseBtn, Qt::LeftButton);  // runs again
    QTest::mouseClick(d.PauseBtn, Qt::LeftButton);  // and freezes on a new frame
    frame = d.video->CopyFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(patternMismatches(*frame, 0), 0);
}

// The settings go to the configuration group and come back in a new dialog; missing or
// damaged values keep the defaults.
TEST_F(GrabDlg, SettingsRoundTripThroughTheConfiguration) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("config.ini"));
    {
        TVfWGrabDlg& d = show(TEncoding::RGB24, 2);
        QSettings file(path, QSettings::IniFormat);
        EXPECT_EQ(d.ReadSettings(file, QStringLiteral("Video")), 0);  // nothing there yet
        EXPECT_TRUE(d.OverlayRadio->isChecked());
        EXPECT_EQ(d.video->size(), QSize(736, 552));
        QTest::mouseClick(d.SettingsBtn, Qt::LeftButton);
        QTest::mouseClick(d.PreviewRadio, Qt::LeftButton);
        d.video->resize(320, 240);
        EXPECT_EQ(d.WriteSettings(file, QStringLiteral("Video")), 8);
    }
    {
        QSettings file(path, QSettings::IniFormat);
        file.beginGroup(QStringLiteral("Video"));
        EXPECT_EQ(file.value(QStringLiteral("VidPreviewOpt")).toString(), "1");
        EXPECT_EQ(file.value(QStringLiteral("VidOverlayOpt")).toString(), "0");
        EXPECT_EQ(file.value(QStringLiteral("VidWidth")).toString(), "320");
        EXPECT_EQ(file.value(QStringLiteral("VidHeight")).toString(), "240");
        EXPECT_EQ(file.value(QStringLiteral("VidSourceOpt")).toString(), "0");
        EXPECT_EQ(file.value(QStringLiteral("VideoShowBar")).toString(), "1");
        EXPECT_EQ(file.value(QStringLiteral("VideoNoRedraw")).toString(), "0");
        EXPECT_EQ(file.value(QStringLiteral("VideoNoResize")).toString(), "0");
        file.setValue(QStringLiteral("VidSourceOpt"), QStringLiteral("1"));
    }
    {
        TVfWGrabDlg& d = show(TEncoding::RGB24, 2);
        QSettings file(path, QSettings::IniFormat);
        EXPECT_EQ(d.ReadSettings(file, QStringLiteral("Video")), 8);
        EXPECT_TRUE(d.PreviewRadio->isChecked());
        EXPECT_EQ(d.video->size(), QSize(320, 240));
        EXPECT_EQ(d.SourceIndex(), 1);
        EXPECT_TRUE(d.SettingsBarVisible());
        open();
        EXPECT_EQ(d.video->DriverIndex(), 1);
    }
    {
        QSettings file(path, QSettings::IniFormat);
        file.setValue(QStringLiteral("Video/VidWidth"), QStringLiteral("wide"));
        file.setValue(QStringLiteral("Video/VidHeight"), QStringLiteral("-5"));
        file.setValue(QStringLiteral("Video/VidPreviewOpt"), QStringLiteral("yes"));
        TVfWGrabDlg& d = show();
        EXPECT_EQ(d.ReadSettings(file, QStringLiteral("Video")), 5);
        EXPECT_EQ(d.video->size(), QSize(736, 552));
        EXPECT_TRUE(d.PreviewRadio->isChecked());  // "VidOverlayOpt" is "0", "VidPreviewOpt" unreadable
    }
}

// The control panel goes to the bottom through its popup menu, "&Fertig" sits at the right
// edge and ends the dialog with OK.
TEST_F(GrabDlg, PanelPlacementAndDone) {
    TVfWGrabDlg& d = show();
    open();
    EXPECT_TRUE(d.PanelAtTop());
    d.PanelBottomItem->trigger();
    EXPECT_FALSE(d.PanelAtTop());
    EXPECT_EQ(d.DoneBtn->parentWidget()->y(), 700 - 40);
    EXPECT_EQ(d.DoneBtn->x(), 1000 - int(1.1 * d.DoneBtn->width()));
    EXPECT_GT(d.TakeBtn->x(), 500);
    EXPECT_LT(d.PauseBtn->x() + d.PauseBtn->width(), 500);
    QTest::mouseClick(d.DoneBtn, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
}
