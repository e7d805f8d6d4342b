// A set pool test: the shell fixture, the pool tests' way to answer the next modal dialog, and
// the file dialog answered by typing a path.
#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "tests/shell/PoolFixture.h"
#include "tests/shell/ShellFixtures.h"

namespace setpooltest {

using pooltest::onNextDialog;
inline void OnNextDialog(std::function<void(QWidget*)> answer) { onNextDialog(std::move(answer)); }

// Types `path` into the next file dialog and presses Enter (empty: cancels it); `seen` gets
// the dialog's name filters and title.
inline void AnswerFileDialog(const QString& path, QStringList* filters = nullptr, QString* title = nullptr) {
    OnNextDialog([=](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        if (filters) *filters = dialog->nameFilters();
        if (title) *title = dialog->windowTitle();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // A file the dialog proposes is selected in its list once the folder's listing arrives,
        // and that selection would win over typed text: type until the dialog means our file.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"))) list->clearSelection();
            name->setText(path);
            QTest::qWait(20);
            return dialog->selectedFiles() == QStringList{path};
        }, 3000)) << "the dialog never took " << path.toStdString();
        // The accept button rather than Enter: the name completer's popup may take the key.
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save);
        ASSERT_NE(accept, nullptr);
        QTest::mouseClick(accept, Qt::LeftButton);
    });
}

}  // namespace setpooltest
