// The program's one top-level window. It owns no document data: it holds three slots (the
// layout view, the pool window and the step form) that the other windows are put into, the
// menus and tool bars with every command, the status bar with the progress display, the file
// history, and the start-up and shutdown sequence.
//
// Commands: every command is a QAction whose handler is one function that the window
// implementing it installs (SetCommandHandler). A command without a handler stays disabled;
// with one, its enabling rule (MainCommands.h) decides, from the facts the slot windows report.
// Only one command runs at a time: a command started while another one runs (inside a nested
// event loop of the progress display, a modal dialog or a drag) is refused.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <vector>

#include "shell/DynMenu.h"
#include "shell/MainCommands.h"
#include "shell/LQIcons.h"

class QComboBox;
class QDockWidget;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class TLQDib;
class TMainStatusBar;
class TPImagesForm;
class TProgressDlg;
class TStepForm;

inline const QString kApplicationTitle = QStringLiteral("Lumenquiltworks 98");
inline const QString kMainCaption = QStringLiteral("Lumenquiltworks 98 Light");

// Loads the language catalog chosen by `choice` (a code or a catalog file; empty: the
// environment, else German) for the whole program: the texts, Qt's own translation for the
// catalog's language, and the words the document model uses. False (after the message) when
// no catalog can be loaded: the program must then end.
bool LoadProgramLanguage(const QString& choice);

// The restored window rectangle and whether the window is maximized, as the configuration
// keeps them. The defaults are a first start's.
struct TWindowPlacement {
    int Left = 0, Top = 0, Width = 639, Height = 479;
    bool Maximized = true;
    bool operator==(const TWindowPlacement&) const = default;
};

// A pool set whose changes the close query asks about: whether it was changed, and where the
// answer goes (true: write its set file at exit).
struct TPoolQuestion {
    std::function<bool()> Modified;
    std::function<void(bool write)> Answer;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- slots: the windows that the step machine shows; each call answers the previous one,
    // which is hidden and kept (not deleted) for its next turn.
    QWidget* SetLayoutPanel(QWidget* panel);
    QWidget* SetPoolPanel(QWidget* panel);
    QWidget* SetStepPanel(QWidget* panel);
    QWidget* LayoutPanel() const { return FLayoutPanel; }
    QWidget* PoolPanel() const { return FPoolPanel; }
    QWidget* StepPanel() const { return FStepPanel; }
    // The three tabs of the pool bar ("Bilder", "Texte", "Rahmen") and the pages of the
    // "Details" notebook ("Image", "Text", "Draw", "Frame"), for the windows that fill them.
    QWidget* PoolBarTab(int index) const;
    QWidget* DetailsPage(TAreaFacts::Kind page) const;

    // Makes the image pool window (owned by this window) and installs it with its commands and
    // facts (shell/UPImage.cpp).
    TPImagesForm* InstallImagePool();

    // --- the assistant's steps (MainSteps.cpp). ShowStep switches to a step (0: back to the
    // return step); it puts the step's form into the step slot and the step's pool window and
    // layout view into theirs, by the kinds of TPoolSlotKind and TLayoutSlotKind.
    void ShowStep(int step);
    void ShowPoolPanel(int kind);
    void ShowLayoutPanel(int kind);
    // The windows the slots show, by kind and by step. Once the assistant owns the slots
    // (SetAssistantSlots), a kind without a window shows an empty slot; before, such a switch
    // only records the kind and leaves the slot as it is (a window used on its own).
    void SetPoolWindow(int kind, QWidget* window);
    void SetLayoutWindow(int kind, QWidget* window);
    void SetStepForm(TStepForm* form);
    void SetAssistantSlots(bool on) { FAssistantSlots = on; }
    QWidget* PoolWindow(int kind) const;
    QWidget* LayoutWindow(int kind) const;
    TStepForm* StepForm(int step) const;
    TStepForm* CurrentStepForm() const;
    int PreviousStep() const { return FPreviousStep; }
    int LastStep() const { return FLastStep; }
    int PoolKind() const { return FPoolKind; }
    int LayoutKind() const { return FLayoutKind; }
    // Whether the current layout may be left (it is saved, or the user lets it go).
    bool QuerySaveLayout();
    QTabBar* StepTabs() const { return FStepControl; }
    QToolButton* ModernButton() const { return FModernButton; }
    // The layout slot's view was put there (`again`: it was there already): the layout
    // preview lays itself out for the step.
    std::function<void(int kind, bool again)> OnLayoutPanelShown;
    // Steps 7 and 10 to 18 belong to the single-picture view: it shows them itself.
    std::function<void(int step)> OnPictureStep;
    // Entering the start step (the image pool shows all its images again).
    std::function<void()> OnStartStep;
    // After every step switch (the layout preview hears of it).
    std::function<void()> OnStepChanged;
    // Closes the alignment palette (outside the steps with tabs).
    std::function<void()> OnClosePalette;

