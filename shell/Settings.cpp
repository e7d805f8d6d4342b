/*
 * Runs the basic program's settings dialog: six tab pages of widgets, which are filled from
 * Options() and written back to it. The constructor builds the pages, translates them, shows the
 * current options and only then connects the live handlers. The FShowing flag stops those handlers
 * from reacting while code is filling widgets. The pool column count, threaded printing, the unit
 * and the crop frame are written to Options() at once, each with a signal. Everything else is
 * written only when OK runs TakeOptions. The grid size is held in centimetres in
 * FGridWidth/FGridHeight and converted only for display. Colour and folder choosing go through the
 * ChooseColour/ChooseFolder function hooks.
 */
#include "shell/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "model/LQTmpl.h"
#include "platform/Color.h"
#include "platform/MessageSink.h"
#include "platform/qt/QtColor.h"
#include "shell/Configuration.h"
#include "shell/Help.h"
#include "shell/LQLangForm.h"

namespace {

// A language text, or the built-in German one when the catalog has none.
QString text(int number, const char* german) {
    const QString t = LangString(number);
    return t.isEmpty() ? QString::fromUtf8(german) : t;
}

template <class W>
W* named(W* widget, const char* name, int tag = 0) {
    widget->setObjectName(QLatin1String(name));
    // A tag of 0 or less leaves the tag property unset, so a widget that has no catalog text
    // carries no tag.
    if (tag > 0) widget->setProperty(kTagProperty, tag);
    return widget;
}

QGroupBox* group(const char* title, int tag) {
    auto* box = new QGroupBox(QString::fromUtf8(title));
    box->setProperty(kTagProperty, tag);
    return box;
}

QLabel* label(const char* caption, int tag, QWidget* buddy = nullptr) {
    auto* l = new QLabel(QString::fromUtf8(caption));
    l->setProperty(kTagProperty, tag);
    if (buddy) l->setBuddy(buddy);
    return l;
}

QSpinBox* spin(const char* name, int min, int max) {
    auto* s = named(new QSpinBox, name);
    s->setRange(min, max);
    return s;
}

template <std::size_t N>
void addRadios(std::array<QRadioButton*, N>& radios, const QStringList& captions, const char* name, QWidget* owner) {
    // The group is owned by `owner` and makes the radios exclusive. Each radio's group id is its
    // index.
    auto* buttons = new QButtonGroup(owner);
    for (std::size_t i = 0; i < N; ++i) {
        // captions.value returns an empty string past the end of the list, so a short or empty
        // list leaves the extra radios without a caption.
        radios[i] = new QRadioButton(captions.value(qsizetype(i)));
        // The object name is the name plus the index, for example "ScanRadio0", "ScanRadio1" and
        // "ScanRadio2".
        radios[i]->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(i));
        buttons->addButton(radios[i], int(i));
    }
}

template <std::size_t N>
int checkedIndex(const std::array<QRadioButton*, N>& radios) {
    for (std::size_t i = 0; i < N; ++i)
        if (radios[i]->isChecked()) return int(i);
    // -1 means no radio is checked. The callers map it to 0 with std::max, except for SaveImgOpt.
    return -1;
}

template <std::size_t N>
void check(const std::array<QRadioButton*, N>& radios, int index) {
    // Every radio is set, so only the one at `index` stays checked.
    for (std::size_t i = 0; i < N; ++i) radios[i]->setChecked(int(i) == index);
}

// The item of the resolution-limit list whose range holds `dpi`: 0, 1..100, 101..200, ...,
// 1001..1440 (and above).
int resampleDpiItem(int dpi) {
    // This returns the first item whose upper limit reaches `dpi`.
    for (std::size_t i = 0; i < kResampleDpiChoices.size(); ++i)
        if (dpi <= kResampleDpiChoices[i]) return int(i);
    // A dpi above every limit falls to the last item.
    return int(kResampleDpiChoices.size()) - 1;
}

// Unit 2 is shown in inches and any other unit in centimetres. gridCm turns a shown value back
// into the centimetres that are stored.
double shownGrid(float cm, int unit) { return unit == 2 ? cm * kInchPerCm : cm; }
float gridCm(double shown, int unit) { return float(unit == 2 ? shown * kCmPerInch : shown); }

