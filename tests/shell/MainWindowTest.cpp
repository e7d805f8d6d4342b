// The main window as a person meets it: progress in the status bar, Escape and the abort
// button, shortcuts, one command at a time, the caption, closing, placement and the layout
// named on the command line.
#include <QAction>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

#include <map>

#include "platform/MessageSink.h"
#include "shell/LQLangForm.h"
#include "shell/MainStatusBar.h"
#include "tests/shell/ShellFixture.h"

namespace {

using C = TMainCommand;
using shelltest::MainWindow;

// Records the messages shown and answers them from a script (Yes by default).
struct ScriptedSink {
    // Installs a sink that records each message's text and answers it from the script, or Yes once
    // the script is empty, and keeps the sink it replaced.
    ScriptedSink() {
        previous = lqp::setMessageSink([this](const lqp::Message& m) {
            texts.push_back(QString::fromStdString(m.text));
            return answers.empty() ? lqp::MsgAnswer::Yes : take();
        });
    }
    // Puts the earlier sink back, so later tests are not answered by a sink whose script no longer
    // exists.
    ~ScriptedSink() { lqp::setMessageSink(previous); }
    // Removes and returns the first scripted answer; the sink calls it only when answers is not
    // empty.
    lqp::MsgAnswer take() {
        const lqp::MsgAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    std::vector<QString> texts;
    std::vector<lqp::MsgAnswer> answers;
    lqp::MessageSink previous;
};

// The width of panel 3's grey bar, read from the painted status bar (its top row holds only
// the bar and the background).
int paintedProgressWidth(TMainStatusBar& bar) {
    // Counts the pixels of row 0 inside panel 3 that are exactly grey (128, 128, 128).
    const QImage image = bar.grab().toImage();
    const QRect panel = bar.PanelRect(3);
    int grey = 0;
    for (int x = panel.left(); x <= panel.right(); ++x) grey += image.pixelColor(x, 0) == QColor(128, 128, 128);
    return grey;
}

TEST_F(MainWindow, ProgressIsShownInStepsOfMoreThanFivePercent) {
    TMainForm& f = show();
    std::vector<int> shown;
    // ProgressShown records each value the status bar displays, which is not every value fed into
    // the hook.
    QObject::connect(f.MainStatusBar(), &TMainStatusBar::ProgressShown, [&](int p) { shown.push_back(p); });
    // abort starts as true to show that each hook call hands it back as false when no abort was
    // requested.
    bool abort = true;
    bool busyAfterStart = false, busyAtEnd = true;
    for (short percent : {0, 3, 9, 12, 100}) {
        f.ProgressHook(nullptr, percent, abort, {});
        EXPECT_FALSE(abort) << percent;
        // At 0 an operation starts, and the abort button must then be both enabled and visible.
        if (percent == 0) busyAfterStart = f.AbortButton()->isEnabled() && f.AbortButton()->isVisible();
    }
    // After 100 the operation has ended and the button is disabled.
    busyAtEnd = f.AbortButton()->isEnabled();
    // 3 is below 5, a start again: 0 once more. 12 is not more than 5 above 9: not shown.
    // After 100 the end of the operation clears the bar.
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 9, 100, 0}));
    EXPECT_TRUE(busyAfterStart);
    EXPECT_FALSE(busyAtEnd);

    // The bar is painted panel width × progress / 100, rounded (50 pixels wide).
    for (auto [percent, width] : {std::pair{10, 5}, {50, 25}, {99, 50}, {0, 0}}) {
        // For example, 99 percent of 50 pixels is 49.5, which rounds to 50, so the bar is already
        // full width.
        f.MainStatusBar()->SetProgress(percent);
        EXPECT_EQ(paintedProgressWidth(*f.MainStatusBar()), width) << percent;
    }
}

