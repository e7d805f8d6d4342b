// The program's message sink: every message is shown on the user-interface thread. A message
// raised on another thread (a print or save job) is handed over without waiting: it is shown
// later as information, and the thread gets the refusing answer at once (refusalAnswer), so a
// job never blocks on the user interface, which may itself be waiting for the job.
#pragma once

#include <QString>

#include "platform/MessageSink.h"

namespace lqp {

// Shows one message box and answers the button chosen; must run on the user-interface thread.
using MessageBoxFunction = std::function<MsgAnswer(const Message&)>;

// Installs a sink that runs `show` on the thread of the QApplication (the default shows a
// QMessageBox whose caption falls back to `applicationTitle`). With LUMQUIL_NONINTERACTIVE=1 in
// the environment the default sink stays: messages go to standard error, unanswered by a user.
void installQtMessageSink(const QString& applicationTitle, MessageBoxFunction show = {});

// On the application's thread: runs `show` and answers its answer. On any other thread: queues
// the message (with an OK button only) to the application's thread and answers
// refusalAnswer(m.buttons) at once.
MsgAnswer runOnUiThread(const Message& m, const MessageBoxFunction& show);
// The answer that changes nothing: Cancel, No or Abort where the set has one, else OK.
MsgAnswer refusalAnswer(MsgButtons buttons);

}  // namespace lqp
