/*
 * Builds the frame every layout step form shares and its common buttons. The constructor lays out
 * a head row with the headline and the Info button, then a button column that starts with the
 * Auswahl button; AddButton appends further buttons to that column in call order, above a stretch
 * that keeps them at the top. Button actions go through Run, which hands them to Runner when the
 * main window has set one, so a click can be refused while another command runs.
 */
#include "shell/StepForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/Help.h"
#include "shell/LQLangForm.h"

namespace {
// The tags the controls of every step form share.
constexpr int kInfoTag = 420, kTakeTag = 421, kStartTag = 422, kDoneTag = 423, kDeleteTag = 438;
}  // namespace

void TStepForm::SetTag(QObject* control, int tag) { control->setProperty(kTagProperty, tag); }

TStepForm::TStepForm(int step, int headlineTag, const QString& headline, int helpContext, QWidget* parent)
    : QWidget(parent), FStep(step), FHelpContext(helpContext) {
    // Plain child-widget flags, so the form sits inside the main window's step slot without a
    // window frame of its own.
    setWindowFlags(Qt::Widget);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("HeadPanel"));
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    FHeadline = Tagged(new QLabel(headline, head), headlineTag);
    FHeadline->setObjectName(QStringLiteral("Headline"));
    FHeadline->setWordWrap(true);
    QFont bold = FHeadline->font();
    bold.setBold(true);
    FHeadline->setFont(bold);
    FInfoBtn = Tagged(new QPushButton(QStringLiteral("Info"), head), kInfoTag);
    FInfoBtn->setObjectName(QStringLiteral("InfoBtn"));
    FInfoBtn->setFlat(true);
    // Info opens the help directly rather than through Run, so Runner never refuses it.
    connect(FInfoBtn, &QPushButton::clicked, this, [this] { ShowHelp(FHelpContext); });
    headRow->addWidget(FHeadline, 1);
    headRow->addWidget(FInfoBtn);
    outer->addWidget(head);
    // The button column follows the head row; the stretch added after it keeps the buttons packed
    // at the top of the form.
    FColumn = new QVBoxLayout;
    FColumn->setSpacing(4);
    outer->addLayout(FColumn);
    outer->addStretch(1);
    FTakeBtn = Tagged(new QPushButton(QStringLiteral("Auswahl"), this), kTakeTag);
    FTakeBtn->setObjectName(QStringLiteral("TakeBtn"));
    // Take is virtual, so Auswahl runs the subclass's assignment, guarded by Runner like other
    // commands.
    connect(FTakeBtn, &QPushButton::clicked, this, [this] { Run([this] { Take(); }); });
    FColumn->addWidget(FTakeBtn);
}

QPushButton* TStepForm::AddButton(const char* name, const QString& caption, std::function<void()> clicked, bool guarded) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    // The action is moved into the lambda, so each button owns its own copy; guarded decides per
    // button whether Runner sees it.
    connect(button, &QPushButton::clicked, this, [this, guarded, clicked = std::move(clicked)] {
        if (guarded) Run(clicked);
        else clicked();
    });
    FColumn->addWidget(button);
    return button;
}

QPushButton* TStepForm::AddStartButton() {
    return Tagged(AddButton("StartBtn", QStringLiteral("Start"), [this] {
        // Start stops when QuerySaveLayout answers false; with no question set it goes straight to
        // step 1.
        if (QuerySaveLayout && !QuerySaveLayout()) return;
        if (ShowStep) ShowStep(1);
    }), kStartTag);
}

QPushButton* TStepForm::AddDoneButton() {
    return Tagged(AddButton("DoneBtn", QStringLiteral("Fertig"), [this] {
        // Nothing happens when the main window has set no step switch.
        if (ShowStep) ShowStep(4);
    }), kDoneTag);
}

QPushButton* TStepForm::AddDeleteButton(std::function<void()> deleteSelection) {
    return Tagged(AddButton("DeleteBtn", QStringLiteral("Löschen"), [this, deleteSelection = std::move(deleteSelection)] {
        deleteSelection();
        // The form is refreshed after the deletion so the enabled states match what is left.
        Refresh();
    }), kDeleteTag);
}

void TStepForm::Run(const std::function<void()>& action) {
    // Runner's answer is dropped here; with no Runner the action runs on the spot.
    if (Runner) Runner(action);
    else action();
}
