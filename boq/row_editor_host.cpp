/*
 * Gives a row editor what the container can provide: a photos panel whose count feeds the photos
 * summary, and a lookup from statement id to display name. Both functions ask the container first
 * and add nothing when the store is absent.
 */
#include "boq/row_editor_host.h"

#include "boq/row_editor.h"
#include "boq/row_photos_panel.h"
#include "core/app_container.h"
#include "store/billing/billing_repositories.h"
#include "store/photos/row_photos.h"

namespace qd {

void attachRowPhotos(RowEditor* editor, AppContainer& container, const QString& rowId)
{
    if (!container.canProvide<RowPhotosNotifier>())
        return;
    auto* photos = new RowPhotosPanel(container, rowId);
    editor->setPhotosBody(photos);
    auto showCount = [editor](int count) {
        editor->setPhotosSummary(count > 0 ? QStringLiteral("(%1)").arg(count) : QString());
    };
    QObject::connect(photos, &RowPhotosPanel::countChanged, editor, showCount);
    // The signal reports later changes only, so the count already present is shown by this direct
    // call.
    showCount(photos->photoCount());
}

std::function<QString(qint64)> statementNames(AppContainer& container)
{
    if (!container.canProvide<SalRepository>())
        return {};
    // The returned function keeps this bare pointer, so the repository must outlive every copy of
    // it.
    SalRepository* statements = &container.get<SalRepository>();
    return [statements](qint64 id) {
        std::optional<qint64> number;
        try {
            number = statements->numberOf(id);
        } catch (const std::exception&) {
            // The line then names no statement.
        }
        return number ? QStringLiteral("SAL ") + QString::number(*number) : QString();
    };
}

} // namespace qd
