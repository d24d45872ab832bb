#pragma once

// The finished projects (completed or archived), most recently changed
// first, with their actions: unarchive, reopen, archive and delete. A
// reopened project leaves the history page for its workspace or its form.

#include "core/ui/navigator.h"
#include "projects/list_page_kit.h"
#include "store/records/config_draft.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace qd {

class AppContainer;
class LoadingBody;
class Translations;

struct ProjectHistoryScreenState {
    QList<ConfigDraft> entries;
    bool loading = true;
};

// The status word, then the place (city and country, each when not empty),
// then the completion time (else the last change) as dd/MM/yyyy HH:mm,
// joined by "  ·  ".
QString historySubtitle(const ConfigDraft& entry, const Translations& translations);

// Completed again when the project has a completion time, else pending,
// with "projectUnarchived". True when the list should be reloaded (also
// when the screen has gone meanwhile); a failure is reported and answers
// false. A project that is no longer stored shows no success message.
QCoro::Task<bool> unarchiveProject(QWidget* screen, AppContainer& container, ConfigDraft entry);

class ProjectHistoryScreen : public ListPage {
    Q_OBJECT
public:
    explicit ProjectHistoryScreen(AppContainer& container, QWidget* parent = nullptr);

    const ProjectHistoryScreenState& state() const { return m_state; }

    QCoro::Task<> reload();
    QCoro::Task<> deleteProject(ConfigDraft entry);
    QCoro::Task<> archiveProject(ConfigDraft entry);
    QCoro::Task<> reopenProject(ConfigDraft entry);
    QCoro::Task<> unarchive(ConfigDraft entry);

Q_SIGNALS:
    void stateChanged();

protected:

private:
    void rebuild();
    void showEntries();
    QWidget* buildEntryCard(const ConfigDraft& entry, QWidget* parent);

    ProjectHistoryScreenState m_state;
    quint64 m_generation = 0;
    QPointer<LoadingBody> m_body;
};

} // namespace qd
