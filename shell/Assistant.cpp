#include "shell/Assistant.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPageSize>
#include <QPrinterInfo>
#include <QPushButton>

#include <memory>

#include "lang/LQLang.h"
#include "model/LQOptions.h"
#include "model/LQTmpl.h"
#include "printing/LQPrintJob.h"
#include "printing/PPrintForm.h"
#include "shell/Configuration.h"
#include "shell/LQLangForm.h"
#include "shell/PPages.h"
#include "shell/Main.h"
#include "shell/SDesign.h"
#include "shell/SEditArea.h"
#include "shell/POrder.h"
#include "shell/SOrder.h"
#include "shell/SLayText.h"
#include "shell/SLayout.h"
#include "shell/SPages.h"
#include "shell/SPrint.h"
#include "shell/SStart.h"
#include "shell/Settings.h"
#include "shell/ULPrev.h"
#include "shell/UPImage.h"
#include "view/Bereich.h"

namespace {

// "Layout öffnen": the file dialog (layouts or layout templates, the last layout folder); a
// name typed without its extension takes the one of the chosen filter, else the other.
QString askLayoutFile(TMainForm& main) {
    QString filter;
    const QStringList filters = QtNameFilters(LangString(1043));
    QString path =
        QFileDialog::getOpenFileName(&main, QString(), LastLayoutFolder(), filters.join(QStringLiteral(";;")), &filter);
    if (path.isEmpty() || QFileInfo(path).isFile()) return path;
    const bool templates = filters.size() > 1 && filter == filters[1];
    // Both orders are arrays of their own: a conditional between two initializer lists would
    // leave the loop running over a destroyed temporary.
    static constexpr const char* kTemplatesFirst[] = {".qts", ".qlt"};
    static constexpr const char* kLayoutsFirst[] = {".qlt", ".qts"};
    for (const char* ext : templates ? kTemplatesFirst : kLayoutsFirst)
        if (QFileInfo(path + QLatin1String(ext)).isFile()) return path + QLatin1String(ext);
    return {};
}

// A template that names a printer and a paper other than the current one: with "&Druckbarer
// Bereich" ticked, the first installed printer whose name begins with the template's becomes
// the program's printer, with the template's paper when it names one. Whatever fails leaves
// the printer as it was.
void chooseTemplatePrinter(TMainForm& main, TPPrintForm& settings, const TLQTemplate& chosen) {
    if (!main.CommandChecked(TMainCommand::ViewPrintable) || chosen.PrinterName.isEmpty()) return;
    TLQPrinterSetup& printer = ApplicationPrinter();
    const QString current = printer.PrinterName.isEmpty() ? QPrinterInfo::defaultPrinterName() : printer.PrinterName;
    const QPageSize paper = printer.PageSize.isValid() ? printer.PageSize : QPrinterInfo::printerInfo(current).defaultPageSize();
    if (chosen.PaperCode == (paper.isValid() ? paper.windowsId() : 0)) return;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        if (!name.startsWith(chosen.PrinterName)) continue;
        if (!settings.ChoosePrinter(name)) return;
        if (chosen.PaperCode > 0) {
            const QPageSize wanted(QPageSize::id(chosen.PaperCode));
            if (wanted.isValid() && wanted.id() != QPageSize::Custom) printer.PageSize = wanted;
        }
        return;
    }
}

}  // namespace

