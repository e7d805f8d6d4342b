/*
 * Builds and runs the program's main window. The constructor lays out the layout, pool and step
 * slots, the menus, the tool bars and the status bar, then takes the global progress hook and
 * installs an application-wide key filter. Slot windows are swapped by PutIntoSlot, which parks
 * the window it displaces under a hidden store widget. ExecuteCommand and RunAsCommand share
 * FCommandDepth through TCommandScope, so only one command runs at a time, and UpdateCommands then
 * recomputes every action from Facts and its providers. The first show translates the forms and
 * reads the configuration; closeEvent runs CloseQuery and the configuration write before it
 * accepts.
 */
#include "shell/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QTabWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "imaging/LQProgress.h"
#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "platform/MessageSink.h"
#include "shell/LQLangForm.h"
#include "shell/MainStatusBar.h"
#include "shell/ProgressDlg.h"
#include "shell/Splash.h"
#include "shell/StepForm.h"
#include "shell/VideoCommand.h"

namespace {

// The first TMainForm built claims this pointer and the progress hook; a later one takes neither,
// and a destructor clears both only when its own window holds them.
TMainForm* gMainForm = nullptr;

// Shows a message box with the given icon and only an Ok button; the call returns once the box is
// answered.
void showText(const QString& text, lqp::MsgIcon icon) {
    lqp::showMessage(text.toStdString(), {}, icon, lqp::MsgButtons::Ok);
}

QWidget* panel(QWidget* parent, const char* name) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Installs a vertical layout with no margins and no spacing on w, so that a child fills the whole
// region.
QVBoxLayout* tightColumn(QWidget* w) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

// UpdateCaption uses these steps, together with step 9, as the steps whose caption names the
// layout file.
bool stepWithTabs(int step) { return step == 3 || step == 6 || step == 8 || step == 19 || step == 20; }

}  // namespace

TMainForm* MainForm() { return gMainForm; }

// The order matters: the choice is recorded before the library loads, Qt's translation follows the
// loaded catalog's language code, and the model words are read last. If loading fails, nothing
// after it runs.
bool LoadProgramLanguage(const QString& choice) {
    SetLanguageChoice(choice);
    if (!LoadLanguageLibrary()) return false;
    InstallQtTranslations(LanguageCodeOfCatalog(LanguageLibraryPath()));
    TakeModelWordsFromLanguage();
    return true;
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    FormCreate();
}

TMainForm::~TMainForm() {
    // The windows in the slots run their hide handlers (which update the commands) while the
    // main window is still whole, not from the base class's destructor.
    hide();
    // The filter goes first, so that eventFilter is never called on a window whose members are
    // being destroyed.
    qApp->removeEventFilter(this);
    // Pops the wait cursor that SetBusy(true) pushed, so that it does not outlive the window.
    if (FBusy) QApplication::restoreOverrideCursor();
    if (gMainForm == this) {
        SetProgressHook({});
        gMainForm = nullptr;
    }
}

// The progress dialog exists before the hook is installed, because DisplayProgress may show it
// from the first callback. UpdateCommands runs last, once the frame handlers are in place.
void TMainForm::FormCreate() {
    InitShellResources();
    setObjectName(QStringLiteral("MainForm"));
    setProperty(kTagProperty, kMainFormTag);
    setWindowTitle(kMainCaption);
    setWindowIcon(ProgramIcon());
    setMinimumSize(600, 450);
    resize(639, 479);

    BuildRegions();
    BuildMenus();
    BuildToolbars();
    InstallFrameHandlers();
    InstallStepSwitches();
    InstallVideoCommand(*this);
    FProgressDlg = new TProgressDlg(this);
    // Cancel in the dialog sets the same abort flag that ProgressHook polls on its next call.
    FProgressDlg->OnCancel = [this] { RequestAbort(); };

    if (!gMainForm) {
        gMainForm = this;
        // The adapter reorders the arguments: ProgressHook takes the abort flag before the text.
        SetProgressHook([this](TLQDib* sender, short percent, const QString& text, bool& abort) {
            ProgressHook(sender, percent, abort, text);
        });
    }
    // An application-wide filter lets KeyPreview see keys sent to any child of this window before
    // the child handles them.
    qApp->installEventFilter(this);
    UpdateCommands();
}

