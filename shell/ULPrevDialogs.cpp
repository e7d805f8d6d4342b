/*
 * Builds three layout dialogs: a chooser, a save dialog and a save-or-discard question. While the
 * chooser is visible it moves an outside pool widget into its own panel, and it puts the widget
 * back when hidden. The saved parent, layout slot, stretch, bounds and hidden flag carry the
 * widget's old place from Borrow to GiveBack. The save dialog embeds a Qt-drawn file dialog beside
 * type-specific panels. A filter change or SetType goes through TypeChanged, which updates FType,
 * the default suffix, the folder, the typed name and the visible panel. Accepting the file dialog
 * stores FinalName of the chosen file for Execute to check.
 */
#include "shell/ULPrevDialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "lang/LQLang.h"
#include "model/LQOptions.h"
#include "shell/UPImageDialogs.h"

// ---- TChooseLayoutDlg -----------------------------------------------------------------------

TChooseLayoutDlg::TChooseLayoutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ChooseLayoutDlg"));
    setWindowTitle(QStringLiteral("Layoutvorlage auswählen"));
    auto* layout = new QVBoxLayout(this);
    auto* headline = new QLabel(QStringLiteral("Layout auswählen"), this);
    headline->setObjectName(QStringLiteral("Headline"));
    layout->addWidget(headline);
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("PoolPanel"));
    FPanelLayout = new QVBoxLayout(FPanel);
    FPanelLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPanel, 1);
    // Help does not close the dialog; it only calls OnHelp when one is set.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { if (OnHelp) OnHelp(); });
    layout->addWidget(buttons);
}

namespace {

// The box layout below `layout` that holds `widget` directly, with its index there.
std::pair<QBoxLayout*, int> boxHolding(QLayout* layout, QWidget* widget) {
    if (!layout) return {nullptr, -1};
    // The given layout is checked first, then every nested layout depth-first, so a widget in an
    // HBox inside the window's VBox is reported with the HBox and its index there.
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(widget) >= 0) return {box, box->indexOf(widget)};
    // Widget and spacer items have no sub-layout, so the recursive call ends at its null check and
    // returns {nullptr, -1} for them.
    for (int i = 0; i < layout->count(); ++i)
        if (auto found = boxHolding(layout->itemAt(i)->layout(), widget); found.first) return found;
    return {nullptr, -1};
}

}  // namespace

void TChooseLayoutDlg::showEvent(QShowEvent* event) {
    // Borrow runs first, so the pool already sits in FPanel when OnShowPreview is called.
    Borrow();
    if (OnShowPreview) OnShowPreview();
    QDialog::showEvent(event);
}

void TChooseLayoutDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // The pool goes back only after the base hide handling has run.
    GiveBack();
}

void TChooseLayoutDlg::Borrow() {
    // Nothing happens without a pool, if the pool was destroyed (the QPointer is then null), or if
    // it is already borrowed; a second show without a hide therefore keeps the first saved place.
    if (!FPool || FPool->parentWidget() == FPanel) return;
    FPoolParent = FPool->parentWidget();
    FPoolBounds = FPool->geometry();
    FPoolHidden = FPool->isHidden();
    // With no parent layout, or no box layout holding the pool, box is null and the index is -1,
    // and GiveBack falls back to FPoolBounds.
    const auto [box, index] = boxHolding(FPoolParent ? FPoolParent->layout() : nullptr, FPool);
    FPoolLayout = box;
    FPoolIndex = index;
    FPoolStretch = box ? box->stretch(index) : 0;
    // addWidget reparents the pool to FPanel, and Borrow and GiveBack test exactly that parent to
    // tell whether it is borrowed; stretch 1 lets it fill the panel.
    FPanelLayout->addWidget(FPool, 1);
    // It is shown even if it was hidden in its own window; that old state is kept in FPoolHidden.
    FPool->show();
}

void TChooseLayoutDlg::GiveBack() {
    if (!FPool || FPool->parentWidget() != FPanel) return;
    FPanelLayout->removeWidget(FPool);
    // If the old parent was destroyed, FPoolParent is null and the pool becomes top-level; the
    // setVisible below then hides it.
    FPool->setParent(FPoolParent);
    if (FPoolLayout && FPoolParent) {
        // The saved index is clamped because the layout may hold fewer items now: index 3 in a
        // layout left with 2 items inserts at 2, the end.
        FPoolLayout->insertWidget(std::min(FPoolIndex, FPoolLayout->count()), FPool, FPoolStretch);
    } else {
        FPool->setGeometry(FPoolBounds);
    }
    // Visible again only with a parent and only if it was not hidden before borrowing.
    FPool->setVisible(FPoolParent && !FPoolHidden);
}