QString unitName(int unit) { return unit == 2 ? QStringLiteral("Inch") : QStringLiteral("cm"); }

}  // namespace

TSettingsDlg::TSettingsDlg(TLQTemplateList* templates, QWidget* parent) : QDialog(parent), FTemplates(templates) {
    setObjectName(QStringLiteral("SettingsDlg"));
    // This is the tag of the dialog itself; 901 and 902 are the tags of the OK and Cancel buttons.
    setProperty(kTagProperty, 900);
    setWindowTitle(QStringLiteral("Einstellungen - Basisprogramm"));
    Pages = named(new QTabWidget, "Pages");
    Pages->addTab(MakeGeneralPage(), text(1054, "Allgemein"));
    Pages->addTab(MakeMeasuresPage(), text(1055, "Abmessungen"));
    Pages->addTab(MakeGraphicsPage(), text(1079, "Grafik"));
    Pages->addTab(MakeCroppingPage(), text(1080, "Ausschneiden"));
    Pages->addTab(MakeSavingPage(), text(1057, "Speichern"));
    Pages->addTab(MakeResourcesPage(), text(1081, "Ressourcen"));

    auto* buttons = new QDialogButtonBox;
    OkBtn = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "OkBtn", 901);
    CancelBtn = named(buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole), "CancelBtn", 902);
    OkBtn->setDefault(true);
    // The options are taken before accept(), so they are already in Options() when exec() returns
    // Accepted.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        TakeOptions();
        accept();
    });
    // Cancel only rejects the dialog. Values the live handlers already wrote to Options() stay
    // there.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(buttons);

    ChooseColour = [this](QColor& colour) {
        // An invalid colour means the colour dialog was cancelled. In that case the hook returns
        // false and leaves `colour` unchanged.
        const QColor chosen = QColorDialog::getColor(colour, this, {}, QColorDialog::DontUseNativeDialog);
        if (!chosen.isValid()) return false;
        colour = chosen;
        return true;
    };
    ChooseFolder = [this](const QString& start) {
        QFileDialog chooser(this, LangString(1074), start);
        chooser.setObjectName(QStringLiteral("TemplateFolderChooser"));
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly);
        // The hook returns an empty string when the chooser is cancelled or returns no selection.
        return chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty() ? chooser.selectedFiles().first() : QString();
    };

    // The order matters. Captions are translated first, then the values are filled in under
    // FShowing, and the live handlers are connected last, so the initial filling writes nothing
    // back.
    TranslateForm(this);
    ShowOptions();
    ConnectLiveOptions();
}

TSettingsDlg::~TSettingsDlg() = default;

// ---- Pages ------------------------------------------------------------------------------------

QWidget* TSettingsDlg::MakeGeneralPage() {
    auto* page = new QWidget;
    auto* folderBox = group("Vorlagenverzeichnis", 903);
    TemplateFolderEdit = named(new QLineEdit, "TemplateFolderEdit");
    TemplateFolderBtn = named(new QPushButton(QStringLiteral("&Auswählen")), "TemplateFolderBtn", 904);
    connect(TemplateFolderBtn, &QPushButton::clicked, this, &TSettingsDlg::ChooseTemplateFolder);
    auto* folderRow = new QHBoxLayout(folderBox);
    folderRow->addWidget(TemplateFolderEdit, 1);
    folderRow->addWidget(TemplateFolderBtn);

    // The pool grid can have 1 to 5 columns.
    PoolGridColsSpin = spin("PoolGridColsSpin", 1, 5);
    PrintThreadedCheck = named(new QCheckBox(QStringLiteral("Drucken in eigene&m Thread")), "PrintThreadedCheck", 906);
    SaveThreadedCheck = named(new QCheckBox(QStringLiteral("Speichern in eigenem &Thread")), "SaveThreadedCheck", 907);
    SaveThreadedCheck->hide();
    auto* form = new QFormLayout;
    form->addRow(label("Anzahl der Spalten in den Pools", 905, PoolGridColsSpin), PoolGridColsSpin);

    auto* scanBox = group("Scannen", 908);
    addRadios(ScanRadios, {text(1319, "Einzelscan"), text(1320, "Multiscan (für digitale Kameras)"), text(1321, "Auswahlmenü")},
              "ScanRadio", this);
    auto* scanColumn = new QVBoxLayout(scanBox);
    for (QRadioButton* r : ScanRadios) scanColumn->addWidget(r);

    auto* column = new QVBoxLayout(page);
    column->addWidget(folderBox);
    column->addLayout(form);
    column->addWidget(PrintThreadedCheck);
    column->addWidget(SaveThreadedCheck);
    column->addWidget(scanBox);
    column->addStretch();
    return page;
}

