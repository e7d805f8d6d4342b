/*
 * Builds the image pool's file dialogs and question boxes on top of Qt. Open and save dialogs both
 * build their filter strings from description and pattern tables through qtFilter. The save dialog
 * works by filter index 1..8: FilterIndexFor picks one from a proposed name, FilterIndex reads
 * back the user's choice, and TargetFor uses it to add a missing extension. The format widgets it
 * adds are loaded from an image with TakeOptions before exec and written back with GiveOptions
 * after. The four question functions each build a TPoolQuestionDlg and map a closed window to the
 * cancel result 2.
 */
#include "shell/UPImageDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "imaging/LQDib.h"
#include "lang/LQLang.h"

namespace {

// The "all pictures" pattern list, semicolon-separated like the tables below; qtFilter turns the
// semicolons into blanks.
const QString kPictureFiles = QStringLiteral("*.bmp;*.cvp;*.gif;*.jpg;*.jpeg;*.kdc;*.png;*.pcx;*.pcd;*.qjg;*.tif;*.tiff;*.tga");

// A filter "Description (*.a;*.b)" as Qt wants it: patterns separated by blanks.
QString qtFilter(const QString& description, const QString& patterns) {
    // The parameter is const, so the replacement works on a copy: "*.jpg;*.jpeg" becomes "*.jpg
    // *.jpeg".
    return description + QStringLiteral(" (") + QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) +
           QLatin1Char(')');
}

// One save type: its filter text, its patterns, and the extension TargetFor appends when the
// chosen name has none.
struct TSaveType {
    const char* Description;
    const char* Patterns;
    const char* Extension;
};

// By filter index 1..8.
constexpr TSaveType kSaveTypes[] = {
    {"Windows Bitmaps", "*.bmp", ".bmp"},
    {"CompuServe GIF", "*.gif", ".gif"},
    {"JPEG-Filter", "*.jpg;*.jpeg", ".jpg"},
    {"Portable Network Graphics", "*.png", ".png"},
    {"PC Paintbrush", "*.pcx", ".pcx"},
    {"Lumenquiltworks Format", "*.qjg", ".qjg"},
    {"Tagged Image File Format", "*.tif;*.tiff", ".tif"},
    {"Targa", "*.tga", ".tga"},
};

// The entries of "Komprimierung:" and the compression each stands for.
struct TCompression {
    // Caption is the text shown in the combo box, and Value is the compression it stands for; an
    // entry's position in the array is its combo index.
    const char* Caption;
    rv::TTiffCompression Value;
};
constexpr TCompression kCompressions[] = {
    {"Keine", rv::sNONE}, {"FAXCCITT3", rv::sFAXCCITT3}, {"FAXCCITT4", rv::sFAXCCITT4},
    {"CCITT", rv::sCCITT}, {"Packbit", rv::sPACKBITS},
};

}  // namespace

QStringList ImageOpenFilters() {
    // Both "all" entries come first, so the dialog starts on the all-pictures filter.
    QStringList filters = {qtFilter(LangString(1164), kPictureFiles), qtFilter(LangString(1380), QStringLiteral("*.*"))};
    // Also lists types that are not in kSaveTypes (".kdc", ".pcd", ".cvp"), so these can be opened
    // but not chosen as a save type.
    const std::pair<const char*, const char*> types[] = {
        {"Windows Bitmaps", "*.bmp"}, {"CompuServe GIF", "*.gif"}, {"JPEG-Filter", "*.jpg;*.jpeg"},
        {"Kodak Digital Camera", "*.kdc"}, {"Portable Network Graphics", "*.png"}, {"PC Paintbrush", "*.pcx"},
        {"Kodak Photo CD", "*.pcd"}, {"Lumenquiltworks Format", "*.qjg"}, {"Tagged Image File Format", "*.tif;*.tiff"},
        {"Targa", "*.tga"}, {"CVP Raw Format", "*.cvp"},
    };
    // Each pair becomes one further filter, in the order of the table.
    for (const auto& [description, patterns] : types) filters << qtFilter(QString::fromUtf8(description), QString::fromUtf8(patterns));
    return filters;
}

