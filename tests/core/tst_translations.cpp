/*
 * Checks the translation files and the classes that serve them, from the raw JSON up to the texts
 * a language change delivers. The key lists and fixed texts at the top are the reference: the
 * loaded maps are compared with them and with one another. A small scanner strips comments from
 * C++ sources, collects tr() calls with a literal key and confirms that the maps hold those keys.
 * It is first tried on a made-up source tree and then run over the real one. Loader and table
 * failures are provoked with files in temporary folders, so the application's own table stays as
 * loaded.
 */
#include "core/language_type.h"
#include "core/translations.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace qd;

namespace {

// The keys the screens look up, by the area that uses them.
const char* const kLookedUpKeys[] = {
    // Shared by several areas
    "addEmptyRow", "address", "amount", "appSubtitle", "appTitle", "cancel", "catDemolition",
    "catNewConstruction", "catRenovation", "city", "clearAll", "client", "confirm",
    "costBreakdown", "country", "currency", "delete", "deleteSelected", "description",
    "deselectAll", "duplicate", "emailRequired", "equipmentShort", "errorOccurred",
    "exportGenerated", "exportPdf", "grandTotal", "importBOQ", "items", "laborHours",
    "laborShort", "libretto", "mainMenu", "marginReduction", "materialShort", "menuModules",
    "menuMore", "municipality", "noComputationRows", "noDataToExport", "noSection",
    "openAction", "openProjectFile", "overheadShort", "preview", "priceList", "projectRef",
    "qty", "rccm", "recycleBin", "rowNotes", "rows", "safetyCosts", "saveProjectFile",
    "searchComputation", "section", "selectAll", "settings", "signIn", "subtotal",
    "subtotalBeforeMargin", "summary", "tax2", "total", "travaux", "undo", "unitPrice",
    "unitType", "variantManagement", "workCategory",
    // Sign-in, sign-up, password reset and settings
    "about", "alreadyHaveAccount", "appLanguage", "appearance", "authErrAlreadyRegistered",
    "authErrEmailNotConfirmed", "authErrEmailSend", "authErrGeneric",
    "authErrInvalidCredentials", "authErrNetwork", "authErrRateLimit", "authErrServer",
    "authErrWeakPassword", "checkEmailBody", "checkEmailHint", "checkEmailTitle",
    "cityRequired", "confirmPassword", "confirmationResent", "continueWithoutAccount",
    "createAccount", "dataManagement", "defaultCurrency", "email", "emailHint",
    "enterEmailFirst", "forgotPassword", "fullName", "general", "invalidEmail", "nameHint",
    "navBack", "navHome", "noAccount", "optionalLabel", "password", "passwordRequired",
    "passwordResetFailed", "passwordResetSent", "passwordTooShort", "passwordsDoNotMatch",
    "privacyPolicy", "rateApp", "resendConfirmation", "resendEmail", "resendEmailIn",
    "setBinEmpty", "setCurrencySub", "setLangSub", "setProjectHistory", "setTheme",
    "setThemeDark", "setThemeLight", "setThemeSystem", "signOut", "signOutConfirm", "signUp",
    "signUpSubtitle", "termsOfService", "useAnotherEmail", "version", "writeBlocked",
    // Projects
    "active", "allProjects", "archive", "archiveAction", "archiveConfirmContent",
    "archiveConfirmTitle", "archiveFromMetrics", "archived", "colActions", "colClientProject",
    "colModified", "colStatus", "companyName", "companyNameRequired", "completeProject",
    "completeProjectConfirm", "completed", "computationRow", "configurationArchived",
    "configurationReopened", "containsRows", "countryRequired", "createNewWarningContent",
    "createNewWarningTitle", "currencyLockedHint", "deleteProject", "deleteProjectConfirm",
    "deletedOn", "draft", "drawSignature", "duplicateAll", "duplicateConfigOnly",
    "duplicateQuestion", "duplicateTitle", "emptyRecycleBin", "emptyRecycleBinConfirm",
    "fromProject", "history", "historyEmpty", "historyEmptySubtitle", "inProgress",
    "itemPermanentlyDeleted", "itemRestored", "kpiArchived", "kpiCompleted", "kpiInProgress",
    "kpiValueInProgress", "legalEntity", "loginRequired", "loginToAccessProject", "name",
    "nameRequired", "newProject", "noMatchingProject", "noProjects", "noProjectsArchived",
    "noProjectsCompleted", "noProjectsHint", "noProjectsInProgress", "noProjectsYet",
    "pavanelLabel", "permanentDelete", "permanentDeleteConfirm", "physicalPerson",
    "professionalTitle", "professionalTitleHint", "project", "projectCompleted",
    "projectConfiguration", "projectDashboard", "projectData", "projectDate", "projectDeleted",
    "projectDuplicated", "projectUnarchived", "projects", "readOnlyArchived",
    "readOnlyCompleted", "recentProjects", "recycleBinEmptied", "recycleBinEmpty",
    "recycleBinEmptySubtitle", "registrationRccm", "reopen", "reopenConfirmContent",
    "reopenConfirmTitle", "reopenWarningPending", "responsibleTechnician", "restoreItem",
    "restoreSelected", "resumeConfig", "resumeMetrics", "resumeProject", "saveAndContinue",
    "searchProjects", "seeAllProjects", "selectedCount", "sendAction", "sendBothByEmail",
    "sendExcelByEmail", "sendPdfByEmail", "signatureClient", "signatureImage",
    "signaturePhoto", "signatureTechnician", "surname", "surnameRequired", "tabCoordinates",
    "tabWorkspace", "technicianNameRequired", "today", "unarchive", "yesterday",
    // Bill of quantities
    "addMeasureLine", "addPhotos", "allZones", "autoGroupSections", "clearAllConfirm",
    "clearSearch", "deletePhoto", "deleteTemplateConfirm", "density", "excelExportFailed",
    "excelGenerated", "export", "exportExcel", "fold", "foldPanel", "formula", "fromGallery",
    "groupingTurnedOff", "importComplete", "invalidClipboard", "lineTextHint", "lineTextTitle",
    "lineTotal", "loadTemplate", "lockedFromListing", "measureOverflow", "measures", "menuActions",
    "menuDocuments", "menuSearchSort", "movedToTravaux", "multiSelect", "nLines", "nSelected",
    "newLine", "noCamera", "noComputationRowsHint", "noPhotos", "noTemplates", "noZone",
    "openFolder", "openPriceList", "pasteFromElenco", "phase", "photoName", "photos", "redo",
    "rename", "reorderDisabledFiltered", "rowNotesHint", "saveAsTemplate", "selectLineHint",
    "sortByCategory", "sortByDescription", "sortByTotal", "sortMenu", "takePhoto",
    "templateName", "templateSaved", "unfold", "unfoldPanel", "unitPriceShort",
    // Price list, margin and second tax, cost summary and price analysis
    "addedToWorkspace", "allFolders", "articleNeedsName", "articleSpec", "articlesCount",
    "costBreakdownByType", "costType", "currencyDisplayOnly", "deleteArticle", "deleteFolder",
    "editArticle", "folderEmpty", "folderNotEmpty", "hourlyRate", "insertInWorkspace",
    "listingTitle", "marginShort", "marginTax", "nAdded", "newArticle", "newFolder",
    "noFolders", "noItemsFound", "otherFolders", "overheadCoeff", "pickTravaux",
    "priceAnalysis", "profitCoeff", "saveArticle", "searchAll", "searchInFolder",
    "setMarginTax", "sumByTravaux", "sumByWorkType", "sumPrint", "sumTopLines", "tapToInsert",
    "top5", "unclassified", "workingDays",
    // Contract follow-up
    "actualPrice", "addRevision", "added", "afterDiscount", "alea", "approved",
    "approvedQuantity", "balance", "baseline", "baselineCreated", "billedRowLine", "billedRowLineAny",
    "billedRowLocked", "billedRowsKept", "budget",
    "categoryDisposition", "categoryWorks", "compensation", "contingency", "contractAmount",
    "contractPrice", "deleteConfirm", "deleteItem", "deleteItemConfirm", "difference",
    "discount", "economies", "editConfig", "editVariant", "executed", "executionStatus",
    "generateSAL", "justification", "netPayable", "newPrice", "noRevisions", "noSalYet",
    "noVariantsYet", "overLimitWarning", "overruns", "periodEnd", "periodStart",
    "priceReference", "priceRevision", "qeSettings", "quadroEconomico", "remainingToPay",
    "resetBaselineConfirm", "salHistory", "snapshotBaseline", "snapshotBaselineConfirm",
    "snapshotBaselineHint", "technicalFees", "totalCompensation", "totalDisposition",
    "totalPaid", "totalWorks", "variantBalance", "vat", "withholding", "withinAlea",
    // Documents
    "attachments", "dimH", "dimL", "dimW", "emailAttachFiles", "emailFolderFailed", "emailInvalid",
    "emailMailAppFailed", "emailMessage",
    "emailOutlookReady", "emailPrepareError", "emailSend", "emailSubject", "emailTo",
    "exportAppName", "exportClient", "exportCompany", "exportComputationSheet",
    "exportCoverSheet", "exportDocTitle", "exportHeight", "exportLength", "exportName",
    "exportPage", "exportProject", "exportQuantity", "exportRegistration", "exportSurname",
    "exportTechnician", "exportTitle", "exportWidth", "generatingFiles", "importFormats",
    "importInstructions", "importRows", "noDataFound", "noRowsToPreview", "pdfExportFailed",
    "pdfGenerated", "previewTitle", "printSave", "projectFileImported", "projectFileInvalid",
    "projectFileSaved", "projectFileSignaturesNotKept", "sectionTotal", "selectFile", "selectSheet", "summaryByCategory",
    "summaryBySection",
};

// Stored keys of the measurement formulas.
const char* const kFormulaKeys[] = {"volume", "area", "perimeter", "wall_area", "triangle", "circular", "cylinder", "weight", "count"};

// One text with its exact English and French wording. Italian has no column, so its wording is
// covered by the comparison with English and by a few single lookups.
struct FixedText {
    // Serves as the lookup key and also as the name of the test row, so a failure names the text
    // at fault.
    const char* key;
    QString en;
    QString fr;
};

// Texts whose wording is fixed, byte for byte.
const FixedText kFixedTexts[] = {
    {"appSubtitle", QStringLiteral("Bill of Quantities & Construction Metrics"),
     QStringLiteral("Devis Quantitatif & Métrés de Construction")},
    {"appTitle", QStringLiteral("Quorel Devis"),
     QStringLiteral("Quorel Devis")},
    {"cancel", QStringLiteral("Cancel"),
     QStringLiteral("Annuler")},
    {"confirm", QStringLiteral("Confirm"),
     QStringLiteral("Confirmer")},
    {"errorOccurred", QStringLiteral("Something went wrong. Please try again."),
     QStringLiteral("Une erreur est survenue. Veuillez réessayer.")},
    {"noComputationRows", QStringLiteral("No computation rows yet"),
     QStringLiteral("Aucune ligne de calcul")},
    {"noDataToExport", QStringLiteral("No data to export."),
     QStringLiteral("Aucune donnée à exporter.")},
    {"recycleBin", QStringLiteral("Recycle Bin"),
     QStringLiteral("Corbeille")},
    {"saveProjectFile", QStringLiteral("Save the project (Quorel Devis file)"),
     QStringLiteral("Enregistrer le projet (fichier Quorel Devis)")},
    {"settings", QStringLiteral("Settings"),
     QStringLiteral("Paramètres")},
    {"alreadyHaveAccount", QStringLiteral("Already have an account?"),
     QStringLiteral("Vous avez déjà un compte ?")},
    {"authErrAlreadyRegistered", QStringLiteral("An account already exists for this address. Sign in, or use “Forgot password?”."),
     QStringLiteral("Un compte existe déjà avec cette adresse. Connectez-vous, ou utilisez « Mot de passe oublié ? ».")},
    {"authErrEmailNotConfirmed", QStringLiteral("This address is not confirmed yet. Click the link in the confirmation e-mail."),
     QStringLiteral("Cette adresse n'est pas encore confirmée. Cliquez sur le lien de l'e-mail de confirmation.")},
    {"authErrEmailSend", QStringLiteral("The server could not send the e-mail. Try again later; if it keeps happening, contact us."),
     QStringLiteral("Le serveur n'a pas pu envoyer l'e-mail. Réessayez plus tard ; si cela continue, contactez-nous.")},
    {"authErrGeneric", QStringLiteral("Something went wrong. Please try again."),
     QStringLiteral("Une erreur est survenue. Veuillez réessayer.")},
    {"authErrInvalidCredentials", QStringLiteral("Wrong e-mail or password."),
     QStringLiteral("E-mail ou mot de passe incorrect.")},
    {"authErrNetwork", QStringLiteral("Cannot reach the server. Check your internet connection."),
     QStringLiteral("Impossible de joindre le serveur. Vérifiez votre connexion internet.")},
    {"authErrRateLimit", QStringLiteral("Too many requests. Wait a few minutes and try again."),
     QStringLiteral("Trop de demandes. Patientez quelques minutes puis réessayez.")},
    {"authErrServer", QStringLiteral("The server ran into a problem. Try again in a few minutes."),
     QStringLiteral("Le serveur a rencontré un problème. Réessayez dans quelques minutes.")},
    {"authErrWeakPassword", QStringLiteral("This password is too weak. Choose a longer one."),
     QStringLiteral("Ce mot de passe est trop faible. Choisissez-en un plus long.")},
    {"checkEmailBody", QStringLiteral("We sent a confirmation link to {email}. Click it to activate your account, then sign in here."),
     QStringLiteral("Nous avons envoyé un lien de confirmation à {email}. Cliquez dessus pour activer votre compte, puis connectez-vous ici.")},
    {"checkEmailHint", QStringLiteral("Nothing received? Look in your spam folder. If you ask for a new e-mail, only the link in the most recent one works."),
     QStringLiteral("Rien reçu ? Regardez dans les spams. Si vous demandez un nouvel e-mail, seul le lien du plus récent fonctionne.")},
    {"confirmationResent", QStringLiteral("Confirmation e-mail sent again. Use the link in this latest e-mail."),
     QStringLiteral("E-mail de confirmation renvoyé. Utilisez le lien de ce dernier e-mail.")},
    {"continueWithoutAccount", QStringLiteral("Continue without an account"),
     QStringLiteral("Continuer sans compte")},
    {"dataManagement", QStringLiteral("Data & Storage"),
     QStringLiteral("Données & Stockage")},
    {"enterEmailFirst", QStringLiteral("Enter your email address first"),
     QStringLiteral("Entrez d'abord votre adresse email")},
    {"forgotPassword", QStringLiteral("Forgot password?"),
     QStringLiteral("Mot de passe oublié ?")},
    {"invalidEmail", QStringLiteral("Enter a valid email"),
     QStringLiteral("Entrez un email valide")},
    {"navBack", QStringLiteral("Back"),
     QStringLiteral("Retour")},
    {"navHome", QStringLiteral("Home"),
     QStringLiteral("Accueil")},
    {"noAccount", QStringLiteral("Don't have an account?"),
     QStringLiteral("Pas encore de compte ?")},
    {"passwordResetFailed", QStringLiteral("Could not send the reset email. Please try again."),
     QStringLiteral("Impossible d'envoyer l'email de réinitialisation. Veuillez réessayer.")},
    {"passwordResetSent", QStringLiteral("Password reset email sent. Check your inbox."),
     QStringLiteral("Email de réinitialisation envoyé. Vérifiez votre boîte de réception.")},
    {"passwordTooShort", QStringLiteral("Password must be at least 10 characters"),
     QStringLiteral("Le mot de passe doit contenir au moins 10 caractères")},
    {"passwordsDoNotMatch", QStringLiteral("Passwords do not match"),
     QStringLiteral("Les mots de passe ne correspondent pas")},
    {"resendConfirmation", QStringLiteral("Resend the confirmation e-mail"),
     QStringLiteral("Renvoyer l'e-mail de confirmation")},
    {"resendEmailIn", QStringLiteral("Resend in {s} s"),
     QStringLiteral("Renvoyer dans {s} s")},
    {"setCurrencySub", QStringLiteral("For new projects — an open project’s currency is changed in its configuration"),
     QStringLiteral("Pour les nouveaux projets — la devise d’un projet ouvert se change dans sa configuration")},
    {"setLangSub", QStringLiteral("Interface and exported documents"),
     QStringLiteral("Interface et documents exportés")},
    {"setThemeDark", QStringLiteral("Dark"),
     QStringLiteral("Sombre")},
    {"setThemeLight", QStringLiteral("Light"),
     QStringLiteral("Clair")},
    {"setThemeSystem", QStringLiteral("System"),
     QStringLiteral("Système")},
    {"signOut", QStringLiteral("Sign Out"),
     QStringLiteral("Se Déconnecter")},
    {"signOutConfirm", QStringLiteral("Sign out of your account?"),
     QStringLiteral("Se déconnecter de votre compte ?")},
    {"signUpSubtitle", QStringLiteral("Sign up to sync your projects across devices"),
     QStringLiteral("Inscrivez-vous pour synchroniser vos projets entre appareils")},
    {"writeBlocked", QStringLiteral("Cannot save: Windows is blocking Quorel Devis from writing its files (Controlled folder access or OneDrive). Allow Quorel Devis in Windows Security › Ransomware protection, then try again."),
     QStringLiteral("Enregistrement impossible : Windows empêche Quorel Devis d’écrire ses fichiers (accès contrôlé aux dossiers ou OneDrive). Autorisez Quorel Devis dans Sécurité Windows › Protection contre les ransomwares, puis réessayez.")},
    {"archiveConfirmContent", QStringLiteral("An archived project is read-only. You can bring it back at any time with Unarchive."),
     QStringLiteral("Un projet archivé est en lecture seule. Vous pouvez le récupérer à tout moment avec Désarchiver.")},
    {"archiveConfirmTitle", QStringLiteral("Archive this configuration?"),
     QStringLiteral("Archiver cette configuration ?")},
    {"companyNameRequired", QStringLiteral("Company name is required"),
     QStringLiteral("La raison sociale est obligatoire")},
    {"completeProjectConfirm", QStringLiteral("Mark this project as completed? It will move to history."),
     QStringLiteral("Marquer ce projet comme terminé ? Il sera déplacé dans l historique.")},
    {"configurationReopened", QStringLiteral("Configuration reopened for editing"),
     QStringLiteral("Configuration rouverte pour modification")},
    {"containsRows", QStringLiteral("{n} rows"),
     QStringLiteral("{n} lignes")},
    {"createNewWarningContent", QStringLiteral("You already have a configuration in progress. Would you still like to create a new one?"),
     QStringLiteral("Vous avez déjà une configuration en cours. Souhaitez-vous tout de même en créer une nouvelle ?")},
    {"currencyLockedHint", QStringLiteral("The currency is fixed once the project has rows."),
     QStringLiteral("La devise est fixée dès que le projet contient des lignes.")},
    {"deleteProjectConfirm", QStringLiteral("The project goes to the recycle bin, where it is kept for 30 days."),
     QStringLiteral("Le projet sera placé dans la corbeille, où il est conservé 30 jours.")},
    {"drawSignature", QStringLiteral("Draw your signature above"),
     QStringLiteral("Dessinez votre signature ci-dessus")},
    {"duplicateAll", QStringLiteral("Everything (lines, zones, margin)"),
     QStringLiteral("Tout (lignes, zones, marge)")},
    {"duplicateQuestion", QStringLiteral("What should the copy contain?"),
     QStringLiteral("Que doit contenir la copie ?")},
    {"emptyRecycleBinConfirm", QStringLiteral("Permanently delete all items in the recycle bin? This cannot be undone."),
     QStringLiteral("Supprimer définitivement tous les éléments de la corbeille ? Cette action est irréversible.")},
    {"fromProject", QStringLiteral("From {project}"),
     QStringLiteral("Depuis {project}")},
    {"history", QStringLiteral("History"),
     QStringLiteral("Historique")},
    {"historyEmptySubtitle", QStringLiteral("Completed and archived configurations will appear here."),
     QStringLiteral("Les configurations terminées et archivées apparaîtront ici.")},
    {"loginToAccessProject", QStringLiteral("This project belongs to your account. Sign in to open it."),
     QStringLiteral("Ce projet appartient à votre compte. Connectez-vous pour l’ouvrir.")},
    {"noMatchingProject", QStringLiteral("No project matches the search."),
     QStringLiteral("Aucun projet ne correspond à la recherche.")},
    {"noProjectsInProgress", QStringLiteral("No projects in progress"),
     QStringLiteral("Aucun projet en cours")},
    {"noProjectsYet", QStringLiteral("No projects yet — create your first one."),
     QStringLiteral("Aucun projet pour l’instant — créez le premier.")},
    {"pavanelLabel", QStringLiteral("Pavanel"),
     QStringLiteral("Métré")},
    {"permanentDeleteConfirm", QStringLiteral("Permanently delete this item? This cannot be undone."),
     QStringLiteral("Supprimer définitivement cet élément ? Cette action est irréversible.")},
    {"readOnlyArchived", QStringLiteral("Archived project — read only"),
     QStringLiteral("Projet archivé — lecture seule")},
    {"readOnlyCompleted", QStringLiteral("Completed project — read only. To edit it, reopen it from History."),
     QStringLiteral("Projet terminé — lecture seule. Pour le modifier, rouvrez-le depuis l’Historique.")},
    {"recycleBinEmpty", QStringLiteral("Recycle Bin is Empty"),
     QStringLiteral("La corbeille est vide")},
    {"recycleBinEmptySubtitle", QStringLiteral("Deleted items will appear here for recovery."),
     QStringLiteral("Les éléments supprimés apparaîtront ici pour récupération.")},
    {"reopenConfirmContent", QStringLiteral("This will restore the configuration as a pending workflow for editing."),
     QStringLiteral("Cela restaurera la configuration comme brouillon en cours de modification.")},
    {"reopenConfirmTitle", QStringLiteral("Reopen for editing?"),
     QStringLiteral("Rouvrir pour modification ?")},
    {"reopenWarningPending", QStringLiteral("You have a pending configuration that will be replaced. Continue?"),
     QStringLiteral("Vous avez une configuration en cours qui sera remplacée. Continuer ?")},
    {"resumeConfig", QStringLiteral("Resume at: Project Setup"),
     QStringLiteral("Reprendre à : Configuration Projet")},
    {"resumeMetrics", QStringLiteral("Resume at: Pavanel"),
     QStringLiteral("Reprendre à : Métré")},
    {"selectedCount", QStringLiteral("{n} selected"),
     QStringLiteral("{n} sélectionné(s)")},
    {"signatureImage", QStringLiteral("Load an image (JPG/PNG)"),
     QStringLiteral("Charger une image (JPG/PNG)")},
    {"technicianNameRequired", QStringLiteral("Technician name is required"),
     QStringLiteral("Le nom du technicien est obligatoire")},
    {"clearAllConfirm", QStringLiteral("Remove all computation rows? This cannot be undone."),
     QStringLiteral("Supprimer toutes les lignes de calcul ? Cette action est irréversible.")},
    {"deletePhoto", QStringLiteral("Delete Photo?"),
     QStringLiteral("Supprimer la Photo ?")},
    {"deleteTemplateConfirm", QStringLiteral("Delete this template?"),
     QStringLiteral("Supprimer ce modèle ?")},
    {"excelExportFailed", QStringLiteral("Excel export failed: {error}"),
     QStringLiteral("Échec export Excel : {error}")},
    {"groupingTurnedOff", QStringLiteral("Grouping by works turned off for this sort"),
     QStringLiteral("Groupement par travaux désactivé pour ce tri")},
    {"invalidClipboard", QStringLiteral("No valid item in clipboard"),
     QStringLiteral("Aucun article valide dans le presse-papier")},
    {"lockedFromListing", QStringLiteral("From the price list: designation, price, unit and notes are locked"),
     QStringLiteral("Issu du listing prix : désignation, prix, unité et notes verrouillés")},
    {"movedToTravaux", QStringLiteral("Moved to {travaux}"),
     QStringLiteral("Déplacée dans {travaux}")},
    {"nLines", QStringLiteral("{n} lines"),
     QStringLiteral("{n} lignes")},
    {"nSelected", QStringLiteral("{n} selected"),
     QStringLiteral("{n} sélectionné(s)")},
    {"noCamera", QStringLiteral("No camera found. Check that a webcam is connected and that {system} allows apps to use it."),
     QStringLiteral("Aucune caméra détectée. Vérifiez qu’une webcam est branchée et que {system} autorise les applications à l’utiliser.")},
    {"reorderDisabledFiltered", QStringLiteral("Clear the filters to reorder rows"),
     QStringLiteral("Retirez les filtres pour réordonner les lignes")},
    {"selectLineHint", QStringLiteral("Select a line to edit it here."),
     QStringLiteral("Sélectionnez une ligne pour la modifier ici.")},
    {"addedToWorkspace", QStringLiteral("Added to the workspace: {name}"),
     QStringLiteral("Ajouté au poste de travail : {name}")},
    {"articleNeedsName", QStringLiteral("Enter a designation first"),
     QStringLiteral("Saisissez d’abord une désignation")},
    {"articlesCount", QStringLiteral("{n} articles"),
     QStringLiteral("{n} articles")},
    {"currencyDisplayOnly", QStringLiteral("Project currency: {cur}. Only the displayed total is converted here."),
     QStringLiteral("Devise du projet : {cur}. Ici, seul le total affiché est converti.")},
    {"deleteArticle", QStringLiteral("Delete this article?"),
     QStringLiteral("Supprimer cet article ?")},
    {"folderEmpty", QStringLiteral("Empty folder — add an article with +"),
     QStringLiteral("Dossier vide — ajoutez un article avec +")},
    {"folderNotEmpty", QStringLiteral("Contains {n} articles"),
     QStringLiteral("Contient {n} articles")},
    {"nAdded", QStringLiteral("{n} added"),
     QStringLiteral("{n} ajouté(s)")},
    {"noFolders", QStringLiteral("No folder yet — create one with +"),
     QStringLiteral("Aucun dossier — créez-en un avec +")},
    {"searchInFolder", QStringLiteral("Search in {folder}"),
     QStringLiteral("Rechercher dans {folder}")},
    {"added", QStringLiteral("Added: {name}"),
     QStringLiteral("Ajouté : {name}")},
    {"deleteConfirm", QStringLiteral("Delete this item? This cannot be undone."),
     QStringLiteral("Supprimer cet élément ? Cette action est définitive.")},
    {"noSalYet", QStringLiteral("No SAL generated yet"),
     QStringLiteral("Aucun SAL généré")},
    {"overLimitWarning", QStringLiteral("Variant exceeds 10% threshold!"),
     QStringLiteral("La variante depasse le seuil de 10% !")},
    {"resetBaselineConfirm", QStringLiteral("Reset the baseline? All recorded variants of this project will be deleted."),
     QStringLiteral("Réinitialiser la référence ? Toutes les variantes enregistrées de ce projet seront supprimées.")},
    {"snapshotBaselineConfirm", QStringLiteral("Freeze current Computo as the contract baseline?"),
     QStringLiteral("Figer le Computo actuel comme baseline contractuelle ?")},
    {"snapshotBaselineHint", QStringLiteral("Snapshot the current Computo to create a baseline for variant comparison."),
     QStringLiteral("Figer le Computo pour créer une baseline de comparaison.")},
    {"emailAttachFiles", QStringLiteral("Your e-mail app is open. Drag the file from the folder that just opened into the message."),
     QStringLiteral("Votre messagerie est ouverte. Glissez dans le message le fichier du dossier qui vient de s’ouvrir.")},
    {"emailOutlookReady", QStringLiteral("Message ready in Outlook with the attachment: check it, then click Send."),
     QStringLiteral("Message prêt dans Outlook avec la pièce jointe : vérifiez-le puis cliquez sur Envoyer.")},
    {"emailPrepareError", QStringLiteral("The email could not be prepared. Please try again."),
     QStringLiteral("L'email n'a pas pu être préparé. Veuillez réessayer.")},
    {"exportAppName", QStringLiteral("Professional Pavanel"),
     QStringLiteral("Métré Professionnel")},
    {"exportDocTitle", QStringLiteral("BILL OF QUANTITIES"),
     QStringLiteral("DEVIS QUANTITATIF")},
    {"generatingFiles", QStringLiteral("Generating files..."),
     QStringLiteral("Génération des fichiers...")},
    {"importFormats", QStringLiteral("Supported: .csv, .tsv (semicolon or comma separated)"),
     QStringLiteral("Formats: .csv, .tsv (separateur virgule ou point-virgule)")},
    {"importInstructions", QStringLiteral("Select a CSV file to import a bill of quantities. Columns are detected automatically by header names."),
     QStringLiteral("Sélectionnez un fichier CSV pour importer un devis. Les colonnes sont détectées automatiquement.")},
    {"noRowsToPreview", QStringLiteral("No computation rows to preview."),
     QStringLiteral("Aucune ligne de calcul à prévisualiser.")},
    {"pdfExportFailed", QStringLiteral("PDF export failed: {error}"),
     QStringLiteral("Échec export PDF : {error}")},
    {"pdfGenerated", QStringLiteral("PDF generated ({size} KB)"),
     QStringLiteral("PDF généré ({size} Ko)")},
    {"previewTitle", QStringLiteral("Preview — Bill of Quantities"),
     QStringLiteral("Aperçu — Devis Quantitatif")},
    {"projectFileImported", QStringLiteral("Project opened from the file"),
     QStringLiteral("Projet ajouté depuis le fichier")},
    {"projectFileInvalid", QStringLiteral("This file is not a Quorel Devis project."),
     QStringLiteral("Ce fichier n’est pas un projet Quorel Devis.")},
    {"projectFileSaved", QStringLiteral("Project saved: {file}"),
     QStringLiteral("Projet enregistré : {file}")},
    {"calc_volume", QStringLiteral("Rectangle / volume"), QStringLiteral("Rectangle / volume")},
    {"calc_area", QStringLiteral("Surface"), QStringLiteral("Surface")},
    {"calc_perimeter", QStringLiteral("Perimeter"), QStringLiteral("Périmètre")},
    {"calc_wall_area", QStringLiteral("Wall area"), QStringLiteral("Surface des murs")},
    {"calc_triangle", QStringLiteral("Triangle"), QStringLiteral("Triangle")},
    {"calc_circular", QStringLiteral("Circle"), QStringLiteral("Cercle")},
    {"calc_cylinder", QStringLiteral("Cylinder"), QStringLiteral("Cylindre")},
    {"calc_weight", QStringLiteral("Weight (volume × density)"), QStringLiteral("Poids (volume × densité)")},
    {"calc_count", QStringLiteral("Count only (n)"), QStringLiteral("Nombre seul (n)")},
    {"calc_abbr_volume", QStringLiteral("Vol."), QStringLiteral("Vol.")},
    {"calc_abbr_area", QStringLiteral("Area"), QStringLiteral("Surf.")},
    {"calc_abbr_perimeter", QStringLiteral("Perim."), QStringLiteral("Périm.")},
    {"calc_abbr_wall_area", QStringLiteral("Walls"), QStringLiteral("Murs")},
    {"calc_abbr_triangle", QStringLiteral("Tri."), QStringLiteral("Tri.")},
    {"calc_abbr_circular", QStringLiteral("Circle"), QStringLiteral("Cercle")},
    {"calc_abbr_cylinder", QStringLiteral("Cyl."), QStringLiteral("Cyl.")},
    {"calc_abbr_weight", QStringLiteral("Weight"), QStringLiteral("Poids")},
    {"calc_abbr_count", QStringLiteral("Count"), QStringLiteral("Nb")},
};

// These codes are also the names of the resource files, as in :/i18n/fr.json. A new language has
// to be added here to be covered by the loops below.
const QStringList kLanguages = {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("it")};

// Written with their braces, because placeholdersOf() returns them that way. A new placeholder has
// to be listed here before a text may use it.
const QSet<QString> kPlaceholders = {
    QStringLiteral("{n}"),     QStringLiteral("{name}"),   QStringLiteral("{email}"),
    QStringLiteral("{s}"),     QStringLiteral("{error}"),  QStringLiteral("{size}"),
    QStringLiteral("{file}"),  QStringLiteral("{folder}"), QStringLiteral("{cur}"),
    QStringLiteral("{project}"), QStringLiteral("{travaux}"), QStringLiteral("{system}")};

// Italian texts that are rightly the same as the English ones.
const QSet<QString> kSameInItalianAndEnglish = {
    QStringLiteral("appTitle"),   QStringLiteral("email"),  QStringLiteral("password"),
    QStringLiteral("navHome"),    QStringLiteral("formula"), QStringLiteral("alea"),
    QStringLiteral("dimH"),       QStringLiteral("calc_abbr_volume"),
    QStringLiteral("calc_abbr_perimeter"), QStringLiteral("calc_abbr_triangle")};

// The full set of keys a language file must hold, neither fewer nor more. A key that code starts
// to use belongs in kLookedUpKeys as well as in the three files, or keySetsAreEqualAndComplete()
// reports it as unknown.
QStringList expectedKeys()
{
    QStringList keys;
    for (const char* k : kLookedUpKeys)
        keys << QString::fromLatin1(k);
    // A formula needs two texts, a full name and a short one. The stored key "wall_area" stands
    // for calc_wall_area and calc_abbr_wall_area. These keys are put together at run time, so the
    // source scanner cannot find them and they have to be listed this way.
    for (const char* f : kFormulaKeys) {
        keys << calcKey(QString::fromLatin1(f));
        keys << calcAbbrKey(QString::fromLatin1(f));
    }
    return keys;
}

// Returns the loaded map by reference. A language that did not load ends the whole run through
// qFatal, so the callers do without a null check; tableHasEveryLanguage() is the test that shows
// the load errors in full.
const TranslationMap& tableMap(const QString& code)
{
    const TranslationMap* map = TranslationTable::instance().find(code);
    if (!map)
        qFatal("no translation map for %s", qPrintable(code));
    return *map;
}

// Collects the {...} pieces of a text, braces included. Repeats are kept, so a translation that
// uses {n} once where English uses it twice is noticed.
QStringList placeholdersOf(const QString& text)
{
    // The pattern excludes braces between the braces, so it takes the innermost pair. In "{a{n}}"
    // it finds {n} and leaves "{a" and "}" over for the stray brace check. An empty pair {}
    // matches too and then fails as an unknown placeholder.
    static const QRegularExpression braces(QStringLiteral("\\{[^{}]*\\}"));
    QStringList found;
    for (auto it = braces.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    // Sorting makes the result independent of word order: "{name}: {n}" and "{n} ({name})" both
    // give {n}, {name}.
    found.sort();
    return found;
}

// Letters and digits in the Unicode sense plus the underscore, which is enough to find where the
// word before a quote begins.
bool isIdentifierChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == QLatin1Char('_');
}

// Whether the R at `i` opens a raw string literal (R"..., u8R"..., LR"...).
bool isRawStringStart(const QString& src, qsizetype i)
{
    // Walks back over the word that ends in this R and looks at what precedes the R. For u8R the
    // prefix is "u8" and the literal is raw. For a macro name such as FOOR the prefix is "FOO", so
    // the quote after it opens an ordinary string.
    qsizetype start = i;
    while (start > 0 && isIdentifierChar(src[start - 1]))
        --start;
    const QString prefix = src.mid(start, i - start);
    return prefix.isEmpty() || prefix == QLatin1String("u8") || prefix == QLatin1String("u")
        || prefix == QLatin1String("U") || prefix == QLatin1String("L");
}

// Blanks out comments (keeping line breaks) so that a key mentioned in a
// comment does not count as looked up; string literals stay as they are.
QString withoutComments(const QString& src)
{
    // The result has the same length as the source and its line breaks in the same places.
    // lookupsIn() counts lines in this text, so replacing comments with blanks instead of removing
    // them is what keeps the reported line numbers right.
    QString out = src;
    const qsizetype n = src.size();
    qsizetype i = 0;
    // Both ends are checked, so a range that reaches past the end of the source is cut off there.
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype j = from; j < to && j < n; ++j)
            if (out[j] != QLatin1Char('\n'))
                out[j] = QLatin1Char(' ');
    };
    // At the top of the loop `i` stands outside comments and literals. Each branch consumes one
    // whole comment or literal, so a quote inside a comment opens no string and a // inside a
    // string starts no comment.
    while (i < n) {
        const QChar c = src[i];
        // At the last character this is a null QChar, which equals none of the characters it is
        // compared with.
        const QChar next = i + 1 < n ? src[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            qsizetype end = src.indexOf(QLatin1Char('\n'), i);
            // A comment on the last line may have no line break after it.
            if (end < 0)
                end = n;
            blank(i, end);
            // `i` is left on the line break itself, which the next round steps over as an ordinary
            // character.
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype end = src.indexOf(QStringLiteral("*/"), i + 2);
            // A comment that is not closed runs to the end of the source. Otherwise the closing
            // pair is two characters long and is blanked along with the rest.
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"') && isRawStringStart(src, i)) {
            // Raw string: R"delim( ... )delim"
            const qsizetype open = src.indexOf(QLatin1Char('('), i + 2);
            // With no opening parenthesis this is no complete raw string. The scan stops, and the
            // rest of the source is returned as it is.
            if (open < 0)
                break;
            // The delimiter is what stands between the quote and the parenthesis. For
            // R"ab(text)ab" the R is at i and the parenthesis at i + 4, so 2 characters are taken
            // from i + 2 and the end to look for is )ab". A plain quote in the text therefore does
            // not end the literal.
            const QString close = QLatin1Char(')') + src.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = src.indexOf(close, open);
            // Continues behind the closing quote, or at the end of the source if the literal is
            // not closed.
            i = end < 0 ? n : end + close.size();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Looks for the same kind of quote that opened the literal, so an apostrophe inside a
            // string does not end it. A line break ends the search too, which limits a lone quote
            // to its own line.
            qsizetype j = i + 1;
            // A backslash takes the next character with it. In "a\"b" the inner quote is skipped
            // as the second half of a pair, and the last one closes the string.
            while (j < n && src[j] != c && src[j] != QLatin1Char('\n'))
                j += src[j] == QLatin1Char('\\') ? 2 : 1;
            // May lie beyond the end of the source when the literal is cut off there. The loop
            // condition then ends the scan.
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// One tr() call found in a source file, with enough about its place to find it from a failure
// message.
struct Lookup {
    QString key;
    QString where; // file:line
};

// Every translation lookup with a literal key in one source text.
QList<Lookup> lookupsIn(const QString& source, const QString& fileName)
{
    // There are three spellings of a literal key with one group for each: QStringLiteral("x"),
    // QLatin1String("x"), and a plain literal with an optional u prefix and _s, _qs or _L1 suffix.
    // The word boundary keeps str("x") out. The parenthesis required right after the literal keeps
    // out keys that are put together, such as tr(QStringLiteral("calc_") + key), where the literal
    // is just the first part of the key.
    static const QRegularExpression call(QStringLiteral(
        "\\btr\\s*\\(\\s*(?:QStringLiteral\\s*\\(\\s*\"([^\"\\\\]*)\"\\s*\\)|QLatin1String\\s*\\(\\s*\"([^\"\\\\]*)\"\\s*\\)|u?\"([^\"\\\\]*)\"(?:_s|_qs|_L1)?)\\s*\\)"));
    // Matching runs on the stripped text, so a call that is commented out does not count. Strings
    // survive the stripping, or no key would be left to match.
    const QString code = withoutComments(source);
    QList<Lookup> found;
    for (auto it = call.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        QString key = m.captured(1);
        // A group that took no part in the match starts at -1. Testing the start and not the text
        // keeps an empty key apart from an unused group.
        if (m.capturedStart(2) >= 0)
            key = m.captured(2);
        else if (m.capturedStart(3) >= 0)
            key = m.captured(3);
        // The line is the number of line breaks before the match, plus one. It is the line on
        // which tr stands: in a call split over two lines with the key on the second, the first is
        // reported.
        const int line = int(code.left(m.capturedStart(0)).count(QLatin1Char('\n'))) + 1;
        found.append({key, fileName + QLatin1Char(':') + QString::number(line)});
    }
    return found;
}

// Only these folders are read. Tests lie outside them, since they look up keys on purpose that no
// language has. A new subsystem folder has to be added here, or its lookups go unchecked.
const QStringList kSourceFolders = {QStringLiteral("core"),     QStringLiteral("store"),
                                    QStringLiteral("projects"), QStringLiteral("boq"),
                                    QStringLiteral("pricing"),  QStringLiteral("followup"),
                                    QStringLiteral("documents"), QStringLiteral("app")};

// Lookups over the C++ sources of the subsystem folders under `root`.
QList<Lookup> scanSources(const QString& root, int* filesRead = nullptr)
{
    // Collects the lookups of all the folders in one list, in whatever order the directory
    // iterator delivers the files. Callers that compare the result have to sort it.
    QList<Lookup> all;
    int files = 0;
    for (const QString& folder : kSourceFolders) {
        // Goes down into subfolders. A folder that does not exist yields no files and no error,
        // which lets the scanner's own test work with just a few of them.
        QDirIterator it(QDir(root).filePath(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            // A file that cannot be read stops the run. Skipping it would let the key check pass
            // without having looked at that file.
            if (!f.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(path));
            ++files;
            // Paths are given relative to the root, so messages and expected values do not depend
            // on where the sources lie.
            all += lookupsIn(QString::fromUtf8(f.readAll()), QDir(root).relativeFilePath(path));
        }
    }
    // The count tells a caller apart two cases that give the same empty list: sources without
    // lookups, and a root where nothing was read.
    if (filesRead)
        *filesRead = files;
    return all;
}

// Creates the missing folders on the way, so a test can write "store/deep/more.h" straight into an
// empty directory. The file is closed when the function returns and can be read at once.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // In a helper this marks the test as failed but returns from the helper alone. The calling
    // test goes on with its next line.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// The tests go from the data to the code: first the shipped files, their keys, placeholders and
// wording, then lookup and fallback, then the loader's refusals, then the notifiers, and last the
// source scanner. Many of them gather faults in a list and verify at the end, so that one run
// names them all.
class TestTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableHasEveryLanguage()
    {
        const TranslationTable& table = TranslationTable::instance();
        // Checked before the codes, because a load error says why a language is absent, while the
        // list of codes would just show that it is.
        QVERIFY2(table.errors().isEmpty(), qPrintable(table.errors().join(QLatin1Char('\n'))));
        // The order matters here as well as the content: QStringList compares element by element.
        QCOMPARE(table.codes(), (QStringList{"en", "fr", "it"}));
    }

    void keySetsAreEqualAndComplete()
    {
        const QStringList expected = expectedKeys();
        const QSet<QString> expectedSet(expected.begin(), expected.end());
        // The nine formulas account for 18 of these 476 keys, which leaves 458 for kLookedUpKeys.
        // The total has to be changed whenever a key is added or removed, so that this does not
        // happen by accident.
        QCOMPARE(expected.size(), 450 + 26);
        // A key listed twice would shrink the set but not the list.
        QCOMPARE(expectedSet.size(), expected.size());

        for (const QString& code : kLanguages) {
            const TranslationMap& map = tableMap(code);
            // Three separate lists, because they call for different repairs: a key to add to the
            // file, a key to remove or to list above, and a text to fill in.
            QStringList missing, extra, blank;
            for (const QString& k : expected)
                if (!map.contains(k))
                    missing << k;
            // The loop above goes from the expected keys to the map. This one goes the other way,
            // since a surplus entry shows up only when the map itself is walked.
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                if (!expectedSet.contains(it.key()))
                    extra << it.key();
                // Trimmed first, so a text made of spaces alone counts as blank too.
                if (it.value().trimmed().isEmpty())
                    blank << it.key();
            }
            QVERIFY2(missing.isEmpty(), qPrintable(code + QStringLiteral(" lacks: ") + missing.join(u' ')));
            QVERIFY2(extra.isEmpty(), qPrintable(code + QStringLiteral(" has unknown: ") + extra.join(u' ')));
            QVERIFY2(blank.isEmpty(), qPrintable(code + QStringLiteral(" has blank: ") + blank.join(u' ')));
        }
    }

    // The JSON reader keeps only one of two entries with the same key, so
    // duplicates are looked for in the file itself (one entry a line).
    void filesHoldEachKeyOnce()
    {
        // Matches a quoted name at the start of a line, followed by a colon. Inside the name a
        // backslash takes the next character with it, so an escaped quote does not end the name.
        // Lines with just a brace do not match.
        static const QRegularExpression entry(QStringLiteral("^\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*:"));
        for (const QString& code : kLanguages) {
            // Reads the same resource files the application ships, in their raw form, without the
            // JSON reader in between.
            QFile f(QStringLiteral(":/i18n/%1.json").arg(code));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QStringList keys;
            for (const QByteArray& line : f.readAll().split('\n')) {
                const auto m = entry.match(QString::fromUtf8(line));
                if (m.hasMatch())
                    keys << m.captured(1);
            }
            // Everything after the first occurrence is recorded, so a key that stands in the file
            // three times is named twice.
            QStringList dups;
            QSet<QString> seen;
            for (const QString& k : keys)
                if (seen.contains(k))
                    dups << k;
                else
                    seen.insert(k);
            QVERIFY2(dups.isEmpty(), qPrintable(code + QStringLiteral(" repeats: ") + dups.join(u' ')));
            // Guards the assumption of one entry a line. Two entries on the same line would give
            // one match here but two in the map, and the sizes would differ.
            QCOMPARE(keys.size(), tableMap(code).size());
        }
    }

    void placeholdersAgreeAcrossLanguages()
    {
        // English is the reference for the others. It also passes through the inner loop itself:
        // the comparison is then trivial, but its own placeholder names and braces are checked
        // there.
        const TranslationMap& en = tableMap(QStringLiteral("en"));
        QStringList faults;
        for (auto it = en.constBegin(); it != en.constEnd(); ++it) {
            const QString& key = it.key();
            const QStringList reference = placeholdersOf(it.value());
            for (const QString& code : kLanguages) {
                // value() gives an empty text for a key the language lacks. That shows here only
                // if the English text has placeholders; keySetsAreEqualAndComplete() is the test
                // that reports missing keys.
                const QString text = tableMap(code).value(key);
                const QStringList here = placeholdersOf(text);
                if (here != reference)
                    faults << QStringLiteral("%1/%2: %3 instead of %4")
                                  .arg(code, key, here.join(u','), reference.join(u','));
                // What remains after the complete placeholders are taken out must be free of
                // braces. In "{n {name}" the piece {name} is found and removed, and the "{n " left
                // over is reported as a stray brace.
                QString rest = text;
                for (const QString& p : here) {
                    if (!kPlaceholders.contains(p))
                        faults << QStringLiteral("%1/%2: unknown placeholder %3").arg(code, key, p);
                    // Removes every occurrence at once. When the same placeholder is listed twice,
                    // the second round finds nothing left to remove, which does no harm.
                    rest.remove(p);
                }
                if (rest.contains(u'{') || rest.contains(u'}'))
                    faults << QStringLiteral("%1/%2: stray brace").arg(code, key);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void fixedTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("fr");
        // A row for each text, so a changed wording fails under its own key and leaves the other
        // rows to run.
        for (const FixedText& t : kFixedTexts)
            QTest::newRow(t.key) << QString::fromLatin1(t.key) << t.en << t.fr;
    }
    void fixedTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, en);
        QFETCH(QString, fr);
        // Goes through tr() as a screen does, not through the map. QCOMPARE returns at the first
        // difference, so a French fault appears once the English text of that row is right.
        QCOMPARE(Translations(LanguageType::en).tr(key), en);
        QCOMPARE(Translations(LanguageType::fr).tr(key), fr);
    }

    // Catches English texts that were copied into the Italian file and left there. It cannot judge
    // the Italian itself: a text that differs from the English in a single character passes.
    void italianIsWrittenInItalian()
    {
        const TranslationMap& en = tableMap(QStringLiteral("en"));
        const TranslationMap& it = tableMap(QStringLiteral("it"));
        QStringList copied;
        // A word that is the same in both languages has to be entered in kSameInItalianAndEnglish
        // before it is accepted here.
        for (auto e = en.constBegin(); e != en.constEnd(); ++e)
            if (it.value(e.key()) == e.value() && !kSameInItalianAndEnglish.contains(e.key()))
                copied << e.key();
        QVERIFY2(copied.isEmpty(), qPrintable(QStringLiteral("English text in it: ") + copied.join(u' ')));
    }

    void lookup_data()
    {
        QTest::addColumn<LanguageType>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("title fr") << LanguageType::fr << "appTitle" << "Quorel Devis";
        QTest::newRow("title en") << LanguageType::en << "appTitle" << "Quorel Devis";
        QTest::newRow("title it") << LanguageType::it << "appTitle" << "Quorel Devis";
        // A key that is not found comes back in square brackets, not as an empty text, so a gap
        // can be seen on the screen. The result is the same in French and Italian.
        QTest::newRow("unknown key fr") << LanguageType::fr << "nope" << "[nope]";
        QTest::newRow("unknown key it") << LanguageType::it << "nope" << "[nope]";
        // The empty key gets no special treatment: the brackets simply enclose nothing.
        QTest::newRow("empty key") << LanguageType::en << "" << "[]";
        QTest::newRow("key is case-sensitive") << LanguageType::en << "AppTitle" << "[AppTitle]";
        // tr() does not fill in placeholders. The text comes back with {n} in it, and putting the
        // number there is up to the caller.
        QTest::newRow("placeholder untouched") << LanguageType::en << "containsRows" << "{n} rows";
        QTest::newRow("placeholder untouched it") << LanguageType::it << "containsRows" << "{n} voci";
        QTest::newRow("formula full fr") << LanguageType::fr << calcKey(QStringLiteral("wall_area"))
                                         << "Surface des murs";
        // The short form has a text of its own, "Count", where the full form of the same formula
        // reads "Count only (n)".
        QTest::newRow("formula short en") << LanguageType::en << calcAbbrKey(QStringLiteral("count"))
                                          << "Count";
        // The formula texts are filed under the stored spelling wall_area. calcKey() adds its
        // prefix without converting the name, so wallArea leads to a key that does not exist.
        QTest::newRow("formula by value name") << LanguageType::en << calcKey(QStringLiteral("wallArea"))
                                               << "[calc_wallArea]";
        QTest::newRow("italian cancel") << LanguageType::it << "cancel" << "Annulla";
    }
    void lookup()
    {
        QFETCH(LanguageType, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(Translations(language).tr(key), expected);
    }

    void missingKeyDoesNotBorrowAnotherLanguage()
    {
        // A copy, so removing an entry here does not touch the shared table the other tests read.
        TranslationMap partial = tableMap(QStringLiteral("it"));
        partial.remove(QStringLiteral("cancel"));
        const Translations t(partial);
        // English and French both have a text for this key, yet neither is used. A key missing
        // from one language shows in brackets, just like a key that exists nowhere.
        QCOMPARE(t.tr(QStringLiteral("cancel")), QStringLiteral("[cancel]"));
        // The rest of the map still answers, so the gap stays limited to the one key.
        QCOMPARE(t.tr(QStringLiteral("confirm")), QStringLiteral("Conferma"));
    }

    void unknownLanguageCodeUsesEnglish_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("de") << "de";
        QTest::newRow("empty") << "";
        // Codes are compared exactly. This row expects English because EN is an unknown code, not
        // because it is recognised as en.
        QTest::newRow("upper-case EN") << "EN";
    }
    void unknownLanguageCodeUsesEnglish()
    {
        QFETCH(QString, code);
        const Translations t = Translations::forCode(code);
        QCOMPARE(t.tr(QStringLiteral("cancel")), QStringLiteral("Cancel"));
        // One matching text could be chance, so the whole map is compared. Falling back means
        // taking the complete English map, in contrast to a missing key, which borrows nothing.
        QVERIFY(t.map() == tableMap(QStringLiteral("en")));
    }

    void knownCodesUseTheirOwnMap()
    {
        QCOMPARE(Translations::forCode(QStringLiteral("fr")).tr(QStringLiteral("cancel")), QStringLiteral("Annuler"));
        QCOMPARE(Translations::forCode(QStringLiteral("it")).tr(QStringLiteral("cancel")), QStringLiteral("Annulla"));
        // The enum and the code string have to lead to the same map.
        QVERIFY(Translations(LanguageType::it).map() == tableMap(QStringLiteral("it")));
    }

    void loaderKeepsTextsExactly()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Holds what a loader could easily damage: no-break and narrow no-break spaces,
        // typographic quotes, an emoji that takes two QChars, and a quote and a line break that
        // have to be escaped in JSON.
        const QString text = QStringLiteral("Aperçu\u00A0: l’«\u202Fessai\u202F» › 10\u00A0% — {n} 😀 \"quoted\"\n2nd line");
        QByteArray escaped = text.toUtf8();
        // The text contains no backslash of its own, so escaping the quote and the line break is
        // enough to make it valid JSON. The other characters go in as plain UTF-8.
        escaped.replace("\"", "\\\"").replace("\n", "\\n");
        const QByteArray json = "{\n  \"k\": \"" + escaped + "\"\n}\n";
        writeFile(dir.filePath(QStringLiteral("xx.json")), json);
        QString error;
        const auto map = loadTranslationFile(dir.filePath(QStringLiteral("xx.json")), &error);
        QVERIFY2(map.has_value(), qPrintable(error));
        QCOMPARE(map->size(), 1);
        // The comparison is exact, so a space that was normalised or trimmed on the way would fail
        // here although it looks the same on the screen.
        QCOMPARE(map->value(QStringLiteral("k")), text);
    }

    void loaderRefusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // A null array means that no file is written at all, as opposed to an empty one. The empty
        // reason is contained in any message, so this row checks just that the message begins with
        // the path.
        QTest::newRow("missing file") << QByteArray() << "";
        // A comma before the closing brace is not allowed in JSON. For broken syntax the message
        // has to say at which offset reading stopped.
        QTest::newRow("broken json") << QByteArray("{\"a\": \"b\",}") << "offset";
        QTest::newRow("truncated") << QByteArray("{\"a\": \"b\"") << "offset";
        QTest::newRow("array") << QByteArray("[\"a\"]") << "not a JSON object";
        // One valid entry does not rescue the file: a single value that is not a text makes the
        // loader refuse the whole of it, and the message names the key.
        QTest::newRow("number value") << QByteArray("{\"a\": \"b\", \"c\": 1}") << "\"c\" is not a text";
        QTest::newRow("null value") << QByteArray("{\"a\": null}") << "\"a\" is not a text";
        QTest::newRow("nested object") << QByteArray("{\"a\": {\"en\": \"b\"}}") << "\"a\" is not a text";
    }
    void loaderRefusesBadFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("xx.json"));
        // isNull() and not isEmpty(), because the question is whether the file should exist, not
        // whether it has content.
        if (!content.isNull())
            writeFile(path, content);
        QString error;
        QVERIFY(!loadTranslationFile(path, &error).has_value());
        // The path comes first in the message, so that a list of errors from several files shows
        // which one each belongs to.
        QVERIFY2(error.startsWith(path + QStringLiteral(": ")), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void tableReportsLanguagesThatDidNotLoad()
    {
        QTemporaryDir dir;
        // Three languages are requested below and three cases prepared: en is valid, fr has no
        // file, and it has a number where a text belongs.
        writeFile(dir.filePath(QStringLiteral("en.json")), "{\"cancel\": \"Cancel\"}");
        writeFile(dir.filePath(QStringLiteral("it.json")), "{\"cancel\": 5}");
        // Builds a separate table from the folder, so the faulty files do not reach the shared
        // instance.
        const TranslationTable table =
            TranslationTable::loadFrom(dir.path(), {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("it")});
        // The languages that failed are left out, and the good one stays usable.
        QCOMPARE(table.codes(), QStringList{QStringLiteral("en")});
        QCOMPARE(table.errors().size(), 2);
        // The errors follow the order in which the languages were requested: fr at index 0 and it
        // at index 1.
        QVERIFY(table.errors().at(0).contains(QStringLiteral("fr.json")));
        QVERIFY(table.errors().at(1).contains(QStringLiteral("it.json")));
        // A language that did not load is absent, not present with an empty map. Callers of find()
        // have to expect a null pointer.
        QVERIFY(table.find(QStringLiteral("fr")) == nullptr);
        QCOMPARE(table.find(QStringLiteral("en"))->value(QStringLiteral("cancel")), QStringLiteral("Cancel"));
    }

    void languageStartsFrenchAndIsKeptInMemoryOnly()
    {
        {
            // The inner block destroys this notifier before the next one is created, which
            // imitates closing and restarting the application.
            LanguageNotifier language;
            QCOMPARE(languageCode(language.state()), QStringLiteral("fr"));
            QSignalSpy spy(&language, &StateHolderBase::changed);
            language.setLanguage(LanguageType::it);
            QCOMPARE(languageCode(language.state()), QStringLiteral("it"));
            QCOMPARE(spy.count(), 1);
            // Setting the language that is already in force sends no signal. The count stays at 1
            // here and reaches 2 only with the change to English.
            language.setLanguage(LanguageType::it);
            QCOMPARE(spy.count(), 1);
            language.setLanguage(LanguageType::en);
            QCOMPARE(spy.count(), 2);
        }
        // A new start knows nothing of the earlier choice.
        LanguageNotifier next;
        // English was the last choice before the block ended. French here shows that nothing
        // carried it over.
        QCOMPARE(languageCode(next.state()), QStringLiteral("fr"));
    }

    void translationsFollowTheLanguage()
    {
        LanguageNotifier language;
        // Built over the notifier and declared after it, so it is destroyed first.
        TranslationsProvider translations(language);
        QCOMPARE(translations.state().tr(QStringLiteral("navHome")), QStringLiteral("Accueil"));

        QStringList seen;
        // The text is read inside the slot on purpose. It proves that the new translations are
        // already in place when the signal goes out; if the signal came first, the slot would
        // still see the French text.
        connect(&translations, &StateHolderBase::changed, this,
                [&] { seen << translations.state().tr(QStringLiteral("navBack")); });
        language.setLanguage(LanguageType::it);
        // The repeated choice must not reach the listeners, which is why `seen` ends up with two
        // entries for three calls.
        language.setLanguage(LanguageType::it);
        language.setLanguage(LanguageType::en);
        QCOMPARE(seen, (QStringList{QStringLiteral("Indietro"), QStringLiteral("Back")}));
        QVERIFY(translations.state().map() == tableMap(QStringLiteral("en")));
    }

    void scannerFindsLiteralLookups()
    {
        QTemporaryDir root;
        writeFile(root.filePath(QStringLiteral("core/screen.cpp")),
                  "#include \"core/translations.h\"\n"
                  "void f(const qd::Translations& t, const QString& key) {\n"
                  "    auto a = t.tr(QStringLiteral(\"appTitle\"));\n"
                  "    auto b = t.tr(u\"cancel\"_s);\n"
                  "    auto c = t.tr(\n"
                  "        \"noSuchKey\");\n"
                  "    // t.tr(QStringLiteral(\"inLineComment\"));\n"
                  "    /* t.tr(\"inBlockComment\");\n"
                  "       t.tr(\"stillInBlock\"); */\n"
                  "    auto d = t.tr(QStringLiteral(\"calc_\") + key);\n"
                  "    auto e = str(\"notALookup\");\n"
                  "    auto g = QStringLiteral(\"http://example.com\"); auto h = t.tr(\"rows\");\n"
                  "}\n");
        // Tries the third spelling, the .h suffix and a nested folder at the same time.
        writeFile(root.filePath(QStringLiteral("store/deep/more.h")),
                  "inline QString g(const qd::Translations& t) { return t.tr(QLatin1String(\"deleteProject\")); }\n");
        // Lies in a folder that is not in kSourceFolders. It must show up neither in the file
        // count nor among the keys.
        writeFile(root.filePath(QStringLiteral("tests/ignored.cpp")), "auto x = t.tr(\"notScanned\");\n");

        int files = 0;
        const QList<Lookup> found = scanSources(root.path(), &files);
        QCOMPARE(files, 2);
        QStringList keys;
        for (const Lookup& l : found)
            keys << l.key + QLatin1Char('@') + l.where;
        // The iterator gives no fixed order for files, so the results are sorted before they are
        // compared.
        keys.sort();
        QCOMPARE(keys, (QStringList{QStringLiteral("appTitle@core/screen.cpp:3"),
                                    QStringLiteral("cancel@core/screen.cpp:4"),
                                    QStringLiteral("deleteProject@store/deep/more.h:1"),
                                    QStringLiteral("noSuchKey@core/screen.cpp:5"),
                                    QStringLiteral("rows@core/screen.cpp:12")}));
    }

    void everyLookedUpKeyExists()
    {
        // The folder is compiled in through a macro, so the test needs the source tree in the same
        // place when it runs.
        const QString root = QStringLiteral(QT_TESTCASE_SOURCEDIR "/..");
        // Confirms that the root is the right one before scanning. With a wrong path the scan
        // would find no lookups, and the list of missing keys would be empty for the wrong reason.
        QVERIFY2(QFileInfo::exists(QDir(root).filePath(QStringLiteral("core/translations.h"))),
                 qPrintable(root));
        int files = 0;
        const QList<Lookup> found = scanSources(root, &files);
        QVERIFY(files > 0);
        QStringList missing;
        for (const QString& code : kLanguages) {
            const TranslationMap& map = tableMap(code);
            // The same lookup is checked against each language, so a key absent from all three is
            // reported three times, each time with its file and line.
            for (const Lookup& l : found)
                if (!map.contains(l.key))
                    missing << QStringLiteral("%1 \"%2\" (%3)").arg(code, l.key, l.where);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"