QWidget* TSettingsDlg::MakeMeasuresPage() {
    auto* page = new QWidget;
    auto* unitBox = group("Maßeinheit", 910);
    MetricRadio = named(new QRadioButton(QStringLiteral("&Metrisch")), "MetricRadio", 911);
    InchRadio = named(new QRadioButton(QStringLiteral("U&S - Maße")), "InchRadio", 912);
    auto* unitColumn = new QVBoxLayout(unitBox);
    unitColumn->addWidget(MetricRadio);
    unitColumn->addWidget(InchRadio);

    auto* gridBox = group("Gitter", 913);
    const auto gridSpin = [](const char* name) {
        auto* s = named(new QDoubleSpinBox, name);
        // The range and the two decimals apply to the value in the unit shown, not to the
        // centimetres that are stored.
        s->setRange(0, 10);
        s->setSingleStep(0.1);
        s->setDecimals(2);
        return s;
    };
    GridXSpin = gridSpin("GridXSpin");
    GridYSpin = gridSpin("GridYSpin");
    GridXUnit = named(new QLabel, "GridXUnit");
    GridYUnit = named(new QLabel, "GridYUnit");
    auto* grid = new QGridLayout(gridBox);
    grid->addWidget(label("Gittergröße &X:", 914, GridXSpin), 0, 0);
    grid->addWidget(GridXSpin, 0, 1);
    grid->addWidget(GridXUnit, 0, 2);
    grid->addWidget(label("Gittergröße &Y:", 915, GridYSpin), 1, 0);
    grid->addWidget(GridYSpin, 1, 1);
    grid->addWidget(GridYUnit, 1, 2);
    grid->setColumnStretch(3, 1);

    auto* column = new QVBoxLayout(page);
    column->addWidget(unitBox);
    column->addWidget(gridBox);
    column->addStretch();
    return page;
}

