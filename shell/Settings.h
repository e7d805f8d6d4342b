// The settings dialog "Einstellungen - Basisprogramm": six pages that edit Options().
//
// Most choices are taken over when the user presses OK. Some take effect at once, while the
// dialog is still open, and the dialog announces them so that the windows concerned can follow:
// the columns of the pool grids, printing in a thread of its own, the unit (which also
// relabels the grid fields), every property of the crop frame, and a template folder chosen
// with "Auswählen". Cancel closes the dialog and leaves the options that took effect at once
// as they are.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TLQTemplateList;

class TSettingsDlg : public QDialog {
    Q_OBJECT
public:
    // The pages, in order.
    enum TPage { General = 0, Measures = 1, Graphics = 2, Cropping = 3, Saving = 4, Resources = 5 };

    // `templates` is the template pool that a newly chosen template folder is loaded into;
    // without one the dialog loads a folder only to check it.
    explicit TSettingsDlg(TLQTemplateList* templates = nullptr, QWidget* parent = nullptr);
    ~TSettingsDlg() override;

    // Shows the options as they are now (the constructor does so too).
    void ShowOptions();
    void ShowPage(int page);

    // Takes over everything the dialog shows (OK).
    void TakeOptions();

    // The help context of the page shown (F1 opens it).
    int HelpContext() const;

    QTabWidget* Pages;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // "Allgemein"
    QLineEdit* TemplateFolderEdit;
    QPushButton* TemplateFolderBtn;
    QSpinBox* PoolGridColsSpin;
    QCheckBox* PrintThreadedCheck;
    QCheckBox* SaveThreadedCheck;  // kept hidden: saving never uses a thread of its own
    std::array<QRadioButton*, 3> ScanRadios;

    // "Abmessungen"
    QRadioButton* MetricRadio;
    QRadioButton* InchRadio;
    QDoubleSpinBox* GridXSpin;
    QDoubleSpinBox* GridYSpin;
    QLabel* GridXUnit;
    QLabel* GridYUnit;

    // "Grafik"
    QSpinBox* JpegSmoothSpin;
    QSpinBox* JpegQualitySpin;
    QSpinBox* CvpGammaSpin;
    QComboBox* TiffPackCombo;
    QCheckBox* PngInterlacedCheck;
    std::array<QRadioButton*, 5> PcdRadios;

    // "Ausschneiden"
    QLabel* CropColorSwatch;
    QPushButton* CropColorBtn;
    QCheckBox* CropXorCheck;
    QSpinBox* CropThicknessSpin;
    QSpinBox* CropSizeSpin;
    std::array<QRadioButton*, 4> CropArangeRadios;
    std::array<QRadioButton*, 9> CropFixRadios;

    // "Speichern"
    QCheckBox* AutoSaveImgCheck;
    std::array<QRadioButton*, 4> SaveImgRadios;
    QComboBox* SaveImgExtCombo;

    // "Ressourcen"
    QSlider* DrawQualitySlider;
    QRadioButton* DpiAutoRadio;
    QRadioButton* DpiManuRadio;
    QSpinBox* DpiManuSpin;
    QComboBox* ResampleAlgoCombo;
    QComboBox* ResampleDpiCombo;
    QCheckBox* ImgEditUndoCheck;
    QCheckBox* ResampleAntialiasCheck;

    // Chooses the crop frame colour (the colour dialog by default; tests answer it).
    std::function<bool(QColor& colour)> ChooseColour;
    // Chooses a template folder (a folder dialog titled text 1074 by default); empty: cancelled.
    std::function<QString(const QString& start)> ChooseFolder;

signals:
    void PoolGridColsChanged(int columns);
    void PrintThreadedChanged(bool threaded);
    void UnitChanged(int unit);
    void CropFrameChanged();
    // The template pool holds the templates of `folder` now: refresh what shows it.
    void TemplatesFolderChanged(const QString& folder);
    // OK took over another grid size: the layout preview is to be shown again.
    void GridChanged();
    // OK took over the options.
    void OptionsTaken();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* MakeGeneralPage();
    QWidget* MakeMeasuresPage();
    QWidget* MakeGraphicsPage();
    QWidget* MakeCroppingPage();
    QWidget* MakeSavingPage();
    QWidget* MakeResourcesPage();
    void ConnectLiveOptions();

    void ShowGrid();
    void ShowCropColour();
    void ChooseTemplateFolder();
    // Loads `folder` into the template pool; a folder without categories is refused (text
    // 1327) and the previous one loaded again. Answers whether `folder` was taken.
    bool LoadTemplateFolder(const QString& folder);
    void TakeCropFrame();

    TLQTemplateList* FTemplates;
    int FShownUnit = 1;     // the unit the grid fields show
    float FGridWidth = 0;   // the grid size in the fields, in cm (the fields round it)
    float FGridHeight = 0;
    bool FShowing = false;  // filling the controls: no option changes
};

// Shows the settings dialog modally on `page` (0 "Allgemein"; the image dialogs open 2
// "Grafik", the layout save dialog and the print step 4 "Speichern"). `connect` lets the
// caller connect the dialog's announcements before it is shown. Answers the dialog's result.
int ShowSettings(int page, QWidget* parent = nullptr, TLQTemplateList* templates = nullptr,
                 const std::function<void(TSettingsDlg&)>& connect = {});
