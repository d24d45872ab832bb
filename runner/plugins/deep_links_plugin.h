#pragma once

#include "core/platform/plugins.h"

namespace qd::runner {

// A link arrives as a program argument: the system starts the program with
// the URL of a scheme registered for it.
class DeepLinksPlugin final : public DeepLinks {
public:
    DeepLinksPlugin(const QStringList& arguments, QObject* parent);
    std::optional<QUrl> initialLink() const override { return m_initial; }

private:
    std::optional<QUrl> m_initial;
};

// The first argument that is a link: an absolute URL whose scheme has two
// letters or more (so "C:\..." stays a path), not a file URL.
std::optional<QUrl> linkFromArguments(const QStringList& arguments);

} // namespace qd::runner
