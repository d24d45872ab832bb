#pragma once

// What the price list browser, the article editor and the price analysis
// panel decide without widgets: folders, search, the editor's field texts
// and what its answer stores, and the prefill texts of number fields.

#include "core/enums.h"
#include "store/records/catalog.h"
#include "store/records/price_folder.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace qd {

class Translations;

// The unclassified articles and the legacy-phase categories.
bool isSpecialFolder(ItemCategory category);
// tr("unclassified") for the unclassified articles, else the category's title.
QString folderLabel(ItemCategory category, const Translations& t);
// Regular folders first, each group in the order of the 44 categories.
bool compareFolders(ItemCategory a, ItemCategory b);
// The stored folders' categories, then the articles' categories, each once,
// sorted with compareFolders: a category with articles is a folder even
// without a stored one.
QList<ItemCategory> folderCategories(const QList<PriceFolder>& folders, const QList<CatalogItem>& items);
int articleCountIn(ItemCategory category, const QList<CatalogItem>& items);

// The article's name, or its description when the name is empty.
QString articleDragLabel(const CatalogItem& item);
// The search text as typed (not trimmed), lower-cased, within the lower-cased
// name or description.
bool articleMatchesSearch(const CatalogItem& item, const QString& search);
// What the body lists when a folder is open or a search is active; none when
// it shows the folders.
std::optional<QList<CatalogItem>> listedArticles(const QList<CatalogItem>& items,
                                                 std::optional<ItemCategory> openFolder, const QString& search);

// A new, unsaved article of the catalogue in the category.
CatalogItem newArticle(const QString& catalogId, ItemCategory category);

// The editor's first field texts.
struct ArticleEditorTexts {
    QString name;
    QString spec;
    QString price;
    QString notes;
};
ArticleEditorTexts articleEditorTexts(const CatalogItem& item, CurrencyType currency);

// What saving the editor answers: the trimmed texts, the description falling back to
// the name, the price read as money of the project currency (0 when
// unreadable); id, catalogue, percents, rental, safety and measure lines kept.
CatalogItem articleFromEditor(const CatalogItem& edited, const QString& name, const QString& spec,
                              const QString& priceText, UnitType unit, ItemCategory category,
                              const QString& notes, CurrencyType currency);

// The category picker's entries: the categories of the seven work phases,
// then the unclassified one, then the selected category when it is of the
// legacy phase.
QList<ItemCategory> workCategoryMenuEntries(ItemCategory selected);

using NumberParser = std::function<std::optional<double>(const QString&)>;
// The text a number field is prefilled with: '' for 0 and below, else the
// shortest text with at least one decimal that the field's own parser reads
// back to the same value ("45.0", "1.25"; "12,345" where "12.345" would read
// as a thousands group).
QString roundTripPrefill(double value, const NumberParser& parse);

// "€", "FCFA", "$".
QString hourlyRateUnitLabel(CurrencyType currency);

} // namespace qd
