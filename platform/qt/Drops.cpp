/*
 * Collects the local file paths from dropped MIME data in URL order, skipping URLs that are not
 * local files.
 */
#include "platform/qt/Drops.h"

#include <QMimeData>
#include <QUrl>

namespace lqp {

QStringList droppedLocalFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace lqp