// --- regions -------------------------------------------------------------------------------

void TMainForm::BuildRegions() {
    // The client is a column: a row holding the stretching layout bar and the fixed 300-pixel work
    // bar, with the help bar below it. The work bar splits its height 3:2 between the pool bar and
    // the step bar.
    auto* client = panel(this, "ClientArea");
    auto* column = tightColumn(client);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row, 1);

    FLayoutBar = panel(client, "LayoutBar");
    tightColumn(FLayoutBar);
    FLayoutBar->setMinimumSize(200, 200);
    row->addWidget(FLayoutBar, 1);

    FWorkBar = panel(client, "WorkBar");
    FWorkBar->setFixedWidth(300);
    auto* work = tightColumn(FWorkBar);
    row->addWidget(FWorkBar);

    FPoolBar = panel(FWorkBar, "PoolBar");
    auto* pool = tightColumn(FPoolBar);
    FStepCtrlPanel = panel(FPoolBar, "StepCtrlPanel");
    auto* strip = new QHBoxLayout(FStepCtrlPanel);
    strip->setContentsMargins(4, 2, 4, 2);
    FStepControl = new QTabBar(FStepCtrlPanel);
    FStepControl->setObjectName(QStringLiteral("StepControl"));
    FStepControl->setExpanding(true);  // the tabs share the strip's width
    FStepControl->setDrawBase(false);
    // These German captions are only placeholders until FormShow replaces them with the catalog's
    // texts.
    for (const char* caption : {"Bilder", "Texte", "Details", "Arrangement", "Reihenfolge"}) FStepControl->addTab(QString::fromUtf8(caption));
    FModernButton = new QToolButton(FStepCtrlPanel);
    FModernButton->setObjectName(QStringLiteral("BitBtn1"));
    FModernButton->setProperty(kTagProperty, 213);
    FModernButton->setIcon(ToolIcon(QStringLiteral("modern")));
    FModernButton->setToolTip(QStringLiteral("Moderne Steuerung"));
    strip->addWidget(FStepControl, 1);
    strip->addWidget(FModernButton);
    pool->addWidget(FStepCtrlPanel);
    FStepCtrlPanel->hide();
    FPoolSlot = panel(FPoolBar, "PoolSlot");
    tightColumn(FPoolSlot);
    pool->addWidget(FPoolSlot, 1);
    work->addWidget(FPoolBar, 3);

    FStepBar = panel(FWorkBar, "StepBar");
    auto* step = tightColumn(FStepBar);
    FStepSlot = panel(FStepBar, "StepSlot");
    tightColumn(FStepSlot);
    step->addWidget(FStepSlot, 1);
    FAbortButton = new QPushButton(StatusIcon(TStatusIcon::Abort), QString(), FStepBar);
    FAbortButton->setObjectName(QStringLiteral("AbortButton"));
    FAbortButton->setProperty(kTagProperty, 214);
    FAbortButton->setToolTip(QStringLiteral("Laufende Aktion unterbrechen "));
    FAbortButton->setEnabled(false);
    FAbortButton->hide();
    // The abort flag is set in every case; only while the glyph is the print icon does the button
    // also call OnAbortPrint.
    connect(FAbortButton, &QPushButton::clicked, this, [this] {
        RequestAbort();
        if (FAbortGlyph == TStatusIcon::Print && OnAbortPrint) OnAbortPrint();
    });
    step->addWidget(FAbortButton);
    work->addWidget(FStepBar, 2);

    // The tip line: white, 16-pixel font; it stays hidden after start-up, but ShowTip keeps
    // its text current.
    FHelpBar = panel(client, "HelpBar");
    auto* tipRow = new QHBoxLayout(FHelpBar);
    FTipLabel = new QLabel(FHelpBar);
    FTipLabel->setObjectName(QStringLiteral("Tiplabel"));
    QFont tipFont = FTipLabel->font();
    tipFont.setPixelSize(16);
    FTipLabel->setFont(tipFont);
    FTipLabel->setWordWrap(true);
    tipRow->addWidget(FTipLabel);
    FHelpBar->setAutoFillBackground(true);
    QPalette white = FHelpBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    FHelpBar->setPalette(white);
    FHelpBar->hide();
    column->addWidget(FHelpBar);

    // A hidden parent for the slot windows that are not shown, so that they stay owned by this
    // window and are deleted with it.
    FFormStore = panel(this, "FormStore");
    FFormStore->hide();

    setCentralWidget(client);
    FStatusBar = new TMainStatusBar(this);
    setStatusBar(FStatusBar);
}