QStringList AskImageFiles(QWidget* parent, const QString& caption, const QString& folder,
                          const std::function<void()>& options) {
    QFileDialog dialog(parent, caption, folder);
    dialog.setObjectName(QStringLiteral("TImgOpenDialog"));
    // The extra button is added to the dialog's own QGridLayout, which only exists in Qt's own
    // dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // it carries a button of its own
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(ImageOpenFilters());
    if (options) {
        auto* button = new QPushButton(QStringLiteral("&Optionen"), &dialog);
        button->setObjectName(QStringLiteral("OptionsButton"));
        // Captures options by reference; this holds because the dialog lives only while exec()
        // runs inside this function.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&options] { options(); });
        // Puts the button in a new row below the existing ones; if the layout is not a grid, no
        // button is added.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(button, grid->rowCount(), 0);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    QStringList files;
    // Each selected path has its surrounding blanks trimmed.
    for (const QString& f : dialog.selectedFiles()) files << f.trimmed();
    return files;
}

// ---- save ----

TImgSaveDialog::TImgSaveDialog(QWidget* parent, const QString& folder, const QString& proposal)
    : QFileDialog(parent, QStringLiteral("Bild speichern"), folder) {
    setObjectName(QStringLiteral("TImgSaveDialog"));
    setOption(QFileDialog::DontUseNativeDialog);  // it carries the format options
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The filters are set before one is selected, since selectNameFilter can only pick a filter
    // the dialog already has.
    setNameFilters(Filters());
    // FilterIndexFor always returns 1..8, so the index into the eight filters is in range. For
    // "scan.Tga" the suffix "TGA" gives 8, the Targa filter. For "a.tiff" the suffix "TIFF" is not
    // in the table, so it gives 3.
    selectNameFilter(Filters().at(FilterIndexFor(proposal) - 1));
    selectFile(proposal);

    // Holds the format options in one row; the last step of the constructor appends it below the
    // dialog's grid.
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("FormatOptions"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // Adds a caption label and a percent spin box with the given range to the row, and returns the
    // spin box.
    const auto spin = [&](const char* name, const QString& caption, int low, int high) {
        row->addWidget(new QLabel(caption, box));
        auto* s = new QSpinBox(box);
        s->setObjectName(QString::fromUtf8(name));
        s->setRange(low, high);
        s->setSuffix(QStringLiteral(" %"));
        row->addWidget(s);
        return s;
    };
    FQuality = spin("QualityEdit", QStringLiteral("Qualität:"), 1, 100);
    FSmooth = spin("SmoothEdit", QStringLiteral("Glätten:"), 0, 100);
    FQuality->setValue(100);
    FSmooth->setValue(100);
    // The option defaults are quality 100, smoothing 100, interlaced on and compression "Keine"
    // (index 0), until TakeOptions sets them from an image.
    FInterlaced = new QCheckBox(QStringLiteral("Interlaced"), box);
    FInterlaced->setObjectName(QStringLiteral("InterlacedBox"));
    FInterlaced->setChecked(true);
    row->addWidget(FInterlaced);
    row->addWidget(new QLabel(QStringLiteral("Komprimierung:"), box));
    FCompression = new QComboBox(box);
    FCompression->setObjectName(QStringLiteral("CompressionBox"));
    for (const TCompression& c : kCompressions) FCompression->addItem(QString::fromUtf8(c.Caption));
    row->addWidget(FCompression);
    // The row spans every column of a new last grid row.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
}

QStringList TImgSaveDialog::Filters() {
    QStringList filters;
    for (const TSaveType& t : kSaveTypes) filters << qtFilter(QString::fromUtf8(t.Description), QString::fromUtf8(t.Patterns));
    return filters;
}

int TImgSaveDialog::FilterIndexFor(const QString& name) {
    const QString ext = QFileInfo(name).suffix().toUpper();
    static const std::pair<const char*, int> byExtension[] = {
        {"BMP", 1}, {"GIF", 2}, {"PNG", 4}, {"PCX", 5}, {"QJG", 6}, {"TIF", 7}, {"TGA", 8}};
    for (const auto& [e, index] : byExtension)
        if (ext == QLatin1String(e)) return index;
    // Any suffix not in the table, an empty one included, selects the JPEG filter.
    return 3;
}

QString TImgSaveDialog::ExtensionOf(int index) {
    // Index 0, which FilterIndex returns when no listed filter is selected, falls back to ".jpg",
    // as does any index outside 1..8.
    return index >= 1 && index <= 8 ? QString::fromUtf8(kSaveTypes[index - 1].Extension) : QStringLiteral(".jpg");
}

QString TImgSaveDialog::TargetFor(const QString& chosen, int index) {
    QString target = chosen;
    while (target.endsWith(QLatin1Char('.'))) target.chop(1);
    if (QFileInfo(target).suffix().isEmpty()) target += ExtensionOf(index);
    return target;
}

int TImgSaveDialog::FilterIndex() const { return int(Filters().indexOf(selectedNameFilter())) + 1; }

void TImgSaveDialog::TakeOptions(const TLQDib& dib) {
    FQuality->setValue(dib.JPegSaveQuality());
    FSmooth->setValue(dib.JPegSaveSmooth());
    FInterlaced->setChecked(dib.PNGInterLaced);
    // Selects the entry whose value matches the image. With no match the combo keeps its previous
    // index.
    for (int i = 0; i < int(std::size(kCompressions)); ++i)
        if (kCompressions[i].Value == dib.TifSaveCompress) FCompression->setCurrentIndex(i);
}

void TImgSaveDialog::GiveOptions(TLQDib& dib) const {
    dib.SetJPegSaveQuality(FQuality->value());
    dib.SetJPegSaveSmooth(FSmooth->value());
    dib.PNGInterLaced = FInterlaced->isChecked();
    // currentIndex is -1 only for an empty combo; std::max keeps the array index at 0 or above.
    dib.TifSaveCompress = kCompressions[std::max(0, FCompression->currentIndex())].Value;
}

QString TImgSaveDialog::Ask() {
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) return {};
    // Only the first selected file is used; FilterIndex is read after exec, so it is the filter
    // the user chose last.
    return TargetFor(selectedFiles().first(), FilterIndex());
}

// ---- questions ----

TPoolQuestionDlg::TPoolQuestionDlg(QWidget* parent, const QString& name, const QStringList& lines,
                                   const QList<Button>& buttons, const QImage& thumbnail, int number)
    : QDialog(parent) {
    // The object name is the one the caller passes, so every question can be told apart by name.
    setObjectName(name);
    setWindowTitle(QStringLiteral("Lumenquiltworks 98"));
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // A null image leaves out the picture, as TDlgQuestSaveImg does.
    if (!thumbnail.isNull()) {
        auto* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("Thumbnail"));
        picture->setPixmap(QPixmap::fromImage(thumbnail));
        top->addWidget(picture);
    }
    auto* text = new QVBoxLayout;
    // A negative number, the default, shows no count line; TDlgPoolSaveImg passes its count here
    // in bold.
    if (number >= 0) {
        auto* count = new QLabel(QString::number(number), this);
        count->setObjectName(QStringLiteral("NumberLabel"));
        QFont bold = count->font();
        bold.setBold(true);
        count->setFont(bold);
        text->addWidget(count);
    }
    for (const QString& line : lines) text->addWidget(new QLabel(line, this));
    // The text column takes all extra width (stretch 1), so the thumbnail keeps its size.
    top->addLayout(text, 1);
    column->addLayout(top);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const Button& b : buttons) {
        auto* button = new QPushButton(b.Caption, this);
        button->setObjectName(QStringLiteral("Result%1").arg(b.Result));
        // Only the button marked Default responds to Enter; the others have autoDefault off, so
        // focus alone does not make them default.
        button->setDefault(b.Default);
        button->setAutoDefault(b.Default);
        const int result = b.Result;
        // done(result) ends exec() with the button's own result instead of Accepted or Rejected.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(button);
    }
    column->addLayout(row);
}