    // --- step and slot state (the step machine sets them)
    int CurrentStep() const { return FStep; }
    // Records a step that a window showed itself (the single-picture view): the return step
    // follows the same rule as in ShowStep.
    void SetCurrentStep(int step);
    void SetSlotKinds(int poolKind, int layoutKind);
    void SetPoolBarVisible(bool visible);
    void SetScannerAvailable(bool available) { FScannerAvailable = available; }

    // --- commands
    QAction* Action(TMainCommand id) const { return FActions[size_t(id)]; }
    void SetCommandHandler(TMainCommand id, std::function<void()> handler);
    // A command that acts on the layout slot's view (zoom, undo): each view installs its own
    // handler for its slot kind and the command runs the one of the view shown there.
    void SetLayoutCommandHandler(TMainCommand id, int layoutKind, std::function<void()> handler);
    // Runs a command's handler as its menu item would: refused (false) while another command
    // runs, when the command is disabled or has no handler.
    bool ExecuteCommand(TMainCommand id);
    bool CommandRunning() const { return FCommandDepth > 0; }
    // Runs what a step form's button or a step tab does as a command: refused (a beep, false)
    // while another one runs; the commands' states are recomputed afterwards.
    bool RunAsCommand(const std::function<void()>& action);
    // Marks a command as running for its lifetime: other windows wrap what runs a nested
    // event loop outside a command (a drag, say) in one, so that no command starts inside it.
    class TCommandScope {
    public:
        explicit TCommandScope(TMainForm& form) : FForm(form) { ++FForm.FCommandDepth; }
        ~TCommandScope() { --FForm.FCommandDepth; }
        TCommandScope(const TCommandScope&) = delete;
        TCommandScope& operator=(const TCommandScope&) = delete;
    private:
        TMainForm& FForm;
    };
    bool CommandChecked(TMainCommand id) const;
    void SetCommandChecked(TMainCommand id, bool checked);
    // A window adds what it knows to the facts (the layout preview its layout view, the image
    // pool its images, …); UpdateCommands asks every provider in the order they were added.
    void AddFactsProvider(std::function<void(TCommandFacts&)> provider);
    TCommandFacts Facts() const;
    // Recomputes the caption and the state of every command, tool bar and tool bar field.
    void UpdateCommands();

    // --- status bar and progress
    // The progress callback of every long operation on this thread: percent 0 first, 100
    // last; the display moves only in steps of more than 5 and the event loop runs once per
    // display. `abort` answers whether the operation is to stop.
    void ProgressHook(TLQDib* sender, short percent, bool& abort, const QString& text);
    void SetBusy(bool on);
    void SetStatusText(const QString& text);
    void SetHintText(const QString& text);
    void SetActivity(int bit, bool on);
    unsigned Activity() const { return FActivity; }
    int ProgressValue() const;
    bool AbortRequested() const { return FAbort; }
    void RequestAbort();
    // The abort button's glyph: with the print icon, the button also stops the job at the
    // printer (OnAbortPrint).
    void SetAbortButtonGlyph(TStatusIcon icon);
    TMainStatusBar* MainStatusBar() const { return FStatusBar; }
    QPushButton* AbortButton() const { return FAbortButton; }
    // The printing window takes the progress while it is shown (answers false when hidden).
    std::function<bool(int percent)> OnPrintingProgress;
    std::function<void()> OnAbortPrint;

    // --- tips and caption
    void ShowTip(int tag);
    QString TipText() const;
    void UpdateCaption();

    // --- keyboard: the layout slot's view gets every key first (answers whether it used it);
    // Enter in step 6 applies the area measures; Escape cancels a drag of the layout view.
    std::function<bool(QKeyEvent* event)> OnLayoutKey;
    std::function<void()> OnStepEnter;
    // A field of the "Details" tool bar was left (or Enter typed in it): its value for the
    // current area, or the selection's position; `keepRatio` is "Verhältnis erhalten".
    std::function<void(TAreaMeasure field, double value, bool keepRatio)> OnAreaMeasure;
    std::function<bool()> OnCancelDrag;

    // --- file history and layouts
    TDynMenu& FileHistory() { return *FHistory; }
    // Opens a layout file as an opened layout (the layout preview installs it); answers success.
    std::function<bool(const QString& path)> OnOpenLayoutFile;
    // The first ".qlt" of the program's arguments (compared without case); empty when none.
    static QString LayoutFromArguments(const QStringList& arguments);
    void SetCommandLineLayout(const QString& path) { FCommandLineLayout = path; }
    QString CommandLineLayout() const { return FCommandLineLayout; }
    QString LastLayoutPath() const { return FLastLayoutPath; }
    void SetLastLayoutPath(const QString& path) { FLastLayoutPath = path; }

    // --- configuration: read at the first show, written when the window closes. Writing
    // answers false to keep the window open (a pool's set file could not be saved and the user
    // chose not to lose it).
    TWindowPlacement WindowPlacement() const;
    void ApplyWindowPlacement(const TWindowPlacement& placement);
    std::function<void()> OnReadConfiguration;
    std::function<bool()> OnWriteConfiguration;