// If panel is already current, returns it and changes nothing. Otherwise the previous window is
// hidden, taken out of the slot's layout and parked in FFormStore. A null panel leaves the slot
// empty. Because current is a QPointer, a deleted window reads as null. Example: the slot shows A
// and B is put in: A is hidden and parked, B is shown, and A is returned.
QWidget* TMainForm::PutIntoSlot(QWidget* slot, QPointer<QWidget>& current, QWidget* panel) {
    QWidget* previous = current;
    if (previous == panel) return previous;
    if (previous) {
        previous->hide();
        slot->layout()->removeWidget(previous);
        previous->setParent(FFormStore);  // kept for its next turn
    }
    current = panel;
    if (panel) {
        panel->setParent(slot);
        slot->layout()->addWidget(panel);
        panel->show();
    }
    return previous;
}

// The three setters differ only in the slot widget and the pointer that tracks its window.
QWidget* TMainForm::SetLayoutPanel(QWidget* p) { return PutIntoSlot(FLayoutBar, FLayoutPanel, p); }
QWidget* TMainForm::SetPoolPanel(QWidget* p) { return PutIntoSlot(FPoolSlot, FPoolPanel, p); }
QWidget* TMainForm::SetStepPanel(QWidget* p) { return PutIntoSlot(FStepSlot, FStepPanel, p); }

// --- commands ------------------------------------------------------------------------------

void TMainForm::SetCommandHandler(TMainCommand id, std::function<void()> handler) {
    // UpdateCommands follows because an action can only be enabled while its handler is set.
    FHandlers[size_t(id)] = std::move(handler);
    UpdateCommands();
}

// Stores the handler under (id, kind) and installs one dispatcher as the command's handler. The
// dispatcher looks the kind up when it runs, not when it is installed. Example: zoom is registered
// for kinds A and B; while FLayoutKind is B, B's handler runs; for a kind without a handler,
// nothing runs.
void TMainForm::SetLayoutCommandHandler(TMainCommand id, int layoutKind, std::function<void()> handler) {
    FLayoutHandlers[{id, layoutKind}] = std::move(handler);
    SetCommandHandler(id, [this, id] {
        const auto it = FLayoutHandlers.find({id, FLayoutKind});
        if (it != FLayoutHandlers.end() && it->second) it->second();
    });
}

bool TMainForm::ExecuteCommand(TMainCommand id) {
    QAction* action = Action(id);
    // The depth is checked before the enabled state, so a running command always causes a beep; a
    // disabled command or one without a handler fails silently.
    if (FCommandDepth > 0) {
        QApplication::beep();  // another command runs (its progress, dialog or drag loop)
        return false;
    }
    if (!action->isEnabled() || !FHandlers[size_t(id)]) return false;
    return RunAsCommand(FHandlers[size_t(id)]);
}

// The scope sits in its own block, so the depth is back to zero before UpdateCommands. The result
// is true whenever run was called, whatever it did. If run throws, the scope still restores the
// depth.
bool TMainForm::RunAsCommand(const std::function<void()>& run) {
    if (FCommandDepth > 0) {
        QApplication::beep();  // another command runs (its progress, dialog or drag loop)
        return false;
    }
    {
        TCommandScope running(*this);
        run();
    }
    UpdateCommands();
    return true;
}

