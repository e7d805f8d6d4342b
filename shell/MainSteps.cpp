// The main window's step machine: which step form, pool window and layout view each step of
// the layout assistant shows, the return step, classic and modern control, the step tabs.
#include <QAction>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>

#include "shell/Main.h"
#include "shell/StepForm.h"

namespace {

bool stepWithTabs(int step) { return step == 3 || step == 6 || step == 8 || step == 19 || step == 20; }
bool effectStep(int step) { return step >= 10 && step <= 18; }
bool pictureStep(int step) { return step == 7 || effectStep(step); }

// What a step shows: the pool slot's kind, the layout slot's kind (−1: left as it is) and the
// step tab that is selected (−1: none).
struct TStepSlots {
    int Pool = -1, Layout = -1, Tab = -1;
};

TStepSlots slotsOf(int step) {
    switch (step) {
    case 1: return {kTemplatePool, kWelcomeView, -1};
    case 2: return {kPagePool, kLayoutPreview, -1};
    case 3: return {kImagePool, kLayoutPreview, 0};
    case 4: return {kPrintSettings, kLayoutPreview, -1};
    case 6: return {kFramePool, kLayoutPreview, 2};
    case 7: return {kFramePool, kSinglePicture, -1};
    case 8: return {kOrderPool, kLayoutPreview, 4};
    case 9: return {kEmptyPool, kLayoutPreview, -1};
    case 19: return {kTextPool, kLayoutPreview, 1};
    case 20: return {kFramePool, kLayoutPreview, 3};
    default: return effectStep(step) ? TStepSlots{kEmptyPool, kSinglePicture, -1} : TStepSlots{};
    }
}

// The steps of the step tabs, tab 0 to 4.
constexpr int kTabSteps[] = {3, 19, 6, 20, 8};

int stepOfTab(int tab) { return tab >= 0 && tab < 5 ? kTabSteps[tab] : 0; }

}  // namespace

void TMainForm::SetPoolWindow(int kind, QWidget* window) {
    FPoolWindows[kind] = window;
    // A window for the kind shown now goes into the slot at once.
    if (window && FAssistantSlots && kind == FPoolKind && FShown) {
        SetPoolPanel(window);
    } else if (window && window != FPoolPanel) {
        window->hide();
        window->setParent(FFormStore);
    }
}

void TMainForm::SetLayoutWindow(int kind, QWidget* window) {
    FLayoutWindows[kind] = window;
    if (window && FAssistantSlots && kind == FLayoutKind && FShown) {
        SetLayoutPanel(window);
    } else if (window && window != FLayoutPanel) {
        window->hide();
        window->setParent(FFormStore);
    }
}

void TMainForm::SetStepForm(TStepForm* form) {
    FStepForms[form->Step()] = form;
    if (form != FStepPanel.data()) {
        form->hide();
        form->setParent(FFormStore);
    }
}

QWidget* TMainForm::PoolWindow(int kind) const {
    const auto it = FPoolWindows.find(kind);
    return it == FPoolWindows.end() ? nullptr : it->second.data();
}

QWidget* TMainForm::LayoutWindow(int kind) const {
    const auto it = FLayoutWindows.find(kind);
    return it == FLayoutWindows.end() ? nullptr : it->second.data();
}

TStepForm* TMainForm::StepForm(int step) const {
    const auto it = FStepForms.find(step);
    return it == FStepForms.end() ? nullptr : it->second.data();
}

TStepForm* TMainForm::CurrentStepForm() const {
    TStepForm* form = StepForm(FStep);
    return form && form == FStepPanel.data() ? form : nullptr;
}

// The return step follows every real step change, except from one single effect to another:
// going back from an effect then returns to the step where image editing began.
bool TMainForm::KeepsReturnStep(int step) const { return effectStep(step) && effectStep(FStep); }

void TMainForm::SetCurrentStep(int step) {
    if (step == FStep) return;
    if (!KeepsReturnStep(step)) FLastStep = FStep;
    FPreviousStep = FStep;
    FStep = step;
    FWorkBar->setVisible(step != 9);
    FStepCtrlPanel->setVisible(stepWithTabs(step));
    UpdateCommands();
}