TEST_F(MainWindow, EscapeAbortsOnlyWhileTheProgressIsBetweenSixAnd94) {
    TMainForm& f = show();
    bool abort = false;
    f.ProgressHook(nullptr, 0, abort, {});
    f.ProgressHook(nullptr, 5, abort, {});  // not more than 5 above 0: the display stays at 0
    // The displayed progress is still 0, so this Escape is ignored and the next hook leaves abort
    // false.
    QTest::keyClick(&f, Qt::Key_Escape);
    f.ProgressHook(nullptr, 5, abort, {});
    EXPECT_FALSE(abort);
    // 6 is more than 5 above 0, so the display moves to 6 and Escape takes effect from now on.
    f.ProgressHook(nullptr, 6, abort, {});
    EXPECT_EQ(f.ProgressValue(), 6);
    EXPECT_FALSE(abort);
    QTest::keyClick(&f, Qt::Key_Escape);
    // The Escape is handed back through the abort flag on the next hook call, not at the key press
    // itself.
    f.ProgressHook(nullptr, 6, abort, {});
    EXPECT_TRUE(abort);
    f.ProgressHook(nullptr, 100, abort, {});

    // The abort button does the same, and is there only while an operation runs.
    f.ProgressHook(nullptr, 0, abort, {});
    EXPECT_FALSE(abort);
    // The click is only recorded here; the flag comes back set with the next hook call at 50.
    QTest::mouseClick(f.AbortButton(), Qt::LeftButton);
    f.ProgressHook(nullptr, 50, abort, {});
    EXPECT_TRUE(abort);
    f.ProgressHook(nullptr, 100, abort, {});
    // After 100 the abort button is hidden again.
    EXPECT_FALSE(f.AbortButton()->isVisible());
}

TEST_F(MainWindow, AThreadedPrintJobIsNotStoppedThroughTheAbortFlag) {
    TMainForm& f = show();
    bool threaded = true;
    // Reports printing to the window's command state, threaded or not as the loop below chooses.
    f.AddFactsProvider([&](TCommandFacts& facts) {
        facts.Printing = true;
        facts.PrintThreaded = threaded;
    });
    for (bool printThreaded : {true, false}) {
        threaded = printThreaded;
        bool abort = false;
        f.ProgressHook(nullptr, 0, abort, {});
        // An abort is requested between two hook calls, in the same way as the button or Escape.
        f.RequestAbort();
        f.ProgressHook(nullptr, 50, abort, {});
        // Only the non-threaded print sees the flag set; the threaded one gets false even though
        // an abort was requested.
        EXPECT_EQ(abort, !printThreaded);
        EXPECT_FALSE(f.AbortButton()->isEnabled()) << "printing does not make the window busy";
        f.ProgressHook(nullptr, 100, abort, {});
    }
}

// Everything enabled that a command may need.
void everythingThere(TCommandFacts& f) {
    f.Step = 3;
    f.LayoutSlot = kLayoutPreview;
    f.PoolSlot = kImagePool;
    f.LayoutPresent = f.Modified = f.CanUndo = f.CanRedo = f.Selection = f.CurrentArea = true;
    f.ClipboardHasImage = true;
    f.Zoom = 2;
}

TEST_F(MainWindow, ShortcutsReachTheirCommands) {
    TMainForm& f = show();
    f.AddFactsProvider(everythingThere);
    std::map<C, int> runs;
    for (const TCommandInfo& info : CommandTable())
        if (!info.Shortcut.isEmpty()) f.SetCommandHandler(info.Id, [&runs, id = info.Id] { ++runs[id]; });
    // The zoom keys are the keypad plus and minus, so the keypad modifier is part of those two
    // combinations.
    const struct { QKeyCombination keys; C command; } cases[] = {
        {Qt::CTRL | Qt::Key_N, C::FileNew},        {Qt::CTRL | Qt::Key_O, C::FileOpen},
        {Qt::CTRL | Qt::Key_S, C::FileSave},       {Qt::CTRL | Qt::Key_P, C::FilePrint},
        {Qt::CTRL | Qt::Key_Z, C::EditUndo},       {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, C::EditRedo},
        {Qt::CTRL | Qt::Key_X, C::EditCut},        {Qt::CTRL | Qt::Key_C, C::EditCopy},
        {Qt::CTRL | Qt::Key_V, C::EditPaste},      {Qt::CTRL | Qt::Key_G, C::EditSnapToGrid},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus), C::ViewZoomIn},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus), C::ViewZoomOut},
        {Qt::CTRL | Qt::Key_W, C::ViewFitWindow},  {Qt::CTRL | Qt::Key_L, C::ImageTurnLeft},
        {Qt::CTRL | Qt::Key_R, C::ImageTurnRight}, {Qt::Key_F1, C::HelpContents},
        {Qt::SHIFT | Qt::Key_F1, C::HelpStep},
    };
    for (const auto& c : cases) {
        // Each combination is sent to the window and must run its command exactly once.
        QTest::keyClick(&f, c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_EQ(runs[c.command], 1) << CommandInfo(c.command).Name;
    }
    // Snap to grid is checkable: a single Ctrl+G leaves it checked.
    EXPECT_TRUE(f.CommandChecked(C::EditSnapToGrid)) << "Ctrl+G toggled the check mark";
    int withShortcut = 0;
    for (const TCommandInfo& info : CommandTable()) withShortcut += !info.Shortcut.isEmpty();
    // Counting the table's shortcuts makes the test fail if a shortcut is added to the table
    // without a case here.
    EXPECT_EQ(int(std::size(cases)), withShortcut) << "every shortcut of the table is tried";
}

