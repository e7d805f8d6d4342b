// The layout assistant in the main window: its step forms made once and put into the main
// window's registry, the welcome view, the steps' commands ("&Neu", "&Öffnen...", "Objekt
// zu&weisen", "Druckvorschau", …) and what the layout preview and the set pool windows ask of
// the steps (TPreviewShellLink, TPoolStepLink).
#pragma once

#include "shell/AssistantPools.h"
#include "shell/PoolStepLink.h"

class TLPreviewForm;
class TLStartForm;
class TMainForm;
class TPImagesForm;
class TSLayoutForm;
class TSDesignEditForm;
class TSDesignForm;
class TSEditAreaForm;
class TSOrderForm;
class TPOrderForm;
class TPPrintForm;
class TSLayTextForm;
class TSPagesForm;
class TSPrintForm;
class TSStartForm;

struct TAssistant {
    TSStartForm* Start = nullptr;
    TLStartForm* Welcome = nullptr;
    TSPagesForm* Pages = nullptr;
    TSLayoutForm* Layout = nullptr;
    TSLayTextForm* Texts = nullptr;
    TSDesignForm* Design = nullptr;
    TSDesignEditForm* Palette = nullptr;
    TSPrintForm* Print = nullptr;
    TPPrintForm* PrintSettings = nullptr;  // the print step's pool window
    TSEditAreaForm* EditArea = nullptr;
    TSOrderForm* Order = nullptr;
    TPOrderForm* OrderPool = nullptr;
    TSetPools Pools;  // the set pool windows of the steps
};

// Makes the step forms (owned by the main window) and connects them with the layout preview
// and the image pool, both already installed in `main`.
TAssistant InstallAssistant(TMainForm& main, TLPreviewForm& preview, TPImagesForm& pool);

// What a set pool window asks of the steps; the pool windows take it when they are installed.
TPoolStepLink PoolStepLinkOf(TMainForm& main, TLPreviewForm& preview);
