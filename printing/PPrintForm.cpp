/*
 * Shows and edits the program's shared printer setup (ApplicationPrinter) through a panel of combo
 * boxes and a copies spin box. Refresh fills the printer box and then runs PrinterChosen, which
 * rebuilds the paper, source and orientation boxes from the chosen printer's lists. The box
 * handlers write single choices back into the setup, and TellPaper reports the resulting paper
 * size in centimetres through OnPaperSize. FFilling is raised around every change the code makes
 * to a box, so the box's change signal does not run its handler while a list is being rebuilt.
 * TPrinterPages and TPrinterBins hold the lists that the boxes show by index.
 */
#include "printing/PPrintForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "lang/LQLang.h"
#include "printing/LQCups.h"
#include "printing/LQPaperSizes.h"
#include "printing/LQPrintJob.h"

// ---- The printer's papers and paper sources -------------------------------------------------

void TPrinterPages::Fill(const QString& printer) {
    Items.clear();
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    for (const QPageSize& size : info.supportedPageSizes()) {
        const QSize tenths = TenthsOfMillimetre(size);
        const int code = PaperSizeCode(size);
        // Qt's name is used when it has one; otherwise the paper size table names the size by its
        // code and its tenths of a millimetre.
        const QString name = size.name().isEmpty() ? PaperSizeName(code, tenths.width(), tenths.height()) : size.name();
        Items.push_back({name, tenths.width(), tenths.height(), code});
    }
    // The stable sort keeps the driver's order among equal names, so the first entry with a code,
    // which CurrentIndex picks, does not change between fills.
    std::stable_sort(Items.begin(), Items.end(),
                     [](const TPrinterPage& a, const TPrinterPage& b) { return a.Name.compare(b.Name) < 0; });
    // Kept so that CurrentCode has a fallback while the setup holds no valid page size, which is
    // the state a printer change leaves.
    FDefaultCode = PaperSizeCode(info.defaultPageSize());
}

int TPrinterPages::CurrentCode() const {
    const QPageSize& chosen = ApplicationPrinter().PageSize;
    return chosen.isValid() ? PaperSizeCode(chosen) : FDefaultCode;
}

int TPrinterPages::CurrentIndex() const {
    const int code = CurrentCode();
    const auto it = std::find_if(Items.begin(), Items.end(), [code](const TPrinterPage& p) { return p.Code == code; });
    // With no entry of that code, and also with an empty list, this gives 0, so callers check for
    // an empty list before indexing.
    return it == Items.end() ? 0 : int(it - Items.begin());
}

void TPrinterBins::Fill(const QString& printer) {
    Items.clear();
    const std::vector<lqcups::TPaperSource> sources = lqcups::PaperSources(printer, &DefaultKeyword);
    // Each source's Code is its place in the list. PrinterChosen adds the sources to the box in
    // the same order, so the code doubles as the box index.
    for (std::size_t i = 0; i < sources.size(); ++i) Items.push_back({sources[i].Text, int(i), sources[i].Keyword});
}

QString PrintHint() {
    const QString printer = ApplicationPrinter().PrinterName.isEmpty() ? QPrinterInfo::defaultPrinterName()
                                                                       : ApplicationPrinter().PrinterName;
    // With no chosen printer and no system default, the hint is the text and "|" alone.
    if (printer.isEmpty()) return LangString(1072) + QLatin1Char('|');
    return LangString(1072) + QStringLiteral(" (") + printer + QStringLiteral(")|");
}

// ---- The panel -------------------------------------------------------------------------------

namespace {

// A page size of the printer's list: the sizes it offers as Qt knows them.
QPageSize pageOf(const QString& printer, const TPrinterPage& page) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    // Qt's own page size for the entry is preferred, matched by both name and size, so the setup
    // keeps the object the printer lists.
    for (const QPageSize& size : info.supportedPageSizes())
        if (size.name() == page.Name && TenthsOfMillimetre(size) == QSize(page.Width, page.Height)) return size;
    // Otherwise a custom size in millimetres is built, e.g. Width 2100 and Height 2970 give 210 ×
    // 297 mm.
    return QPageSize(QSizeF(page.Width / 10.0, page.Height / 10.0), QPageSize::Millimeter, page.Name);
}

}  // namespace

