/*
 * Checks the text side of the application's enums: the stored keys, labels and codes written for
 * them, and the rules that turn text back into a value. The parsing table passes through readAs,
 * which turns each parsed value into its text form so that one set of string columns covers nine
 * types. mapAll turns a constant array of values into a string list, which pins both the texts and
 * their order. Larger tables sit in functions ending in _data, which Qt Test calls first and then
 * runs the matching slot once per row. Fixed strings are spelled out by hand here, so a changed
 * key, label or position shows up as a failed comparison.
 */
#include "core/enums.h"

#include <QtTest>

#include <functional>
#include <set>

using namespace qd;

// Table columns pass their values through QMetaType. These three enums are used directly as column
// types in the calc mode and item category tables, while the other tables convert to QString
// first.
Q_DECLARE_METATYPE(qd::ItemCategory)
Q_DECLARE_METATYPE(qd::WorkPhase)
Q_DECLARE_METATYPE(qd::CalcMode)

namespace {

// Reads `text` with the read rule of `type` and answers the text form of the
// value it gives, so one table covers every rule.
QString readAs(const QString& type, const QString& text)
{
    // Built once, on the first call. The key is the type name used in the table's first column,
    // and the parser behind it may be named differently: CurrencyType goes to parseCurrencyCode
    // and LanguageType to parseLanguageCode.
    static const QMap<QString, std::function<QString(const QString&)>> readers{
        {"CalcMode", [](const QString& t) { return textForm(parseCalcMode(t)); }},
        {"CategoryType", [](const QString& t) { return textForm(parseCategoryType(t)); }},
        {"ClientType", [](const QString& t) { return textForm(parseClientType(t)); }},
        {"ConfigStatus", [](const QString& t) { return textForm(parseConfigStatus(t)); }},
        {"CurrencyType", [](const QString& t) { return textForm(parseCurrencyCode(t)); }},
        {"ItemCategory", [](const QString& t) { return textForm(parseItemCategory(t)); }},
        {"LanguageType", [](const QString& t) { return textForm(parseLanguageCode(t)); }},
        {"RentalType", [](const QString& t) { return textForm(parseRentalType(t)); }},
        {"UnitType", [](const QString& t) { return textForm(parseUnitType(t)); }},
    };
    // For a name that is not in the map, value() gives an empty std::function, and calling it
    // throws std::bad_function_call. A new type in readRules_data therefore needs an entry here as
    // well.
    return readers.value(type)(text);
}

// E and N are deduced from the array, so a list that grows needs no change at the call. The result
// of f must be something a QStringList can append. Output order is array order, which the callers
// rely on to check declaration order.
template <typename E, std::size_t N, typename F>
QStringList mapAll(const std::array<E, N>& values, F f)
{
    QStringList out;
    for (E v : values)
        out << f(v);
    return out;
}

} // namespace