bool TMainForm::CommandChecked(TMainCommand id) const { return Action(id)->isChecked(); }

void TMainForm::SetCommandChecked(TMainCommand id, bool checked) {
    Action(id)->setChecked(checked);
    // The enabling rules may read check states, so every action is recomputed.
    UpdateCommands();
}

void TMainForm::AddFactsProvider(std::function<void(TCommandFacts&)> provider) {
    FFactsProviders.push_back(std::move(provider));
    UpdateCommands();
}

// The form's own state comes first; the providers then run in the order they were added, so a
// later one can overwrite a field an earlier one set.
TCommandFacts TMainForm::Facts() const {
    TCommandFacts f;
    f.Step = FStep;
    f.LayoutSlot = FLayoutKind;
    f.PoolSlot = FPoolKind;
    f.ScannerAvailable = FScannerAvailable;
    // A hidden "Auswahl" (page and arrange steps) is still pressed through "Objekt zu&weisen".
    if (TStepForm* form = CurrentStepForm()) f.TakeButtonEnabled = form->TakeButton()->isEnabled();
    for (const auto& provide : FFactsProviders) provide(f);
    return f;
}

void TMainForm::UpdateCommands() {
    // The step form first: "Objekt zu&weisen" mirrors its "Auswahl".
    if (TStepForm* form = CurrentStepForm()) form->Refresh();
    UpdateCaption();
    const TCommandFacts facts = Facts();
    for (const TCommandInfo& info : CommandTable()) {
        QAction* action = Action(info.Id);
        action->setVisible(CommandVisible(info.Id, facts));
        // "Objekt zu&weisen" mirrors the step form's "Auswahl" only in the steps that have one.
        if (info.Id == TMainCommand::LayoutAssign && !(facts.Step == 2 || facts.Step == 3 || facts.Step == 6 ||
                                                       facts.Step == 19 || facts.Step == 20))
            continue;
        // An action is enabled only when it has a handler and its rule in the table agrees.
        action->setEnabled(FHandlers[size_t(info.Id)] && CommandEnabled(info.Id, facts));
    }
    // The separator appears and disappears with the classic-view item.
    if (FClassicSeparator) FClassicSeparator->setVisible(Action(TMainCommand::ViewClassic)->isVisible());
    for (const auto& [menu, qmenu] : FMenus)
        if (menu == TMainMenu::Toolbars) qmenu->menuAction()->setVisible(facts.Step == 9);
    // History entries are numbered from 1; they are enabled exactly while an opener is installed.
    for (int n = 1; n <= FHistory->Count(); ++n) FHistory->Entry(n)->setEnabled(bool(OnOpenLayoutFile));
    UpdateActivityIcon(facts);
    UpdateToolbars(facts);
    UpdateDetails(facts);
}

// The view items get empty handlers only so that UpdateCommands, which needs a handler before it
// enables an action, can enable them.
void TMainForm::InstallFrameHandlers() {
    // "&Beenden" closes once the command has returned, so that the close query runs outside it.
    FHandlers[size_t(TMainCommand::FileExit)] = [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); };
    FHandlers[size_t(TMainCommand::HelpAbout)] = [this] { ShowAboutBox(); };
    // The check marks toggle with the action itself; the step machine adds the switch of
    // control to the classic item.
    for (TMainCommand id : {TMainCommand::ViewClassic, TMainCommand::ViewToolbarStandard, TMainCommand::ViewToolbarFrame,
                            TMainCommand::ViewToolbarDetails})
        FHandlers[size_t(id)] = [] {};
}

void TMainForm::ShowAboutBox() {
    // The box is translated before exec, so it shows the current language.
    auto* box = new TAboutBox(this);
    TranslateForm(box);
    box->exec();
    box->deleteLater();  // a nested loop may still deliver events to it
}

