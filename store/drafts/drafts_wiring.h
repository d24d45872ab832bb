#pragma once

namespace qd {

class AppContainer;

// Registers the projects' store: the drafts repository (one for the
// process), and the ConfigDraftService and RecycleBinRepository of the
// current user, both built anew when the user id changes (read them with
// userScoped<T>()). Needs the entries of registerProjectStore.
void registerDraftsStore(AppContainer& container);

} // namespace qd