TEST_F(MainWindow, ACommandStartedWhileAnotherRunsIsRefused) {
    TMainForm& f = show();
    f.AddFactsProvider(everythingThere);
    int opened = 0, saved = 0;
    f.SetCommandHandler(C::FileOpen, [&] { ++opened; });
    f.SetCommandHandler(C::FileSave, [&] {
        ++saved;
        // While saving, the progress display runs the event loop: the user presses Ctrl+O and
        // picks "&Öffnen..." from the menu.
        QTimer::singleShot(0, [&] {
            QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
            f.Action(C::FileOpen)->trigger();
        });
        bool abort = false;
        for (short p : {0, 50, 100}) f.ProgressHook(nullptr, p, abort, {});
    });
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved, 1);
    // Both the shortcut and the menu action were refused, not queued, because the count is still 0
    // after the save has returned.
    EXPECT_EQ(opened, 0);
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened, 1) << "once the save has returned, the command runs";
}

TEST_F(MainWindow, ACommandWithoutItsWindowStaysDisabled) {
    TMainForm& f = show();
    f.AddFactsProvider(everythingThere);
    // FilePrint has no handler yet, so its action is disabled and ExecuteCommand refuses it, even
    // though every fact is set.
    EXPECT_FALSE(f.Action(C::FilePrint)->isEnabled());
    EXPECT_FALSE(f.ExecuteCommand(C::FilePrint));
    int printed = 0;
    f.SetCommandHandler(C::FilePrint, [&] { ++printed; });
    // Installing a handler is enough to enable the action.
    EXPECT_TRUE(f.Action(C::FilePrint)->isEnabled());
    EXPECT_TRUE(f.ExecuteCommand(C::FilePrint));
    EXPECT_EQ(printed, 1);
    // The frame's own commands work from the start.
    for (C id : {C::FileExit, C::HelpAbout, C::ViewClassic}) EXPECT_TRUE(f.Action(id)->isEnabled()) << CommandInfo(id).Name;
}

TEST_F(MainWindow, TheCaptionNamesTheLayoutInTheLayoutSteps) {
    TMainForm& f = show();
    TCommandFacts facts;
    // The provider copies from the local facts, so each case can change them before UpdateCommands
    // asks for them again.
    f.AddFactsProvider([&](TCommandFacts& to) {
        to.LayoutPresent = facts.LayoutPresent;
        to.LayoutFileName = facts.LayoutFileName;
    });
    // In these cases steps 1 and 20 show no name, while steps 3, 9 and 19 show the file part of
    // the path. With no layout present no name is shown, even at step 3.
    const struct { int step; bool layout; const char* file; const char* caption; } cases[] = {
        {1, true, "/home/anna/Urlaub.qlt", "Lumenquiltworks 98 Light"},
        {3, true, "/home/anna/Urlaub.qlt", "Lumenquiltworks 98 Light - Urlaub.qlt"},
        {9, true, "(Neu1)", "Lumenquiltworks 98 Light - (Neu1)"},
        {19, true, "/home/anna/", "Lumenquiltworks 98 Light - (Neu)"},  // no name part: the unnamed-layout word
        {20, true, "", "Lumenquiltworks 98 Light"},
        {3, false, "/home/anna/Urlaub.qlt", "Lumenquiltworks 98 Light"},
    };
    for (const auto& c : cases) {
        facts.LayoutPresent = c.layout;
        facts.LayoutFileName = QString::fromUtf8(c.file);
        f.SetCurrentStep(c.step);
        // The caption is worked out again only when UpdateCommands runs after the step and facts
        // change.
        f.UpdateCommands();
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(c.caption)) << c.step << " " << c.file;
    }
}

