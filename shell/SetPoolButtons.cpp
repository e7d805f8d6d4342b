/*
 * Builds the pieces the pool windows share. These are a column of 26 × 27 tool buttons made from
 * TPoolButton entries, the window layout with tabs above the grid and the buttons at its right, a
 * dialog caption read back from a button, and a Yes/No warning.
 */
#include "shell/SetPoolButtons.h"

#include <QHBoxLayout>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/MessageSink.h"

QWidget* MakePoolButtons(QWidget* parent, const std::vector<TPoolButton>& buttons) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("BtnPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(0);
    for (const TPoolButton& b : buttons) {
        auto* button = new QToolButton(panel);
        button->setObjectName(QString::fromLatin1(b.Name));
        const QString hint = QString::fromUtf8(b.Hint);
        // The tooltip is the text before the first '|': "short|long" shows "short". The whole hint
        // is kept as the "hint" property for PoolDialogCaption.
        button->setToolTip(hint.section(QLatin1Char('|'), 0, 0).trimmed());
        button->setProperty("hint", hint);
        button->setIcon(b.Icon);
        button->setFixedSize(26, 27);
        QObject::connect(button, &QToolButton::clicked, panel, b.Run);
        column->addWidget(button);
    }
    // The stretch keeps the buttons packed at the top of the column.
    column->addStretch(1);
    return panel;
}

void LayOutPoolWindow(QWidget* window, QTabBar* tabs, QWidget* grid, QWidget* buttons, int bottomMargin) {
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(grid, 1);
    body->addWidget(buttons);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(1, 1, 1, bottomMargin);
    layout->setSpacing(0);
    layout->addWidget(tabs);
    // The grid and the buttons share the window below the tabs. The grid takes all width the
    // buttons leave.
    layout->addLayout(body, 1);
}

QString PoolDialogCaption(const QToolButton* button) {
    QString hint = button->property("hint").toString();
    // Drops the last character of the whole stored hint, the full "short|long" text, not only the
    // tooltip part.
    hint.chop(1);
    return hint;
}

bool AskPoolWarning(const QString& text) {
    return lqp::showMessage(text.toStdString(), {}, lqp::MsgIcon::Warning, lqp::MsgButtons::YesNo) == lqp::MsgAnswer::Yes;
}