int TDlgQuestDelImg(QWidget* parent, const QImage& thumbnail) {
    TPoolQuestionDlg dlg(parent, QStringLiteral("TDlgQuestDelImg"),
                         {QStringLiteral("Dieses Bild wurde noch"), QStringLiteral("nicht gespeichert.")},
                         {{QStringLiteral("&Speichern"), 4, true}, {QStringLiteral("&Verwerfen"), 1}, {QStringLiteral("&Abbrechen"), 2}},
                         thumbnail);
    const int r = dlg.exec();
    // Escape or closing the window gives Rejected (0), which is reported as 2 like "&Abbrechen".
    // No button uses 0, so 0 is never confused with a button.
    return r == QDialog::Rejected ? 2 : r;
}

int TDlgQuestDelImg2(QWidget* parent, const QImage& thumbnail) {
    TPoolQuestionDlg dlg(parent, QStringLiteral("TDlgQuestDelImg2"),
                         {QStringLiteral("Dieses Bild wird im"), QStringLiteral("gegenwärtigen Layout"), QStringLiteral("verwendet.")},
                         {{QStringLiteral("&Behalten"), 4, true}, {QStringLiteral("&Verwerfen"), 1}, {QStringLiteral("Abbrechen"), 2}},
                         thumbnail);
    const int r = dlg.exec();
    return r == QDialog::Rejected ? 2 : r;
}

int TDlgPoolSaveImg(QWidget* parent, int count) {
    TPoolQuestionDlg dlg(parent, QStringLiteral("TDlgPoolSaveImg"),
                         {QStringLiteral("Bilder aus dem Pool werden"), QStringLiteral("aufsteigend nummeriert gespeichert.")},
                         {{QStringLiteral("&Speichern"), 1, true}, {QStringLiteral("&Einzelbestätigung"), 4}, {QStringLiteral("&Abbrechen"), 2}},
                         {}, count);
    const int r = dlg.exec();
    return r == QDialog::Rejected ? 2 : r;
}

int TDlgQuestSaveImg(QWidget* parent) {
    TPoolQuestionDlg dlg(parent, QStringLiteral("TDlgQuestSaveImg"),
                         {QStringLiteral("Es sind Bilder vorhanden, die"), QStringLiteral("noch nicht gespeichert wurden!")},
                         {{QStringLiteral("Alle &schließen"), 1}, {QStringLiteral("&Einzelbestätigung"), 4, true}, {QStringLiteral("&Abbrechen"), 2}});
    const int r = dlg.exec();
    return r == QDialog::Rejected ? 2 : r;
}