TEST_F(MainWindow, ClosingAsksWhatItMustAndWritesTheConfiguration) {
    TMainForm& f = show();
    ScriptedSink sink;
    TCommandFacts state;
    f.AddFactsProvider([&](TCommandFacts& to) {
        to.Printing = state.Printing;
        to.LayoutPresent = state.LayoutPresent;
        to.Modified = state.Modified;
        to.LayoutFileName = state.LayoutFileName;
    });
    int layoutQuestions = 0, written = 0;
    bool letLayoutGo = false;
    // Returning false stands for a cancelled save question, and that stops the close.
    f.OnQuerySaveLayout = [&] {
        ++layoutQuestions;
        return letLayoutGo;
    };
    f.OnWriteConfiguration = [&] { ++written; };
    std::vector<std::pair<int, bool>> poolAnswers;
    const bool modified[] = {true, true, false};
    // The first two pools report changes and the third does not, so only two pool questions are
    // expected.
    for (int i = 0; i < 3; ++i)
        f.PoolQuestions[size_t(i)] = {[&modified, i] { return modified[i]; }, [&poolAnswers, i](bool write) { poolAnswers.emplace_back(i, write); }};

    state.Printing = true;  // while the layout prints: refused with text 1086
    EXPECT_FALSE(f.close());
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], LangString(1086));

    // Reset every fact: now a modified layout makes close ask the layout's save question first,
    // and cancelling it writes no configuration.
    state = {};
    state.LayoutPresent = state.Modified = true;
    EXPECT_FALSE(f.close()) << "the save question was cancelled";
    EXPECT_EQ(layoutQuestions, 1);
    EXPECT_EQ(written, 0);

    letLayoutGo = true;
    sink.texts.clear();
    // Yes for the first pool and No for the second: each answer reaches that pool's write
    // callback, while the unchanged third pool is neither asked nor called.
    sink.answers = {lqp::MsgAnswer::Yes, lqp::MsgAnswer::No};
    EXPECT_TRUE(f.close());
    EXPECT_EQ(layoutQuestions, 2);
    EXPECT_EQ(sink.texts, (std::vector<QString>{LangString(1006), LangString(1007)}));
    EXPECT_EQ(poolAnswers, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}}));
    // The configuration is written once, only by the close that went through.
    EXPECT_EQ(written, 1);
}

TEST_F(MainWindow, ExitClosesTheWindowAfterTheCommand) {
    TMainForm& f = show();
    int written = 0;
    f.OnWriteConfiguration = [&] { ++written; };
    // The File menu is looked up by its object name, and its German title is checked.
    QMenu* file = f.menuBar()->findChild<QMenu*>(QStringLiteral("MMFile"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), QStringLiteral("&Datei"));
    f.Action(C::FileExit)->trigger();
    // The window closes after the command returns, so its visibility is polled rather than checked
    // at once.
    QTRY_VERIFY(!f.isVisible());
    EXPECT_EQ(written, 1);
}

TEST_F(MainWindow, AFirstStartIsMaximizedAnd639By479WhenRestored) {
    form = std::make_unique<TMainForm>();
    TMainForm& f = *form;
    // An empty placement, as on a first start, makes the window maximized.
    f.ApplyWindowPlacement(TWindowPlacement{});
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(f.isMaximized());
    // The placement reports position 0,0, the restored size 639 by 479 and the maximized flag.
    EXPECT_EQ(f.WindowPlacement(), (TWindowPlacement{0, 0, 639, 479, true}));
    EXPECT_EQ(f.normalGeometry().size(), QSize(639, 479)) << "the size the window restores to";
    f.showNormal();
    QTRY_VERIFY(!f.isMaximized());
    const TWindowPlacement normal{40, 30, 800, 600, false};
    // A stored normal placement is applied and read back unchanged.
    f.ApplyWindowPlacement(normal);
    EXPECT_EQ(f.WindowPlacement(), normal);
}