TAssistant InstallAssistant(TMainForm& main, TLPreviewForm& preview, TPImagesForm& pool) {
    using C = TMainCommand;
    TVorlage& view = preview.Preview();
    TAssistant a;
    main.SetAssistantSlots(true);

    // ---- the start step and the welcome view
    a.Welcome = new TLStartForm(&main);
    main.SetLayoutWindow(kWelcomeView, a.Welcome);
    auto* empty = new QWidget(&main);  // the pool slot of the steps without a pool
    empty->setObjectName(QStringLiteral("PDefaultForm"));
    main.SetPoolWindow(kEmptyPool, empty);

    TSStartForm* start = a.Start = new TSStartForm(&main);
    start->OnNewLayout = [&main, &view] {
        view.NewLayout();
        main.ShowStep(2);
    };
    start->OnTakeTemplate = [&main, &view](const TLQTemplate& chosen) {
        if (auto* settings = dynamic_cast<TPPrintForm*>(main.PoolWindow(kPrintSettings))) chooseTemplatePrinter(main, *settings, chosen);
        view.LoadTemplate(chosen, true);
        main.ShowStep(3);
    };
    start->OnOpenLayout = [&main] {
        if (!main.QuerySaveLayout()) return;
        const QString path = askLayoutFile(main);
        if (path.isEmpty() || !main.OnOpenLayoutFile || !main.OnOpenLayoutFile(path)) return;
        RememberLayoutFolder(path);
        main.ShowTip(kMainFormTag);
        main.ShowStep(3);
    };
    start->OnPreview = [&main, &view](const TLQTemplate* chosen) {
        if (chosen) {
            view.LoadTemplate(*chosen, true);
            main.ShowLayoutPanel(kLayoutPreview);
        } else {
            main.ShowLayoutPanel(kWelcomeView);
            view.ClearTemplate();
        }
    };
    start->OnSettings = [&main] { ShowSettings(TSettingsDlg::General, &main); };
    start->OnEnd = [&main] { QMetaObject::invokeMethod(&main, &QWidget::close, Qt::QueuedConnection); };
    a.Welcome->AcceptsTemplate = [start] { return start->TakeButton()->isEnabled(); };
    a.Welcome->OnTemplateDropped = [start] { start->Run([start] { start->Take(); }); };
    main.SetStepForm(start);

    // ---- the page step
    TSPagesForm* pages = a.Pages = new TSPagesForm(preview, &main);
    pages->OnPrinterSetup = [&main] { main.ExecuteCommand(C::FilePrinterSetup); };
    main.SetStepForm(pages);

    // ---- the layout step
    TSLayoutForm* layout = a.Layout = new TSLayoutForm(preview, &main);
    layout->CurrentPoolImage = [&pool] { return pool.CurrentImage(); };
    layout->PoolHasImages = [&pool] { return pool.PoolCount() > 0; };
    main.SetStepForm(layout);

    // ---- the text step
    TSLayTextForm* texts = a.Texts = new TSLayTextForm(preview, &main);
    main.SetStepForm(texts);

    // ---- the arrange step and the alignment palette, whose operations the align menu runs
    TSDesignForm* design = a.Design = new TSDesignForm(preview, &main);
    design->AlignMenu = main.Action(C::ToolAlign)->menu();
    main.SetStepForm(design);
    a.Palette = new TSDesignEditForm(&main);
    a.Palette->OnAlign = [&preview](TAlignOp op) { AlignSelection(preview, op); };
    main.OnClosePalette = [palette = a.Palette] { palette->hide(); };

    // ---- the area-measures step; its measure routine also serves the "Details" tool bar
    TSEditAreaForm* editArea = a.EditArea = new TSEditAreaForm(preview, &main);
    main.SetStepForm(editArea);
    main.OnStepEnter = [editArea] { editArea->ApplyFocusedField(); };
    main.OnAreaMeasure = [&preview](TAreaMeasure field, double value, bool keepRatio) {
        ApplyAreaMeasure(preview, field, value, keepRatio);
    };

    // ---- the order step and its pool of order numbers
    TSOrderForm* order = a.Order = new TSOrderForm(preview, &main);
    main.SetStepForm(order);
    a.OrderPool = new TPOrderForm(&main);
    main.SetPoolWindow(kOrderPool, a.OrderPool);
    order->SelectedNumber = [orderPool = a.OrderPool] { return orderPool->CurrentNumber(); };
    order->OfferNumbers = [orderPool = a.OrderPool](int highest) { orderPool->SetHighest(highest); };
    a.OrderPool->OnTake = [order] {
        if (order->TakeButton()->isEnabled()) order->TakeButton()->click();
    };
    preview.Link.DraggedOrderNumber = [orderPool = a.OrderPool] { return orderPool->DraggedNumber(); };

    // ---- the print step
    TSPrintForm* print = a.Print = new TSPrintForm(&main);
    print->OnPrint = [&main] { main.ExecuteCommand(C::FilePrint); };
    print->OnSave = [&main] { main.ExecuteCommand(C::FileSaveAs); };
    print->OnSettings = [&main] { ShowSettings(TSettingsDlg::Saving, &main); };
    print->HasLayout = [&view] { return view.HasTemplate(); };
    print->PrinterName = [] { return ApplicationPrinter().PrinterName; };
    main.SetStepForm(print);
    // Its pool window: the print settings. While it is shown the preview shows the layout on
    // the chosen paper; hidden, the layout's own page again.
    TPPrintForm* printSettings = a.PrintSettings = new TPPrintForm(&main);
    printSettings->setObjectName(QStringLiteral("PPrintForm"));
    main.SetPoolWindow(kPrintSettings, printSettings);
    auto paperShown = std::make_shared<bool>(false);  // the preview shows the panel's paper
    printSettings->OnPaperSize = [&view, &preview, printSettings, paperShown](float width, float height) {
        if (!printSettings->isVisible() || !view.HasTemplate()) return;
        TLQPage paper;
        paper.Width = width;
        paper.Height = height;
        view.SetPageFormat(paper);
        *paperShown = true;
        preview.PreviewResize();
    };
    printSettings->OnPrinterChanged = [print] { print->Refresh(); };
    // The panel's hide handler, run when a step shows another pool window.
    const auto paperHidden = [&main, &view, &preview, paperShown] {
        if (!*paperShown || main.PoolKind() == kPrintSettings) return;
        *paperShown = false;
        view.SetPageFormat(std::nullopt);
        preview.PreviewResize();
    };

    // ---- the layout preview: it lays itself out for the step and refreshes the step form
    main.OnLayoutPanelShown = [&main, &preview, &view](int kind, bool again) {
        if (kind != kLayoutPreview) return;
        const int step = main.CurrentStep();
        if (!again || view.ReadOnly() || step == 1 || step == 4) preview.ShowForStep(step);
    };
    main.OnStepChanged = [&main, &preview, paperHidden] {
        paperHidden();
        if (main.LayoutKind() != kLayoutPreview) return;
        // The preview hears of the step change: outside the start step it takes the layout's
        // pictures from the image pool (a layout opened in the start step or from the command
        // line brings them into the pool only here).
        preview.PreviewChange(lqchange::AreasPasted);
        if (TBereich* current = preview.CurrentArea(); current && !preview.Preview().ReadOnly()) preview.Preview().setFocus();
    };
    TPreviewShellLink& link = preview.Link;
    link.TakeEnabled = [&main](int step) {
        const TStepForm* form = main.StepForm(step);
        return !form || form->TakeButton()->isEnabled();
    };
    link.RefreshStepForm = [&main] {
        if (TStepForm* form = main.CurrentStepForm()) form->Refresh();
        main.UpdateCommands();
    };
    link.CutMenu = [layout](TBereich& area, TLQImageRef image, QPoint global, bool autoDefault) {
        layout->OpenCutMenu(area, std::move(image), global, autoDefault);
    };
    link.ColumnsRows = [&main, layout](int dx, int dy) {
        if (main.CurrentStep() == 3) layout->ColumnsRows(dx, dy);
    };
    link.ChooseTemplate = [start](const TLQTemplate& chosen) { start->OnTakeTemplate(chosen); };
    link.ChoosePage = [pages](const TLQPage& page) { pages->ApplyPage(page); };

    // ---- the commands of the steps
    const auto set = [&main](C id, std::function<void()> fn) { main.SetCommandHandler(id, std::move(fn)); };
    // "&Neu": in the start step a new layout; elsewhere back to the start, after the question.
    // The commands run the step buttons' actions themselves: a click would be refused, since
    // a command already runs.
    set(C::FileNew, [&main, start] {
        if (main.CurrentStep() == 1) {
            start->OnNewLayout();
        } else if (main.QuerySaveLayout()) {
            main.ShowStep(1);
        }
    });
    set(C::FileOpen, [start] { start->OnOpenLayout(); });
    set(C::ToolPrintPreview, [&main] { main.ShowStep(4); });
    set(C::LayoutAreaMeasures, [&main] { main.ShowStep(6); });
    set(C::LayoutAssign, [&main] {
        if (TStepForm* form = main.CurrentStepForm(); form && form->TakeButton()->isEnabled()) form->Take();
    });
    for (TStepForm* form : std::initializer_list<TStepForm*>{start, pages, layout, texts, editArea, design, order, print}) {
        form->Runner = [&main](const std::function<void()>& action) { return main.RunAsCommand(action); };
        form->ShowStep = [&main](int step) { main.ShowStep(step); };
        form->QuerySaveLayout = [&main] { return main.QuerySaveLayout(); };
    }
    const std::pair<C, TAlignOp> aligns[] = {
        {C::AlignLeft, TAlignOp::LineLeft},          {C::AlignHorzMiddle, TAlignOp::HorzMiddle},
        {C::AlignRight, TAlignOp::LineRight},        {C::AlignEqualWidth, TAlignOp::HorzEqual},
        {C::AlignHorzGaps, TAlignOp::HorzDist},      {C::AlignTop, TAlignOp::LineUp},
        {C::AlignVertMiddle, TAlignOp::VertMiddle},  {C::AlignBottom, TAlignOp::LineDown},
        {C::AlignEqualHeight, TAlignOp::VertEqual},  {C::AlignVertGaps, TAlignOp::VertDist}};
    for (const auto& [id, op] : aligns) set(id, [&preview, op = op] { AlignSelection(preview, op); });
    a.Pools = InstallSetPools(main, preview, a);
    a.Pools.Pages->SetPrintForm(printSettings);  // the printer tabs choose through the same panel
    main.UpdateCommands();
    return a;
}

