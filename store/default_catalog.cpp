/*
 * Holds a fixed table of building-work articles, compiled into the program, and hands it out as a
 * read-only view. No file or database is read here, and nothing is copied or built per call.
 * Callers reach the table only through presetArticles, since the array itself is local to this
 * file.
 */
#include "store/default_catalog.h"

namespace qd {

namespace {

// The values are matched to PresetArticle's members by position: id, short text, longer text,
// number, unit, category key. Swapping the two texts would still compile, so keep the order when
// adding a row. Each id occurs once, and the numbering leaves gaps between groups, as from
// seed_005 to seed_010. The id doesn't determine the category: seed_012 is earthworks but seed_013
// is structure, and seed_020 to seed_022 have three different keys. Code that needs the category
// has to read the last value.
const PresetArticle kArticles[] = {
    {"seed_001", "Démolition mur briques", "Démolition de mur en briques", 12.5, "m2", "demolition"},
    {"seed_002", "Démolition cloison", "Démolition de cloison légère", 8.0, "m2", "demolition"},
    {"seed_003", "Démolition dalle", "Démolition de dalle béton", 25.0, "m2", "demolition"},
    {"seed_004", "Dépose carrelage", "Dépose de carrelage", 6.5, "m2", "demolition"},
    {"seed_005", "Dépose menuiserie", "Dépose de menuiserie", 15.0, "unit", "demolition"},
    {"seed_010", "Fouille pleine masse", "Fouille en pleine masse", 18.0, "m3", "earthworks"},
    {"seed_011", "Fouille en rigole", "Fouille en rigole", 22.0, "m3", "earthworks"},
    {"seed_012", "Remblai compacté", "Remblai compacté", 14.0, "m3", "earthworks"},
    {"seed_013", "Béton de propreté", "Béton de propreté (e=5cm)", 35.0, "m2", "structure"},
    {"seed_014", "Semelle filante BA", "Semelle filante en BA", 85.0, "ml", "structure"},
    {"seed_015", "Semelle isolée BA", "Semelle isolée en BA", 95.0, "unit", "structure"},
    {"seed_020", "BA Poteaux", "Béton armé pour poteaux", 120.0, "m3", "vertical_structures"},
    {"seed_021", "BA Poutres", "Béton armé pour poutres", 115.0, "m3", "horizontal_structures"},
    {"seed_022", "Dalle pleine BA", "Dalle pleine en BA (e=15cm)", 55.0, "m2", "floor_slab"},
    {"seed_023", "Chaînage horizontal", "Chaînage horizontal en BA", 45.0, "ml", "horizontal_structures"},
    {"seed_024", "Chaînage vertical", "Chaînage vertical en BA", 42.0, "ml", "vertical_structures"},
    {"seed_025", "Escalier BA", "Escalier en BA", 150.0, "m3", "structure"},
    {"seed_030", "Briques pleines 15cm", "Mur en briques pleines (e=15cm)", 28.0, "m2", "masonry"},
    {"seed_031", "Briques creuses 20cm", "Mur en briques creuses (e=20cm)", 24.0, "m2", "masonry"},
    {"seed_032", "Parpaings 20cm", "Mur en parpaings (e=20cm)", 22.0, "m2", "masonry"},
    {"seed_033", "Cloison briques 10cm", "Cloison en briques (e=10cm)", 18.0, "m2", "masonry"},
    {"seed_040", "Charpente bois", "Charpente bois", 45.0, "m2", "framework"},
    {"seed_041", "Tôle ondulée", "Couverture en tôle ondulée", 20.0, "m2", "roofing"},
    {"seed_042", "Tuiles", "Couverture en tuiles", 35.0, "m2", "roofing"},
    {"seed_043", "Faux plafond PVC", "Faux plafond en PVC", 18.0, "m2", "false_ceilings"},
    {"seed_050", "Enduit intérieur", "Enduit ciment intérieur", 10.0, "m2", "wall_covering"},
    {"seed_051", "Enduit extérieur", "Enduit ciment extérieur", 12.0, "m2", "facade"},
    {"seed_052", "Carrelage sol", "Carrelage sol (pose comprise)", 30.0, "m2", "floor_covering"},
    {"seed_053", "Faïence murale", "Faïence murale (pose comprise)", 28.0, "m2", "wall_tiling"},
    {"seed_054", "Peinture intérieure", "Peinture intérieure (2 couches)", 8.0, "m2", "painting"},
    {"seed_055", "Peinture extérieure", "Peinture extérieure (2 couches)", 10.0, "m2", "painting"},
    {"seed_060", "Porte intérieure bois", "Porte intérieure en bois", 120.0, "unit", "wood_joinery"},
    {"seed_061", "Porte extérieure métal", "Porte extérieure métallique", 250.0, "unit", "metal_joinery"},
    {"seed_062", "Fenêtre alu coulissante", "Fenêtre aluminium coulissante", 180.0, "unit", "alu_pvc_joinery"},
    {"seed_063", "Baie vitrée alu", "Baie vitrée aluminium", 350.0, "unit", "alu_pvc_joinery"},
    {"seed_070", "Point d'eau", "Point d'eau (fourniture + pose)", 65.0, "unit", "plumbing"},
    {"seed_071", "Évacuation PVC Ø100", "Évacuation PVC Ø100", 12.0, "ml", "plumbing"},
    {"seed_072", "Fosse septique", "Fosse septique (tout compris)", 800.0, "forfait", "plumbing"},
    {"seed_073", "WC complet", "WC complet (fourniture + pose)", 180.0, "unit", "plumbing"},
    {"seed_074", "Lavabo complet", "Lavabo complet (fourniture + pose)", 120.0, "unit", "plumbing"},
    {"seed_080", "Point lumineux", "Point lumineux", 35.0, "unit", "electrical"},
    {"seed_081", "Prise de courant", "Prise de courant", 25.0, "unit", "electrical"},
    {"seed_082", "Tableau électrique", "Tableau électrique", 250.0, "unit", "electrical"},
    {"seed_083", "Mise à la terre", "Mise à la terre", 150.0, "forfait", "electrical"},
};

} // namespace

// The span doesn't own the articles, but it stays valid after the call because the array has
// static storage duration. Its elements are const, so a caller that wants to change an article has
// to copy it first.
std::span<const PresetArticle> presetArticles()
{
    // The array converts to a span that takes its length from the array type, 44 rows at present.
    // Adding or removing a row therefore needs no count to be updated here, and the articles come
    // out in the order they are written above.
    return kArticles;
}

} // namespace qd