    // --- close query: the layout save question (the print step's), the unsaved pool images
    // question, and the page, frame and text pools (texts 1006, 1007, 1008)
    std::function<bool()> OnQuerySaveLayout;
    std::function<bool()> OnQueryPoolImages;
    std::array<TPoolQuestion, 3> PoolQuestions;
    // Answers whether the window may close; asks what has to be asked.
    bool CloseQuery();

    // Forms that the first show translates besides the main window.
    void RegisterForm(QWidget* form);
    bool FirstShowDone() const { return FShown; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void BuildRegions();
    void BuildMenus();
    void BuildToolbars();
    void BuildDetailsToolbar();
    void PlacePoolBarTabs(Qt::DockWidgetArea area);
    static void tightColumnLayout(QWidget* w);
    void UpdateToolbars(const TCommandFacts& facts);
    void UpdateDetails(const TCommandFacts& facts);
    void DisplayProgress(int percent, bool last);
    QWidget* PutIntoSlot(QWidget* slot, QPointer<QWidget>& current, QWidget* panel);
    void InstallFrameHandlers();
    void InstallStepSwitches();
    bool KeepsReturnStep(int step) const;
    void UpdateActivityIcon(const TCommandFacts& facts);
    void ShowAboutBox();
    bool KeyPreview(QKeyEvent* event);

    // regions
    QWidget* FLayoutBar = nullptr;
    QWidget* FWorkBar = nullptr;
    QWidget* FPoolBar = nullptr;
    QWidget* FStepCtrlPanel = nullptr;
    QTabBar* FStepControl = nullptr;
    QToolButton* FModernButton = nullptr;  // "BitBtn1"
    QWidget* FPoolSlot = nullptr;
    QWidget* FStepBar = nullptr;
    QWidget* FStepSlot = nullptr;
    QPushButton* FAbortButton = nullptr;
    QWidget* FHelpBar = nullptr;
    QLabel* FTipLabel = nullptr;
    QWidget* FFormStore = nullptr;  // parent of the slot windows while they are not shown
    TMainStatusBar* FStatusBar = nullptr;
    QPointer<QWidget> FLayoutPanel, FPoolPanel, FStepPanel;

    // tool bars
    QToolBar* FMainToolbar = nullptr;
    QToolBar* FFrameToolbar = nullptr;
    QDockWidget* FImageBar = nullptr;
    QTabWidget* FImageBarTabs = nullptr;
    QToolBar* FDetailsToolbar = nullptr;
    QComboBox* FZoomBox = nullptr;
    QStackedWidget* FNotebook = nullptr;
    std::array<QDoubleSpinBox*, 4> FAreaEdits{};  // left, top, right, bottom
    QSpinBox* FAngleEdit = nullptr;
    QLabel* FStretchLabel = nullptr;
    QSpinBox* FStretchEdit = nullptr;
    std::array<QDoubleSpinBox*, 4> FFrameEdits{};  // frame width, height, gaps x, y
    QSpinBox* FFontSizeEdit = nullptr;
    QFontComboBox* FFontNameBox = nullptr;
    QDoubleSpinBox* FLineWidthEdit = nullptr;
    QWidget* FTransparentBox = nullptr;
    QAction* FClassicSeparator = nullptr;
    QAction* FZoomBoxAction = nullptr;

    // commands
    std::array<QAction*, size_t(TMainCommand::Count)> FActions{};
    std::array<std::function<void()>, size_t(TMainCommand::Count)> FHandlers;
    std::map<std::pair<TMainCommand, int>, std::function<void()>> FLayoutHandlers;
    std::vector<std::pair<TMainMenu, QMenu*>> FMenus;
    std::vector<std::function<void(TCommandFacts&)>> FFactsProviders;
    TDynMenu* FHistory = nullptr;
    int FCommandDepth = 0;

    // state
    int FStep = 3, FPreviousStep = 3, FLastStep = 1;
    int FPoolKind = kImagePool, FLayoutKind = kSinglePicture;
    bool FAbort = false;
    bool FBusy = false;
    int FProgress = 0;  // the value the progress display shows last
    unsigned FActivity = 0;
    bool FScannerAvailable = false;
    bool FShown = false;
    bool FClosing = false;
    TStatusIcon FAbortGlyph = TStatusIcon::Abort;
    QString FLastLayoutPath;
    QString FCommandLineLayout;
    QList<QPointer<QWidget>> FForms;
    std::map<int, QPointer<QWidget>> FPoolWindows, FLayoutWindows;
    std::map<int, QPointer<TStepForm>> FStepForms;
    bool FAssistantSlots = false;
    TProgressDlg* FProgressDlg = nullptr;
};

// The main window, once it exists (the one the program shows).
TMainForm* MainForm();
