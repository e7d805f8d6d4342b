// The main window's menus and tool bars: built from the command table, one QAction per
// command shared by its menu item and its tool button.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "shell/LQLangForm.h"
#include "shell/Main.h"
#include "shell/SEditArea.h"

namespace {

using C = TMainCommand;
using M = TMainMenu;

// A menu's entries in order: a command, a sub-menu, or a separator.
struct TEntry {
    // The kind of entry: only Command entries use Id, and only SubMenu entries use Sub.
    enum { Command, SubMenu, Separator } What;
    C Id = C::Count;
    M Sub = M::None;
};
// Helpers that build entries; a separator keeps Id at Count and Sub at None.
TEntry cmd(C id) { return {TEntry::Command, id}; }
TEntry sub(M m) { return {TEntry::SubMenu, C::Count, m}; }
TEntry sep() { return {TEntry::Separator}; }

// Gives the fixed item order of the seven menu-bar menus, including separators and where each
// sub-menu sits. A sub-menu instead gets every table command whose Menu matches, in table order.
// So a sub-menu command needs only its table row, while a menu-bar command needs an entry here
// too. Example: ZoomFactor yields Zoom1000 down to Zoom10.
std::vector<TEntry> entriesOf(M menu) {
    switch (menu) {
    case M::File:
        return {cmd(C::FileNew), cmd(C::FileOpen), cmd(C::FileSave), cmd(C::FileSaveAs), sep(), cmd(C::FileOpenImages),
                cmd(C::FileSaveImage), cmd(C::FileScan), cmd(C::FileScannerSetup), sep(), cmd(C::FilePrint),
                cmd(C::FilePrinterSetup), sep(), cmd(C::FileExit)};
    case M::Edit:
        return {cmd(C::EditUndo), cmd(C::EditRedo), sep(), cmd(C::EditCut), cmd(C::EditCopy), cmd(C::EditPaste),
                cmd(C::EditDelete), sep(), cmd(C::EditSnapToGrid), cmd(C::EditToFront), cmd(C::EditToBack), sep(),
                cmd(C::EditSettings)};
    case M::View:
        return {cmd(C::ViewZoomIn), cmd(C::ViewZoomOut), cmd(C::ViewFitWindow), sub(M::ZoomFactor), sep(),
                cmd(C::ViewClassic), sub(M::Toolbars), sep(), cmd(C::ViewRulers), cmd(C::ViewHelpLines),
                cmd(C::ViewPrintable)};
    case M::Layout:
        return {cmd(C::LayoutPageSize), cmd(C::LayoutNewArea), sub(M::CenterArea), sub(M::AsBackground),
                cmd(C::LayoutDeleteBackground), sep(), cmd(C::LayoutAreaMeasures), cmd(C::LayoutAssign)};
    case M::Image:
        return {cmd(C::ImageClearPool), sub(M::SavePool), sep(), cmd(C::ImageTurnLeft), cmd(C::ImageTurnRight),
                cmd(C::ImageCut), cmd(C::ImageEdit), sub(M::SingleEffects), sep(), cmd(C::ImageVideo)};
    case M::Text: return {cmd(C::TextFont), sub(M::TextAlign), cmd(C::TextSavePreset)};
    case M::Help:
        return {cmd(C::HelpContents), cmd(C::HelpSearch), cmd(C::HelpUsing), cmd(C::HelpStep), cmd(C::HelpFaq), sep(),
                cmd(C::HelpAbout)};
    default: {
        std::vector<TEntry> items;  // a sub-menu: its commands in table order
        for (const TCommandInfo& info : CommandTable())
            if (info.Menu == menu) items.push_back(cmd(info.Id));
        return items;
    }
    }
}

// The icons of the commands that have a tool button (or an icon in the menu).
QIcon iconOf(C id) {
    // Commands that look alike share a glyph, such as EditDelete with ToolDelete, or ImageEdit
    // with ModeEdit. Any command not listed gets a null icon, so its menu item and button show
    // text only.
    switch (id) {
    case C::FileNew: return Glyph(10);
    case C::FileOpen: return Glyph(0);
    case C::FileSave: return Glyph(4);
    case C::FileOpenImages: return Glyph(11);
    case C::FileScan: return Glyph(1);
    case C::ImageVideo: return Glyph(2);
    case C::FilePrint: return StatusIcon(TStatusIcon::Print);
    case C::EditUndo: return ToolIcon(QStringLiteral("undo"));
    case C::EditRedo: return ToolIcon(QStringLiteral("redo"));
    case C::EditCut: return Glyph(8);
    case C::EditCopy: return ToolIcon(QStringLiteral("copy"));
    case C::EditPaste: return ToolIcon(QStringLiteral("paste"));
    case C::EditDelete: case C::ToolDelete: return Glyph(5);
    case C::EditToFront: return ToolIcon(QStringLiteral("front"));
    case C::EditToBack: return ToolIcon(QStringLiteral("back"));
    case C::ViewFitWindow: return Glyph(3);
    case C::ViewClassic: return ToolIcon(QStringLiteral("classic"));
    case C::LayoutNewArea: return Glyph(12);
    case C::ImageTurnLeft: case C::ToolTurnLeft: return Glyph(6);
    case C::ImageTurnRight: case C::ToolTurnRight: return Glyph(7);
    case C::ImageEdit: return Glyph(9);
    case C::HelpContents: return ToolIcon(QStringLiteral("help"));
    case C::ToolPrintPreview: return ToolIcon(QStringLiteral("preview"));
    case C::ModeSelect: return Glyph(14);
    case C::ModeRotate: return ToolIcon(QStringLiteral("rotate"));
    case C::ModeEdit: return Glyph(9);
    case C::ModeZoom: return ToolIcon(QStringLiteral("zoom"));
    case C::ModeNewImage: return Glyph(12);
    case C::ModeNewText: return Glyph(13);
    case C::ModeMark: return ToolIcon(QStringLiteral("mark"));
    case C::ModeOrder: return ToolIcon(QStringLiteral("order"));
    case C::ModeLine: return ToolIcon(QStringLiteral("line"));
    case C::ModeRect: return ToolIcon(QStringLiteral("rect"));
    case C::ModeCircle: return ToolIcon(QStringLiteral("circle"));
    case C::ToolAlign: return ToolIcon(QStringLiteral("align"));
    default: return {};
    }
}

// Creates a decimal field for a length: two decimals, step 0.1, a lower bound of -9999 and the
// caller's upper bound. The tag is stored under kTagProperty, as on actions and menus. Callers
// raise the minimum to 0 where they need non-negative values.
QDoubleSpinBox* measureEdit(QWidget* parent, const char* name, double max, int tag) {
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    e->setRange(-9999, max);
    e->setSingleStep(0.1);
    e->setDecimals(2);
    e->setProperty(kTagProperty, tag);
    return e;
}

}  // namespace

