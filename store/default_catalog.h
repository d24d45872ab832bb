#pragma once

#include <span>

namespace qd {

inline constexpr const char* kDefaultCatalogId = "default_catalog";
inline constexpr const char* kDefaultCatalogName = "Catalogue Standard BTP";
inline constexpr const char* kDefaultCatalogDescription =
    "Catalogue par défaut avec les articles courants de construction.";

// An article of the preset catalogue. Texts are UTF-8; unitType is the
// unit's value name, itemCategory the work category's stored key.
struct PresetArticle {
    const char* itemId;
    const char* itemName;
    const char* description;
    double unitPrice;
    const char* unitType;
    const char* itemCategory;
};

// The 44 preset articles, in insertion order.
std::span<const PresetArticle> presetArticles();

} // namespace qd