// --- status bar and progress -----------------------------------------------------------------

int TMainForm::ProgressValue() const { return FProgress; }

// Only sets the flag; the running operation sees it at its next ProgressHook call.
void TMainForm::RequestAbort() { FAbort = true; }

void TMainForm::SetAbortButtonGlyph(TStatusIcon icon) {
    FAbortGlyph = icon;
    FAbortButton->setIcon(StatusIcon(icon));
}

// FProgress is updated before any display takes the value, so ProgressHook's threshold also holds
// while printing. The printing window comes first, then the status bar if visible, else the
// dialog. With the status bar visible, a last call still sets its value; otherwise it only hides
// the dialog.
void TMainForm::DisplayProgress(int percent, bool last) {
    FProgress = percent;
    if (OnPrintingProgress && OnPrintingProgress(percent)) return;
    if (FStatusBar->isVisible()) {
        FStatusBar->SetProgress(percent);
    } else if (last) {
        FProgressDlg->hide();
    } else {
        FProgressDlg->SetProgress(percent);
        FProgressDlg->show();
    }
}

// abort starts as true while the window or the application is closing. Below 5, a new run starts:
// the flag is reset, the busy state is set unless saving or printing, and 0 is shown. Above 99,
// the run ends. In between, the display moves only past the last value plus 5. Example: FProgress
// 10; 15 changes nothing, 16 is displayed.
void TMainForm::ProgressHook(TLQDib*, short percent, bool& abort, const QString&) {
    abort = FClosing || QCoreApplication::closingDown();
    const TCommandFacts facts = Facts();
    if (percent < 5) {
        FAbort = false;
        if (!facts.Saving && !facts.Printing) SetBusy(true);
        DisplayProgress(0, false);
        QCoreApplication::processEvents();
    } else if (percent > 99) {
        DisplayProgress(percent, true);
        SetBusy(false);
        QCoreApplication::processEvents();
    } else if (percent > FProgress + 5) {
        DisplayProgress(percent, false);
        QCoreApplication::processEvents();
    }
    // The button, Escape or the dialog's Cancel may set FAbort inside the processEvents calls
    // above, so it is read after them.
    if (FAbort) {
        // A print job on its own thread is stopped through its job, not through this flag.
        if (facts.Printing) abort = abort || !facts.PrintThreaded;
        else abort = true;
    }
}

// The wait cursor is pushed once per busy period, so the single restore when it ends balances it.
// Turning busy off also clears the status text, the progress and the abort button, and hides the
// dialog.
void TMainForm::SetBusy(bool on) {
    if (on) {
        if (!FBusy) QApplication::setOverrideCursor(Qt::WaitCursor);
        FBusy = true;
        FAbortButton->setEnabled(true);
        FAbortButton->show();
        FAbort = false;
        return;
    }
    if (FBusy) QApplication::restoreOverrideCursor();
    FBusy = false;
    SetStatusText(QString());
    FProgress = 0;
    FStatusBar->SetProgress(0);
    FAbortButton->setEnabled(false);
    FAbortButton->hide();
    FProgressDlg->hide();
}

void TMainForm::SetStatusText(const QString& text) { FStatusBar->SetStatusText(text); }

void TMainForm::SetHintText(const QString& text) { FStatusBar->SetDefaultHint(text); }

// Only bits 0 to 4 are kept; any other bit is ignored. Example: bit 2 on sets the mask value 4.
void TMainForm::SetActivity(int bit, bool on) {
    if (bit < 0 || bit > 4) return;
    if (on) FActivity |= 1u << bit;
    else FActivity &= ~(1u << bit);
    UpdateActivityIcon(Facts());
}

void TMainForm::UpdateActivityIcon(const TCommandFacts& facts) {
    FStatusBar->SetIcon(ActivityIconFor(facts.Saving, facts.Printing, FActivity));
}

// --- tips and caption ------------------------------------------------------------------------