QWidget* TSettingsDlg::MakeGraphicsPage() {
    auto* page = new QWidget;
    auto* jpegBox = group("JPEG speichern", 920);
    JpegSmoothSpin = spin("JpegSmoothSpin", 0, 100);
    JpegQualitySpin = spin("JpegQualitySpin", 1, 100);
    auto* jpeg = new QFormLayout(jpegBox);
    jpeg->addRow(label("Glätten:", 921, JpegSmoothSpin), JpegSmoothSpin);
    jpeg->addRow(label("Qualität:", 922, JpegQualitySpin), JpegQualitySpin);

    auto* cvpBox = group("CVP Laden", 923);
    CvpGammaSpin = spin("CvpGammaSpin", 10, 50);
    auto* cvp = new QFormLayout(cvpBox);
    cvp->addRow(label("Gamma- korrektur (10-50):", 924, CvpGammaSpin), CvpGammaSpin);

    auto* tiffBox = group("TIFF speichern", 925);
    TiffPackCombo = named(new QComboBox, "TiffPackCombo");
    // The item index is stored directly as TiffPack, so the order of these items is the order of
    // its values.
    TiffPackCombo->addItems({text(1020, "Keine"), QStringLiteral("FAXCCITT3"), QStringLiteral("FAXCCITT4"), QStringLiteral("CCITT"),
                             QStringLiteral("Packbit")});
    auto* tiff = new QFormLayout(tiffBox);
    tiff->addRow(label("Komprimierung:", 926, TiffPackCombo), TiffPackCombo);

    auto* pngBox = group("PNG speichern", 927);
    PngInterlacedCheck = named(new QCheckBox(QStringLiteral("Interlaced")), "PngInterlacedCheck", 928);
    (new QVBoxLayout(pngBox))->addWidget(PngInterlacedCheck);

    auto* pcdBox = group("Photo-CD laden", 929);
    addRadios(PcdRadios,
              {QStringLiteral("/16     (128 x 192)"), QStringLiteral("/4       (256 x 384)"), QStringLiteral(" Basis  (512 x 768)"),
               QStringLiteral("*4        (1024 x 1536)"), QStringLiteral("*16      (2046 x 3072)")},
              "PcdRadio", this);
    // The two largest Photo-CD sizes can be seen but not chosen.
    PcdRadios[3]->setEnabled(false);
    PcdRadios[4]->setEnabled(false);
    auto* pcd = new QVBoxLayout(pcdBox);
    for (QRadioButton* r : PcdRadios) pcd->addWidget(r);

    auto* grid = new QGridLayout(page);
    grid->addWidget(jpegBox, 0, 0);
    grid->addWidget(cvpBox, 1, 0);
    grid->addWidget(tiffBox, 2, 0);
    grid->addWidget(pngBox, 0, 1);
    // The Photo-CD box spans rows 1 and 2 of the second column, next to the CVP and TIFF boxes.
    grid->addWidget(pcdBox, 1, 1, 2, 1);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* TSettingsDlg::MakeCroppingPage() {
    auto* page = new QWidget;
    auto* frameBox = group("Ausschnittsrahmen", 930);
    CropColorSwatch = named(new QLabel, "CropColorSwatch");
    CropColorSwatch->setFixedSize(40, 20);
    CropColorSwatch->setFrameShape(QFrame::Box);
    CropColorSwatch->setAutoFillBackground(true);
    CropColorBtn = named(new QPushButton(QStringLiteral("&Wählen")), "CropColorBtn", 932);
    connect(CropColorBtn, &QPushButton::clicked, this, [this] {
        // The colour is written at once and CropFrameChanged is emitted, as with the other live
        // crop settings. A missing hook or a cancelled choice changes nothing.
        QColor colour = lqp::toQColor(lqp::ColorRef(Options().CutFrameColor));
        if (!ChooseColour || !ChooseColour(colour)) return;
        Options().CutFrameColor = std::int32_t(lqp::fromQColor(colour));
        ShowCropColour();
        emit CropFrameChanged();
    });
    CropXorCheck = named(new QCheckBox(QStringLiteral("XOR - verknüft")), "CropXorCheck", 933);
    CropThicknessSpin = spin("CropThicknessSpin", 1, 10);
    CropSizeSpin = spin("CropSizeSpin", 10, 100);
    CropSizeSpin->setSuffix(QStringLiteral(" %"));
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(CropColorSwatch);
    colourRow->addWidget(CropColorBtn);
    colourRow->addWidget(CropXorCheck);
    colourRow->addStretch();
    auto* frame = new QFormLayout(frameBox);
    frame->addRow(label("Farbe:", 931), colourRow);
    frame->addRow(label("Dicke:", 934, CropThicknessSpin), CropThicknessSpin);
    frame->addRow(label("Verhältnis Ausschnitts- zu Bildgröße:", 935, CropSizeSpin), CropSizeSpin);

    auto* arangeBox = group("Ausschnitt neu ausrichten", 936);
    addRadios(CropArangeRadios,
              {text(1322, "immer"), text(1323, "nur wenn andere Bildgröße"), text(1324, "nur wenn Ausschnitt außerhalb des Bildes ist"),
               text(1325, "nie")},
              "CropArangeRadio", this);
    auto* arange = new QVBoxLayout(arangeBox);
    for (QRadioButton* r : CropArangeRadios) arange->addWidget(r);

    // The anchor of the frame, as it lies on the picture: 0 top left ... 8 bottom right.
    auto* fixBox = group("Ausschnittsfixpunkt", 937);
    // No captions are given, so the nine radios have no text and their grid position shows which
    // anchor each one is.
    addRadios(CropFixRadios, {}, "CropFixRadio", this);
    auto* fix = new QGridLayout(fixBox);
    // Index i goes to row i / 3 and column i % 3. For example, i = 5 lands in row 1, column 2.
    for (int i = 0; i < 9; ++i) fix->addWidget(CropFixRadios[std::size_t(i)], i / 3, i % 3);

    auto* grid = new QGridLayout(page);
    grid->addWidget(frameBox, 0, 0, 1, 2);
    grid->addWidget(arangeBox, 1, 0);
    grid->addWidget(fixBox, 1, 1);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* TSettingsDlg::MakeSavingPage() {
    auto* page = new QWidget;
    AutoSaveImgCheck = named(new QCheckBox(QStringLiteral("Bilder automatisch speichern")), "AutoSaveImgCheck", 940);
    auto* modeBox = group("Mit dem Layout speichern", 941);
    addRadios(SaveImgRadios,
              {QStringLiteral("Alle im Layout verwendeten Bilder speichern (Sammeln)"),
               QStringLiteral("Alle Bilder außer: Bereits im gleichen Verzeichnis mit gleichem Namen gespeicherte"),
               QStringLiteral("Alle Bilder außer: Bereits im gleichen Verzeichnis gespeicherte"),
               QStringLiteral("Alle Bilder außer: Bereits auf der Festplatte gespeicherte")},
              "SaveImgRadio", this);
    auto* modes = new QVBoxLayout(modeBox);
    for (std::size_t i = 0; i < SaveImgRadios.size(); ++i) {
        // The four save-mode radios get tags 942 to 945 in order.
        SaveImgRadios[i]->setProperty(kTagProperty, 942 + int(i));
        modes->addWidget(SaveImgRadios[i]);
    }
    SaveImgExtCombo = named(new QComboBox, "SaveImgExtCombo");
    SaveImgExtCombo->addItems({QStringLiteral("JPG"), QStringLiteral("BMP"), QStringLiteral("GIF"), QStringLiteral("PCX"),
                               QStringLiteral("PNG"), QStringLiteral("TIF")});
    auto* form = new QFormLayout;
    form->addRow(label("Bildformat:", 946, SaveImgExtCombo), SaveImgExtCombo);

    auto* column = new QVBoxLayout(page);
    column->addWidget(AutoSaveImgCheck);
    column->addWidget(modeBox);
    column->addLayout(form);
    column->addStretch();
    return page;
}

QWidget* TSettingsDlg::MakeResourcesPage() {
    auto* page = new QWidget;
    auto* drawBox = group("Darstellung von Bildern", 950);
    DrawQualitySlider = named(new QSlider(Qt::Horizontal), "DrawQualitySlider");
    // The draw quality has three steps, 0 to 2.
    DrawQualitySlider->setRange(0, 2);
    DrawQualitySlider->setPageStep(1);
    DrawQualitySlider->setTickPosition(QSlider::TicksBelow);
    auto* drawRow = new QHBoxLayout(drawBox);
    drawRow->addWidget(label("Schnell", 958));
    drawRow->addWidget(DrawQualitySlider, 1);
    drawRow->addWidget(label("Schön", 959));

    auto* dpiBox = group("Streckfaktor", 951);
    DpiAutoRadio = named(new QRadioButton(QStringLiteral("bezogen auf die Auflösung des aktuellen Druckers")), "DpiAutoRadio", 952);
    DpiManuRadio = named(new QRadioButton(QStringLiteral("bezogen auf")), "DpiManuRadio", 953);
    DpiManuSpin = spin("DpiManuSpin", 72, 9999);
    DpiManuSpin->setSuffix(QStringLiteral(" dpi"));
    // The dpi field can be edited only while the manual radio is checked.
    connect(DpiManuRadio, &QRadioButton::toggled, DpiManuSpin, &QSpinBox::setEnabled);
    auto* manual = new QHBoxLayout;
    manual->addWidget(DpiManuRadio);
    manual->addWidget(DpiManuSpin);
    manual->addStretch();
    auto* dpi = new QVBoxLayout(dpiBox);
    dpi->addWidget(DpiAutoRadio);
    dpi->addLayout(manual);

    auto* resampleBox = group("Druck", 954);
    ResampleAlgoCombo = named(new QComboBox, "ResampleAlgoCombo");
    ResampleAlgoCombo->addItems({text(1326, "<Kein Resampling>"), text(1091, "Nächster Nachbar"), text(1092, "Bilinear"),
                                 text(1093, "Bikubisch"), QStringLiteral("Bell"), QStringLiteral("B-Spline"), QStringLiteral("Lanczos3"),
                                 QStringLiteral("Mitchell")});
    ResampleDpiCombo = named(new QComboBox, "ResampleDpiCombo");
    ResampleDpiCombo->addItem(text(1094, "Unbegrenzt"));
    // Item 0 is the "unlimited" text, and item i is labelled from kResampleDpiChoices[i]. This
    // keeps the combo index equal to the choice index, which ShowOptions and TakeOptions rely on.
    for (std::size_t i = 1; i < kResampleDpiChoices.size(); ++i) ResampleDpiCombo->addItem(QStringLiteral("%1 dpi").arg(kResampleDpiChoices[i]));
    ResampleAntialiasCheck = named(new QCheckBox(QStringLiteral("Beim Verkleinern &glätten (Antialiasing)")), "ResampleAntialiasCheck", 957);
    auto* resample = new QFormLayout(resampleBox);
    resample->addRow(label("Algorithmus zur Bildstreckung:", 955, ResampleAlgoCombo), ResampleAlgoCombo);
    resample->addRow(label("Maximale  Interpolationstiefe:", 956, ResampleDpiCombo), ResampleDpiCombo);
    resample->addRow(ResampleAntialiasCheck);

    ImgEditUndoCheck = named(new QCheckBox(QStringLiteral("&Undo (Wiederherstellen)")), "ImgEditUndoCheck", 960);

    auto* column = new QVBoxLayout(page);
    column->addWidget(drawBox);
    column->addWidget(dpiBox);
    column->addWidget(resampleBox);
    column->addWidget(ImgEditUndoCheck);
    column->addStretch();
    return page;
}

// ---- Showing and taking the options ----------------------------------------------------------

void TSettingsDlg::ShowOptions() {
    // FShowing is held through the whole fill, so the live handlers ignore every setValue and
    // setChecked below.
    FShowing = true;
    const TLQOptions& o = Options();
    TemplateFolderEdit->setText(o.TemplatesFolder);
    PoolGridColsSpin->setValue(o.PoolGridCols);
    PrintThreadedCheck->setChecked(o.PrintThreaded);
    check(ScanRadios, o.ImgScanOpt);

    MetricRadio->setChecked(o.Unit != 2);
    InchRadio->setChecked(o.Unit == 2);
    // Any unit other than 2 is shown as metric.
    FShownUnit = o.Unit == 2 ? 2 : 1;
    // The grid is copied into fields, so edits stay out of Options() until TakeOptions.
    FGridWidth = o.GridWidth;
    FGridHeight = o.GridHeight;
    ShowGrid();

    JpegSmoothSpin->setValue(o.JPGSmooth);
    JpegQualitySpin->setValue(o.JPGQuality);
    CvpGammaSpin->setValue(o.CVPGamma);
    TiffPackCombo->setCurrentIndex(o.TiffPack);
    PngInterlacedCheck->setChecked(o.PNGInterlaced);
    check(PcdRadios, o.PCDResolution);

    ShowCropColour();
    CropXorCheck->setChecked(o.CutFrameXOR);
    CropThicknessSpin->setValue(o.CutFrameThickness);
    CropSizeSpin->setValue(o.CutFrameSize);
    check(CropArangeRadios, o.CutFrameArange);
    check(CropFixRadios, o.CutFrameFixPoint);

    AutoSaveImgCheck->setChecked(o.AutoSaveImg);
    check(SaveImgRadios, o.SaveImgOpt);
    SaveImgExtCombo->setCurrentIndex(o.SaveImgExt);

    DrawQualitySlider->setValue(o.DrawQuality);
    DpiAutoRadio->setChecked(o.DpiAuto);
    DpiManuRadio->setChecked(!o.DpiAuto);
    DpiManuSpin->setEnabled(!o.DpiAuto);
    DpiManuSpin->setValue(o.DpiManuValue);
    ResampleAlgoCombo->setCurrentIndex(o.ResampleAlgo);
    ResampleDpiCombo->setCurrentIndex(resampleDpiItem(o.ResampleDpi));
    ImgEditUndoCheck->setChecked(o.ImgEditUndo);
    ResampleAntialiasCheck->setChecked(o.ResampleAntialias);
    FShowing = false;
}

void TSettingsDlg::ShowGrid() {
    // std::exchange keeps the caller's flag, so this works both inside ShowOptions and from the
    // unit handler. Without the flag, the grid handlers would turn the spin values, rounded to two
    // decimals, back into centimetres and lose precision.
    const bool showing = std::exchange(FShowing, true);
    GridXSpin->setValue(shownGrid(FGridWidth, FShownUnit));
    GridYSpin->setValue(shownGrid(FGridHeight, FShownUnit));
    GridXUnit->setText(unitName(FShownUnit));
    GridYUnit->setText(unitName(FShownUnit));
    FShowing = showing;
}

void TSettingsDlg::ShowCropColour() {
    QPalette palette = CropColorSwatch->palette();
    palette.setColor(QPalette::Window, lqp::toQColor(lqp::ColorRef(Options().CutFrameColor)));
    CropColorSwatch->setPalette(palette);
}

void TSettingsDlg::ConnectLiveOptions() {
    connect(PoolGridColsSpin, &QSpinBox::valueChanged, this, [this](int columns) {
        if (FShowing) return;
        Options().PoolGridCols = columns;
        emit PoolGridColsChanged(columns);
    });
    connect(PrintThreadedCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (FShowing) return;
        Options().PrintThreaded = on;
        emit PrintThreadedChanged(on);
    });
    // What the user enters in the grid fields is in the unit shown; it is kept in cm.
    connect(GridXSpin, &QDoubleSpinBox::valueChanged, this, [this](double shown) {
        // For example, with inches shown, entering 1 stores 1 × kCmPerInch in FGridWidth.
        if (!FShowing) FGridWidth = gridCm(shown, FShownUnit);
    });
    connect(GridYSpin, &QDoubleSpinBox::valueChanged, this, [this](double shown) {
        if (!FShowing) FGridHeight = gridCm(shown, FShownUnit);
    });
    // The unit: the grid fields keep their centimetres and show them in the new unit.
    connect(InchRadio, &QRadioButton::toggled, this, [this](bool inch) {
        // Only InchRadio is watched. The two unit radios are exclusive, so switching to metric
        // also toggles this one off.
        if (FShowing) return;
        FShownUnit = inch ? 2 : 1;
        ShowGrid();
        // The unit goes live: it is written to the options and applied to the model before
        // UnitChanged is emitted.
        Options().Unit = FShownUnit;
        ApplyOptionsToModel();
        emit UnitChanged(FShownUnit);
    });
    const auto cropChanged = [this] {
        if (FShowing) return;
        TakeCropFrame();
        emit CropFrameChanged();
    };
    connect(CropXorCheck, &QCheckBox::toggled, this, cropChanged);
    connect(CropThicknessSpin, &QSpinBox::valueChanged, this, cropChanged);
    connect(CropSizeSpin, &QSpinBox::valueChanged, this, cropChanged);
    // toggled fires for the radio that turns off as well as the one that turns on. Filtering on
    // `on` runs cropChanged once for each change.
    for (QRadioButton* r : CropArangeRadios) connect(r, &QRadioButton::toggled, this, [r, cropChanged](bool on) { if (on) cropChanged(); });
    for (QRadioButton* r : CropFixRadios) connect(r, &QRadioButton::toggled, this, [r, cropChanged](bool on) { if (on) cropChanged(); });
}

void TSettingsDlg::TakeCropFrame() {
    TLQOptions& o = Options();
    o.CutFrameXOR = CropXorCheck->isChecked();
    o.CutFrameThickness = CropThicknessSpin->value();
    o.CutFrameSize = CropSizeSpin->value();
    // A group with no checked radio is stored as 0.
    o.CutFrameArange = std::max(0, checkedIndex(CropArangeRadios));
    o.CutFrameFixPoint = std::max(0, checkedIndex(CropFixRadios));
}

void TSettingsDlg::TakeOptions() {
    TLQOptions& o = Options();
    // A folder typed into the field counts when it exists.
    const QString typed = TemplateFolderEdit->text().trimmed();
    // A typed folder is loaded only when it differs from the current one and exists.
    // LoadTemplateFolder may still refuse it.
    if (typed != o.TemplatesFolder && QFileInfo(typed).isDir()) LoadTemplateFolder(typed);
    o.PoolGridCols = PoolGridColsSpin->value();
    o.PrintThreaded = PrintThreadedCheck->isChecked();
    o.ImgScanOpt = std::max(0, checkedIndex(ScanRadios));

    o.Unit = InchRadio->isChecked() ? 2 : 1;
    // The grid counts as changed when the width or height differs after scaling by 100, so
    // differences smaller than Round's resolution of a hundredth of a centimetre do not emit
    // GridChanged.
    const bool gridChanged = Round(FGridWidth * 100.0) != Round(o.GridWidth * 100.0) || Round(FGridHeight * 100.0) != Round(o.GridHeight * 100.0);
    o.GridWidth = FGridWidth;
    o.GridHeight = FGridHeight;

    o.JPGSmooth = JpegSmoothSpin->value();
    o.JPGQuality = JpegQualitySpin->value();
    o.CVPGamma = CvpGammaSpin->value();
    o.TiffPack = TiffPackCombo->currentIndex();
    o.PNGInterlaced = PngInterlacedCheck->isChecked();
    o.PCDResolution = std::max(0, checkedIndex(PcdRadios));

    TakeCropFrame();

    o.AutoSaveImg = AutoSaveImgCheck->isChecked();
    o.SaveImgOpt = checkedIndex(SaveImgRadios);
    o.SaveImgExt = SaveImgExtCombo->currentIndex();

    o.DrawQuality = DrawQualitySlider->value();
    o.DpiAuto = DpiAutoRadio->isChecked();
    o.DpiManuValue = DpiManuSpin->value();
    o.ResampleAlgo = ResampleAlgoCombo->currentIndex();
    // The combo index picks the dpi value back out of kResampleDpiChoices. An index of -1 is
    // clamped to item 0.
    o.ResampleDpi = kResampleDpiChoices[std::size_t(std::max(0, ResampleDpiCombo->currentIndex()))];
    o.ImgEditUndo = ImgEditUndoCheck->isChecked();
    o.ResampleAntialias = ResampleAntialiasCheck->isChecked();

    // The model is updated before the signals, so receivers of GridChanged and OptionsTaken see
    // the new options.
    ApplyOptionsToModel();
    if (gridChanged) emit GridChanged();
    emit OptionsTaken();
}

// ---- The template folder ----------------------------------------------------------------------

void TSettingsDlg::ChooseTemplateFolder() {
    const QString current = Options().TemplatesFolder;
    // The chooser starts in the current template folder, or in the data folder when no template
    // folder is set. A missing hook gives an empty result, and nothing happens.
    QString chosen = ChooseFolder ? ChooseFolder(current.isEmpty() ? DataFolder() : current) : QString();
    while (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/'))) chosen.chop(1);
    if (!chosen.isEmpty()) LoadTemplateFolder(chosen);
}

bool TSettingsDlg::LoadTemplateFolder(const QString& folder) {
    TLQTemplateList checked;
    // Without a template list, a local list is loaded only to test the folder and is then
    // discarded.
    TLQTemplateList& pool = FTemplates ? *FTemplates : checked;
    const QString previous = Options().TemplatesFolder;
    pool.LoadFolder(folder);
    // A folder counts only when the loaded list has at least one category. Otherwise warning text
    // 1327 is shown and the previous folder is loaded again.
    const bool taken = !pool.Categories.empty();
    if (!taken) {
        lqp::showMessage(LangString(1327).toStdString(), {}, lqp::MsgIcon::Warning);
        pool.LoadFolder(previous);
    }
    pool.Sort();
    // The option changes only on success. Either way, the field is reset to the option and the
    // signal is emitted, so a refused folder's text disappears from the field.
    if (taken) Options().TemplatesFolder = folder;
    TemplateFolderEdit->setText(Options().TemplatesFolder);
    emit TemplatesFolderChanged(Options().TemplatesFolder);
    return taken;
}

// ---- Help -------------------------------------------------------------------------------------

int TSettingsDlg::HelpContext() const { return kSettingsPageContexts[std::size_t(std::clamp(Pages->currentIndex(), 0, 5))]; }

void TSettingsDlg::keyPressEvent(QKeyEvent* event) {
    // F1 shows the help for the current page and is not passed on, so QDialog never sees it.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(HelpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

// An out-of-range page is clamped to the first or last tab.
void TSettingsDlg::ShowPage(int page) { Pages->setCurrentIndex(std::clamp(page, 0, Pages->count() - 1)); }

// The dialog lives on the stack for the call. The `connect` callback can attach to its signals
// before the page is chosen and the dialog runs. The result is exec()'s return value.
int ShowSettings(int page, QWidget* parent, TLQTemplateList* templates, const std::function<void(TSettingsDlg&)>& connect) {
    TSettingsDlg dialog(templates, parent);
    if (connect) connect(dialog);
    dialog.ShowPage(page);
    return dialog.exec();
}