TPoolStepLink PoolStepLinkOf(TMainForm& main, TLPreviewForm& preview) {
    TPoolStepLink link;
    link.CurrentStep = [&main] { return main.CurrentStep(); };
    link.TakeButton = [&main](int step) -> QAbstractButton* {
        TStepForm* form = main.StepForm(step);
        return form ? form->TakeButton() : nullptr;
    };
    link.PageLayoutButton = [&main]() -> QAbstractButton* {
        TStepForm* form = main.StepForm(2);
        return form ? form->findChild<QAbstractButton*>(QStringLiteral("LayoutBtn")) : nullptr;
    };
    link.PreviewTicked = [&main] {
        auto* start = dynamic_cast<TSStartForm*>(main.StepForm(1));
        return start && start->PreviewBox->isChecked();
    };
    link.ShownPreview = [&main, &preview]() -> TLPreviewForm* { return main.LayoutKind() == kLayoutPreview ? &preview : nullptr; };
    link.WelcomeShown = [&main] { return main.LayoutKind() == kWelcomeView; };
    link.ShowWelcome = [&main] { main.ShowLayoutPanel(kWelcomeView); };
    link.ShowPreview = [&main] { main.ShowLayoutPanel(kLayoutPreview); };
    link.ShowStep = [&main](int step) { main.ShowStep(step); };
    link.SetBusy = [&main](bool on) { main.SetBusy(on); };
    link.UpdateCommands = [&main] { main.UpdateCommands(); };
    return link;
}
