// The workspace's coordinates section around the embedded data form, and
// the measurement step recorded when the workspace opens.

#include "projects/data_form.h"

#include "core/app_container.h"
#include "core/guard.h"
#include "core/ui/calendar.h"
#include "core/ui/spinner.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "projects/data_form_widgets.h"
#include "projects/project_pages.h"
#include "store/current_project.h"
#include "store/drafts/config_draft_service.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/zones/zones_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace qd {

// ------------------------------------------------------ ProjectCoordinatesPage

ProjectCoordinatesPage::ProjectCoordinatesPage(AppContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("projectCoordinatesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new ui::Spinner(this);
    spinner->setObjectName(QStringLiteral("coordinatesSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    // The constructor returns with the spinner in place and the draft is read from the event loop;
    // a page destroyed before then never loads.
    QTimer::singleShot(0, this, guardedSlot([this] { load(); }));
}

void ProjectCoordinatesPage::load()
{
    // Stays empty both when no draft is found and when the load throws, so the two cases end
    // alike.
    std::optional<ConfigDraft> draft;
    try {
        const QString id = m_container.get<CurrentProjectIdProvider>().value();
        draft = userScoped<ConfigDraftService>(m_container)->loadDraft(id);
    } catch (const std::exception&) {
    }
    // Removed before the check for a draft, so a failed load leaves an empty page and not an
    // endless spinner.
    if (QWidget* spinner = findChild<QWidget*>(QStringLiteral("coordinatesSpinner")))
        delete spinner;
    if (!draft)
        return;
    // The page owns the form as its parent. m_form is a guarded pointer, so form() gives null
    // before the load and after the form is deleted.
    m_form = new ProjectDataForm(m_container, *draft, true, ProjectDataForm::kAutosavePeriodMs, this);
    layout()->addWidget(m_form);
}

// --------------------------------------------------------- markMeasurementStep

void markMeasurementStep(AppContainer& container)
{
    try {
        const QString id = container.get<CurrentProjectIdProvider>().value();
        const std::shared_ptr<ConfigDraftService> service = userScoped<ConfigDraftService>(container);
        const std::optional<ConfigDraft> draft = service->loadDraft(id);
        // Without a draft neither the step is recorded nor the zones loaded.
        if (!draft)
            return;
        // Recorded before the zones are loaded, so a failing load leaves the step stored; if
        // recording throws, the zones are not loaded.
        service->setLastStep(draft->draftId, kDraftMetricsStep);
        container.get<ZonesNotifier>().load(draft->draftId);
    } catch (const std::exception&) {
        // The step is a hint for the next opening; nothing to tell the user.
    }
}

} // namespace qd
