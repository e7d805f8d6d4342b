#include "shell/AssistantPools.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <memory>
#include <QTabBar>
#include <QVBoxLayout>

#include "model/LQOptions.h"
#include "shell/Assistant.h"
#include "shell/ConfigurationMain.h"
#include "shell/LQFontDlg.h"
#include "shell/Main.h"
#include "shell/PFrames.h"
#include "shell/PPages.h"
#include "shell/PTemplates.h"
#include "shell/PText.h"
#include "shell/SDesign.h"
#include "shell/SEditArea.h"
#include "shell/SOrder.h"
#include "shell/SLayText.h"
#include "shell/SPages.h"
#include "shell/SStart.h"
#include "shell/Settings.h"
#include "shell/ULPrev.h"
#include "shell/UPImage.h"
#include "view/Bereich.h"

namespace {

// The pool bar's tabs under modern control: "Bilder", "Texte", "Rahmen".
constexpr int kImagesBarTab = 0, kTextsBarTab = 1, kFramesBarTab = 2;

// Chains `extra` after what `hook` already does.
template <class... Args>
void after(std::function<void(Args...)>& hook, std::function<void(Args...)> extra) {
    hook = [first = std::move(hook), extra = std::move(extra)](Args... args) {
        if (first) first(args...);
        extra(args...);
    };
}

// Reloads the template folder, keeping the category tab shown when it still exists.
void reloadTemplates(TPTemplatesForm& pool, int tab) {
    pool.List().LoadFolder(Options().TemplatesFolder);
    pool.List().Sort();
    pool.RebuildTabs();
    if (tab > 0 && tab < pool.Tabs()->count()) pool.Tabs()->setCurrentIndex(tab);
}

// A frame or text pool moves into its pool bar tab while modern control (step 9) shows the
// bar, and back into the pool slot when a step shows it there.
void followPoolBar(TMainForm& main, QWidget* pool, int barTab, int kind, const std::function<void(bool)>& inBar) {
    QWidget* tab = main.PoolBarTab(barTab);
    if (!tab) return;
    if (main.CurrentStep() == 9) {
        if (pool->parentWidget() == tab) return;
        if (!tab->layout()) {
            auto* layout = new QVBoxLayout(tab);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        inBar(true);
        tab->layout()->addWidget(pool);
        pool->show();
    } else if (pool->parentWidget() == tab) {
        tab->layout()->removeWidget(pool);
        pool->hide();
        pool->setParent(&main);
        inBar(false);
        // The slot takes the window back at the next step that shows its kind.
        if (main.PoolKind() == kind) main.SetPoolWindow(kind, pool);
    }
}

}  // namespace

TSetPools InstallSetPools(TMainForm& main, TLPreviewForm& preview, const TAssistant& steps) {
    TLQProgramConfiguration& program = ProgramConfiguration();
    TVorlage& view = preview.Preview();
    const TPoolStepLink link = PoolStepLinkOf(main, preview);
    TSetPools p;

    // ---- templates (the start step)
    auto* templates = p.Templates = new TPTemplatesForm(link, &main);
    templates->SetLayoutView(&view);
    templates->AbortRequested = [&main] { return main.AbortRequested(); };
    main.SetPoolWindow(kTemplatePool, templates);
    steps.Start->SelectedTemplate = [templates]() -> const TLQTemplate* { return templates->CurrentTemplate(); };
    preview.Link.DraggedTemplate = [templates] { return templates->DraggedTemplate(); };
    preview.Link.ReloadTemplatePool = [templates] { reloadTemplates(*templates, templates->Tabs()->currentIndex()); };
    preview.Link.TemplateCategory = [templates] {
        const TLQTemplatePage* category = templates->CurrentCategory();
        return category ? category->Name : QString();
    };
    // The connection outlives nothing: a main window made again (tests) leaves a null pointer.
    program.SettingsConnections.push_back([templates = QPointer<TPTemplatesForm>(templates)](TSettingsDlg& dialog) {
        if (!templates) return;
        QObject::connect(&dialog, &TSettingsDlg::TemplatesFolderChanged, templates, [templates] { reloadTemplates(*templates, 0); });
    });

    // ---- pages (the page step)
    auto* pages = p.Pages = new TPPagesForm(link, &main);
    pages->SetLayoutView(&view);
    main.SetPoolWindow(kPagePool, pages);
    steps.Pages->SelectedPage = [pages]() -> std::optional<TLQPage> {
        if (const TLQPage* page = pages->CurrentPage()) return *page;
        return std::nullopt;
    };
    preview.Link.DraggedPage = [pages] { return pages->DraggedPage(); };

    // ---- image formats (area measures, crop, arrange)
    auto* frames = p.Frames = new TPFramesForm(link, &program.Values.FramesFile, &main);
    main.SetPoolWindow(kFramePool, frames);
    preview.Link.DraggedFrame = [frames] { return frames->DraggedFrame(); };
    steps.Design->TakeFormat = [frames, design = steps.Design] { frames->PoolFrameTakeBtnClick(design->TakeButton()); };
    steps.EditArea->TakeFormat = [frames, editArea = steps.EditArea] { frames->PoolFrameTakeBtnClick(editArea->TakeButton()); };
    const auto selectedFrame = [frames]() -> std::optional<TLQFrame> {
        if (const TLQFrame* format = frames->CurrentFormat()) return *format;
        return std::nullopt;
    };
    steps.EditArea->SelectedFrame = selectedFrame;
    steps.Order->SelectedFrame = selectedFrame;

    // ---- text presets (the text step)
    auto* texts = p.Texts = new TPTextForm(link, &program.Values.TextFile, &main);
    main.SetPoolWindow(kTextPool, texts);
    steps.Texts->SelectedText = [texts]() -> std::optional<TLQText> {
        if (const TLQText* text = texts->CurrentText()) return *text;
        return std::nullopt;
    };
    preview.Link.DraggedText = [texts] { return texts->DraggedText(); };
    // "Als Textvorlage &speichern" is the text pool's add button, enabled like it.
    main.SetCommandHandler(TMainCommand::TextSavePreset, [texts] {
        if (texts->Button("AddBtn")->isEnabled()) texts->AddText();
    });
    main.AddFactsProvider([texts](TCommandFacts& f) { f.TextPoolAddEnabled = texts->Button("AddBtn")->isEnabled(); });

    // ---- the font dialog of the text step and of the preview's "&Schriftart..."
    const auto fontDialog = [&main](TLQFont& font, std::int32_t& back) {
        TLQFontDlg dialog(&main);
        if (!dialog.Execute(font, back)) return false;
        font = dialog.Font();
        back = dialog.BackColor();
        return true;
    };
    steps.Texts->FontDialog = fontDialog;
    preview.Link.FontDialog = [&preview, fontDialog](TBereich& area) {
        TLQFont font = area.TmplArea().Text.Font;
        std::int32_t back = area.TmplArea().Text.BackColor;
        if (fontDialog(font, back)) preview.ApplyFont(font, back);
    };

    // ---- what the pools follow: the step, the layout's selection
    auto lastStep = std::make_shared<int>(0);  // the step seen at the previous change
    after(main.OnStepChanged, std::function<void()>([&main, p, lastStep] {
        const int step = main.CurrentStep();
        // The printer tabs are read again on entering the page step. Choosing the printer's
        // paper presses the step's "Auswahl", which a running command (the button that led
        // here) would refuse: so it runs once that command is over.
        if (step == 2 && *lastStep != 2)
            QMetaObject::invokeMethod(p.Pages, [&main, pages = p.Pages] {
                if (main.CurrentStep() == 2) pages->RefreshPrinterTabs();
            }, Qt::QueuedConnection);
        *lastStep = step;
        p.Templates->UpdateButtons();
        if (auto* images = dynamic_cast<TPImagesForm*>(main.PoolWindow(kImagePool)))
            followPoolBar(main, images, kImagesBarTab, kImagePool, [images](bool on) { images->SetInPoolBar(on); });
        followPoolBar(main, p.Texts, kTextsBarTab, kTextPool, [p](bool on) { p.Texts->SetInPoolBar(on); });
        followPoolBar(main, p.Frames, kFramesBarTab, kFramePool, [p](bool on) { p.Frames->SetInPoolBar(on); });
        p.Frames->Relayout();
        p.Texts->UpdateButtons();
    }));
    after(preview.Link.RepaintPool, std::function<void()>([p] {
        p.Frames->Relayout();
        p.Texts->UpdateButtons();
    }));

    // ---- the configuration: loading after it is read, the close query, writing at exit
    after(main.OnReadConfiguration, std::function<void()>([p] { LoadSetPools(p); }));
    const auto question = [&program](std::function<bool()> modified, std::function<bool()> save) {
        return TPoolQuestion{std::move(modified), [&program, save = std::move(save)](bool write) {
                                 if (write) program.PoolsToSave.push_back(save);
                             }};
    };
    // The page list holds the user's formats only while their tab is selected; leaving that tab
    // asks by itself.
    main.PoolQuestions[0] = question([pages] { return pages->UserTabSelected() && pages->List().Modified; },
                                     [pages] { return pages->List().Save(pages->DefaultSetFile); });
    main.PoolQuestions[1] = question([frames] { return frames->List().Modified; },
                                     [frames, &program] { return frames->List().Save(program.Values.FramesFile); });
    main.PoolQuestions[2] = question([texts] { return texts->List().Modified; },
                                     [texts, &program] { return texts->List().Save(program.Values.TextFile); });
    auto write = std::move(main.OnWriteConfiguration);
    main.OnWriteConfiguration = [write = std::move(write), p, &program] {
        program.Values.PagesFile = p.Pages->DefaultSetFile;
        program.Values.TemplateCategory = std::max(0, p.Templates->Tabs()->currentIndex());
        return write ? write() : true;
    };
    return p;
}

void LoadSetPools(const TSetPools& p) {
    const TLQConfiguration& config = ProgramConfiguration().Values;
    reloadTemplates(*p.Templates, config.TemplateCategory);
    p.Pages->DefaultSetFile = config.PagesFile;
    const auto load = [](auto& pool, const QString& file) {
        pool.List().Items.clear();
        if (!file.isEmpty()) pool.List().Load(file);
        pool.List().Modified = false;
        pool.Relayout();
    };
    load(*p.Frames, config.FramesFile);
    load(*p.Texts, config.TextFile);
}
