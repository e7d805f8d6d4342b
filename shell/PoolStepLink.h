// What the set pool windows (templates, pages, formats, texts) ask of the assistant's steps
// and the main window. The step machine fills it in; a pool used on its own (a tool, a test)
// leaves a function empty and the pool then does the plain thing named beside it.
#pragma once

#include <functional>

class QAbstractButton;
class TLPreviewForm;

struct TPoolStepLink {
    // The shown step (empty: step 9, free editing).
    std::function<int()> CurrentStep;
    // A step form's "Auswahl" (steps 1, 2, 6, 7, 19, 20) or the page step's "Layout" button;
    // null when that step form does not exist. Empty: null.
    std::function<QAbstractButton*(int step)> TakeButton;
    std::function<QAbstractButton*()> PageLayoutButton;
    // The start step's "Vorschau" box (empty: not ticked).
    std::function<bool()> PreviewTicked;
    // The layout slot: the layout preview when it is shown there (else null), whether the
    // welcome view is shown, and switching between them.
    std::function<TLPreviewForm*()> ShownPreview;
    std::function<bool()> WelcomeShown;
    std::function<void()> ShowWelcome;
    std::function<void()> ShowPreview;
    // ShowStep of the step machine.
    std::function<void(int step)> ShowStep;
    // The main window's busy cursor and command enabling ("Objekt zu&weisen").
    std::function<void(bool)> SetBusy;
    std::function<void()> UpdateCommands;
};
