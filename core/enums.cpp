/*
 * Maps the application's enums to their texts and back. Most texts sit in constant tables indexed
 * by the enum's numeric value, so a table's order has to follow the order of the enumerators. Up
 * to four kinds of text exist for a value: its name, a type-qualified form built from that name,
 * the key used for storing, and a label or label key for display. The parse functions go the other
 * way and answer unknown text with a fixed default; only findItemCategory reports that nothing
 * matched. Apart from one lookup hash built on first use, there is no state.
 */
#include "core/enums.h"

#include <QHash>

namespace qd {

namespace {

// Serves every table that holds one text per value. A value outside the table gives the first
// entry: 7 looked up among three names yields names[0]. A negative value becomes a huge index in
// the cast and ends the same way, so one comparison covers both ends.
template <typename E, std::size_t N>
QString nameIn(const std::array<const char*, N>& names, E value)
{
    const auto i = static_cast<std::size_t>(value);
    return QString::fromUtf8(i < N ? names[i] : names[0]);
}

// Gives forms such as "CalcMode.wallArea". The type name is read as Latin-1, so it has to stay
// plain ASCII, while the value arrives already decoded.
QString joinTextForm(const char* typeName, const QString& value)
{
    return QLatin1String(typeName) + QLatin1Char('.') + value;
}

// ---- CalcMode
constexpr std::array<const char*, 9> kCalcModeNames{
    "volume", "area", "perimeter", "wallArea", "triangle", "circular", "cylinder", "weight", "count"};

// One row per mode, so that key, formula and marks cannot drift apart as they could in three
// separate tables.
struct CalcModeData {
    const char* key;
    const char* formula;
    DimensionMarks marks;
};

// The marks say which measures the formula uses. The first stands for L, or for R in the round
// shapes, the second for l and the third for H: the cylinder needs R and H, hence true, false,
// true. The factors n and ρ have no mark, so "count" has none set although it still uses n. A
// formula and its marks have to be changed together.
constexpr std::array<CalcModeData, 9> kCalcModeData{{
    {"volume", "n × L × l × H", {true, true, true}},
    {"area", "n × L × l", {true, true, false}},
    {"perimeter", "n × 2(L + l)", {true, true, false}},
    {"wall_area", "n × 2(L + l) × H", {true, true, true}},
    {"triangle", "n × L × l ÷ 2", {true, true, false}},
    {"circular", "n × π × R²", {true, false, false}},
    {"cylinder", "n × π × R² × H", {true, false, true}},
    {"weight", "n × L × l × H × ρ", {true, true, true}},
    {"count", "n", {false, false, false}},
}};

// A value out of range gets row 0, the volume, in line with what nameIn does for names.
const CalcModeData& calcData(CalcMode m)
{
    const auto i = static_cast<std::size_t>(m);
    return kCalcModeData[i < kCalcModeData.size() ? i : 0];
}

// ---- CategoryType
constexpr std::array<const char*, 3> kCategoryTypeNames{"demolition", "renovation", "newConstruction"};
// Differs from the names only in the last entry, "new_construction" against "newConstruction".
// parseCategoryType compares with its own literals, so a key changed here must be changed there
// too.
constexpr std::array<const char*, 3> kCategoryTypeKeys{"demolition", "renovation", "new_construction"};
constexpr std::array<const char*, 3> kCategoryTypeLabelKeys{"catDemolition", "catRenovation",
                                                            "catNewConstruction"};

// ---- ClientType
constexpr std::array<const char*, 2> kClientTypeNames{"physical", "legal"};
// These are keys for looking up a translation and not display text, unlike the currency, phase and
// unit labels, which are shown as they stand.
constexpr std::array<const char*, 2> kClientTypeLabelKeys{"physicalPerson", "legalEntity"};

// ---- ConfigStatus
constexpr std::array<const char*, 5> kConfigStatusNames{"pending", "active", "variant", "completed",
                                                        "archived"};

// ---- CurrencyType
constexpr std::array<const char*, 3> kCurrencyNames{"eur", "fcfa", "usd"};
// parseCurrencyCode recognises these same spellings through its own literals, so a new currency
// needs an entry here and a branch there.
constexpr std::array<const char*, 3> kCurrencyLabels{"EUR", "FCFA", "USD"};

// ---- WorkPhase
constexpr std::array<const char*, 9> kWorkPhaseNames{"preparation", "structuralWork", "envelope",
                                                     "secondWork", "finishing", "rental",
                                                     "fees", "other", "legacy"};
// The French texts contain characters outside ASCII and are decoded as UTF-8 by nameIn, so the
// source has to stay in that encoding.
constexpr std::array<const char*, 9> kWorkPhaseLabels{
    "Préparation & Infrastructure", "Gros Œuvre", "Clos & Couvert", "Second Œuvre",
    "Finitions & Extérieur", "Locations", "Honoraires", "Autres", "Anciennes sections"};

// ---- ItemCategory
constexpr std::array<const char*, kItemCategoryCount> kItemCategoryNames{
    "siteInstallation", "demolition", "retaining", "earthworks", "structure", "shoring",
    "verticalStructures", "horizontalStructures", "reinforcement", "formwork", "masonry",
    "floorSlab", "framework", "basementWaterproofing", "exteriorEnvelope", "roofing",
    "aluPvcJoinery", "woodJoinery", "metalJoinery", "facade", "electrical", "plumbing",
    "ventilation", "insulation", "falseCeilings", "screeds", "floorCovering", "wallCovering",
    "painting", "wallTiling", "locksmithing", "fitOut", "landscaping", "finalCleaning",
    "generator", "scaffolding", "vehicle", "concreteMixer", "rental", "technicianFees",
    "labour", "elencoPrezzi", "joinery", "finishing"};

// Holds all that is fixed about a category except its name, which stays in kItemCategoryNames at
// the same position. The phase stored here is the only link between a category and its phase.
struct ItemCategoryData {
    const char* key;
    WorkPhase phase;
    const char* title;
    const char* code;
};

// Row order is the rule to keep: the name at the end of each row shows which enumerator it belongs
// to, and nothing checks it. Too many rows do not compile, but a missing last row does and leaves
// null texts behind. Keys must be unique and in lower case, because findItemCategory lowers its
// input before the lookup. Titles and codes are not used for lookup.
constexpr std::array<ItemCategoryData, kItemCategoryCount> kItemCategoryData{{
    {"site_installation", WorkPhase::preparation, "Installation chantier & VRD", "INST"}, // siteInstallation
    {"demolition", WorkPhase::preparation, "Démolition / Curage", "DÉMO"}, // demolition
    {"retaining", WorkPhase::preparation, "Soutènement", "SOUT"}, // retaining
    {"earthworks", WorkPhase::preparation, "Terrassement", "TERR"}, // earthworks
    {"structure", WorkPhase::preparation, "Fondation & Structure", "FOND"}, // structure
    {"shoring", WorkPhase::preparation, "Soutènement / Blindage", "BLIND"}, // shoring
    {"vertical_structures", WorkPhase::structuralWork, "Structures verticales", "STR.V"}, // verticalStructures
    {"horizontal_structures", WorkPhase::structuralWork, "Structures horizontales", "STR.H"}, // horizontalStructures
    {"reinforcement", WorkPhase::structuralWork, "Ferraillage", "FER"}, // reinforcement
    {"formwork", WorkPhase::structuralWork, "Coffrage", "COFF"}, // formwork
    {"masonry", WorkPhase::structuralWork, "Maçonnerie", "MAÇ"}, // masonry
    {"floor_slab", WorkPhase::structuralWork, "Plancher", "PLAN"}, // floorSlab
    {"framework", WorkPhase::structuralWork, "Ossature & Charpente", "CHARP"}, // framework
    {"basement_waterproofing", WorkPhase::structuralWork, "Étanchement soubassements", "ÉT.S"}, // basementWaterproofing
    {"exterior_envelope", WorkPhase::envelope, "Enveloppe extérieure", "ENV"}, // exteriorEnvelope
    {"roofing", WorkPhase::envelope, "Couverture & Étanchéité", "COUV"}, // roofing
    {"alu_pvc_joinery", WorkPhase::envelope, "Menuiserie Aluminium / PVC", "MEN.A"}, // aluPvcJoinery
    {"wood_joinery", WorkPhase::envelope, "Menuiserie Bois", "MEN.B"}, // woodJoinery
    {"metal_joinery", WorkPhase::envelope, "Menuiserie Métallique", "MEN.M"}, // metalJoinery
    {"facade", WorkPhase::envelope, "Ravalement", "RAV"}, // facade
    {"electrical", WorkPhase::secondWork, "Électricité", "ÉLEC"}, // electrical
    {"plumbing", WorkPhase::secondWork, "Plomberie", "PLOMB"}, // plumbing
    {"ventilation", WorkPhase::secondWork, "CVC (Chauffage / VMC)", "CVC"}, // ventilation
    {"insulation", WorkPhase::secondWork, "Isolation & Cloisonnement", "ISOL"}, // insulation
    {"false_ceilings", WorkPhase::secondWork, "Faux-plafonds", "FX.P"}, // falseCeilings
    {"screeds", WorkPhase::secondWork, "Chapes", "CHAPE"}, // screeds
    {"floor_covering", WorkPhase::finishing, "Revêtement sol", "REV.S"}, // floorCovering
    {"wall_covering", WorkPhase::finishing, "Revêtement mur", "REV.M"}, // wallCovering
    {"painting", WorkPhase::finishing, "Peinture", "PEINT"}, // painting
    {"wall_tiling", WorkPhase::finishing, "Faïence", "FAÏ"}, // wallTiling
    {"locksmithing", WorkPhase::finishing, "Serrurerie / Métallerie", "SERR"}, // locksmithing
    {"fit_out", WorkPhase::finishing, "Agencement", "AGEN"}, // fitOut
    {"landscaping", WorkPhase::finishing, "Paysagisme", "PAYS"}, // landscaping
    {"final_cleaning", WorkPhase::finishing, "Nettoyage fin de chantier", "NETT"}, // finalCleaning
    {"generator", WorkPhase::rental, "Groupe électrogène", "GE"}, // generator
    {"scaffolding", WorkPhase::rental, "Échafaudage", "ÉCHAF"}, // scaffolding
    {"vehicle", WorkPhase::rental, "Véhicule", "VÉH"}, // vehicle
    {"concrete_mixer", WorkPhase::rental, "Bétonnière", "BÉT"}, // concreteMixer
    {"rental", WorkPhase::rental, "Autre location", "LOC"}, // rental
    {"technician_fees", WorkPhase::fees, "Honoraire technicien", "HON"}, // technicianFees
    {"labour", WorkPhase::fees, "Main-d’œuvre", "M.O"}, // labour
    {"elenco_prezzi", WorkPhase::other, "Elenco Prezzi", "EP"}, // elencoPrezzi
    {"joinery", WorkPhase::legacy, "Menuiserie", "MENU"}, // joinery
    {"finishing", WorkPhase::legacy, "Finition", "FIN"}, // finishing
}};

// An unknown value falls back to row 0, the site installation, and so also gets the preparation
// phase.
const ItemCategoryData& categoryData(ItemCategory c)
{
    const auto i = static_cast<std::size_t>(c);
    return kItemCategoryData[i < kItemCategoryCount ? i : 0];
}

// ---- RentalType
constexpr std::array<const char*, 3> kRentalTypeNames{"none", "cold", "hot"};

// ---- UnitType
constexpr std::array<const char*, 18> kUnitTypeNames{
    "ml", "km", "m2", "m3", "tonne", "kg", "litre", "unit", "ensemble", "forfait",
    "hour", "day", "month", "manhour", "manday", "pallet", "truck", "m3h"};
// Case carries meaning here: "M" is the month, "H/h" the man-hour and "h" the hour. parseUnitType
// therefore compares labels exactly.
constexpr std::array<const char*, 18> kUnitTypeLabels{
    "ml", "km", "m²", "m³", "t", "kg", "L", "u", "ens", "ff",
    "h", "jr", "M", "H/h", "H/j", "Pal", "camion", "m³/h"};

// ---- the rest
constexpr std::array<const char*, 2> kSignatureRoleNames{"technician", "client"};
constexpr std::array<const char*, 3> kSignUpOutcomeNames{"signedIn", "confirmationSent",
                                                         "alreadyRegistered"};
constexpr std::array<const char*, 3> kAuthStatusNames{"authenticated", "unauthenticated", "loading"};
constexpr std::array<const char*, 6> kModuleTypeNames{"libretto", "sal", "variants",
                                                      "quadroEconomico", "priceRevision",
                                                      "priceAnalysis"};
constexpr std::array<const char*, 4> kPanelFoldNames{"panel", "measures", "notes", "photos"};
// The keys do not follow from the names by one pattern: "panel" has "foldEditPanel", while "notes"
// has "foldPanelNotes". That is why they are listed and not built.
constexpr std::array<const char*, 4> kPanelFoldKeys{"foldEditPanel", "foldPanelMeasures",
                                                    "foldPanelNotes", "foldPanelPhotos"};
constexpr std::array<const char*, 3> kProjectTabNames{"coordinates", "workspace", "listing"};
// The third tab uses "priceList", without the "tab" prefix of the other two, so the key cannot be
// derived from the name.
constexpr std::array<const char*, 3> kProjectTabLabelKeys{"tabCoordinates", "tabWorkspace",
                                                          "priceList"};
constexpr std::array<const char*, 4> kFormatTypeNames{"dimension", "price", "quantity", "multiplier"};
constexpr std::array<const char*, 3> kEmailAttachmentNames{"pdf", "excel", "both"};
constexpr std::array<const char*, 2> kMailHandoffNames{"outlook", "mailApp"};

} // namespace

// ---- CalcMode

QString valueName(CalcMode m) { return nameIn(kCalcModeNames, m); }
// Taken from the row and not from the name, since the two differ for the wall area: "wall_area"
// against "wallArea".
QString storedKey(CalcMode m) { return QString::fromUtf8(calcData(m).key); }
QString textForm(CalcMode m) { return joinTextForm("CalcMode", valueName(m)); }
QString calcModeFormulaLabel(CalcMode m) { return QString::fromUtf8(calcData(m).formula); }
DimensionMarks calcModeDimensions(CalcMode m) { return calcData(m).marks; }
// Built on the stored key, so wallArea gives "calc_wall_area". Changing a stored key also changes
// this translation key and the abbreviation key below.
QString calcModeNameKey(CalcMode m) { return QStringLiteral("calc_") + storedKey(m); }
QString calcModeAbbrKey(CalcMode m) { return QStringLiteral("calc_abbr_") + storedKey(m); }

// Accepts both spellings of a mode, "wall_area" as well as "wallArea", but only in exactly that
// case. "AREA", an empty text or an unknown one becomes the volume.
CalcMode parseCalcMode(const QString& text)
{
    for (CalcMode m : kCalcModes) {
        if (text == storedKey(m) || text == valueName(m))
            return m;
    }
    return CalcMode::volume;
}

// ---- CategoryType

QString valueName(CategoryType c) { return nameIn(kCategoryTypeNames, c); }
QString storedKey(CategoryType c) { return nameIn(kCategoryTypeKeys, c); }
QString textForm(CategoryType c) { return joinTextForm("CategoryType", valueName(c)); }
QString categoryTypeLabelKey(CategoryType c) { return nameIn(kCategoryTypeLabelKeys, c); }

// Case is ignored, surrounding spaces are not. Renovation has no test of its own because it is
// also the answer for everything unknown. Only the spelling with the underscore gives
// newConstruction: "NEW_CONSTRUCTION" is accepted, and "newConstruction" ends as renovation.
CategoryType parseCategoryType(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("demolition"))
        return CategoryType::demolition;
    if (t == QLatin1String("new_construction"))
        return CategoryType::newConstruction;
    return CategoryType::renovation;
}

