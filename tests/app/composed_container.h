#pragma once

// The container as the application composes it, with fakes at the edge a
// test cannot leave to the machine: the user's folders under one root, a
// clock that stands still and secrets kept in memory.

#include "app/composition.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "core/platform/secret_store.h"

#include <QDir>

#include <memory>

namespace qd::test {

inline std::unique_ptr<AppContainer> composedContainer(const QString& root, std::unique_ptr<FakeClock> clock =
                                                                               std::make_unique<FakeClock>())
{
    auto c = std::make_unique<AppContainer>();
    composeContainer(*c);
    const QDir dir(root);
    c->set<KnownFolders>(std::make_unique<FixedKnownFolders>(
        dir.filePath(QStringLiteral("Documents")), dir.filePath(QStringLiteral("Downloads")),
        dir.filePath(QStringLiteral("AppData"))));
    c->set<Clock>(std::move(clock));
    c->set<SecretStore>(std::make_unique<MemorySecretStore>());
    return c;
}

} // namespace qd::test
