// Fixtures for the tests of the shell's windows: an application, a data folder and a
// configuration folder of the test's own, a language catalog, and a message sink that records
// what is shown and answers as told.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <ostream>
#include <functional>
#include <memory>
#include <vector>

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "platform/MessageSink.h"
#include "shell/Main.h"
#include "tests/support/TestSupport.h"

// QString in test failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace shellfixture {

inline QString catalog(const char* code) {
    return QString::fromStdString(lqtest::binaryDir() + "/share/lumquil/lang/" + code + ".lang");
}

// Runs `step` once the event loop is running (inside a modal dialog's exec).
inline void Later(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

// Every message box the shell shows, answered by `answer` (default: the first button).
class Messages {
public:
    Messages() {
        previous = lqp::setMessageSink([this](const lqp::Message& m) {
            shown.push_back(m);
            return answer ? answer(m) : lqp::defaultAnswer(m.buttons);
        });
    }
    ~Messages() { lqp::setMessageSink(previous); }
    std::vector<lqp::Message> shown;
    std::function<lqp::MsgAnswer(const lqp::Message&)> answer;

private:
    lqp::MessageSink previous;
};

// An application, a fresh data folder (XDG_DATA_HOME) and configuration folder, the German
// catalog, and the options and model settings as they were afterwards.
class ShellTest : public testing::Test {
protected:
    ShellTest() {
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", cache.path().c_str(), 1);  // private (0700), as Qt wants it
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(config.path().string()));
        app = std::make_unique<QApplication>(argc, argv);
        UseLanguage("de");
    }
    ~ShellTest() override {
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;
        app.reset();
        FreeLanguageLibrary();
        SetLanguageChoice({});
        SetModelSettings(TLQModelSettings());
        Options() = TLQOptions();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CACHE_HOME");
    }
    void UseLanguage(const char* code) { ASSERT_TRUE(LoadProgramLanguage(catalog(code))) << code; }
    QString dataFile(const std::string& name) const { return QString::fromStdString((data.path() / "lumquil" / name).string()); }
    QString configFile() const { return QString::fromStdString((config.path() / "Quorvex" / "Lumenquiltworks 98.ini").string()); }

    lqtest::TempDir data, cache, config;
    Messages messages;
    int argc = 1;
    char name[5] = "test";
    char* argv[1] = {name};
    std::unique_ptr<QApplication> app;
};

}  // namespace shellfixture