// ---- ClientType

QString valueName(ClientType c) { return nameIn(kClientTypeNames, c); }
// Name and stored key are the same text here, so renaming an entry of the name table also changes
// what is written and what can be read back.
QString storedKey(ClientType c) { return valueName(c); }
QString textForm(ClientType c) { return joinTextForm("ClientType", valueName(c)); }
QString clientTypeLabelKey(ClientType c) { return nameIn(kClientTypeLabelKeys, c); }

ClientType parseClientType(const QString& text)
{
    // Any text but "legal", in whatever case, counts as a physical person, the empty text
    // included.
    return text.toLower() == QLatin1String("legal") ? ClientType::legal : ClientType::physical;
}

// ---- ConfigStatus

QString valueName(ConfigStatus s) { return nameIn(kConfigStatusNames, s); }
QString storedKey(ConfigStatus s) { return valueName(s); }
QString textForm(ConfigStatus s) { return joinTextForm("ConfigStatus", valueName(s)); }

// Compares exactly, without lowering the text as most other parsers here do: "active" is found,
// while "Active" falls back to pending.
ConfigStatus parseConfigStatus(const QString& text)
{
    for (ConfigStatus s : kConfigStatuses) {
        if (text == storedKey(s))
            return s;
    }
    return ConfigStatus::pending;
}

