// The progress dialog: shown by the progress display when the main window's status bar is not
// visible. "Abbrechen" asks the running operation to stop.
#pragma once

#include <QDialog>

#include <functional>

class QProgressBar;

class TProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit TProgressDlg(QWidget* parent = nullptr);
    void SetProgress(int percent);
    int Progress() const;
    std::function<void()> OnCancel;

private:
    QProgressBar* FBar;
};