// Creates one action per table row and stores it in FActions under its id, so a command's menu
// item and tool button share one enabled and checked state. It then builds the menu tree from
// MenuTable and entriesOf, and wires the recent-files list of the File menu.
void TMainForm::BuildMenus() {
    for (const TCommandInfo& info : CommandTable()) {
        auto* action = new QAction(QString::fromUtf8(info.Caption), this);
        action->setObjectName(QLatin1String(info.Name));
        action->setProperty(kTagProperty, info.Tag);
        action->setShortcut(info.Shortcut);
        action->setCheckable(info.Checkable);
        action->setIcon(iconOf(info.Id));
        // Icons appear on tool buttons only; menus show just the text.
        action->setIconVisibleInMenu(false);
        // Qt toggles a checkable action before it emits triggered. So when ExecuteCommand refuses,
        // the state is flipped back, and the blocker keeps that flip from emitting toggled again.
        connect(action, &QAction::triggered, this, [this, id = info.Id, action] {
            // A refused command leaves its check mark as it was.
            if (!ExecuteCommand(id) && action->isCheckable()) {
                const QSignalBlocker quiet(action);
                action->setChecked(!action->isChecked());
            }
        });
        FActions[size_t(info.Id)] = action;
    }
    // Laptops have no number pad: the zoom commands also take the main keyboard's plus and minus.
    Action(C::ViewZoomIn)->setShortcuts({CommandInfo(C::ViewZoomIn).Shortcut, QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    Action(C::ViewZoomOut)->setShortcuts({CommandInfo(C::ViewZoomOut).Shortcut, QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    // The classic control starts ticked; the other checkable items start unticked.
    Action(C::ViewClassic)->setChecked(true);

    // A QActionGroup is exclusive by default, so ticking one mode unticks the others; ModeSelect
    // is the starting mode.
    auto* modes = new QActionGroup(this);
    for (C id : {C::ModeSelect, C::ModeRotate, C::ModeEdit, C::ModeZoom, C::ModeNewImage, C::ModeNewText, C::ModeMark,
                 C::ModeOrder, C::ModeLine, C::ModeRect, C::ModeCircle})
        modes->addAction(Action(id));
    Action(C::ModeSelect)->setChecked(true);

    // Declared as a std::function so the lambda can call itself for nested sub-menus. Each menu it
    // creates is recorded in FMenus with its TMainMenu, a parent before its children.
    std::function<QMenu*(const TMenuInfo&, QWidget*)> build = [&](const TMenuInfo& info, QWidget* parent) {
        auto* menu = new QMenu(QString::fromUtf8(info.Caption), parent);
        menu->setObjectName(QLatin1String(info.Name));
        menu->setProperty(kTagProperty, info.Tag);
        FMenus.emplace_back(info.Menu, menu);
        for (const TEntry& e : entriesOf(info.Menu)) {
            if (e.What == TEntry::Separator) {
                QAction* s = menu->addSeparator();
                // Remembers the first separator of the View menu that follows more than three
                // actions. After ZoomIn, ZoomOut, FitWindow and the ZoomFactor sub-menu, the count
                // with the separator is 5. So FClassicSeparator becomes the separator above
                // ViewClassic.
                if (info.Menu == M::View && !FClassicSeparator && menu->actions().size() > 3) FClassicSeparator = s;
            } else if (e.What == TEntry::Command) {
                menu->addAction(Action(e.Id));
            } else {
                // Finds the child's row in MenuTable and builds it with this menu as parent; a
                // sub-menu without a row is left out.
                for (const TMenuInfo& child : MenuTable())
                    if (child.Menu == e.Sub) menu->addMenu(build(child, menu));
            }
        }
        return menu;
    };
    // Only rows without a parent go on the menu bar, in table order: File, Edit, View, Layout,
    // Image, Text, Help.
    for (const TMenuInfo& info : MenuTable())
        if (info.Parent == M::None) menuBar()->addMenu(build(info, menuBar()));

    // The recent-files list is attached to the File menu that the loop above recorded in FMenus.
    for (const auto& [id, menu] : FMenus)
        if (id == M::File) FHistory = new TDynMenu(menu, this);
    FHistory->OnOpen = [this](const QString& path) {
        // Ignored while a command is running, which FCommandDepth above zero signals, or when no
        // open handler is set.
        if (FCommandDepth > 0 || !OnOpenLayoutFile) return;
        // The user can still cancel through the save question before anything is opened.
        if (!QuerySaveLayout()) return;
        if (!QFileInfo(path).isFile()) return;  // a vanished file is ignored
        // The scope lives until the lambda returns, so it covers the open, the tip and the step
        // change.
        TCommandScope running(*this);
        if (OnOpenLayoutFile(path)) {
            // After a successful open, the main window's own tip is offered and step 3 is shown; a
            // failed open changes neither.
            ShowTip(kMainFormTag);
            ShowStep(3);
        }
    };
}

// Builds the standard and frame tool bars, the pool dock and the details bar around the actions
// made in BuildMenus, then hides them all.
void TMainForm::BuildToolbars() {
    FMainToolbar = new QToolBar(QStringLiteral("Standard"), this);
    FMainToolbar->setObjectName(QStringLiteral("MainToolbar"));
    FMainToolbar->setProperty(kTagProperty, 216);
    for (C id : {C::FileNew, C::FileOpen, C::FileSave, C::FilePrint}) FMainToolbar->addAction(Action(id));
    FMainToolbar->addSeparator();
    for (C id : {C::EditCut, C::EditCopy, C::EditPaste, C::EditUndo, C::EditRedo}) FMainToolbar->addAction(Action(id));
    FMainToolbar->addSeparator();
    FMainToolbar->addAction(Action(C::ViewFitWindow));
    FZoomBox = new QComboBox(FMainToolbar);
    FZoomBox->setObjectName(QStringLiteral("MTPrevSizeCBox"));
    FZoomBox->setProperty(kTagProperty, 215);
    FZoomBox->setToolTip(QStringLiteral("Anzeige wählen"));
    FZoomBox->setEditable(true);  // it also shows zoom factors that are no item ("150%")
    // The line edit is read-only, so the user picks from the list but cannot type a factor.
    FZoomBox->lineEdit()->setReadOnly(true);
    // Items 0 and 1 are the two fit modes, which UpdateToolbars selects by index; the percent
    // items follow.
    FZoomBox->addItems({QStringLiteral("Ganze Seite"), QStringLiteral("Seitenbreite"), QStringLiteral("200%"),
                        QStringLiteral("300%"), QStringLiteral("400%"), QStringLiteral("500%"), QStringLiteral("800%"),
                        QStringLiteral("1000%")});
    FZoomBox->setMinimumContentsLength(12);
    // The returned action is kept so UpdateToolbars can hide the box when the bar is docked at a
    // side.
    FZoomBoxAction = FMainToolbar->addWidget(FZoomBox);
    FMainToolbar->addSeparator();
    for (C id : {C::ViewClassic, C::ToolPrintPreview, C::HelpContents}) FMainToolbar->addAction(Action(id));
    addToolBar(Qt::TopToolBarArea, FMainToolbar);

    FFrameToolbar = new QToolBar(QStringLiteral("Bereiche"), this);
    FFrameToolbar->setObjectName(QStringLiteral("FrameToolbar"));
    FFrameToolbar->setProperty(kTagProperty, 217);
    for (C id : {C::ModeSelect, C::ModeRotate, C::ModeEdit, C::ModeZoom, C::ModeNewImage, C::ModeNewText, C::ModeMark,
                 C::ModeOrder, C::ModeLine, C::ModeRect, C::ModeCircle})
        FFrameToolbar->addAction(Action(id));
    FFrameToolbar->addSeparator();
    for (C id : {C::ToolDelete, C::EditToFront, C::EditToBack}) FFrameToolbar->addAction(Action(id));
    auto* alignPopup = new QMenu(FFrameToolbar);
    alignPopup->setObjectName(QStringLiteral("AlignPopup"));
    for (C id : {C::AlignLeft, C::AlignHorzMiddle, C::AlignRight, C::AlignEqualWidth, C::AlignHorzGaps}) alignPopup->addAction(Action(id));
    alignPopup->addSeparator();
    for (C id : {C::AlignTop, C::AlignVertMiddle, C::AlignBottom, C::AlignEqualHeight, C::AlignVertGaps}) alignPopup->addAction(Action(id));
    // With a menu and InstantPopup mode, a click on ToolAlign opens the ten align items at once
    // instead of triggering the command.
    Action(C::ToolAlign)->setMenu(alignPopup);
    FFrameToolbar->addAction(Action(C::ToolAlign));
    if (auto* b = qobject_cast<QToolButton*>(FFrameToolbar->widgetForAction(Action(C::ToolAlign))))
        b->setPopupMode(QToolButton::InstantPopup);
    for (C id : {C::ToolTurnLeft, C::ToolTurnRight}) FFrameToolbar->addAction(Action(id));
    addToolBar(Qt::LeftToolBarArea, FFrameToolbar);
    // Hiding the tool bar returns the layout view to the selection mode.
    connect(FFrameToolbar, &QToolBar::visibilityChanged, this, [this](bool visible) {
        // Does nothing when the bar becomes visible or select mode is already ticked.
        // QAction::setChecked does not emit triggered, so the registered select handler, if any,
        // is called directly.
        if (visible || Action(C::ModeSelect)->isChecked()) return;
        Action(C::ModeSelect)->setChecked(true);
        if (FHandlers[size_t(C::ModeSelect)]) FHandlers[size_t(C::ModeSelect)]();
    });

    // The pool bar: a resizable dock whose three tabs take the image, text and frame pools.
    FImageBar = new QDockWidget(QStringLiteral("Poolleiste"), this);
    FImageBar->setObjectName(QStringLiteral("ImageBar"));
    FImageBar->setProperty(kTagProperty, 218);
    FImageBarTabs = new QTabWidget(FImageBar);
    FImageBarTabs->setObjectName(QStringLiteral("ImageBarTabs"));
    // glyphs and captions are parallel arrays: tab i gets glyphs[i] and captions[i]. Tab 0 is
    // images, 1 texts and 2 frames, the index PoolBarTab takes.
    const int glyphs[] = {11, 13, 12};
    const char* captions[] = {"Bilder", "Texte", "Rahmen"};
    for (int i = 0; i < 3; ++i) {
        auto* tab = new QWidget(FImageBarTabs);
        tab->setObjectName(QStringLiteral("ImageBarTab%1").arg(i));
        // Each tab gets an empty column with no margins, so widgets added to it later fill it edge
        // to edge.
        tightColumnLayout(tab);
        FImageBarTabs->addTab(tab, Glyph(glyphs[i]), QString::fromUtf8(captions[i]));
    }
    FImageBar->setWidget(FImageBarTabs);
    addDockWidget(Qt::RightDockWidgetArea, FImageBar);
    // Re-lays the tabs and the size cap whenever the dock moves to another side.
    connect(FImageBar, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) { PlacePoolBarTabs(area); });

    BuildDetailsToolbar();

    // Everything starts hidden; UpdateToolbars shows the bars only in step 9, and
    // SetPoolBarVisible shows the dock.
    for (QToolBar* bar : {FMainToolbar, FFrameToolbar, FDetailsToolbar}) bar->hide();
    FImageBar->hide();
}

// Installs a vertical layout with zero margins on w; w becomes the layout's parent.
void TMainForm::tightColumnLayout(QWidget* w) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
}

// Tabs on top when the bar is docked top or left, else at the bottom; running vertically with
// turned text when the bar is taller than wide. Docked, it takes at most a third of the window.
void TMainForm::PlacePoolBarTabs(Qt::DockWidgetArea area) {
    // Example: docked left gives West tabs and a width cap of a third, so a 1200 px wide window
    // caps the dock at 400 px. Docked at the bottom gives South tabs and a height cap. Floating
    // gives NoDockWidgetArea, which means South tabs and no cap.
    const bool firstSide = area == Qt::TopDockWidgetArea || area == Qt::LeftDockWidgetArea;
    const bool upright = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    FImageBarTabs->setTabPosition(upright ? (firstSide ? QTabWidget::West : QTabWidget::East)
                                          : (firstSide ? QTabWidget::North : QTabWidget::South));
    // Clears the previous cap first, so moving from a side to the top or bottom does not keep the
    // old width limit.
    FImageBar->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (upright) FImageBar->setMaximumWidth(width() / 3);
    else if (area != Qt::NoDockWidgetArea) FImageBar->setMaximumHeight(height() / 3);
}

// Builds the details bar: four position fields and the angle, then one stacked page per area kind,
// and wires every numeric field to OnAreaMeasure. Pages are added in TAreaFacts::Kind order,
// because DetailsPage and UpdateDetails use the Kind value as the page index.
void TMainForm::BuildDetailsToolbar() {
    FDetailsToolbar = new QToolBar(QStringLiteral("Details"), this);
    FDetailsToolbar->setObjectName(QStringLiteral("DetailsToolbar"));
    FDetailsToolbar->setProperty(kTagProperty, 219);
    // The bar may dock only at the top or bottom and cannot float.
    FDetailsToolbar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    FDetailsToolbar->setFloatable(false);

    const char* names[] = {"SEAreaLeftEdt", "SEAreaTopEdt", "SEAreaWidthEdt", "SEAreaHeightEdt"};
    for (int i = 0; i < 4; ++i) {
        // Tags 227 to 230. Fields 2 and 3 carry the right and bottom edges, as the positions
        // mapping further down shows.
        FAreaEdits[size_t(i)] = measureEdit(FDetailsToolbar, names[i], 9999, 227 + i);
        FDetailsToolbar->addWidget(FAreaEdits[size_t(i)]);
    }
    FAngleEdit = new QSpinBox(FDetailsToolbar);
    FAngleEdit->setObjectName(QStringLiteral("SEAreaAngleEdt"));
    FAngleEdit->setRange(-360, 360);
    FAngleEdit->setProperty(kTagProperty, 231);
    FDetailsToolbar->addWidget(FAngleEdit);

    FNotebook = new QStackedWidget(FDetailsToolbar);
    FNotebook->setObjectName(QStringLiteral("Notebook"));
    const char* pages[] = {"Image", "Text", "Draw", "Frame"};
    // Four pages in Kind order (Image, Text, Draw, Frame), each a horizontal row; the Frame page
    // gets no fields.
    for (const char* name : pages) {
        auto* page = new QWidget(FNotebook);
        page->setObjectName(QLatin1String(name));
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(4, 0, 4, 0);
        FNotebook->addWidget(page);
    }
    // "Image": frame size, gaps, the stretch factor and "Verhältnis erhalten".
    QWidget* image = FNotebook->widget(TAreaFacts::Image);
    const char* frameNames[] = {"SEFrameWidthEdt", "SEFrameHeightEdt", "SEGapXEdt", "SEGapYEdt"};
    for (int i = 0; i < 4; ++i) {
        // Frame width and height allow up to 999 and the gaps up to 99, none below 0; tags 232 to
        // 235.
        FFrameEdits[size_t(i)] = measureEdit(image, frameNames[i], i < 2 ? 999 : 99, 232 + i);
        FFrameEdits[size_t(i)]->setMinimum(0);
        image->layout()->addWidget(FFrameEdits[size_t(i)]);
    }
    FStretchLabel = new QLabel(image);
    FStretchLabel->setObjectName(QStringLiteral("SESizeLabel"));
    FStretchEdit = new QSpinBox(image);
    FStretchEdit->setObjectName(QStringLiteral("SESizeEdt"));
    FStretchEdit->setRange(1, 99999);
    FStretchEdit->setSuffix(QStringLiteral(" %"));
    FStretchEdit->setProperty(kTagProperty, 236);
    auto* keepRatio = new QCheckBox(QStringLiteral("Verhältnis erhalten"), image);
    keepRatio->setObjectName(QStringLiteral("KeepRatioBox"));
    keepRatio->setProperty(kTagProperty, 237);
    keepRatio->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{FStretchLabel, FStretchEdit, keepRatio}) image->layout()->addWidget(w);
    // "Text": font button, alignment buttons, font name and size.
    QWidget* text = FNotebook->widget(TAreaFacts::Text);
    auto* fontButton = new QToolButton(text);
    fontButton->setObjectName(QStringLiteral("FontBtn"));
    fontButton->setText(QStringLiteral("Schriftart"));
    fontButton->setProperty(kTagProperty, 238);
    text->layout()->addWidget(fontButton);
    // The buttons reuse the Text menu's align actions, so they follow those commands' enabled
    // state and trigger the same handler.
    for (C id : {C::TextAlignLeft, C::TextAlignCenter, C::TextAlignRight}) {
        auto* b = new QToolButton(text);
        b->setDefaultAction(Action(id));
        text->layout()->addWidget(b);
    }
    FFontNameBox = new QFontComboBox(text);
    FFontNameBox->setObjectName(QStringLiteral("FontNameBox"));
    FFontSizeEdit = new QSpinBox(text);
    FFontSizeEdit->setObjectName(QStringLiteral("FontSizeEdt"));
    FFontSizeEdit->setRange(1, 255);
    FFontSizeEdit->setValue(12);
    FFontSizeEdit->setProperty(kTagProperty, 240);
    text->layout()->addWidget(FFontNameBox);
    text->layout()->addWidget(FFontSizeEdit);
    // "Draw": line width, line and fill colour, "Transparent".
    QWidget* draw = FNotebook->widget(TAreaFacts::Draw);
    FLineWidthEdit = measureEdit(draw, "LineWidthEdt", 99, 241);
    FLineWidthEdit->setMinimum(0);
    draw->layout()->addWidget(FLineWidthEdit);
    // Line and fill colour buttons, told apart by tag to choose their text.
    for (auto [name, tag] : {std::pair{"LineColorBtn", 242}, std::pair{"FillColorBtn", 243}}) {
        auto* b = new QToolButton(draw);
        b->setObjectName(QLatin1String(name));
        b->setProperty(kTagProperty, tag);
        b->setText(tag == 242 ? QStringLiteral("Linienfarbe") : QStringLiteral("Füllfarbe"));
        draw->layout()->addWidget(b);
    }
    auto* transparent = new QCheckBox(QStringLiteral("Transparent"), draw);
    transparent->setObjectName(QStringLiteral("TransparentBox"));
    transparent->setProperty(kTagProperty, 244);
    draw->layout()->addWidget(transparent);
    FTransparentBox = transparent;
    FDetailsToolbar->addWidget(FNotebook);
    addToolBar(Qt::BottomToolBarArea, FDetailsToolbar);

    // A field applies its value when it is left; Enter in it gives the focus back to the
    // layout view, which leaves it. A field only applies what was typed into it since it was
    // last filled, so focus passing through changes nothing.
    using M = TAreaMeasure;
    // Wires one field. measure decides whether the value is converted from the display unit to
    // centimetres before OnAreaMeasure; angle, stretch and font size pass on as typed.
    const auto applies = [this, keepRatio](QAbstractSpinBox* edit, M field, bool measure) {
        WatchTyping(edit);
        connect(edit, &QAbstractSpinBox::editingFinished, this, [this, edit, field, measure, keepRatio] {
            // Read before anything else: editingFinished comes on Enter, with focus still in the
            // field, or on leaving the field. Only the Enter case then moves focus to the layout
            // panel.
            const bool enter = edit->hasFocus();
            if (TakeTyped(edit) && OnAreaMeasure) {
                auto* d = qobject_cast<QDoubleSpinBox*>(edit);
                // Integer fields are read through QSpinBox and widened to double, so OnAreaMeasure
                // takes one type. The keep-ratio tick is passed with every field, not only the
                // frame fields.
                const double value = d ? d->value() : double(static_cast<QSpinBox*>(edit)->value());
                OnAreaMeasure(field, measure ? DisplayUnitToCm(value) : value, keepRatio->isChecked());
            }
            if (enter && FLayoutPanel) FLayoutPanel->setFocus();
        });
    };
    const M positions[] = {M::Left, M::Top, M::Right, M::Bottom};
    // The four position fields apply Left, Top, Right and Bottom, matching UpdateDetails, which
    // fills field 2 with Left + Width.
    for (int i = 0; i < 4; ++i) applies(FAreaEdits[size_t(i)], positions[i], true);
    const M frames[] = {M::FrameWidth, M::FrameHeight, M::GapX, M::GapY};
    for (int i = 0; i < 4; ++i) applies(FFrameEdits[size_t(i)], frames[i], true);
    applies(FAngleEdit, M::Angle, false);
    applies(FStretchEdit, M::Stretch, false);
    applies(FFontSizeEdit, M::FontSize, false);
    applies(FLineWidthEdit, M::LineWidth, true);
}

// An index outside 0 to count − 1 gives nullptr.
QWidget* TMainForm::PoolBarTab(int index) const {
    return index >= 0 && index < FImageBarTabs->count() ? FImageBarTabs->widget(index) : nullptr;
}

QWidget* TMainForm::DetailsPage(TAreaFacts::Kind page) const { return FNotebook->widget(int(page)); }

// Re-applies the placement on each show, since the size cap is a third of the window's current
// size.
void TMainForm::SetPoolBarVisible(bool visible) {
    FImageBar->setVisible(visible);
    if (visible) PlacePoolBarTabs(dockWidgetArea(FImageBar));
}

void TMainForm::UpdateToolbars(const TCommandFacts& f) {
    // Each tool bar is shown exactly when its item is ticked and the modern control (step 9) runs.
    FMainToolbar->setVisible(f.Step == 9 && CommandChecked(C::ViewToolbarStandard));
    FFrameToolbar->setVisible(f.Step == 9 && CommandChecked(C::ViewToolbarFrame));
    FDetailsToolbar->setVisible(f.Step == 9 && CommandChecked(C::ViewToolbarDetails));
    if (FMainToolbar->isVisible()) {
        const Qt::ToolBarArea area = toolBarArea(FMainToolbar);
        // The zoom box is hidden while the bar is docked left or right.
        FZoomBoxAction->setVisible(area != Qt::LeftToolBarArea && area != Qt::RightToolBarArea);
        // Copies ViewFitWindow's enabled state, so this is correct only after the actions' enabled
        // states were updated for the same facts.
        FZoomBox->setEnabled(Action(C::ViewFitWindow)->isEnabled());
        // Blocks the box's signals so showing the zoom does not act like a user choice.
        const QSignalBlocker quiet(FZoomBox);
        // Zoom 1 selects "Ganze Seite". When the view and scroll box differ, the rounded
        // percentage is shown instead, e.g. Zoom 1.5 gives "150%". Otherwise "Seitenbreite" is
        // selected.
        if (f.Zoom == 1) FZoomBox->setCurrentIndex(0);
        else if (f.ZoomBoxShowsPercent) FZoomBox->setEditText(QString::number(Round(f.Zoom * 100.0)) + QLatin1Char('%'));
        else FZoomBox->setCurrentIndex(1);
    }
}

void TMainForm::UpdateDetails(const TCommandFacts& f) {
    // Skips all work while the bar is hidden, so showing it needs another call to fill it.
    if (!FDetailsToolbar->isVisible()) return;
    // A field holding what the user typed and has not left yet keeps it.
    const auto show = [](QDoubleSpinBox* e, double cm) {
        const QSignalBlocker quiet(e);
        if (!Typed(e)) e->setValue(CmToDisplayUnit(cm));
    };
    const auto showWhole = [](QSpinBox* e, int value) {
        const QSignalBlocker quiet(e);
        if (!Typed(e)) e->setValue(value);
    };
    // findChildren returns every descendant, so each page and each field on it is disabled when
    // there is no current area.
    for (QWidget* page : FNotebook->findChildren<QWidget*>()) page->setEnabled(bool(f.Area));
    // The position fields stay usable for a selection with bounds but no current area; the angle
    // field only for a single area.
    for (QDoubleSpinBox* e : FAreaEdits) e->setEnabled(f.Area || f.SelectionBounds);
    FAngleEdit->setEnabled(bool(f.Area));
    if (f.Area) {
        const TAreaFacts& a = *f.Area;
        // Shows the page of the area's kind, since the Kind values are the page indices.
        FNotebook->setCurrentIndex(int(a.Page));
        show(FAreaEdits[0], a.Left);
        show(FAreaEdits[1], a.Top);
        // Right and bottom edges: for Left 2 cm and Width 5 cm, the third field shows 7 cm
        // converted to the display unit.
        show(FAreaEdits[2], a.Left + a.Width);
        show(FAreaEdits[3], a.Top + a.Height);
        showWhole(FAngleEdit, a.Angle);
        show(FFrameEdits[0], a.CellWidth);
        show(FFrameEdits[1], a.CellHeight);
        show(FFrameEdits[2], a.GapX);
        show(FFrameEdits[3], a.GapY);
        showWhole(FStretchEdit, a.StretchPercent);
        showWhole(FFontSizeEdit, a.FontSize);
        if (!a.FontName.isEmpty()) FFontNameBox->setCurrentFont(QFont(a.FontName));
        show(FLineWidthEdit, a.LineWidth);
        // The cast holds because FTransparentBox is the QCheckBox created in BuildDetailsToolbar.
        static_cast<QCheckBox*>(FTransparentBox)->setChecked(a.Transparent);
    } else if (f.SelectionBounds) {
        const QRectF& r = *f.SelectionBounds;
        show(FAreaEdits[0], r.left());
        show(FAreaEdits[1], r.top());
        show(FAreaEdits[2], r.right());
        show(FAreaEdits[3], r.bottom());
    } else {
        // With neither an area nor a selection, only the stretch label changes, to catalog text
        // 1304.
        FStretchLabel->setText(LangString(1304));
    }
}
