// TPPrintForm: the print options panel of the print step. It shows and changes the program's
// printer setup (ApplicationPrinter: printer, paper size, paper source, copies, orientation),
// from which every print job starts, and tells the layout preview the paper size to show.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QPushButton;
class QSpinBox;

// A paper size of a printer: its name, its size in tenths of a millimetre (portrait) and its
// paper size code.
struct TPrinterPage {
    QString Name;
    int Width = 0;
    int Height = 0;
    int Code = 0;
};

class TPrinterPages {
public:
    // The paper sizes the printer offers, with the driver's names (the table's name of the code
    // for a size the driver gives none), sorted by name (case-sensitive).
    void Fill(const QString& printer);
    // The code of the paper in the program's printer setup (else the printer's default), and
    // the first entry with that code (0 when none).
    int CurrentCode() const;
    int CurrentIndex() const;
    std::vector<TPrinterPage> Items;

private:
    int FDefaultCode = 0;
};

// A paper source of a printer: the driver's text and its code (its place in the driver's list).
struct TPrinterBin {
    QString Name;
    int Code = 0;
    QByteArray Keyword;  // what a job names
};

class TPrinterBins {
public:
    // The printer's paper sources in the driver's order, and its default one.
    void Fill(const QString& printer);
    std::vector<TPrinterBin> Items;
    QByteArray DefaultKeyword;
};

// The hint of the print step's "Drucken" button: text 1072, and the printer's name when one is
// chosen, ending in "|".
QString PrintHint();

class TPPrintForm : public QWidget {
    Q_OBJECT
public:
    explicit TPPrintForm(QWidget* parent = nullptr);

    // The paper the layout preview shows, in centimetres (turned for landscape), told whenever
    // it changes; and after a printer change, that the "Drucken" hint is to be refreshed.
    std::function<void(float widthCm, float heightCm)> OnPaperSize;
    std::function<void()> OnPrinterChanged;

    // The paper size as shown (turned for landscape).
    float PaperWidth() const { return FPaperWidth; }
    float PaperHeight() const { return FPaperHeight; }

    // Fills the panel from the program's printer setup (done when the panel is shown, and
    // after the print step's printer setup).
    void Refresh();
    // Makes `printer` the chosen one as if picked in the printer box (the box is filled from
    // the system's list first when it lacks it): the printer change runs and the paper list
    // below holds its papers. False, with nothing changed, when the system has no such printer.
    bool ChoosePrinter(const QString& printer);
    // The papers of the printer in the box (what the paper box lists).
    const TPrinterPages& Papers() const { return FPages; }
    // "&Eigenschaften": the page setup of the printer in the box.
    void Properties();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PrinterChosen();
    void PaperChosen(int index);
    void BinChosen(int index);
    void OrientationChosen(int index);
    void CopiesChanged(int copies);
    void TellPaper();

    QComboBox* FPrinters;
    QPushButton* FProperties;
    QComboBox* FPapers;
    QComboBox* FBins;
    QSpinBox* FCopies;
    QComboBox* FOrientation;
    TPrinterPages FPages;
    TPrinterBins FBinList;
    float FPaperWidth = 0, FPaperHeight = 0;
    bool FFilling = false;
};
