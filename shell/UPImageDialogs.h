// The image pool's dialogs: the open and save dialogs for pictures (with the save dialog's
// format options) and the four questions about unsaved and used pictures.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class TLQDib;

// ---- open ----

// The open dialog's filters, as Qt writes them: all picture files (text 1164), all files (text
// 1380), then each picture type.
QStringList ImageOpenFilters();

// "Bild(er) öffnen": several existing files from `folder`. The "&Optionen" button runs
// `options` (hidden when there is none). Answers the chosen files, none when cancelled.
QStringList AskImageFiles(QWidget* parent, const QString& caption, const QString& folder,
                          const std::function<void()>& options);

// ---- save ----

// "Bild speichern": a file name in one of eight types, with the format options of the image.
class TImgSaveDialog : public QFileDialog {
    Q_OBJECT
public:
    TImgSaveDialog(QWidget* parent, const QString& folder, const QString& proposal);

    // The filter index (1..8) chosen for a proposed name by its extension: ".BMP" 1, ".GIF" 2,
    // ".PNG" 4, ".PCX" 5, ".QJG" 6, ".TIF" 7, ".TGA" 8, any other (".JPG" among them) 3.
    static int FilterIndexFor(const QString& name);
    static QStringList Filters();
    // The extension filter `index` appends to a name without one (".bmp", ".gif", ".jpg", …).
    static QString ExtensionOf(int index);
    // The chosen file: a trailing "." removed, the filter's extension appended when it has none.
    static QString TargetFor(const QString& chosen, int index);

    // The format options shown: copied from the image before and back into it after.
    void TakeOptions(const TLQDib& dib);
    void GiveOptions(TLQDib& dib) const;
    int FilterIndex() const;
    // Shows the dialog; the target, or empty when cancelled.
    QString Ask();

    QSpinBox* QualityEdit() const { return FQuality; }
    QSpinBox* SmoothEdit() const { return FSmooth; }
    QCheckBox* InterlacedBox() const { return FInterlaced; }
    QComboBox* CompressionBox() const { return FCompression; }

private:
    QSpinBox* FQuality = nullptr;
    QSpinBox* FSmooth = nullptr;
    QCheckBox* FInterlaced = nullptr;
    QComboBox* FCompression = nullptr;
};

// ---- questions ----

// One of the pool's questions: its lines, an optional thumbnail and number, and buttons with
// the results the design gives them. exec() answers the result of the button pressed (2 when
// the window is closed).
class TPoolQuestionDlg : public QDialog {
    Q_OBJECT
public:
    struct Button {
        QString Caption;
        int Result;
        bool Default = false;
    };
    TPoolQuestionDlg(QWidget* parent, const QString& name, const QStringList& lines, const QList<Button>& buttons,
                     const QImage& thumbnail = {}, int number = -1);
};

// "Dieses Bild wurde noch nicht gespeichert.": "&Speichern" 4 (default), "&Verwerfen" 1,
// "&Abbrechen" 2.
int TDlgQuestDelImg(QWidget* parent, const QImage& thumbnail);
// "Dieses Bild wird im gegenwärtigen Layout verwendet.": "&Behalten" 4 (default), "&Verwerfen" 1,
// "Abbrechen" 2.
int TDlgQuestDelImg2(QWidget* parent, const QImage& thumbnail);
// "Bilder aus dem Pool werden aufsteigend nummeriert gespeichert." with the count:
// "&Speichern" 1 (default), "&Einzelbestätigung" 4, "&Abbrechen" 2.
int TDlgPoolSaveImg(QWidget* parent, int count);
// "Es sind Bilder vorhanden, die noch nicht gespeichert wurden!": "Alle &schließen" 1,
// "&Einzelbestätigung" 4 (default), "&Abbrechen" 2.
int TDlgQuestSaveImg(QWidget* parent);