// ---- TSaveLayoutDlg -------------------------------------------------------------------------

TSaveLayoutDlg::TSaveLayoutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SaveLayoutDlg"));
    setWindowTitle(LangString(1076).isEmpty() ? QStringLiteral("Datei speichern") : LangString(1076));
    auto* layout = new QVBoxLayout(this);
    // The file dialog lives inside this one so that the type panels sit beside it.
    FDialog = new QFileDialog(this);
    // Qt::Widget makes the file dialog a plain child of this layout instead of a separate window;
    // the non-native option keeps it a Qt widget that can be placed there.
    FDialog->setWindowFlags(Qt::Widget);
    FDialog->setOption(QFileDialog::DontUseNativeDialog);
    FDialog->setAcceptMode(QFileDialog::AcceptSave);
    FDialog->setFileMode(QFileDialog::AnyFile);
    FDialog->setDefaultSuffix(QStringLiteral("qlt"));
    // Text 1043 is "name|pattern|name|pattern"; the bitmap type follows.
    QStringList filters;
    const QStringList parts = LangString(1043).split(QLatin1Char('|'));
    // Takes the names at even positions, at most two: "A|a|B|b|C|c" yields A and B, while "A|a"
    // yields only A, so the defaults below replace it.
    for (int i = 0; i + 1 < parts.size() && filters.size() < 2; i += 2) filters << parts[i];
    if (filters.size() < 2) filters = {QStringLiteral("Layouts (*.qlt)"), QStringLiteral("Layoutvorlagen (*.qts)")};
    // Filter order is the type number minus one (1 layout, 2 template, 3 bitmap), which the
    // filterSelected handler and SetType rely on.
    filters << QStringLiteral("Bitmaps (*.bmp)");
    FDialog->setNameFilters(filters);
    if (!LangString(14150).isEmpty()) FDialog->setLabelText(QFileDialog::Accept, LangString(14150));
    if (!LangString(17270).isEmpty()) FDialog->setLabelText(QFileDialog::Reject, LangString(17270));
    layout->addWidget(FDialog, 1);

    auto* panels = new QHBoxLayout;
    FTemplatePanel = new QWidget(this);
    FTemplatePanel->setObjectName(QStringLiteral("TemplatePanel"));
    auto* t = new QHBoxLayout(FTemplatePanel);
    t->setContentsMargins(0, 0, 0, 0);
    auto* nameLabel = new QLabel(QStringLiteral("La&youtname:"), FTemplatePanel);
    FLayoutName = new QLineEdit(FTemplatePanel);
    FLayoutName->setObjectName(QStringLiteral("LayoutNameEdit"));
    FLayoutName->setMaxLength(10);
    nameLabel->setBuddy(FLayoutName);
    FSaveImages = new QCheckBox(QStringLiteral("Bilder mit speichern"), FTemplatePanel);
    FSaveImages->setObjectName(QStringLiteral("SaveImagesBox"));
    FSaveImages->setChecked(true);
    t->addWidget(nameLabel);
    t->addWidget(FLayoutName);
    t->addWidget(FSaveImages);
    FBitmapPanel = new QWidget(this);
    FBitmapPanel->setObjectName(QStringLiteral("BitmapPanel"));
    auto* b = new QHBoxLayout(FBitmapPanel);
    b->setContentsMargins(0, 0, 0, 0);
    auto* dpiLabel = new QLabel(QStringLiteral("&Auflösung:"), FBitmapPanel);
    FResolution = new QSpinBox(FBitmapPanel);
    FResolution->setObjectName(QStringLiteral("ResolutionEdit"));
    FResolution->setRange(50, 1000);
    FResolution->setSingleStep(10);
    FResolution->setSuffix(QStringLiteral(" dpi"));
    // Out-of-range stored values are clamped to 50–1000; the value is written back only when a
    // bitmap is accepted.
    FResolution->setValue(Options().SaveAsBmpDpi);
    dpiLabel->setBuddy(FResolution);
    b->addWidget(dpiLabel);
    b->addWidget(FResolution);
    auto* options = new QPushButton(QStringLiteral("&Optionen"), this);
    options->setObjectName(QStringLiteral("OptionsButton"));
    connect(options, &QPushButton::clicked, this, [this] { if (OnOptions) OnOptions(); });
    panels->addWidget(FTemplatePanel);
    panels->addWidget(FBitmapPanel);
    panels->addStretch(1);
    panels->addWidget(options);
    layout->addLayout(panels);

    connect(FDialog, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        // An unknown filter gives indexOf −1, so type 0, which TypeChanged ignores.
        TypeChanged(int(FDialog->nameFilters().indexOf(filter)) + 1);
    });
    connect(FDialog, &QFileDialog::accepted, this, [this] {
        const QStringList files = FDialog->selectedFiles();
        // An empty selection leaves FFileName empty, and Execute then returns false even though
        // the dialog was accepted.
        FFileName = files.isEmpty() ? QString() : FinalName(files.front(), FType);
        if (FType == Bitmap) Options().SaveAsBmpDpi = FResolution->value();
        accept();
    });
    connect(FDialog, &QFileDialog::rejected, this, &QDialog::reject);
    // FType starts as Layout, so both panels begin hidden.
    ShowPanels();
}

