// The four set pool windows of the assistant (templates, pages, image formats, text presets):
// made once at start, put into the main window's pool slots, filled from the configuration's
// data paths after it is read, and connected with the step forms, the layout preview and the
// close query, whose answers decide which modified sets are written at exit.
#pragma once

class TLPreviewForm;
class TMainForm;
class TPFramesForm;
class TPPagesForm;
class TPTemplatesForm;
class TPTextForm;
struct TAssistant;

struct TSetPools {
    TPTemplatesForm* Templates = nullptr;
    TPPagesForm* Pages = nullptr;
    TPFramesForm* Frames = nullptr;
    TPTextForm* Texts = nullptr;
};

// Makes the pool windows (owned by the main window), registers them for their slot kinds and
// fills the hooks of `steps` and of the preview's link. The lists are loaded by LoadSetPools,
// which runs after the configuration has been read at the main window's first show.
TSetPools InstallSetPools(TMainForm& main, TLPreviewForm& preview, const TAssistant& steps);

// Fills the pools from the program's configuration: the template folder (Options()), its
// remembered category tab, and the page, format and text set files. A data path that is empty
// leaves its pool empty.
void LoadSetPools(const TSetPools& pools);