// ---- CurrencyType

QString valueName(CurrencyType c) { return nameIn(kCurrencyNames, c); }
QString currencyLabel(CurrencyType c) { return nameIn(kCurrencyLabels, c); }
QString textForm(CurrencyType c) { return joinTextForm("CurrencyType", valueName(c)); }

// Upper-casing first means that codes and value names both work, "FCFA" as well as "fcfa". EUR is
// not tested, because it is the default and so also stands for empty and unknown codes.
CurrencyType parseCurrencyCode(const QString& text)
{
    const QString t = text.toUpper();
    if (t == QLatin1String("FCFA"))
        return CurrencyType::fcfa;
    if (t == QLatin1String("USD"))
        return CurrencyType::usd;
    return CurrencyType::eur;
}

// ---- WorkPhase

QString valueName(WorkPhase p) { return nameIn(kWorkPhaseNames, p); }
QString textForm(WorkPhase p) { return joinTextForm("WorkPhase", valueName(p)); }
QString workPhaseLabel(WorkPhase p) { return nameIn(kWorkPhaseLabels, p); }

// ---- ItemCategory

QString valueName(ItemCategory c) { return nameIn(kItemCategoryNames, c); }
QString storedKey(ItemCategory c) { return QString::fromUtf8(categoryData(c).key); }
QString textForm(ItemCategory c) { return joinTextForm("ItemCategory", valueName(c)); }
QString itemCategoryTitle(ItemCategory c) { return QString::fromUtf8(categoryData(c).title); }
QString itemCategoryShortCode(ItemCategory c) { return QString::fromUtf8(categoryData(c).code); }
WorkPhase itemCategoryPhase(ItemCategory c) { return categoryData(c).phase; }

