/*
 * Turns file drags over watched widgets into handler calls. watch() installs this object as the
 * widget's event filter and stores the handler under the widget; eventFilter() finds the handler
 * again by that key and answers the drag events itself. Hovering and dropping both go through
 * droppedFilePaths(), so a drag is accepted only if it carries at least one local file.
 */
#include "runner/plugins/file_drop_plugin.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace qd::runner {

QStringList droppedFilePaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

void FileDropPlugin::watch(QWidget* target, Handler onDrop)
{
    if (!target || !onDrop)
        return;
    // A second watch() of the same widget only replaces its handler; connecting again would add
    // one more destroyed slot each time.
    if (!m_targets.contains(target)) {
        target->installEventFilter(this);
        // The pointer serves only as a key here. Without the removal, a later widget at the same
        // address would inherit this handler.
        connect(target, &QObject::destroyed, this, [this, target] { m_targets.remove(target); });
    }
    target->setAcceptDrops(true);
    m_targets.insert(target, std::move(onDrop));
}

bool FileDropPlugin::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = m_targets.constFind(watched);
    if (it == m_targets.constEnd())
        return FileDropSource::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events derive from QDropEvent, so one cast serves both.
        auto* drag = static_cast<QDropEvent*>(event);
        if (droppedFilePaths(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = droppedFilePaths(drop->mimeData());
        if (paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // A copy: the handler may stop watching, or the widget may go.
        const Handler handler = it.value();
        handler(paths);
        return true;
    }
    default:
        return FileDropSource::eventFilter(watched, event);
    }
}

} // namespace qd::runner