TPPrintForm::TPPrintForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PPrintForm"));
    auto* printerGroup = new QGroupBox(QStringLiteral("Aktueller Drucker"));
    auto* printerRow = new QHBoxLayout(printerGroup);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"));
    FPrinters = new QComboBox;
    FPrinters->setObjectName(QStringLiteral("PrinterBox"));
    nameLabel->setBuddy(FPrinters);
    FProperties = new QPushButton(QStringLiteral("&Eigenschaften"));
    FProperties->setObjectName(QStringLiteral("PropertiesButton"));
    printerRow->addWidget(nameLabel);
    printerRow->addWidget(FPrinters, 1);
    printerRow->addWidget(FProperties);

    auto* paperGroup = new QGroupBox(QStringLiteral("Papiereinstellungen"));
    auto* form = new QFormLayout(paperGroup);
    FPapers = new QComboBox;
    FPapers->setObjectName(QStringLiteral("PaperBox"));
    FBins = new QComboBox;
    FBins->setObjectName(QStringLiteral("BinBox"));
    FCopies = new QSpinBox;
    FCopies->setObjectName(QStringLiteral("CopiesSpin"));
    FCopies->setRange(1, 99);
    FCopies->setValue(1);
    FOrientation = new QComboBox;
    FOrientation->setObjectName(QStringLiteral("OrientationBox"));
    form->addRow(QStringLiteral("Papie&rgröße:"), FPapers);
    form->addRow(QStringLiteral("Papier&zufuhr:"), FBins);
    form->addRow(QStringLiteral("&Kopien"), FCopies);
    form->addRow(QStringLiteral("&Ausrichtung:"), FOrientation);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerGroup);
    layout->addWidget(paperGroup);
    layout->addStretch();

    // The printer handler ignores the index; PrinterChosen reads the box's current text.
    connect(FPrinters, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling) PrinterChosen();
    });
    connect(FPapers, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FFilling) PaperChosen(i);
    });
    connect(FBins, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FFilling) BinChosen(i);
    });
    connect(FOrientation, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FFilling) OrientationChosen(i);
    });
    connect(FCopies, &QSpinBox::valueChanged, this, [this](int copies) {
        if (!FFilling) CopiesChanged(copies);
    });
    connect(FProperties, &QPushButton::clicked, this, &TPPrintForm::Properties);
}

void TPPrintForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refilling on every show lets changes made to the shared setup while the panel was hidden
    // appear.
    Refresh();
}

void TPPrintForm::Refresh() {
    TLQPrinterSetup& setup = ApplicationPrinter();
    FFilling = true;
    FPrinters->clear();
    FPrinters->addItems(QPrinterInfo::availablePrinterNames());
    const QString current = setup.PrinterName.isEmpty() ? QPrinterInfo::defaultPrinterName() : setup.PrinterName;
    // findText gives -1 when the saved or default printer is not installed; max then selects the
    // first printer in the box.
    FPrinters->setCurrentIndex(std::max(0, int(FPrinters->findText(current))));
    FCopies->setValue(std::clamp(setup.Copies, 1, 99));
    FFilling = false;
    // Called directly because the box changes above ran under FFilling and fired no handler.
    PrinterChosen();
}

bool TPPrintForm::ChoosePrinter(const QString& printer) {
    // A printer missing from the box is looked up in the system list, and the box is refilled only
    // when the system has it.
    if (FPrinters->findText(printer) < 0) {
        const QStringList installed = QPrinterInfo::availablePrinterNames();
        if (!installed.contains(printer)) return false;
        FFilling = true;
        FPrinters->clear();
        FPrinters->addItems(installed);
        FFilling = false;
    }
    FFilling = true;
    FPrinters->setCurrentIndex(FPrinters->findText(printer));
    FFilling = false;
    PrinterChosen();
    return true;
}