void TMainForm::ShowTip(int tag) {
    // Collects up to five tips for the tag, stopping at the first empty one, and picks one at
    // random. Example: tips 0 and 1 exist and tip 2 is empty, so one of the two is chosen.
    QStringList tips;
    for (int n = 0; n < 5; ++n) {
        const QString tip = LangString(TipId(tag, n));
        if (tip.isEmpty()) break;
        tips << tip;
    }
    if (tips.isEmpty()) return;
    // LangString has turned every "#" into a line break and swallowed the blank after it.
    const QString tip = tips[int(QRandomGenerator::global()->bounded(quint32(tips.size())))];
    if (!tip.isEmpty()) FTipLabel->setText(tip);
}

QString TMainForm::TipText() const { return FTipLabel->text(); }

// Only in the steps with tabs and in step 9, and only when a layout with a file name is present,
// is " - name" appended. A path whose last part is empty gives the model's NewWord in parentheses
// instead. The title is set only when it changes.
void TMainForm::UpdateCaption() {
    QString caption = kMainCaption;
    const TCommandFacts facts = Facts();
    if (stepWithTabs(facts.Step) || facts.Step == 9) {
        if (facts.LayoutPresent && !facts.LayoutFileName.isEmpty()) {
            const QString name = QFileInfo(facts.LayoutFileName).fileName();
            caption += name.isEmpty() ? QStringLiteral(" - (") + ModelSettings().NewWord + QLatin1Char(')')
                                      : QStringLiteral(" - ") + name;
        }
    }
    if (windowTitle() != caption) setWindowTitle(caption);
}

// --- keyboard --------------------------------------------------------------------------------

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses and releases are looked at; answering false lets every other event go on.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The first receiver of a key is the focus widget (or the window); a key the receiver
    // leaves goes on to its parents, which must not see it here a second time.
    if (!widget || widget->window() != this || (widget != QApplication::focusWidget() && widget != this)) return false;
    // True consumes the key before the widget sees it.
    return KeyPreview(static_cast<QKeyEvent*>(event));
}

// Escape in the progress band 6 to 94 requests an abort. Otherwise, with the layout preview shown,
// it cancels a drag if OnCancelDrag says it did. An Escape left over goes on to OnLayoutKey, which
// sees presses and releases alike and decides itself whether the key is used.
bool TMainForm::KeyPreview(QKeyEvent* event) {
    const bool down = event->type() == QEvent::KeyPress;
    if (down && event->key() == Qt::Key_Escape) {
        if (FProgress >= 6 && FProgress <= 94) {
            FAbort = true;
            return true;
        }
        if (FLayoutKind == kLayoutPreview && OnCancelDrag && OnCancelDrag()) return true;
    }
    if (down && FStep == 6 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnStepEnter) {
        OnStepEnter();
        return true;
    }
    if ((FLayoutKind == kLayoutPreview || FLayoutKind == kSinglePicture) && OnLayoutKey) return OnLayoutKey(event);
    return false;
}

// --- layouts, configuration, start and close ---------------------------------------------------

QString TMainForm::LayoutFromArguments(const QStringList& arguments) {
    // The suffix is compared without case, and the first match in argument order wins.
    for (const QString& argument : arguments)
        if (argument.toUpper().endsWith(QStringLiteral(".QLT"))) return argument;
    return {};
}

TWindowPlacement TMainForm::WindowPlacement() const {
    const bool maximized = isMaximized();
    // While maximized or minimized, the normal geometry is taken, so the saved rectangle is the
    // one the window returns to.
    const QRect r = maximized || isMinimized() ? normalGeometry() : geometry();
    return {r.x(), r.y(), r.width(), r.height(), maximized};
}

