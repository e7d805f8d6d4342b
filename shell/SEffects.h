// The step forms of photo editing, shown in the main window's step slot beside the
// single-picture view: the effects overview (step 10), the slider form (11 brightness,
// 12 contrast, 13 sharpness, 14 colours), the red-eye correction (16), the mirror form (18)
// and the cut-out form (7). They act on the view's edit (shell/ULOnePic.h).
#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class TLOnePicForm;
class TLQDib;

// The operation a slider form applies for its step and slider positions (the same for the
// preview and the full-size image); none while every slider is 0.
std::function<bool(TLQDib&)> SliderOperation(int step, int red, int middle, int blue);

class TSEffekt0Form : public QWidget {
public:
    explicit TSEffekt0Form(TLOnePicForm& view);
    void Refresh();
    QPushButton* Button(const char* objectName) const;

private:
    TLOnePicForm& FView;
};

class TSEffekt1Form : public QWidget {
public:
    explicit TSEffekt1Form(TLOnePicForm& view);
    // Initialises the form for step 11..14: sliders at 0, headline, visible sliders.
    void Enter(int step);
    void RefreshPreview();
    QScrollBar* Slider(int index) const { return FSliders[std::size_t(index)]; }
    QLabel* PreviewLabel() const { return FPreviewLabel; }
    const QImage& PreviewImage() const { return FPreviewImage; }

private:
    void sliderMoved(int index);
    void finish();

    TLOnePicForm& FView;
    int FStep = 11;
    QLabel* FHeadline = nullptr;
    std::array<QScrollBar*, 3> FSliders{};
    std::array<QLabel*, 3> FLabels{};
    QLabel* FPreviewLabel = nullptr;
    QImage FPreviewImage;
};

class TSEffekt6Form : public QWidget {
public:
    explicit TSEffekt6Form(TLOnePicForm& view);
    void Enter();
    void ShowSensitivity();
    void ShowColor();
    QSlider* SensitivitySlider() const { return FSensitivity; }
    QRadioButton* ToolButton(int tool) const { return FTools[std::size_t(tool)]; }

private:
    TLOnePicForm& FView;
    QSlider* FSensitivity = nullptr;
    QLabel* FSensitivityLabel = nullptr;
    QLabel* FColorPanel = nullptr;
    std::array<QRadioButton*, 4> FTools{};
};

class TSEffekt8Form : public QWidget {
public:
    explicit TSEffekt8Form(TLOnePicForm& view);
    void Enter();
    void RefreshPreview();
    QPushButton* Horizontal() const { return FHorizontal; }
    QPushButton* Vertical() const { return FVertical; }
    const QImage& PreviewImage() const { return FPreviewImage; }

private:
    TLOnePicForm& FView;
    QPushButton* FHorizontal = nullptr;
    QPushButton* FVertical = nullptr;
    QLabel* FPreviewLabel = nullptr;
    QImage FPreviewImage;
};

class TSEditImageForm : public QWidget {
public:
    explicit TSEditImageForm(TLOnePicForm& view);
    // The frame lies on the picture or not: enables the buttons that need it.
    void FrameState(bool present, bool fromLayoutStep);

private:
    QPushButton* moveButton(const char* name, const QString& text, int dx, int dy, int grow);

    TLOnePicForm& FView;
    int FStepSize = 0;  // grows while a move or size button is held
};
