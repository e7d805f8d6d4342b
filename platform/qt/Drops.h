// What a file manager drops: the local files of a text/uri-list, in the order dropped. The
// layout view and the image pool both take such drops.
#pragma once

#include <QStringList>

class QMimeData;

namespace lqp {

QStringList droppedLocalFiles(const QMimeData* data);

}  // namespace lqp