void TMainForm::ApplyWindowPlacement(const TWindowPlacement& p) {
    // The state is cleared first so that setGeometry sets the normal rectangle; the size is raised
    // to the minimum (a saved 300x200 becomes 600x450), and maximized is applied afterwards.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    setGeometry(p.Left, p.Top, std::max(p.Width, minimumWidth()), std::max(p.Height, minimumHeight()));
    if (p.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

// Kept as QPointers, so a form deleted before the first show is skipped.
void TMainForm::RegisterForm(QWidget* form) { FForms << form; }

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow runs only at the first show; later shows, after a hide or minimize, skip it.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::FormShow() {
    // A screen of 8 bits per pixel or fewer gets a warning; a translation failure is reported and
    // start-up goes on.
    if (const QScreen* s = screen(); s && s->depth() < 9)
        showText(LangString(1343) + LangString(1344) + LangString(1345), lqp::MsgIcon::Warning);
    try {
        TranslateForm(this);
        for (const QPointer<QWidget>& form : FForms)
            if (form) TranslateForm(form);
    } catch (const std::exception& e) {
        showText(QString::fromUtf8(e.what()), lqp::MsgIcon::Error);
    }
    // The step tabs and the first two zoom items take their texts even when they are empty.
    const QString tabs[] = {LangString(1087), LangString(1088), LangString(1090), LangString(1089), LangString(1095)};
    for (int i = 0; i < 5; ++i) FStepControl->setTabText(i, tabs[i]);
    FZoomBox->setItemText(0, LangString(1096));
    FZoomBox->setItemText(1, LangString(1097));
    for (int i = 0; i < FImageBarTabs->count(); ++i)
        if (const QString t = LangString(CaptionId(220 + i)); !t.isEmpty()) FImageBarTabs->setTabText(i, t);

    // The configuration is read after translation; an exception is reported and start-up still
    // continues.
    if (OnReadConfiguration) {
        try {
            OnReadConfiguration();
        } catch (const std::exception& e) {
            showText(QString::fromUtf8(e.what()), lqp::MsgIcon::Error);
        }
    }
    FHelpBar->hide();
    // Start-up always begins in step 1 with the welcome view in the layout slot.
    ShowStep(1);
    ShowLayoutPanel(kWelcomeView);

    // A layout named on the command line: the layout preview opens it when it is there.
    if (!FCommandLineLayout.isEmpty() && OnOpenLayoutFile && OnOpenLayoutFile(FCommandLineLayout)) {
        ShowTip(kMainFormTag);
        ShowStep(3);
    }
}

// A save or print in progress refuses at once. The layout question and the pool images question
// can each keep the window open; the three pool questions cannot, because their answers only go to
// Answer. A pool without a Modified callback is not asked.
bool TMainForm::CloseQuery() {
    const TCommandFacts facts = Facts();
    if (facts.Saving || facts.Printing) {
        showText(LangString(1086), lqp::MsgIcon::Information);
        return false;
    }
    if (LayoutNeedsSaving(facts) && OnQuerySaveLayout && !OnQuerySaveLayout()) return false;
    if (OnQueryPoolImages && !OnQueryPoolImages()) return false;
    const QString questions[] = {LangString(1006), LangString(1007), LangString(1008)};
    for (int i = 0; i < 3; ++i) {
        const TPoolQuestion& q = PoolQuestions[size_t(i)];
        if (!q.Modified || !q.Modified()) continue;
        const bool write = lqp::showMessage(questions[i].toStdString(), {}, lqp::MsgIcon::Question, lqp::MsgButtons::YesNo) ==
                           lqp::MsgAnswer::Yes;
        if (q.Answer) q.Answer(write);
    }
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Not while a command runs: its nested loop would go on with a closed window.
    if (FCommandDepth > 0 || !CloseQuery()) {
        event->ignore();
        return;
    }
    // While FClosing is set, ProgressHook tells every operation to abort. A write that answers
    // false clears it again and refuses the close; an exception only shows a message, and the
    // window still closes.
    FClosing = true;
    if (OnWriteConfiguration) {
        try {
            if (!OnWriteConfiguration()) {
                FClosing = false;
                event->ignore();
                return;
            }
        } catch (const std::exception&) {
            showText(LangString(1339), lqp::MsgIcon::Error);
        }
    }
    event->accept();
}
