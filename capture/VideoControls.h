// The device's own dialogs: its settings as V4L2 controls (brightness, contrast, …; each
// change goes to the device at once, as the picture behind the dialog shows) and the choice
// of its frame size.
#pragma once

#include <QDialog>
#include <QSize>

#include <vector>

#include "capture/FrameSource.h"

class QComboBox;

class TLQVideoControlsDlg : public QDialog {
    Q_OBJECT
public:
    TLQVideoControlsDlg(TLQFrameSource& source, QWidget* parent = nullptr);

private:
    void build();
    void resetAll();

    TLQFrameSource& FSource;
    std::vector<TLQVideoControl> FControls;
    std::vector<QWidget*> FEditors;  // one per control, same order
};

class TLQVideoFormatDlg : public QDialog {
    Q_OBJECT
public:
    TLQVideoFormatDlg(const std::vector<std::pair<int, int>>& sizes, QSize current, QWidget* parent = nullptr);
    QSize Chosen() const;

private:
    QComboBox* FSizes = nullptr;
};
