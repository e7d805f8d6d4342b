// The installation registers the program with the desktop: an entry that opens layouts, its
// icon, and the MIME type of layout files, as a file manager reads them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMimeDatabase>

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace {

// Installs the build into an empty temporary prefix with cmake, so only files that the
// installation itself places there are checked.
TEST(DesktopIntegration, TheInstallationOpensLayoutFilesWithTheProgram) {
    lqtest::TempDir prefix;
    const std::string root = prefix.path().string();
    const auto install = lqtest::run("cmake --install " + lqtest::shellQuote(lqtest::binaryDir()) + " --prefix " +
                                     lqtest::shellQuote(root) + " >/dev/null");
    ASSERT_EQ(install.exitCode, 0) << install.output;
    for (const char* file : {"bin/lumquil", "share/lumquil/lang/de.lang", "share/applications/lumquil.desktop",
                             "share/mime/packages/lumquil-layout.xml", "share/icons/hicolor/scalable/apps/lumquil.svg",
                             "share/icons/hicolor/scalable/mimetypes/application-x-lumquil-layout.svg"})
        EXPECT_TRUE(std::filesystem::exists(prefix.path() / file)) << file;

    const std::string entry = root + "/share/applications/lumquil.desktop";
    // The desktop entry must pass the validator with no output at all, warnings included.
    const auto valid = lqtest::run("desktop-file-validate " + lqtest::shellQuote(entry));
    EXPECT_EQ(valid.exitCode, 0) << valid.output;
    EXPECT_EQ(valid.output, "") << "no warnings either";
    QFile desktop(QString::fromStdString(entry));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(desktop.readAll());
    // The newlines on both sides make each check match a whole line; %f hands one file to the
    // program.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=lumquil %f\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=application/x-lumquil-layout;\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=lumquil\n")));

    // The file manager's view: the MIME database built from the installed package file.
    const auto mime = lqtest::run("update-mime-database " + lqtest::shellQuote(root + "/share/mime"));
    ASSERT_EQ(mime.exitCode, 0) << mime.output;
    lqtest::TempDir home;
    // An empty data home keeps the user's own MIME definitions out, and the installed share folder
    // comes before /usr/share; both are set before QCoreApplication and QMimeDatabase are created.
    qputenv("XDG_DATA_HOME", home.path().string().c_str());
    qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(root + "/share:/usr/share"));
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    QMimeDatabase db;
    // Matching by extension ignores case, and spaces in the path do not matter: .qlt, .QLT and
    // .Qlt all count as layouts.
    for (const char* file : {"Urlaub.qlt", "PASSBILD.QLT", "/home/anna/Layouts/Collage 1.Qlt"})
        EXPECT_EQ(db.mimeTypeForFile(QString::fromUtf8(file), QMimeDatabase::MatchExtension).name(),
                  QStringLiteral("application/x-lumquil-layout"))
            << file;
    // A template file (.qts) must not be taken for a layout.
    EXPECT_NE(db.mimeTypeForFile(QStringLiteral("vorlage.qts"), QMimeDatabase::MatchExtension).name(),
              QStringLiteral("application/x-lumquil-layout"));
    // The layout type uses the mimetypes icon installed above.
    EXPECT_EQ(db.mimeTypeForName(QStringLiteral("application/x-lumquil-layout")).iconName(),
              QStringLiteral("application-x-lumquil-layout"));
}

}  // namespace
