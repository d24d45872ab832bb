#pragma once

#include "core/platform/plugins.h"

#include <QHash>

class QMimeData;

namespace qd::runner {

// Files dropped from the desktop, through the toolkit's drag and drop.
class FileDropPlugin final : public FileDropSource {
public:
    using FileDropSource::FileDropSource;
    void watch(QWidget* target, Handler onDrop) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QObject*, Handler> m_targets;
};

// The local files of a drag, in its order; other URLs are left out.
QStringList droppedFilePaths(const QMimeData* data);

} // namespace qd::runner
