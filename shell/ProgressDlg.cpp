/*
 * A fixed-width dialog with a 0 to 100 progress bar and an "Abbrechen" button. The button only
 * calls OnCancel when it is set and does not close the dialog itself. SetProgress and Progress
 * pass straight through to the bar.
 */
#include "shell/ProgressDlg.h"

#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/LQLangForm.h"

TProgressDlg::TProgressDlg(QWidget* parent) : QDialog(parent), FBar(new QProgressBar(this)) {
    setObjectName(QStringLiteral("ProgressDlg"));
    setWindowTitle(QStringLiteral("Fortschritt"));
    setProperty(kTagProperty, 223);
    FBar->setRange(0, 100);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setProperty(kTagProperty, 224);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (OnCancel) OnCancel();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FBar);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    setFixedWidth(320);
}

void TProgressDlg::SetProgress(int percent) { FBar->setValue(percent); }
int TProgressDlg::Progress() const { return FBar->value(); }
