#pragma once

// The enumerations shared by every layer: declaration order, stored key,
// display data and the rule that reads a stored text back. Reading never
// fails; an unknown text gives the type's default.
//
// textForm(v) is "<Type>.<valueName>". It is deliberately not called
// toString: QtTest looks toString up unqualified, and a QString-returning
// overload found by ADL breaks QCOMPARE on these types.

#include "core/language_type.h"

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace qd {

// Every value of a contiguous enumeration, in declaration order.
template <typename E, std::size_t N>
constexpr std::array<E, N> enumValues()
{
    std::array<E, N> values{};
    for (std::size_t i = 0; i < N; ++i)
        values[i] = static_cast<E>(i);
    return values;
}

// ---- CalcMode: the measurement formulas --------------------------------------

enum class CalcMode { volume, area, perimeter, wallArea, triangle, circular, cylinder, weight, count };
inline constexpr auto kCalcModes = enumValues<CalcMode, 9>();

// Which of the three dimensions (L, l, H) a formula reads; circular and
// cylinder read L as the radius.
struct DimensionMarks {
    bool length = false;
    bool width = false;
    bool height = false;
    friend bool operator==(const DimensionMarks&, const DimensionMarks&) = default;
};

QString valueName(CalcMode m);
QString storedKey(CalcMode m); // "wall_area" for wallArea, else the value name
QString textForm(CalcMode m);
QString calcModeFormulaLabel(CalcMode m); // "n × L × l × H", ...
DimensionMarks calcModeDimensions(CalcMode m);
QString calcModeNameKey(CalcMode m); // translation key "calc_" + key
QString calcModeAbbrKey(CalcMode m); // translation key "calc_abbr_" + key
// Exact match against a key or a value name; else volume.
CalcMode parseCalcMode(const QString& text);

// ---- CategoryType: the work type of a row ------------------------------------

enum class CategoryType { demolition, renovation, newConstruction };
inline constexpr auto kCategoryTypes = enumValues<CategoryType, 3>();

QString valueName(CategoryType c);
QString storedKey(CategoryType c); // "demolition", "renovation", "new_construction"
QString textForm(CategoryType c);
QString categoryTypeLabelKey(CategoryType c); // "catDemolition", ...
// Lower-cased "demolition" or "new_construction"; anything else renovation.
CategoryType parseCategoryType(const QString& text);

// ---- ClientType ---------------------------------------------------------------

enum class ClientType { physical, legal };
inline constexpr auto kClientTypes = enumValues<ClientType, 2>();

QString valueName(ClientType c);
QString storedKey(ClientType c);
QString textForm(ClientType c);
QString clientTypeLabelKey(ClientType c); // "physicalPerson", "legalEntity"
// Lower-cased "legal" gives legal; anything else physical.
ClientType parseClientType(const QString& text);

// ---- ConfigStatus: the lifecycle of a project ---------------------------------

enum class ConfigStatus { pending, active, variant, completed, archived };
inline constexpr auto kConfigStatuses = enumValues<ConfigStatus, 5>();

QString valueName(ConfigStatus s);
QString storedKey(ConfigStatus s);
QString textForm(ConfigStatus s);
// Exact key; else pending (an old "draft" reads as pending).
ConfigStatus parseConfigStatus(const QString& text);

// ---- CurrencyType -------------------------------------------------------------

enum class CurrencyType { eur, fcfa, usd };
inline constexpr auto kCurrencyTypes = enumValues<CurrencyType, 3>();

QString valueName(CurrencyType c); // "eur", "fcfa", "usd" (the preferences file)
QString currencyLabel(CurrencyType c); // "EUR", "FCFA", "USD" (after amounts, project rows)
QString textForm(CurrencyType c);
// Upper-cased "FCFA" or "USD"; anything else eur. Reads both stored forms.
CurrencyType parseCurrencyCode(const QString& text);

// ---- WorkPhase ----------------------------------------------------------------

enum class WorkPhase { preparation, structuralWork, envelope, secondWork, finishing, rental, fees, other, legacy };
inline constexpr auto kWorkPhases = enumValues<WorkPhase, 9>();
// The phases that the work-category pickers offer.
inline constexpr auto kPickerWorkPhases = enumValues<WorkPhase, 7>();

QString valueName(WorkPhase p);
QString textForm(WorkPhase p);
QString workPhaseLabel(WorkPhase p); // French in every interface language

// ---- ItemCategory: the 44 work categories -------------------------------------

enum class ItemCategory {
    siteInstallation, demolition, retaining, earthworks, structure, shoring,
    verticalStructures, horizontalStructures, reinforcement, formwork, masonry, floorSlab,
    framework, basementWaterproofing,
    exteriorEnvelope, roofing, aluPvcJoinery, woodJoinery, metalJoinery, facade,
    electrical, plumbing, ventilation, insulation, falseCeilings, screeds,
    floorCovering, wallCovering, painting, wallTiling, locksmithing, fitOut, landscaping,
    finalCleaning,
    generator, scaffolding, vehicle, concreteMixer, rental,
    technicianFees, labour,
    elencoPrezzi,
    joinery, finishing,
};
inline constexpr std::size_t kItemCategoryCount = 44;
inline constexpr auto kItemCategories = enumValues<ItemCategory, kItemCategoryCount>();

QString valueName(ItemCategory c);
QString storedKey(ItemCategory c); // also a row's section name and a folder's category
QString textForm(ItemCategory c);
QString itemCategoryTitle(ItemCategory c); // French in every interface language
QString itemCategoryShortCode(ItemCategory c);
WorkPhase itemCategoryPhase(ItemCategory c);
// Declaration position, which the section sort follows (0..43).
inline int itemCategoryPosition(ItemCategory c) { return static_cast<int>(c); }
QList<ItemCategory> itemCategoriesOf(WorkPhase p);
// Trimmed and lower-cased text equal to a key; else elencoPrezzi.
ItemCategory parseItemCategory(const QString& text);
// The category whose key equals the trimmed, lower-cased text, or nothing;
// lets a section sort put sections that name no category after all 44.
std::optional<ItemCategory> findItemCategory(const QString& text);

// ---- LanguageType (declared in language_type.h) -------------------------------

inline constexpr auto kLanguageTypes = enumValues<LanguageType, 3>();
inline QString valueName(LanguageType l) { return languageCode(l); }
inline QString storedKey(LanguageType l) { return languageCode(l); }

// ---- RentalType ---------------------------------------------------------------

enum class RentalType { none, cold, hot };
inline constexpr auto kRentalTypes = enumValues<RentalType, 3>();

QString valueName(RentalType r);
QString storedKey(RentalType r);
QString textForm(RentalType r);
// Lower-cased text equal to a key; else none.
RentalType parseRentalType(const QString& text);

// ---- UnitType -----------------------------------------------------------------

enum class UnitType {
    ml, km, m2, m3, tonne, kg, litre, unit, ensemble, forfait,
    hour, day, month, manhour, manday, pallet, truck, m3h,
};
inline constexpr auto kUnitTypes = enumValues<UnitType, 18>();

QString valueName(UnitType u);
QString storedKey(UnitType u); // stored by value name ("m2")
QString textForm(UnitType u);
QString unitLabel(UnitType u); // what screens show ("m²")
// Lower-cased text equal to a value name, or text equal to a label; else m2.
UnitType parseUnitType(const QString& text);

// ---- Values that are never read back ------------------------------------------

enum class SignatureRole { technician, client };
inline constexpr auto kSignatureRoles = enumValues<SignatureRole, 2>();
QString valueName(SignatureRole r); // part of the signature file names
QString textForm(SignatureRole r);

enum class SignUpOutcome { signedIn, confirmationSent, alreadyRegistered };
QString valueName(SignUpOutcome o);
QString textForm(SignUpOutcome o);

enum class AuthStatus { authenticated, unauthenticated, loading };
QString valueName(AuthStatus s);
QString textForm(AuthStatus s);

enum class ModuleType { libretto, sal, variants, quadroEconomico, priceRevision, priceAnalysis };
inline constexpr auto kModuleTypes = enumValues<ModuleType, 6>();
QString valueName(ModuleType m);
QString textForm(ModuleType m);

enum class PanelFold { panel, measures, notes, photos };
inline constexpr auto kPanelFolds = enumValues<PanelFold, 4>();
QString valueName(PanelFold f);
QString textForm(PanelFold f);
QString panelFoldPreferenceKey(PanelFold f); // "foldEditPanel", "foldPanelMeasures", ...

enum class ProjectTab { coordinates, workspace, listing };
inline constexpr auto kProjectTabs = enumValues<ProjectTab, 3>();
QString valueName(ProjectTab t);
QString textForm(ProjectTab t);
QString projectTabLabelKey(ProjectTab t); // "tabCoordinates", "tabWorkspace", "priceList"

// Number-field formats of the row editor.
enum class FormatType { dimension, price, quantity, multiplier };
QString valueName(FormatType f);
QString textForm(FormatType f);

enum class EmailAttachmentType { pdf, excel, both };
inline constexpr auto kEmailAttachmentTypes = enumValues<EmailAttachmentType, 3>();
QString valueName(EmailAttachmentType a);
QString textForm(EmailAttachmentType a);

enum class MailHandoffMode { outlook, mailApp };
QString valueName(MailHandoffMode m);
QString textForm(MailHandoffMode m);

} // namespace qd
