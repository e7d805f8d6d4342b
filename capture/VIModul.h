// TVideoModule: how the program drives a digitizer dialog: run it, and read and write its
// settings in a group of the program's configuration. The base does nothing.
#pragma once

#include <QDialog>
#include <QString>

class QSettings;

class TVideoModule : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Read (write) the dialog's values in group `section` of `file`; answer how many values
    // were read (written).
    virtual int ReadSettings(QSettings& file, const QString& section);
    virtual int WriteSettings(QSettings& file, const QString& section);
    // Shows the dialog; answers whether it ended with OK.
    virtual bool Execute(int mode);
};
