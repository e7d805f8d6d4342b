#include "shell/StepForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/Help.h"

TStepForm::TStepForm(int step, const QString& headline, int helpContext, QWidget* parent)
    : QWidget(parent), FStep(step), FHelpContext(helpContext) {
    setWindowFlags(Qt::Widget);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("HeadPanel"));
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    FHeadline = new QLabel(headline, head);
    FHeadline->setObjectName(QStringLiteral("Headline"));
    FHeadline->setWordWrap(true);
    QFont bold = FHeadline->font();
    bold.setBold(true);
    FHeadline->setFont(bold);
    FInfoBtn = new QPushButton(QStringLiteral("Info"), head);
    FInfoBtn->setObjectName(QStringLiteral("InfoBtn"));
    FInfoBtn->setFlat(true);
    connect(FInfoBtn, &QPushButton::clicked, this, [this] { ShowHelp(FHelpContext); });
    headRow->addWidget(FHeadline, 1);
    headRow->addWidget(FInfoBtn);
    outer->addWidget(head);
    FColumn = new QVBoxLayout;
    FColumn->setSpacing(4);
    outer->addLayout(FColumn);
    outer->addStretch(1);
    FTakeBtn = new QPushButton(QStringLiteral("Auswahl"), this);
    FTakeBtn->setObjectName(QStringLiteral("TakeBtn"));
    connect(FTakeBtn, &QPushButton::clicked, this, [this] { Run([this] { Take(); }); });
    FColumn->addWidget(FTakeBtn);
}

QPushButton* TStepForm::AddButton(const char* name, const QString& caption, std::function<void()> clicked, bool guarded) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    connect(button, &QPushButton::clicked, this, [this, guarded, clicked = std::move(clicked)] {
        if (guarded) Run(clicked);
        else clicked();
    });
    FColumn->addWidget(button);
    return button;
}

QPushButton* TStepForm::AddStartButton() {
    return AddButton("StartBtn", QStringLiteral("Start"), [this] {
        if (QuerySaveLayout && !QuerySaveLayout()) return;
        if (ShowStep) ShowStep(1);
    });
}

QPushButton* TStepForm::AddDoneButton() {
    return AddButton("DoneBtn", QStringLiteral("Fertig"), [this] {
        if (ShowStep) ShowStep(4);
    });
}

void TStepForm::Run(const std::function<void()>& action) {
    if (Runner) Runner(action);
    else action();
}