// Scans all categories and keeps them in the order of kItemCategories. The fees phase gives
// technicianFees and labour; a phase that no row names would give an empty list.
QList<ItemCategory> itemCategoriesOf(WorkPhase p)
{
    QList<ItemCategory> out;
    for (ItemCategory c : kItemCategories) {
        if (itemCategoryPhase(c) == p)
            out.append(c);
    }
    return out;
}

// Gives no value for unknown text, so a caller can tell it from a real "elenco_prezzi", which
// parseItemCategory cannot.
std::optional<ItemCategory> findItemCategory(const QString& text)
{
    // Section sorts read this once per comparison, so look keys up by hash.
    static const QHash<QString, ItemCategory> byKey = [] {
        // Built once, on the first call, and constant afterwards. The language makes this
        // initialisation safe when several threads arrive together. Two categories with the same
        // key would leave only the later one findable.
        QHash<QString, ItemCategory> h;
        for (ItemCategory c : kItemCategories)
            h.insert(storedKey(c), c);
        return h;
    }();
    // Trims and lowers before the lookup, so " Wall_Tiling " finds wallTiling. The name
    // "wallTiling" does not: it becomes "walltiling", and only keys with their underscores are in
    // the hash.
    const auto it = byKey.constFind(text.trimmed().toLower());
    if (it == byKey.constEnd())
        return std::nullopt;
    return *it;
}

