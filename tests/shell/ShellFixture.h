// One QApplication for a shell test binary, the German catalog loaded, and a main window that
// is shown and active (offscreen), as a person would find it after start-up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "lang/LQLang.h"
#include "shell/Main.h"
#include "tests/support/TestSupport.h"

namespace shelltest {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "shell_test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);  // lives until the process ends
    return *app;
}

inline QString catalog(const char* code) {
    return QString::fromStdString(lqtest::binaryDir() + "/share/lumquil/lang/" + code + ".lang");
}

class MainWindow : public testing::Test {
protected:
    void SetUp() override {
        application();
        ASSERT_TRUE(LoadProgramLanguage(catalog(language())));
    }
    void TearDown() override {
        form.reset();
        FreeLanguageLibrary();
        SetLanguageChoice({});
    }
    virtual const char* language() const { return "de"; }

    // Makes, shows and activates the main window (its first show runs now).
    TMainForm& show() {
        form = std::make_unique<TMainForm>();
        form->resize(1000, 700);
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }

    std::unique_ptr<TMainForm> form;
};

}  // namespace shelltest
