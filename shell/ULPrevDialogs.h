// The two file dialogs around layouts: TChooseLayoutDlg (a template out of the template pool)
// and TSaveLayoutDlg (saving as a layout, a template or a bitmap).
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QFileDialog;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

// "Layoutvorlage auswählen": while shown it borrows the template pool's category tabs with
// their grid (`TPTemplatesForm::CategoryTabs`) into its panel, filling it, and gives them back
// when it is hidden: into the place in their window's layout they came from, or, outside a
// layout, with their old bounds. The template chosen is the pool's current template.
class TChooseLayoutDlg : public QDialog {
public:
    explicit TChooseLayoutDlg(QWidget* parent = nullptr);
    void SetPoolWidget(QWidget* pool) { FPool = pool; }
    QWidget* PoolPanel() const { return FPanel; }
    std::function<void()> OnShowPreview;  // the layout preview is made visible
    std::function<void()> OnHelp;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Borrow();
    void GiveBack();

    QWidget* FPanel = nullptr;
    QVBoxLayout* FPanelLayout = nullptr;
    QPointer<QWidget> FPool;
    QPointer<QWidget> FPoolParent;
    QRect FPoolBounds;
    bool FPoolHidden = false;
    // The box layout the pool widget sat in, its place and stretch there (none: placed by bounds).
    QPointer<QBoxLayout> FPoolLayout;
    int FPoolIndex = -1, FPoolStretch = 0;
};

// "Datei speichern" with three types: 1 layout (".qlt"), 2 template (".qts"), 3 bitmap
// (".bmp"). Each type has its folder: layouts and bitmaps the last layout folder, templates
// the selected category's folder; changing the type moves there and gives the file name the
// type's extension.
class TSaveLayoutDlg : public QDialog {
public:
    enum TType { Layout = 1, Template = 2, Bitmap = 3 };

    explicit TSaveLayoutDlg(QWidget* parent = nullptr);

    QString LayoutFolder;     // the last layout folder
    QString TemplateRoot;     // the template folder
    QString Category;         // the selected template category
    std::function<void()> OnOptions;  // "&Optionen": the settings dialog's saving page

    void SetFileName(const QString& name);
    void SetType(int type);
    int Type() const { return FType; }
    // The folder of `type`.
    QString Folder(int type) const;
    // The chosen file after confirmation (a trailing "." removed, the type's extension added
    // to a name without one).
    QString FileName() const { return FFileName; }
    QString LayoutName() const;
    bool SaveImages() const;
    int Resolution() const;
    // Shows the dialog; true when confirmed. A bitmap's resolution becomes the stored one.
    bool Execute();

    static QString Extension(int type);
    static QString FinalName(QString name, int type);
    QFileDialog* FileDialog() const { return FDialog; }

private:
    void TypeChanged(int type);
    void ShowPanels();

    QFileDialog* FDialog = nullptr;
    QWidget* FTemplatePanel = nullptr;
    QLineEdit* FLayoutName = nullptr;
    QCheckBox* FSaveImages = nullptr;
    QWidget* FBitmapPanel = nullptr;
    QSpinBox* FResolution = nullptr;
    int FType = Layout;
    QString FFileName;
};

// "Die aktuelle Layoutvorlage wurde noch nicht gespeichert!": "&Verwerfen" 1, "&Speichern" 4
// (default), "&Abbrechen" 2 (also the window's close button).
int TDlgQuestSaveTemp(QWidget* parent);
