/*
 * Searches the program's arguments for the start link once, at construction; later reads return
 * the stored result.
 */
#include "runner/plugins/deep_links_plugin.h"

namespace qd::runner {

std::optional<QUrl> linkFromArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        // Plain words such as "report" parse as valid URLs with an empty scheme, so the size test
        // drops them too.
        if (url.isValid() && url.scheme().size() >= 2 && !url.isLocalFile())
            return url;
    }
    return std::nullopt;
}

DeepLinksPlugin::DeepLinksPlugin(const QStringList& arguments, QObject* parent)
    : DeepLinks(parent), m_initial(linkFromArguments(arguments))
{
}

} // namespace qd::runner