void TPPrintForm::PrinterChosen() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TLQPrinterSetup& setup = ApplicationPrinter();
    const QString name = FPrinters->currentText();
    // When Refresh runs again for the same printer, its paper, source and orientation are kept.
    if (name != setup.PrinterName) {
        // Another printer starts from its driver's own paper, source and orientation.
        setup.PrinterName = name;
        setup.PageSize = QPageSize();
        setup.PaperSource.clear();
        setup.Landscape = false;
    }
    FFilling = true;
    FPages.Fill(name);
    FPapers->clear();
    for (const TPrinterPage& page : FPages.Items) FPapers->addItem(page.Name);
    // -1 leaves the paper box without a selection when the printer offers no papers.
    FPapers->setCurrentIndex(FPages.Items.empty() ? -1 : FPages.CurrentIndex());
    FBinList.Fill(name);
    FBins->clear();
    int bin = -1;
    for (const TPrinterBin& b : FBinList.Items) {
        FBins->addItem(b.Name);
        // The setup's source wins when one is set; otherwise the driver's default keyword is
        // selected.
        const QByteArray& wanted = setup.PaperSource.isEmpty() ? FBinList.DefaultKeyword : setup.PaperSource;
        if (b.Keyword == wanted) bin = b.Code;
    }
    // bin stays -1, with no selection, when no keyword matches. Under FFilling this does not call
    // BinChosen, so setup.PaperSource is left as it was.
    FBins->setCurrentIndex(bin);
    FOrientation->clear();
    FOrientation->addItems({LangString(1162), LangString(1163)});
    FOrientation->setCurrentIndex(setup.Landscape ? 1 : 0);
    FFilling = false;
    // Writes back the spin box value, which Refresh may have clamped into 1..99.
    setup.Copies = FCopies->value();
    // Runs after FFilling is cleared and the boxes are final, so the size it reports matches what
    // the boxes show.
    TellPaper();
    QApplication::restoreOverrideCursor();
    if (OnPrinterChanged) OnPrinterChanged();
}

void TPPrintForm::PaperChosen(int index) {
    // Ignores -1, which a box without a selection reports, and any index past the list.
    if (index < 0 || index >= int(FPages.Items.size())) return;
    ApplicationPrinter().PageSize = pageOf(FPrinters->currentText(), FPages.Items[std::size_t(index)]);
    TellPaper();
}

void TPPrintForm::BinChosen(int index) {
    if (index < 0 || index >= int(FBinList.Items.size())) return;
    ApplicationPrinter().PaperSource = FBinList.Items[std::size_t(index)].Keyword;
}

void TPPrintForm::OrientationChosen(int index) {
    // Index 1 is the second orientation entry added in PrinterChosen (landscape); any other index
    // counts as portrait.
    ApplicationPrinter().Landscape = index == 1;
    TellPaper();
}

void TPPrintForm::CopiesChanged(int copies) { ApplicationPrinter().Copies = copies; }

void TPPrintForm::TellPaper() {
    const TLQPrinterSetup& setup = ApplicationPrinter();
    QSize tenths;
    if (setup.PageSize.isValid()) tenths = TenthsOfMillimetre(setup.PageSize);
    else if (!FPages.Items.empty()) {
        const TPrinterPage& page = FPages.Items[std::size_t(FPages.CurrentIndex())];
        tenths = QSize(page.Width, page.Height);
    }
    // When no size is known, the old FPaperWidth and FPaperHeight stay and OnPaperSize is not
    // called.
    if (tenths.isEmpty()) return;
    FPaperWidth = float(tenths.width() * 0.01);
    FPaperHeight = float(tenths.height() * 0.01);
    if (setup.Landscape) std::swap(FPaperWidth, FPaperHeight);
    if (OnPaperSize) OnPaperSize(FPaperWidth, FPaperHeight);
}

void TPPrintForm::Properties() {
    TLQPrinterSetup& setup = ApplicationPrinter();
    // A temporary printer is primed with the box's printer, the setup's paper (when valid) and its
    // orientation. Only page size and orientation come back from the dialog; source and copies are
    // untouched.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(FPrinters->currentText());
    if (setup.PageSize.isValid()) printer.setPageSize(setup.PageSize);
    printer.setPageOrientation(setup.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog dialog(&printer, this);
    // On cancel the setup and the boxes stay as they were.
    if (dialog.exec() != QDialog::Accepted) return;
    setup.PageSize = printer.pageLayout().pageSize();
    setup.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    FFilling = true;
    FOrientation->setCurrentIndex(setup.Landscape ? 1 : 0);
    const int code = PaperSizeCode(setup.PageSize);
    // Selects the first entry with the dialog's paper code. When none has it, the paper box keeps
    // its old selection, while the setup and TellPaper use the dialog's size.
    for (std::size_t i = 0; i < FPages.Items.size(); ++i)
        if (FPages.Items[i].Code == code) {
            FPapers->setCurrentIndex(int(i));
            break;
        }
    FFilling = false;
    TellPaper();
}
