#pragma once

namespace qd {

// The application's title: the window, the toolkit's application name and
// the credential store's service name.
inline constexpr char kAppTitle[] = "Quorel Devis";

} // namespace qd