void TMainForm::SetSlotKinds(int poolKind, int layoutKind) {
    ShowPoolPanel(poolKind);
    ShowLayoutPanel(layoutKind);
}

void TMainForm::ShowStep(int step) {
    if (step == 0) {
        if (FLastStep != FStep) ShowStep(FLastStep);
        FLastStep = FStep;
    } else if (step == FStep) {
        if (TStepForm* form = CurrentStepForm()) form->StepShown();  // a refresh
    } else {
        if (FAbortButton->isEnabled()) FAbort = true;  // an operation runs: it stops
        if (pictureStep(step) && OnPictureStep) {
            OnPictureStep(step);  // the view records the step through SetCurrentStep
            return;
        }
        if (!KeepsReturnStep(step)) FLastStep = FStep;
        if (step == 1 && OnStartStep) OnStartStep();
        const bool classic = CommandChecked(TMainCommand::ViewClassic);
        if (classic && step == 9) step = 3;
        if (!classic && stepWithTabs(step)) step = 9;
        FPreviousStep = FStep;
        FStep = step;

        if (step == 9) FWorkBar->hide();
        if (!stepWithTabs(step)) {
            FStepCtrlPanel->hide();
            if (OnClosePalette) OnClosePalette();
        }
        if (step != 9) SetPoolBarVisible(false);
        TStepForm* form = StepForm(step);
        const TStepSlots shows = slotsOf(step);
        if (shows.Pool >= 0) ShowPoolPanel(shows.Pool);
        int layout = shows.Layout;
        // The start step keeps the preview of a template while its "Vorschau" is ticked.
        if (step == 1 && form && form->KeepsLayoutPreview() && FLayoutKind == kLayoutPreview) layout = kLayoutPreview;
        if (layout >= 0) ShowLayoutPanel(layout);
        if (shows.Tab >= 0) {
            const QSignalBlocker quiet(FStepControl);  // selected, not triggered
            FStepControl->setCurrentIndex(shows.Tab);
        }
        if (step == 9) SetPoolBarVisible(true);
        if (FAssistantSlots || form) SetStepPanel(form);
        if (form) form->StepShown();
        if (step != 9) FWorkBar->show();
    }
    UpdateCommands();
    if (OnStepChanged) OnStepChanged();
    if (stepWithTabs(FStep)) FStepCtrlPanel->show();
}

void TMainForm::ShowPoolPanel(int kind) {
    QWidget* window = PoolWindow(kind);
    if (kind != FPoolKind || (window && window != FPoolPanel)) {
        if (window || FAssistantSlots) SetPoolPanel(window);
        FPoolKind = kind;
    }
    UpdateCommands();
}

void TMainForm::ShowLayoutPanel(int kind) {
    QWidget* window = LayoutWindow(kind);
    const bool again = kind == FLayoutKind && FLayoutPanel && (!window || window == FLayoutPanel);
    if (!again) {
        if (window || FAssistantSlots) SetLayoutPanel(window);
        FLayoutKind = kind;
    }
    if (OnLayoutPanelShown) OnLayoutPanelShown(kind, again);
    UpdateCommands();
}

bool TMainForm::QuerySaveLayout() { return !OnQuerySaveLayout || OnQuerySaveLayout(); }

void TMainForm::InstallStepSwitches() {
    // The step tabs: a click shows its step.
    connect(FStepControl, &QTabBar::currentChanged, this, [this](int tab) {
        const int step = stepOfTab(tab);
        if (!step || RunAsCommand([this, step] { ShowStep(step); })) return;
        // Refused while a command runs: the tab of the shown step stays selected.
        const QSignalBlocker quiet(FStepControl);
        const int shown = slotsOf(FStep).Tab;
        if (shown >= 0) FStepControl->setCurrentIndex(shown);
    });
    // "&Klassische Steuerung" (and the work bar's button, which toggles it): in the layout
    // steps the other control takes over at once.
    FHandlers[size_t(TMainCommand::ViewClassic)] = [this] {
        if (stepWithTabs(FStep) || FStep == 9) ShowStep(CommandChecked(TMainCommand::ViewClassic) ? 3 : 9);
    };
    connect(FModernButton, &QToolButton::clicked, this, [this] { Action(TMainCommand::ViewClassic)->trigger(); });
}
