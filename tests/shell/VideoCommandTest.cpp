// The video digitizer command of the main window: enabled only with a capture device, opening
// the digitizer dialog from the "B&ild" menu, its settings kept in the program's configuration.
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include "capture/EnhAVICap.h"
#include "capture/TestFrameSource.h"
#include "capture/VfWGrab.h"
#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "shell/Configuration.h"
#include "shell/UPImage.h"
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

// The image pool's video button runs the same command; "Über&nehmen" puts the frame into the
// pool as one new unsaved picture with a generated name, and the button follows the command's
// enabling (the pool made before the command was replaced keeps receiving).
TEST_F(VideoCommand, ThePoolsVideoButtonTakesAFrameIntoThePool) {
    TMainForm& f = show();
    TPImagesForm* pool = f.InstallImagePool();
    InstallVideoCommand(f, devices(0));
    f.UpdateCommands();
    auto* button = pool->findChild<QToolButton*>(QStringLiteral("VideoBtn"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());

    InstallVideoCommand(f, devices(1));
    f.UpdateCommands();
    ASSERT_TRUE(button->isEnabled());
    bool couldTake = false;
    QTimer::singleShot(0, [&] {
        QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 3000);
        auto* dialog = qobject_cast<TVfWGrabDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        (void)QTest::qWaitForWindowExposed(dialog);
        couldTake = dialog->TakeBtn->isEnabled();
        QTest::mouseClick(dialog->TakeBtn, Qt::LeftButton);
        QTest::mouseClick(dialog->DoneBtn, Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(couldTake);
    ASSERT_EQ(pool->PoolCount(), 1);
    TLQImage* taken = pool->PoolImage(0);
    ASSERT_TRUE(taken);
    const QRegularExpression generated(QStringLiteral("^\\(%1\\d+\\)$").arg(QRegularExpression::escape(LangString(1065))));
    EXPECT_TRUE(generated.match(taken->FileName).hasMatch()) << taken->FileName.toStdString();
    EXPECT_TRUE(TPImagesForm::IsUnsaved(taken));
    EXPECT_EQ(taken->Dib()->Width(), 640);
    EXPECT_EQ(taken->Dib()->Height(), 480);
}
