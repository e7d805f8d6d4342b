// Handing files and addresses to the desktop.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "shell/LQDesktop.h"
#include "tests/support/TestSupport.h"

namespace {

// Registered as the desktop's URL handler, it records each URL it receives rather than opening it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(Desktop, FilesAndAddressesGoToTheDesktop) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QGuiApplication app(argc, argv);
    UrlCatcher catcher;
    // All three schemes go to the catcher, so no real program is started.
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    lqtest::TempDir dir;
    lqtest::writeFile(dir.file("bild.jpg"), std::string("x"));
    EXPECT_TRUE(OpenWithShell(QString::fromStdString(dir.file("bild.jpg"))));
    // An address without a scheme must still reach a handler; only its host is checked, so whether
    // http or https was used is left open.
    EXPECT_TRUE(OpenWithShell("www.example.de"));
    // ASSERT stops the test before the indexing below if fewer than two URLs arrived.
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString(dir.file("bild.jpg"))));
    EXPECT_EQ(catcher.urls[1].host(), "www.example.de");
    // Handlers are removed again so later tests get the default handling.
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace

#include "DesktopTest.moc"