// Qt Test finds the private slots through the meta-object, so Q_OBJECT and the moc include at the
// end of the file are both needed. A slot and its table are joined by name alone: readRules_data
// feeds readRules.
class TestEnums : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The text goes into its column unchanged; only the row name gets the escaped copy. A tab
        // or line break would otherwise split the name in the test output, and the quotes around
        // it keep leading and trailing blanks visible.
        auto row = [](const char* type, const QString& text, const char* expected) {
            QString shown = text;
            shown.replace(QLatin1Char('\t'), QLatin1String("\\t")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
            QTest::addRow("%s '%s'", type, qPrintable(shown)) << QString::fromLatin1(type) << text
                                                              << QString::fromLatin1(expected);
        };
        // CalcMode: key or value name, letter case counts.
        row("CalcMode", "wall_area", "CalcMode.wallArea");
        // The value name is accepted next to the stored key, so both spellings of this mode give
        // the same value.
        row("CalcMode", "wallArea", "CalcMode.wallArea");
        // Matches neither "wall_area" nor "wallArea" because case is not folded, so the read falls
        // back to volume. The same fallback answers the next two rows, the second of which shows
        // that a leading blank is not trimmed.
        row("CalcMode", "WALL_AREA", "CalcMode.volume");
        row("CalcMode", "Area", "CalcMode.volume");
        row("CalcMode", " area", "CalcMode.volume");
        row("CalcMode", "count", "CalcMode.count");
        row("CalcMode", "", "CalcMode.volume");
        // CategoryType: lower-cased keys, renovation otherwise.
        row("CategoryType", "DEMOLITION", "CategoryType.demolition");
        // Lower-casing gives "new_construction", which is the stored key.
        row("CategoryType", "New_Construction", "CategoryType.newConstruction");
        // Lower-casing gives "newconstruction" without the underscore, which is no key, so the
        // value name is not a way in for this type.
        row("CategoryType", "newConstruction", "CategoryType.renovation");
        row("CategoryType", "custom_note", "CategoryType.renovation");
        // ClientType
        row("ClientType", "Legal", "ClientType.legal");
        // Case is folded but blanks are kept, so the trailing space turns a known key into an
        // unknown one and the read gives physical.
        row("ClientType", "legal ", "ClientType.physical");
        row("ClientType", "company", "ClientType.physical");
        // ConfigStatus: exact.
        row("ConfigStatus", "completed", "ConfigStatus.completed");
        // No case folding here, unlike the client and category types: one capital letter is enough
        // to land on pending.
        row("ConfigStatus", "Completed", "ConfigStatus.pending");
        row("ConfigStatus", "archived", "ConfigStatus.archived");
        row("ConfigStatus", "variant", "ConfigStatus.variant");
        row("ConfigStatus", "draft", "ConfigStatus.pending");
        // CurrencyType: upper-cased label; the preferences' value names too.
        row("CurrencyType", "FCFA", "CurrencyType.fcfa");
        // Upper-casing makes "fcfa" equal to the label "FCFA". That is also how the lower-case
        // value names are read without a rule of their own.
        row("CurrencyType", "fcfa", "CurrencyType.fcfa");
        row("CurrencyType", "Usd", "CurrencyType.usd");
        // The blank survives the upper-casing, so " USD" is unknown and becomes eur.
        row("CurrencyType", " USD", "CurrencyType.eur");
        row("CurrencyType", "XOF", "CurrencyType.eur");
        row("CurrencyType", "", "CurrencyType.eur");
        // ItemCategory: trimmed and lower-cased key.
        row("ItemCategory", "  Site_Installation ", "ItemCategory.siteInstallation");
        // Trimming takes tabs and line breaks as well as spaces, leaving "roofing" after
        // lower-casing.
        row("ItemCategory", "\tROOFING\n", "ItemCategory.roofing");
        row("ItemCategory", "other", "ItemCategory.elencoPrezzi");
        row("ItemCategory", "", "ItemCategory.elencoPrezzi");
        // Lower-cases to "siteinstallation", which lacks the underscore of the key. The next row
        // shows that an inner blank is not turned into an underscore either.
        row("ItemCategory", "siteInstallation", "ItemCategory.elencoPrezzi");
        row("ItemCategory", "site installation", "ItemCategory.elencoPrezzi");
        // This category belongs to the legacy phase, yet its key must still be read as itself and
        // not as the fallback.
        row("ItemCategory", "finishing", "ItemCategory.finishing");
        // LanguageType
        row("LanguageType", "EN", "LanguageType.en");
        row("LanguageType", "It", "LanguageType.it");
        // The known codes are fr, en and it; another language code gives fr.
        row("LanguageType", "de", "LanguageType.fr");
        // RentalType: lower-cased key, none otherwise.
        row("RentalType", "COLD", "RentalType.cold");
        row("RentalType", "hot", "RentalType.hot");
        row("RentalType", " hot", "RentalType.none");
        row("RentalType", "warm", "RentalType.none");
        // UnitType: lower-cased value name, or a label as it stands.
        row("UnitType", "M2", "UnitType.m2");
        row("UnitType", QStringLiteral(u"m\u00B3"), "UnitType.m3");
        // Labels are compared as they stand, and the lower-cased text is compared with value
        // names, not labels. So this text matches nothing and gives m2, while the small-letter
        // label above gives m3.
        row("UnitType", QStringLiteral(u"M\u00B3"), "UnitType.m2");
        row("UnitType", "M3H", "UnitType.m3h");
        row("UnitType", QStringLiteral(u"m\u00B3/h"), "UnitType.m3h");
        // "M" is the label of month. Small "m" in the next row is neither a label nor a value name
        // and falls back to m2, so case must not be folded before labels are compared.
        row("UnitType", "M", "UnitType.month");
        row("UnitType", "m", "UnitType.m2");
        row("UnitType", "L", "UnitType.litre");
        row("UnitType", "l", "UnitType.m2");
        row("UnitType", "H/h", "UnitType.manhour");
        // Lower-cases to "h", but the value name is "hour" and the label "h" has to match exactly,
        // so the capital letter gives m2.
        row("UnitType", "H", "UnitType.m2");
        row("UnitType", "h", "UnitType.hour");
        row("UnitType", "TRUCK", "UnitType.truck");
        row("UnitType", "camion", "UnitType.truck");
        // The label is "Pal" and the value name "pallet"; "PAL" fits neither, exactly or
        // lower-cased.
        row("UnitType", "PAL", "UnitType.m2");
        row("UnitType", "nothing", "UnitType.m2");
    }
    void readRules()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Comparing text forms makes a failure print the value's name. The expected text also
        // carries the type name, so a row sent to the wrong reader cannot pass by chance.
        QCOMPARE(readAs(type, text), expected);
    }

    // Every stored form reads back as the value that wrote it.
    void storedFormsReadBack()
    {
        // A failed QCOMPARE returns from the slot, so the loops stop at the first value that does
        // not survive the round trip. Calc modes are checked in two spellings, for example
        // "wall_area" and "wallArea".
        for (CalcMode m : kCalcModes) {
            QCOMPARE(parseCalcMode(storedKey(m)), m);
            QCOMPARE(parseCalcMode(valueName(m)), m);
        }
        for (CategoryType c : kCategoryTypes)
            QCOMPARE(parseCategoryType(storedKey(c)), c);
        for (ClientType c : kClientTypes)
            QCOMPARE(parseClientType(storedKey(c)), c);
        for (ConfigStatus s : kConfigStatuses)
            QCOMPARE(parseConfigStatus(storedKey(s)), s);
        for (CurrencyType c : kCurrencyTypes) {
            // The label "FCFA" and the value name "fcfa" must both lead back to the same currency.
            QCOMPARE(parseCurrencyCode(currencyLabel(c)), c);
            QCOMPARE(parseCurrencyCode(valueName(c)), c);
        }
        for (ItemCategory c : kItemCategories)
            QCOMPARE(parseItemCategory(storedKey(c)), c);
        for (LanguageType l : kLanguageTypes)
            QCOMPARE(parseLanguageCode(storedKey(l)), l);
        for (RentalType r : kRentalTypes)
            QCOMPARE(parseRentalType(storedKey(r)), r);
        for (UnitType u : kUnitTypes) {
            // Units have three ways in. For manhour the label is "H/h", and the upper-cased value
            // name checks that this route ignores case. A label that clashed with another unit's
            // label or lower-cased name would break the round trip.
            QCOMPARE(parseUnitType(storedKey(u)), u);
            QCOMPARE(parseUnitType(unitLabel(u)), u);
            QCOMPARE(parseUnitType(valueName(u).toUpper()), u);
        }
    }

    // Declaration order with stored keys and display data; a list or sort
    // that follows the order sees these sequences.
    void orderKeysAndLabels()
    {
        // The lists are compared in length as well as in content, so a value added to an array
        // needs its text added here at the same place.
        QCOMPARE(mapAll(kCalcModes, [](CalcMode m) { return storedKey(m); }),
                 QStringList({"volume", "area", "perimeter", "wall_area", "triangle", "circular",
                              "cylinder", "weight", "count"}));
        QCOMPARE(mapAll(kCategoryTypes, [](CategoryType c) { return storedKey(c); }),
                 QStringList({"demolition", "renovation", "new_construction"}));
        // Label keys are separate from stored keys: the third value is stored as
        // "new_construction" but labelled through "catNewConstruction".
        QCOMPARE(mapAll(kCategoryTypes, [](CategoryType c) { return categoryTypeLabelKey(c); }),
                 QStringList({"catDemolition", "catRenovation", "catNewConstruction"}));
        QCOMPARE(mapAll(kClientTypes, [](ClientType c) { return storedKey(c); }),
                 QStringList({"physical", "legal"}));
        QCOMPARE(mapAll(kClientTypes, [](ClientType c) { return clientTypeLabelKey(c); }),
                 QStringList({"physicalPerson", "legalEntity"}));
        QCOMPARE(mapAll(kConfigStatuses, [](ConfigStatus s) { return storedKey(s); }),
                 QStringList({"pending", "active", "variant", "completed", "archived"}));
        QCOMPARE(mapAll(kCurrencyTypes, [](CurrencyType c) { return currencyLabel(c); }),
                 QStringList({"EUR", "FCFA", "USD"}));
        QCOMPARE(mapAll(kCurrencyTypes, [](CurrencyType c) { return valueName(c); }),
                 QStringList({"eur", "fcfa", "usd"}));
        QCOMPARE(mapAll(kLanguageTypes, [](LanguageType l) { return storedKey(l); }),
                 QStringList({"fr", "en", "it"}));
        QCOMPARE(mapAll(kRentalTypes, [](RentalType r) { return storedKey(r); }),
                 QStringList({"none", "cold", "hot"}));
        // This list and the label list after it each have 18 entries in the same unit order, so
        // they can be read side by side: the fifth is "tonne" here and "t" there.
        QCOMPARE(mapAll(kUnitTypes, [](UnitType u) { return storedKey(u); }),
                 QStringList({"ml", "km", "m2", "m3", "tonne", "kg", "litre", "unit", "ensemble",
                              "forfait", "hour", "day", "month", "manhour", "manday", "pallet",
                              "truck", "m3h"}));
        QCOMPARE(mapAll(kUnitTypes, [](UnitType u) { return unitLabel(u); }),
                 QStringList({"ml", "km", QStringLiteral(u"m\u00B2"), QStringLiteral(u"m\u00B3"),
                              "t", "kg", "L", "u", "ens", "ff", "h", "jr", "M", "H/h", "H/j", "Pal",
                              "camion", QStringLiteral(u"m\u00B3/h")}));
        QCOMPARE(mapAll(kWorkPhases, [](WorkPhase p) { return workPhaseLabel(p); }),
                 QStringList({QStringLiteral(u"Pr\u00E9paration & Infrastructure"),
                              QStringLiteral(u"Gros \u0152uvre"), "Clos & Couvert",
                              QStringLiteral(u"Second \u0152uvre"),
                              QStringLiteral(u"Finitions & Ext\u00E9rieur"), "Locations",
                              "Honoraires", "Autres", "Anciennes sections"}));
        // The picker offers seven of the nine phases. It leaves out other and legacy, which come
        // last in the full list.
        QCOMPARE(mapAll(kPickerWorkPhases, [](WorkPhase p) { return valueName(p); }),
                 QStringList({"preparation", "structuralWork", "envelope", "secondWork",
                              "finishing", "rental", "fees"}));
        QCOMPARE(mapAll(kSignatureRoles, [](SignatureRole r) { return valueName(r); }),
                 QStringList({"technician", "client"}));
        // The first key does not share the "foldPanel" prefix of the other three, so the keys
        // cannot be built from one pattern.
        QCOMPARE(mapAll(kPanelFolds, [](PanelFold f) { return panelFoldPreferenceKey(f); }),
                 QStringList({"foldEditPanel", "foldPanelMeasures", "foldPanelNotes",
                              "foldPanelPhotos"}));
        QCOMPARE(mapAll(kProjectTabs, [](ProjectTab t) { return projectTabLabelKey(t); }),
                 QStringList({"tabCoordinates", "tabWorkspace", "priceList"}));
        QCOMPARE(mapAll(kModuleTypes, [](ModuleType m) { return valueName(m); }),
                 QStringList({"libretto", "sal", "variants", "quadroEconomico", "priceRevision",
                              "priceAnalysis"}));
        QCOMPARE(mapAll(kEmailAttachmentTypes, [](EmailAttachmentType a) { return valueName(a); }),
                 QStringList({"pdf", "excel", "both"}));
    }

    void textForms_data()
    {
        // The first column already holds the result of textForm, computed while the table is
        // filled. That lets enums of different types share one string column without being column
        // types themselves.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("calc mode") << textForm(CalcMode::wallArea) << "CalcMode.wallArea";
        QTest::newRow("category type") << textForm(CategoryType::newConstruction)
                                       << "CategoryType.newConstruction";
        QTest::newRow("item category") << textForm(ItemCategory::elencoPrezzi)
                                       << "ItemCategory.elencoPrezzi";
        QTest::newRow("work phase") << textForm(WorkPhase::structuralWork) << "WorkPhase.structuralWork";
        QTest::newRow("unit") << textForm(UnitType::m3h) << "UnitType.m3h";
        QTest::newRow("currency") << textForm(CurrencyType::fcfa) << "CurrencyType.fcfa";
        QTest::newRow("language") << textForm(LanguageType::it) << "LanguageType.it";
        QTest::newRow("auth status") << textForm(AuthStatus::unauthenticated)
                                     << "AuthStatus.unauthenticated";
        QTest::newRow("sign-up outcome") << textForm(SignUpOutcome::confirmationSent)
                                         << "SignUpOutcome.confirmationSent";
        QTest::newRow("mail hand-off") << textForm(MailHandoffMode::mailApp) << "MailHandoffMode.mailApp";
        QTest::newRow("module") << textForm(ModuleType::quadroEconomico) << "ModuleType.quadroEconomico";
        // The prefix carries a leading underscore that the C++ type name does not have, so it must
        // not be derived from the type's name.
        QTest::newRow("format type") << textForm(FormatType::multiplier) << "_FormatType.multiplier";
    }
    void textForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void calcModeDisplayData_data()
    {
        QTest::addColumn<CalcMode>("mode");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("marks"); // L, l, H
        QTest::addColumn<QString>("nameKey");
        QTest::addColumn<QString>("abbrKey");
        // One key gives the row name and both lookup keys: "wall_area" becomes "calc_wall_area"
        // and "calc_abbr_wall_area".
        auto row = [](CalcMode m, const char16_t* formula, const char* marks, const char* key) {
            QTest::addRow("%s", key) << m << QString::fromUtf16(formula) << QString::fromLatin1(marks)
                                     << QStringLiteral("calc_") + QLatin1String(key)
                                     << QStringLiteral("calc_abbr_") + QLatin1String(key);
        };
        row(CalcMode::volume, u"n \u00D7 L \u00D7 l \u00D7 H", "LlH", "volume");
        row(CalcMode::area, u"n \u00D7 L \u00D7 l", "Ll-", "area");
        row(CalcMode::perimeter, u"n \u00D7 2(L + l)", "Ll-", "perimeter");
        row(CalcMode::wallArea, u"n \u00D7 2(L + l) \u00D7 H", "LlH", "wall_area");
        row(CalcMode::triangle, u"n \u00D7 L \u00D7 l \u00F7 2", "Ll-", "triangle");
        // The formula shows R, yet the mark expected is length. Width and height are not used.
        row(CalcMode::circular, u"n \u00D7 \u03C0 \u00D7 R\u00B2", "L--", "circular");
        // Length and height without width, so the marks are three independent flags and not a
        // count of dimensions.
        row(CalcMode::cylinder, u"n \u00D7 \u03C0 \u00D7 R\u00B2 \u00D7 H", "L-H", "cylinder");
        // The formula has a further factor after the three dimensions, but the marks cover length,
        // width and height alone, so they equal those of volume.
        row(CalcMode::weight, u"n \u00D7 L \u00D7 l \u00D7 H \u00D7 \u03C1", "LlH", "weight");
        row(CalcMode::count, u"n", "---", "count");
    }
    void calcModeDisplayData()
    {
        QFETCH(CalcMode, mode);
        QFETCH(QString, formula);
        QFETCH(QString, marks);
        QFETCH(QString, nameKey);
        QFETCH(QString, abbrKey);
        QCOMPARE(calcModeFormulaLabel(mode), formula);
        const DimensionMarks d = calcModeDimensions(mode);
        // Each flag keeps its own place in the string and an unused one becomes a dash, so
        // circular gives "L--". Wrapping the first character in QString makes the plus signs join
        // text.
        QCOMPARE(QString(QChar(d.length ? 'L' : '-')) + QChar(d.width ? 'l' : '-') + QChar(d.height ? 'H' : '-'),
                 marks);
        QCOMPARE(calcModeNameKey(mode), nameKey);
        QCOMPARE(calcModeAbbrKey(mode), abbrKey);
    }

    // The whole table of work categories, byte for byte, in position order.
    void itemCategoryTable_data()
    {
        QTest::addColumn<ItemCategory>("category");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("key");
        QTest::addColumn<WorkPhase>("phase");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("code");
        // Shared by all calls of row through a reference capture. The position is taken from the
        // order of the calls below, so moving or inserting a line shifts the expected position of
        // every line after it.
        int position = 0;
        auto row = [&position](ItemCategory c, const char* key, WorkPhase phase, const char16_t* title,
                               const char16_t* code) {
            QTest::addRow("%d %s", position, key) << c << position << QString::fromLatin1(key) << phase
                                                  << QString::fromUtf16(title) << QString::fromUtf16(code);
            // Raised after the row is stored, so the first category has position 0 and the counter
            // ends as the number of rows.
            ++position;
        };
        row(ItemCategory::siteInstallation, "site_installation", WorkPhase::preparation, u"Installation chantier & VRD", u"INST");
        row(ItemCategory::demolition, "demolition", WorkPhase::preparation, u"D\u00E9molition / Curage", u"D\u00C9MO");
        row(ItemCategory::retaining, "retaining", WorkPhase::preparation, u"Sout\u00E8nement", u"SOUT");
        row(ItemCategory::earthworks, "earthworks", WorkPhase::preparation, u"Terrassement", u"TERR");
        // The value is named structure but belongs to preparation, not structuralWork; the phase
        // cannot be guessed from the name.
        row(ItemCategory::structure, "structure", WorkPhase::preparation, u"Fondation & Structure", u"FOND");
        row(ItemCategory::shoring, "shoring", WorkPhase::preparation, u"Sout\u00E8nement / Blindage", u"BLIND");
        row(ItemCategory::verticalStructures, "vertical_structures", WorkPhase::structuralWork, u"Structures verticales", u"STR.V");
        row(ItemCategory::horizontalStructures, "horizontal_structures", WorkPhase::structuralWork, u"Structures horizontales", u"STR.H");
        row(ItemCategory::reinforcement, "reinforcement", WorkPhase::structuralWork, u"Ferraillage", u"FER");
        row(ItemCategory::formwork, "formwork", WorkPhase::structuralWork, u"Coffrage", u"COFF");
        row(ItemCategory::masonry, "masonry", WorkPhase::structuralWork, u"Ma\u00E7onnerie", u"MA\u00C7");
        row(ItemCategory::floorSlab, "floor_slab", WorkPhase::structuralWork, u"Plancher", u"PLAN");
        row(ItemCategory::framework, "framework", WorkPhase::structuralWork, u"Ossature & Charpente", u"CHARP");
        row(ItemCategory::basementWaterproofing, "basement_waterproofing", WorkPhase::structuralWork, u"\u00C9tanchement soubassements", u"\u00C9T.S");
        row(ItemCategory::exteriorEnvelope, "exterior_envelope", WorkPhase::envelope, u"Enveloppe ext\u00E9rieure", u"ENV");
        row(ItemCategory::roofing, "roofing", WorkPhase::envelope, u"Couverture & \u00C9tanch\u00E9it\u00E9", u"COUV");
        row(ItemCategory::aluPvcJoinery, "alu_pvc_joinery", WorkPhase::envelope, u"Menuiserie Aluminium / PVC", u"MEN.A");
        row(ItemCategory::woodJoinery, "wood_joinery", WorkPhase::envelope, u"Menuiserie Bois", u"MEN.B");
        row(ItemCategory::metalJoinery, "metal_joinery", WorkPhase::envelope, u"Menuiserie M\u00E9tallique", u"MEN.M");
        row(ItemCategory::facade, "facade", WorkPhase::envelope, u"Ravalement", u"RAV");
        row(ItemCategory::electrical, "electrical", WorkPhase::secondWork, u"\u00C9lectricit\u00E9", u"\u00C9LEC");
        row(ItemCategory::plumbing, "plumbing", WorkPhase::secondWork, u"Plomberie", u"PLOMB");
        row(ItemCategory::ventilation, "ventilation", WorkPhase::secondWork, u"CVC (Chauffage / VMC)", u"CVC");
        row(ItemCategory::insulation, "insulation", WorkPhase::secondWork, u"Isolation & Cloisonnement", u"ISOL");
        row(ItemCategory::falseCeilings, "false_ceilings", WorkPhase::secondWork, u"Faux-plafonds", u"FX.P");
        row(ItemCategory::screeds, "screeds", WorkPhase::secondWork, u"Chapes", u"CHAPE");
        row(ItemCategory::floorCovering, "floor_covering", WorkPhase::finishing, u"Rev\u00EAtement sol", u"REV.S");
        row(ItemCategory::wallCovering, "wall_covering", WorkPhase::finishing, u"Rev\u00EAtement mur", u"REV.M");
        row(ItemCategory::painting, "painting", WorkPhase::finishing, u"Peinture", u"PEINT");
        row(ItemCategory::wallTiling, "wall_tiling", WorkPhase::finishing, u"Fa\u00EFence", u"FA\u00CF");
        row(ItemCategory::locksmithing, "locksmithing", WorkPhase::finishing, u"Serrurerie / M\u00E9tallerie", u"SERR");
        row(ItemCategory::fitOut, "fit_out", WorkPhase::finishing, u"Agencement", u"AGEN");
        row(ItemCategory::landscaping, "landscaping", WorkPhase::finishing, u"Paysagisme", u"PAYS");
        row(ItemCategory::finalCleaning, "final_cleaning", WorkPhase::finishing, u"Nettoyage fin de chantier", u"NETT");
        row(ItemCategory::generator, "generator", WorkPhase::rental, u"Groupe \u00E9lectrog\u00E8ne", u"GE");
        row(ItemCategory::scaffolding, "scaffolding", WorkPhase::rental, u"\u00C9chafaudage", u"\u00C9CHAF");
        row(ItemCategory::vehicle, "vehicle", WorkPhase::rental, u"V\u00E9hicule", u"V\u00C9H");
        row(ItemCategory::concreteMixer, "concrete_mixer", WorkPhase::rental, u"B\u00E9tonni\u00E8re", u"B\u00C9T");
        // Category and phase share the name rental here. The category is one of five in that
        // phase.
        row(ItemCategory::rental, "rental", WorkPhase::rental, u"Autre location", u"LOC");
        row(ItemCategory::technicianFees, "technician_fees", WorkPhase::fees, u"Honoraire technicien", u"HON");
        row(ItemCategory::labour, "labour", WorkPhase::fees, u"Main-d\u2019\u0153uvre", u"M.O");
        row(ItemCategory::elencoPrezzi, "elenco_prezzi", WorkPhase::other, u"Elenco Prezzi", u"EP");
        row(ItemCategory::joinery, "joinery", WorkPhase::legacy, u"Menuiserie", u"MENU");
        // The category finishing is in the legacy phase, while the phase called finishing holds
        // the eight categories from floorCovering to finalCleaning.
        row(ItemCategory::finishing, "finishing", WorkPhase::legacy, u"Finition", u"FIN");
        // Ties the table to the array: with 44 rows the counter stands at 44 and must equal the
        // category count, so a category missing from the table is noticed.
        QCOMPARE(position, int(kItemCategoryCount));
    }
    void itemCategoryTable()
    {
        QFETCH(ItemCategory, category);
        QFETCH(int, position);
        QFETCH(QString, key);
        QFETCH(WorkPhase, phase);
        QFETCH(QString, title);
        QFETCH(QString, code);
        // Checks the mapping in both directions: the category gives its position, and the array at
        // that position gives the category back. The array order and itemCategoryPosition
        // therefore have to change together.
        QCOMPARE(itemCategoryPosition(category), position);
        QCOMPARE(kItemCategories[std::size_t(position)], category);
        QCOMPARE(storedKey(category), key);
        QCOMPARE(itemCategoryPhase(category), phase);
        QCOMPARE(itemCategoryTitle(category), title);
        QCOMPARE(itemCategoryShortCode(category), code);
    }

    void itemCategoryGroups()
    {
        // One count per phase in the order of kWorkPhases. They add up to 44, the number of rows
        // in the category table, so a category moved to another phase changes two of them.
        const QList<int> expectedCounts{6, 8, 6, 6, 8, 5, 2, 1, 2};
        QList<int> counts;
        for (WorkPhase p : kWorkPhases)
            counts << int(itemCategoriesOf(p).size());
        QCOMPARE(counts, expectedCounts);
        QCOMPARE(itemCategoriesOf(WorkPhase::other), QList<ItemCategory>{ItemCategory::elencoPrezzi});
        // The order inside a group matters too: joinery comes before finishing, as in the full
        // table. The outer parentheses keep the preprocessor from splitting the macro argument at
        // the comma inside the braces.
        QCOMPARE(itemCategoriesOf(WorkPhase::legacy),
                 (QList<ItemCategory>{ItemCategory::joinery, ItemCategory::finishing}));

        // A set drops duplicates, so its size equals the category count only if no two categories
        // share a key. A shared key could be read back as just one of them.
        std::set<QString> keys;
        for (ItemCategory c : kItemCategories)
            keys.insert(storedKey(c));
        QCOMPARE(keys.size(), kItemCategoryCount);
        // "other", the article table's column default, names no category.
        QVERIFY(!keys.count(QStringLiteral("other")));
        // findItemCategory reports that nothing matched, where parseItemCategory turns the same
        // text into elencoPrezzi. Use it where an unknown key must be told apart from a real
        // elencoPrezzi.
        QVERIFY(!findItemCategory(QStringLiteral("other")));
        // The lookup trims and lower-cases as the parser does, so the two differ in what they do
        // with unknown text and not in how they clean it.
        QCOMPARE(findItemCategory(QStringLiteral(" Wall_Tiling ")), ItemCategory::wallTiling);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed; a test that used widgets or
// other GUI classes would need a different main macro.
QTEST_GUILESS_MAIN(TestEnums)
#include "tst_enums.moc"
