// The scan helper seen from the program: the real helper over SANE's test backend, and stand-in
// helpers (shell scripts that write canned answers to descriptor 3) that die or fall silent,
// which the program must survive with a clear error or a clean cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "rastervane/RVScanProcess.h"
#include "tests/support/TestSupport.h"

namespace {

class ScanHelper : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("LQ_SCAN_HELPER"); }
    // A stand-in helper: `body` runs in sh with the program's socket on descriptor 3.
    void standIn(const std::string& body) {
        const std::string path = folder.file("helper.sh");
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        setenv("LQ_SCAN_HELPER", path.c_str(), 1);
    }
    lqtest::TempDir folder;
};

// Answers an Open and an Apply with success: kind 'R', good 1, an empty error text.
const char* const openAndApply = R"(printf 'R\001\000\000\000\000R\001\000\000\000\000' >&3)";

TEST_F(ScanHelper, TheRealHelperListsTheTestBackendsDevices) {
    std::string error;
    const std::vector<rv::ScanDevice> devices = rv::ScanProcess::Devices(&error);
    ASSERT_GE(devices.size(), 1u) << error;
    EXPECT_EQ(devices[0].name, "test:0");
    EXPECT_TRUE(error.empty()) << error;
}

TEST_F(ScanHelper, AHelperThatCannotStartOrDiesGivesAnErrorAndNoDevices) {
    setenv("LQ_SCAN_HELPER", folder.file("missing").c_str(), 1);
    std::string error;
    EXPECT_TRUE(rv::ScanProcess::Devices(&error).empty());
    EXPECT_NE(error.find("could not be started"), std::string::npos) << error;

    standIn("exit 3");
    EXPECT_TRUE(rv::ScanProcess::Devices(&error).empty());
    EXPECT_NE(error.find("stopped answering"), std::string::npos) << error;

    // Nonsense in place of a device list.
    standIn("printf 'Zzzzzzzz' >&3; sleep 5");
    EXPECT_TRUE(rv::ScanProcess::Devices(&error).empty());
    EXPECT_NE(error.find("stopped answering"), std::string::npos) << error;
}

TEST_F(ScanHelper, BackendChatterOnTheErrorOutputIsSilencedUnlessSaneDebuggingIsAsked) {
    // The stand-in tells where its error output goes, then ends.
    const std::string seen = folder.file("stderr-target");
    standIn("readlink /proc/$$/fd/2 > " + lqtest::shellQuote(seen) + "; exit 3");
    const auto targetWith = [&](const char* debug) {
        if (debug) setenv("SANE_DEBUG_NET", debug, 1);
        std::string error;
        rv::ScanProcess::Devices(&error);
        unsetenv("SANE_DEBUG_NET");
        std::string target;
        std::getline(std::ifstream(seen), target);
        return target;
    };
    EXPECT_EQ(targetWith(nullptr), "/dev/null");
    const std::string debugging = targetWith("3");
    EXPECT_FALSE(debugging.empty());
    EXPECT_NE(debugging, "/dev/null");
}

TEST_F(ScanHelper, AHelperThatDiesInTheMiddleOfAScanIsAnErrorNotACrash) {
    // Two progress reports, then the process is gone (it lives long enough to be asked).
    standIn(std::string(openAndApply) + R"(; printf 'P\005\000\000\000P\012\000\000\000' >&3; sleep 0.5; exit 1)");
    rv::ScanProcess session;
    ASSERT_TRUE(session.Open("test:0")) << session.Error();
    ASSERT_TRUE(session.Apply({})) << session.Error();
    std::vector<int> seen;
    const QImage page = session.ScanPage([&](int percent) {
        if (percent >= 0) seen.push_back(percent);
        return true;
    });
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(seen, (std::vector<int> {5, 10}));
    EXPECT_FALSE(session.Cancelled());
    EXPECT_NE(session.Error().find("stopped answering"), std::string::npos) << session.Error();
    // The session is over: a further page is refused, not sent into the void.
    EXPECT_TRUE(session.ScanPage(nullptr).isNull());
    EXPECT_FALSE(session.Error().empty());
}

TEST_F(ScanHelper, ASilentScannerIsGivenUpOnAfterACancel) {
    // Opens, then never answers the scan nor its cancel (a backend hanging in its cancel).
    standIn(std::string(openAndApply) + "; exec sleep 600");
    rv::ScanProcess session;
    session.CancelTimeout = 300;
    ASSERT_TRUE(session.Open("test:0")) << session.Error();
    ASSERT_TRUE(session.Apply({})) << session.Error();
    int asked = 0;
    const QImage page = session.ScanPage([&](int percent) {
        EXPECT_EQ(percent, -1);  // nothing was read: only the idle question comes
        return ++asked < 3;      // the user cancels on the third tick
    });
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(session.Cancelled());
    EXPECT_TRUE(session.Error().empty()) << session.Error();
    EXPECT_EQ(asked, 3);  // after the cancel the user is not asked again
}

}  // namespace
