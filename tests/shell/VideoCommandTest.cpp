// The video digitizer command of the main window: enabled only with a capture device, opening
// the digitizer dialog from the "B&ild" menu, its settings kept in the program's configuration.
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include "capture/EnhAVICap.h"
#include "capture/TestFrameSource.h"
#include "capture/VfWGrab.h"
#include "shell/Configuration.h"
#include "shell/VideoCommand.h"
#include "tests/shell/ShellFixture.h"

namespace {

class VideoCommand : public shelltest::MainWindow {
protected:
    void SetUp() override {
        shelltest::MainWindow::SetUp();
        QStandardPaths::setTestModeEnabled(true);  // the configuration goes below ~/.qttest
        QFile::remove(OpenConfiguration()->fileName());
    }
    void TearDown() override {
        QFile::remove(OpenConfiguration()->fileName());
        QStandardPaths::setTestModeEnabled(false);
        shelltest::MainWindow::TearDown();
    }
    static TVideoCommand::TSourceFactory devices(int count) {
        return [count] { return std::make_unique<TLQTestFrameSource>(TLQTestFrameSource::TEncoding::YUYV, count); };
    }
    QAction* menuItem(TMainForm& f) {
        for (QAction* menu : f.menuBar()->actions())
            if (menu->text() == "B&ild")
                for (QAction* item : menu->menu()->actions())
                    if (item->objectName() == "MMImageVideo") return item;
        return nullptr;
    }
};

}  // namespace

// Without a capture device the "B&ild" menu's "Vide&odigitalisierer..." is there but disabled,
// and the command does not run: on this machine's V4L2 devices when it has none, and with a
// source that lists none.
TEST_F(VideoCommand, WithoutDevicesTheMenuItemIsDisabled) {
    TMainForm& f = show();
    QAction* item = menuItem(f);
    ASSERT_TRUE(item);
    EXPECT_EQ(item, f.Action(TMainCommand::ImageVideo));
    EXPECT_EQ(item->text(), "Vide&odigitalisierer...");
    ASSERT_TRUE(VideoCommandOf(f));
    EXPECT_EQ(item->isEnabled(), VideoCommandOf(f)->Available());
    InstallVideoCommand(f, devices(0));
    f.UpdateCommands();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(f.ExecuteCommand(TMainCommand::ImageVideo));
    EXPECT_FALSE(VideoCommandOf(f)->Dialog().isVisible());
}

// With a device the menu item opens the digitizer dialog full-screen and connected; "&Fertig"
// ends it, and its settings land in group "Video" of the program's configuration.
TEST_F(VideoCommand, TheMenuItemOpensTheDialogAndKeepsItsSettings) {
    TMainForm& f = show();
    InstallVideoCommand(f, devices(1));
    f.UpdateCommands();
    QAction* item = menuItem(f);
    ASSERT_TRUE(item && item->isEnabled());
    bool wasConnected = false;
    QTimer::singleShot(0, [&] {
        QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 3000);
        auto* dialog = qobject_cast<TVfWGrabDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        wasConnected = dialog->video->Connected();
        QTest::mouseClick(dialog->PreviewRadio, Qt::LeftButton);
        QTest::mouseClick(dialog->DoneBtn, Qt::LeftButton);
    });
    item->trigger();
    EXPECT_TRUE(wasConnected);
    const std::unique_ptr<QSettings> config = OpenConfiguration();
    EXPECT_EQ(config->value(QStringLiteral("Video/VidPreviewOpt")).toString(), "1");
    EXPECT_EQ(config->value(QStringLiteral("Video/VidSourceOpt")).toString(), "0");
    EXPECT_TRUE(config->fileName().endsWith(QStringLiteral("Quorvex/Lumenquiltworks 98.ini")));
}