ItemCategory parseItemCategory(const QString& text)
{
    // Unknown text lands in the general price-list category, so an item with an unreadable section
    // still gets a valid phase, title and code.
    return findItemCategory(text).value_or(ItemCategory::elencoPrezzi);
}

// ---- RentalType

QString valueName(RentalType r) { return nameIn(kRentalTypeNames, r); }
QString storedKey(RentalType r) { return valueName(r); }
QString textForm(RentalType r) { return joinTextForm("RentalType", valueName(r)); }

// Ignores case but does not trim: "HOT" is found, "hot " is not and becomes none, the same result
// as for an empty text.
RentalType parseRentalType(const QString& text)
{
    const QString t = text.toLower();
    for (RentalType r : kRentalTypes) {
        if (t == storedKey(r))
            return r;
    }
    return RentalType::none;
}

// ---- UnitType

QString valueName(UnitType u) { return nameIn(kUnitTypeNames, u); }
// The stored form is the name and not the label, so cubic metres per hour are stored as "m3h" and
// shown as "m³/h".
QString storedKey(UnitType u) { return valueName(u); }
QString textForm(UnitType u) { return joinTextForm("UnitType", valueName(u)); }
QString unitLabel(UnitType u) { return nameIn(kUnitTypeLabels, u); }

// Names match in any case, labels only exactly. "KG" becomes kg through its name and "M" becomes
// month through its label. "m" is neither a name nor a label and falls back to m2, and so does
// "l", since the litre's label is the capital "L". Lowering the text for the label test would lose
// the month, because no label "m" exists.
UnitType parseUnitType(const QString& text)
{
    const QString lower = text.toLower();
    for (UnitType u : kUnitTypes) {
        if (lower == valueName(u) || text == unitLabel(u))
            return u;
    }
    return UnitType::m2;
}