QString TSaveLayoutDlg::Extension(int type) {
    // Any type other than 2 or 3 maps to "qlt".
    return type == Template ? QStringLiteral("qts") : type == Bitmap ? QStringLiteral("bmp") : QStringLiteral("qlt");
}

QString TSaveLayoutDlg::FinalName(QString name, int type) {
    while (name.endsWith(QLatin1Char('.'))) name.chop(1);
    // A name that already has a suffix keeps it whatever the type: as type 1, "plan" becomes
    // "plan.qlt", but "plan.bmp" stays as it is; an empty name stays empty.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + Extension(type);
    return name;
}

QString TSaveLayoutDlg::Folder(int type) const {
    // Templates go into TemplateRoot/Category with a trailing slash; every other type, or a
    // missing TemplateRoot, uses LayoutFolder, which may be empty.
    if (type == Template && !TemplateRoot.isEmpty()) return QDir(TemplateRoot).filePath(Category) + QLatin1Char('/');
    return LayoutFolder;
}

void TSaveLayoutDlg::SetFileName(const QString& name) { FDialog->selectFile(name); }

void TSaveLayoutDlg::SetType(int type) {
    if (type < Layout || type > Bitmap) return;
    // TypeChanged is called directly here as well as from the filterSelected handler.
    FDialog->selectNameFilter(FDialog->nameFilters().value(type - 1));
    TypeChanged(type);
}

void TSaveLayoutDlg::TypeChanged(int type) {
    if (type < Layout || type > Bitmap) return;
    // The name typed so far, with the new type's extension, in the new type's folder.
    auto* edit = FDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QString name = edit ? edit->text() : QString();
    FType = type;
    FDialog->setDefaultSuffix(Extension(type));
    if (!Folder(type).isEmpty()) FDialog->setDirectory(Folder(type));
    if (!name.isEmpty()) {
        const QFileInfo info(name);
        // completeBaseName drops only the last suffix and any path: "plan.v2.qlt" becomes
        // "plan.v2.bmp" when switching to type 3.
        name = info.completeBaseName() + QLatin1Char('.') + Extension(type);
        FDialog->selectFile(name);
        if (edit) edit->setText(name);
    }
    ShowPanels();
}

void TSaveLayoutDlg::ShowPanels() {
    // At most one panel is visible; the layout type shows neither.
    FTemplatePanel->setVisible(FType == Template);
    FBitmapPanel->setVisible(FType == Bitmap);
}

QString TSaveLayoutDlg::LayoutName() const { return FLayoutName->text(); }
bool TSaveLayoutDlg::SaveImages() const { return FSaveImages->isChecked(); }
int TSaveLayoutDlg::Resolution() const { return FResolution->value(); }

bool TSaveLayoutDlg::Execute() {
    // Each run moves to the current type's folder and clears the previous result, so a cancelled
    // run returns false with an empty FileName.
    if (!Folder(FType).isEmpty()) FDialog->setDirectory(Folder(FType));
    FFileName.clear();
    return exec() == QDialog::Accepted && !FFileName.isEmpty();
}

int TDlgQuestSaveTemp(QWidget* parent) {
    TPoolQuestionDlg dlg(parent, QStringLiteral("TDlgQuestSaveTemp"),
                         {QStringLiteral("Die aktuelle Layoutvorlage wurde"), QStringLiteral("noch nicht gespeichert!")},
                         {{QStringLiteral("&Verwerfen"), 1}, {QStringLiteral("&Speichern"), 4, true}, {QStringLiteral("&Abbrechen"), 2}});
    const int r = dlg.exec();
    // Rejected, which the window's close button gives, is mapped to 2, the same value as
    // "&Abbrechen"; any other result passes through unchanged.
    return r == QDialog::Rejected ? 2 : r;
}
