#pragma once

namespace qd {

class AppContainer;

// Registers the open project's entries: the configuration repository, its
// use cases and holder, the open project's id and currency, the pricing
// repository, use cases and holders, and the user scope that the user-bound
// entries (drafts service, recycle bin, project file) are built in.
//
// Each entry is built on first use and kept; the id and currency follow the
// configuration holder from the moment they are first read. Code that needs
// the open project's id reads CurrentProjectIdProvider (and watches it)
// rather than the configuration holder, so that it never sees the id of the
// previous project.
void registerProjectStore(AppContainer& container);

} // namespace qd