// ---- the rest

QString valueName(SignatureRole r) { return nameIn(kSignatureRoleNames, r); }
QString textForm(SignatureRole r) { return joinTextForm("SignatureRole", valueName(r)); }

QString valueName(SignUpOutcome o) { return nameIn(kSignUpOutcomeNames, o); }
QString textForm(SignUpOutcome o) { return joinTextForm("SignUpOutcome", valueName(o)); }

QString valueName(AuthStatus s) { return nameIn(kAuthStatusNames, s); }
QString textForm(AuthStatus s) { return joinTextForm("AuthStatus", valueName(s)); }

QString valueName(ModuleType m) { return nameIn(kModuleTypeNames, m); }
QString textForm(ModuleType m) { return joinTextForm("ModuleType", valueName(m)); }

QString valueName(PanelFold f) { return nameIn(kPanelFoldNames, f); }
QString textForm(PanelFold f) { return joinTextForm("PanelFold", valueName(f)); }
// Has its own table, so a value name can change without changing the preference key.
QString panelFoldPreferenceKey(PanelFold f) { return nameIn(kPanelFoldKeys, f); }

QString valueName(ProjectTab t) { return nameIn(kProjectTabNames, t); }
QString textForm(ProjectTab t) { return joinTextForm("ProjectTab", valueName(t)); }
QString projectTabLabelKey(ProjectTab t) { return nameIn(kProjectTabLabelKeys, t); }

QString valueName(FormatType f) { return nameIn(kFormatTypeNames, f); }
// The type name carries a leading underscore in this one text form, giving "_FormatType.price";
// code that compares these forms has to include it.
QString textForm(FormatType f) { return joinTextForm("_FormatType", valueName(f)); }

QString valueName(EmailAttachmentType a) { return nameIn(kEmailAttachmentNames, a); }
QString textForm(EmailAttachmentType a) { return joinTextForm("EmailAttachmentType", valueName(a)); }

QString valueName(MailHandoffMode m) { return nameIn(kMailHandoffNames, m); }
// Uses the type's full name, as in "MailHandoffMode.mailApp", and the value's name keeps its inner
// capital.
QString textForm(MailHandoffMode m) { return joinTextForm("MailHandoffMode", valueName(m)); }

} // namespace qd