TEST_F(MainWindow, TheFirstLayoutOnTheCommandLineIsOpened) {
    // The first argument ending in .qlt, in any letter case, is chosen, and options and other
    // files are passed over. notes.qlt.txt does not end in .qlt, so the third case gives an empty
    // string.
    const struct { QStringList args; const char* layout; } cases[] = {
        {{"/data/a.qlt", "/data/b.qlt"}, "/data/a.qlt"},
        {{"--lang", "en", "foto.jpg", "/data/GROSS.QLT"}, "/data/GROSS.QLT"},
        {{"notes.qlt.txt", "bild.jpg"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TMainForm::LayoutFromArguments(c.args), QString::fromUtf8(c.layout));

    form = std::make_unique<TMainForm>();
    QStringList opened;
    form->OnOpenLayoutFile = [&](const QString& path) {
        opened << path;
        return true;
    };
    // The layout is only remembered here; it is opened when the window is shown, and just once.
    form->SetCommandLineLayout(TMainForm::LayoutFromArguments({"/data/a.QLT", "/data/b.qlt"}));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(opened, QStringList{"/data/a.QLT"});
    // The tip for the main window is one of its tip texts.
    EXPECT_TRUE(form->TipText() == LangString(TipId(kMainFormTag, 0)) || form->TipText() == LangString(TipId(kMainFormTag, 1)));
    EXPECT_FALSE(form->TipText().isEmpty());
}

TEST_F(MainWindow, HintsGoToTheFirstPanelAndWidenIt) {
    TMainForm& f = show();
    f.SetHintText(QStringLiteral("Bereit"));
    // The hint is shown with two leading spaces.
    EXPECT_EQ(f.MainStatusBar()->HintShown(), QStringLiteral("  Bereit"));
    EXPECT_EQ(f.MainStatusBar()->PanelRect(0).width(), TMainStatusBar::kHintWidth);
    QStatusTipEvent tip(f.Action(C::FileNew)->statusTip());
    QApplication::sendEvent(&f, &tip);
    EXPECT_EQ(f.MainStatusBar()->HintShown(), QStringLiteral("  Beginnt ein neues Layout"));
    // A plain hint keeps panel 0 at kHintWidth, while a status tip widens it to the whole bar.
    EXPECT_EQ(f.MainStatusBar()->PanelRect(0).width(), f.MainStatusBar()->width());
    QStatusTipEvent none{QString()};
    // An empty status tip brings back the hint that was set before.
    QApplication::sendEvent(&f, &none);
    EXPECT_EQ(f.MainStatusBar()->HintShown(), QStringLiteral("  Bereit"));

    f.SetStatusText(QStringLiteral("Bild wird geladen..."));
    EXPECT_EQ(f.MainStatusBar()->StatusText(), QStringLiteral("Bild wird geladen..."));
    f.SetActivity(2, true);
    f.SetActivity(4, true);
    // With activities 2 and 4 both on, the icon is Print; once 2 is off the icon is PCCard.
    EXPECT_EQ(f.MainStatusBar()->Icon(), TStatusIcon::Print);
    f.SetActivity(2, false);
    EXPECT_EQ(f.MainStatusBar()->Icon(), TStatusIcon::PCCard);
}

TEST_F(MainWindow, SlotsTakeOneWindowEachAndKeepTheOneTheyGiveBack) {
    TMainForm& f = show();
    auto* first = new QLabel(QStringLiteral("Willkommen"));
    auto* second = new QLabel(QStringLiteral("Vorschau"));
    // A panel put into the empty slot returns nullptr and is shown inside the main window.
    EXPECT_EQ(f.SetLayoutPanel(first), nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->window(), &f);
    // Each swap returns the panel that was there before and hides it.
    EXPECT_EQ(f.SetLayoutPanel(second), first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    QPointer<QLabel> kept(first);
    // Events are processed so that any pending deletion would run; the pointer staying set shows
    // the panel still exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(kept.isNull()) << "a window taken out of its slot is kept for its next turn";
    EXPECT_EQ(f.SetLayoutPanel(first), second);
    EXPECT_TRUE(first->isVisible());
    // Three pool bar tabs exist, and index 3 gives nullptr.
    for (int tab = 0; tab < 3; ++tab) EXPECT_NE(f.PoolBarTab(tab), nullptr);
    EXPECT_EQ(f.PoolBarTab(3), nullptr);
}

// In the modern control (step 9) each tool bar shows exactly when its item is ticked.
TEST_F(MainWindow, ToolBarsFollowTheirItemsInTheModernControl) {
    TMainForm& f = show();
    const auto bar = [&](const char* name) { return f.findChild<QToolBar*>(QLatin1String(name)); };
    f.SetCurrentStep(9);
    // At step 9 all three bars start hidden.
    for (const char* name : {"MainToolbar", "FrameToolbar", "DetailsToolbar"}) EXPECT_FALSE(bar(name)->isVisible()) << name;
    QMenu* toolbars = f.findChild<QMenu*>(QStringLiteral("MMToolbars"));
    // The toolbar menu is visible at step 9 and hidden again at step 3.
    EXPECT_TRUE(toolbars->menuAction()->isVisible());
    f.Action(C::ViewToolbarStandard)->trigger();
    f.Action(C::ViewToolbarDetails)->trigger();
    EXPECT_TRUE(bar("MainToolbar")->isVisible());
    EXPECT_FALSE(bar("FrameToolbar")->isVisible());
    EXPECT_TRUE(bar("DetailsToolbar")->isVisible());
    // Leaving step 9 hides the bars even though their items are still ticked.
    f.SetCurrentStep(3);
    EXPECT_FALSE(bar("MainToolbar")->isVisible());
    EXPECT_FALSE(toolbars->menuAction()->isVisible());
}

TEST_F(MainWindow, TheDetailsBarShowsTheCurrentArea) {
    TMainForm& f = show();
    std::optional<TAreaFacts> area;
    std::optional<QRectF> bounds;
    f.AddFactsProvider([&](TCommandFacts& to) {
        to.LayoutPresent = true;
        to.Area = area;
        to.SelectionBounds = bounds;
    });
    f.SetCurrentStep(9);
    f.Action(C::ViewToolbarDetails)->trigger();
    auto* left = f.findChild<QDoubleSpinBox*>(QStringLiteral("SEAreaLeftEdt"));
    auto* right = f.findChild<QDoubleSpinBox*>(QStringLiteral("SEAreaWidthEdt"));
    auto* notebook = f.findChild<QStackedWidget*>(QStringLiteral("Notebook"));
    auto* stretch = f.findChild<QLabel*>(QStringLiteral("SESizeLabel"));
    f.UpdateCommands();
    // With neither an area nor a selection bounds, the edit fields are disabled and the size label
    // shows text 1304.
    EXPECT_FALSE(left->isEnabled());
    EXPECT_EQ(stretch->text(), LangString(1304));

    area = TAreaFacts{TAreaFacts::Text, 2, 3, 4.5f, 1};
    f.UpdateCommands();
    EXPECT_TRUE(left->isEnabled());
    EXPECT_DOUBLE_EQ(left->value(), 2);
    // With these facts the first field shows 2 and the second shows 6.5, which is 2 plus the 4.5
    // in the facts.
    EXPECT_DOUBLE_EQ(right->value(), 6.5);
    // A Text area brings the notebook page named Text to the front.
    EXPECT_EQ(notebook->currentWidget()->objectName(), QStringLiteral("Text"));

    area.reset();
    bounds = QRectF(1, 1, 10, 5);
    f.UpdateCommands();
    EXPECT_TRUE(left->isEnabled());
    // Without an area the selection bounds fill the fields: a left edge of 1 plus a width of 10
    // gives 11 in the second field, and the angle field stays disabled.
    EXPECT_DOUBLE_EQ(right->value(), 11);
    EXPECT_FALSE(f.findChild<QSpinBox*>(QStringLiteral("SEAreaAngleEdt"))->isEnabled());
}

}  // namespace
