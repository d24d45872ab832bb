// Enter and Return in the application's in-window dialogs: every dialog
// with a primary action answers it, whichever one-line field has the focus;
// a multi-line field keeps Enter for its new line; a list of choices has no
// primary action and stays open.

#include "core/app_container.h"
#include "core/platform/file_dialogs.h"
#include "core/translations.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/style.h"
#include "documents/boq_import_dialog.h"
#include "documents/email_dialog.h"
#include "followup/contract_dialogs.h"
#include "followup/sal_panel.h"
#include "pricing/article_editor.h"
#include "pricing/margin_tax_bar.h"
#include "pricing/price_list_browser.h"
#include "store/catalog/catalog_notifiers.h"
#include "store/catalog/catalog_repositories.h"
#include "store/drafts/drafts_wiring.h"
#include "store/lists_wiring.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/rows_wiring.h"
#include "tests/store/tst_wiring_support.h"
#include "boq/photo_viewer.h"
#include "boq/row_template_commands.h"
#include "boq/text_prompt.h"
#include "projects/project_dialogs.h"
#include "projects/signature_capture.h"
#include "tests/projects/data_form_rig.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using namespace qd;

namespace {

// What a row expects of one press of Return. The rows that expect an answer or a press also name
// their primary button, because those branches of the test read its press counter.
enum class Outcome {
    answers,        // the dialog closes with the primary action's answer
    pressesPrimary, // the primary button is pressed once (its action may keep the dialog open)
    staysOpen,      // nothing is pressed and the dialog stays
};

// What a row leaves open: the window, the running flows and what they need.
struct Scene {
    // Declared first and so destroyed last: the window outlives the tasks and objects in kept.
    std::unique_ptr<QWidget> ownWindow;
    QWidget* window = nullptr; // the plain window, or a screen rig's
    // The element type is erased, so tasks with different results, rigs and stores fit in one
    // list. Each shared pointer still remembers how to destroy its real type.
    std::vector<std::shared_ptr<void>> kept;
    QString field;   // focused before Enter; empty: the dialog itself
    QString primary; // the button Enter must press; empty: none
    // Runs once the dialog is shown, before Enter (typing a required text).
    std::function<void(QWidget* dialog)> prepare;

    // Holds a dialog's running task. The opener returns while the dialog is still waiting for its
    // answer, so a local task would be gone before Return is pressed. A task can only be moved,
    // hence the by-value parameter.
    template <typename T>
    void keep(QCoro::Task<T> task)
    {
        kept.push_back(std::make_shared<QCoro::Task<T>>(std::move(task)));
    }
    // Moves an object into the scene and hands back a plain pointer, which stays valid until the
    // scene ends. Openers use it for whatever a dialog or a callback goes on using after the
    // opener has returned.
    template <typename T>
    T* own(std::unique_ptr<T> object)
    {
        std::shared_ptr<T> shared(std::move(object));
        kept.push_back(shared);
        return shared.get();
    }
};

using Opener = std::function<void(Scene&)>;

Translations english()
{
    return Translations(LanguageType::en);
}

// Stands in for the system's file dialogs and at once reports that no file was chosen. A native
// dialog would hold up the run waiting for a user.
class NoFileDialogs final : public FileDialogs {
public:
    int asked = 0;
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override
    {
        ++asked;
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

// Lets pending work finish between two steps of a test. Handling one event can post others, such
// as a resumed task or a deleteLater(), so a single round might stop halfway; four are made.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        // processEvents() called outside a running event loop leaves deferred deletions waiting,
        // so they are sent by hand. The null receiver means those of all objects. Without this,
        // closed dialogs would linger and findChild() could return them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The personal price list over a store of its own, shown as the grid shows
// it: a dialog card.
PriceListBrowser* openPriceList(Scene& s, const QList<CatalogItem>& items)
{
    // The scene owns the store, because the browser receives its container and is still on screen
    // when this function returns.
    auto* store = s.own(std::make_unique<test::StoreContainer>());
    store->container.registerFactory<LanguageNotifier>([](AppContainer&) { return std::make_unique<LanguageNotifier>(); });
    store->container.registerFactory<TranslationsProvider>(
        [](AppContainer& c) { return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()); });
    registerRowsStore(store->container);
    registerListsAndBillingStore(store->container);
    registerDraftsStore(store->container);
    // Clears whatever the new store may already list, so the browser shows exactly the given
    // items. The "empty" row depends on this.
    store->db().exec(QStringLiteral("DELETE FROM price_list_items"));
    for (const CatalogItem& item : items)
        store->get<CatalogRepository>().insertItem(item);
    store->get<ProjectConfigNotifier>().save(test::project(QStringLiteral("p1"), CurrencyType::eur));
    settle();
    // The items were inserted through the repository, so the notifier is told to read them again
    // before the browser is built on it.
    store->get<CatalogItemsNotifier>().reload();
    auto* browser = new PriceListBrowser(store->container, {});
    s.keep(ui::showOverlayDialog(s.window, browser));
    settle();
    return browser;
}

// Used by the first data row and again by enterStaysInTheDialog, which checks the answer itself.
ConfirmDialogSpec createNewWarning(const Translations& t)
{
    // The home screen's question before a second project is started.
    return {t.tr(QStringLiteral("createNewWarningTitle")), t.tr(QStringLiteral("createNewWarningContent")),
            t.tr(QStringLiteral("cancel")), t.tr(QStringLiteral("confirm")), std::nullopt, false};
}

// Fills a one-line field found by its object name, which also serves as the failure message. A
// failed QVERIFY2 leaves only this helper: the test is marked as failed, but the caller runs on.
void typeIn(QWidget* dialog, const char* name, const QString& text)
{
    auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(field, name);
    field->setText(text);
}

// A page that would act on the keys that reach it.
class KeyRecordingWindow : public QWidget {
public:
    QList<int> keys;

protected:
    // Qt passes a key event that a child widget ignores on to its parent. A key listed here has
    // therefore escaped from the dialog above.
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

} // namespace

// Lets the openers and outcomes be stored in QTest's data table, which works through Qt's
// meta-types.
Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Outcome)

class TestDialogEnter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void enterAnswersThePrimaryAction_data()
    {
        // The rows wrap their lambdas in Opener explicitly, because QTest checks the type of each
        // value against its column and a bare lambda has a type of its own.
        QTest::addColumn<Opener>("open");
        QTest::addColumn<Outcome>("outcome");
        // The openers run in the test function, after this one has returned, so they capture the
        // translations by value.
        const Translations t = english();

        // projects
        QTest::newRow("new project while one is in progress") << Opener([t](Scene& s) {
            s.keep(ConfirmDialog::ask(s.window, createNewWarning(t)));
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("login required") << Opener([t](Scene& s) {
            s.keep(LoginRequiredDialog::ask(s.window, t));
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("delete project") << Opener([t](Scene& s) {
            s.keep(DeleteProjectDialog::ask(s.window, t));
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("duplicate project (choices)") << Opener([t](Scene& s) {
            // No primary is set for a list of choices. The test then requires the dialog to report
            // no primary button, besides staying open.
            s.keep(DuplicateProjectDialog::ask(s.window, t));
        }) << Outcome::staysOpen;
        QTest::newRow("e-mail attachments (choices)") << Opener([t](Scene& s) {
            s.keep(EmailAttachmentTypeDialog::ask(s.window, t));
        }) << Outcome::staysOpen;
        QTest::newRow("project date picker") << Opener([](Scene& s) {
            auto* rig = s.own(std::make_unique<test::DataFormRig>());
            ProjectDataForm* form = rig->pushForm(rig->storedDraft());
            QTest::mouseClick(form->findChild<QWidget*>(QStringLiteral("projectDateField")), Qt::LeftButton);
            // This dialog opens in the rig's window, so the scene is pointed there in place of the
            // plain window. The form starts the picker itself, which leaves no task to keep.
            s.window = &rig->window;
            s.primary = QStringLiteral("datePickerConfirm");
        }) << Outcome::answers;
        QTest::newRow("signature") << Opener([](Scene& s) {
            s.keep(showSignatureDialog(s.window, SignatureTexts{QStringLiteral("Signature"), QStringLiteral("Clear"),
                                                                      QStringLiteral("Sign here"), QStringLiteral("Load"),
                                                                      QStringLiteral("Photo"), QStringLiteral("Cancel"),
                                                                      QStringLiteral("Confirm")}));
            s.prepare = [](QWidget* d) {
                // Confirm waits for a stroke.
                QWidget* pad = d->findChild<QWidget*>(QStringLiteral("signaturePad"));
                QVERIFY(pad);
                // Draws a stroke from (20, 20) in steps of 10 pixels. The height is 20 + x / 4 in
                // whole numbers, so x = 30 gives 27 and x = 120 gives 50, the point where the
                // button is released.
                QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 20));
                for (int x = 30; x <= 120; x += 10)
                    QTest::mouseMove(pad, QPoint(x, 20 + x / 4));
                QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(120, 50));
            };
            s.primary = QStringLiteral("signatureConfirm");
        }) << Outcome::answers;

        // bill of quantities
        QTest::newRow("text prompt") << Opener([](Scene& s) {
            // Nothing is typed in this row, so the prompt must accept Enter just as it opens.
            s.keep(askText(s.window, TextPromptSpec{QStringLiteral("prompt"), QStringLiteral("Name"), {},
                                                          QStringLiteral("Zone A"), QStringLiteral("Cancel"),
                                                          QStringLiteral("OK")}));
            s.field = QStringLiteral("promptField");
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("save as template") << Opener([t](Scene& s) {
            s.keep(showSaveTemplateDialog(s.window, t));
            s.prepare = [](QWidget* d) {
                if (auto* field = d->findChild<QLineEdit*>())
                    field->setText(QStringLiteral("Salle de bain"));
            };
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("delete template") << Opener([t](Scene& s) {
            s.keep(confirmDeleteTemplate(s.window, t, QStringLiteral("Cuisine & bains")));
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("template picker (choices)") << Opener([t](Scene& s) {
            s.keep(showTemplatePicker(s.window, t, {ProjectTemplate{QStringLiteral("t1"), QStringLiteral("Cuisine"), 3}},
                                      [](QWidget*, ProjectTemplate) -> QCoro::Task<bool> { co_return false; }));
        }) << Outcome::staysOpen;
        QTest::newRow("photo viewer") << Opener([](Scene& s) {
            s.keep(showPhotoViewer(s.window, {RowPhoto{QStringLiteral("ph1"), QStringLiteral("r1"),
                                                             QStringLiteral("/nonexistent/p.jpg"), QString(), {}}},
                                   0));
        }) << Outcome::staysOpen;

        // pricing
        QTest::newRow("price list, empty (search field)") << Opener([](Scene& s) {
            // The primary stays unset, so the test also requires primaryButton() to be null
            // although the empty list shows a filled button.
            openPriceList(s, {});
            s.prepare = [](QWidget* d) {
                // The empty list offers a filled button; it is no answer of the dialog.
                QVERIFY(d->findChild<QPushButton*>(QStringLiteral("priceListEmptyButton")));
            };
            s.field = QStringLiteral("priceListSearchField");
        }) << Outcome::staysOpen;
        QTest::newRow("price list: delete an article") << Opener([](Scene& s) {
            CatalogItem item;
            item.id = QStringLiteral("a1");
            item.name = QStringLiteral("Béton dosé à 350 kg");
            item.description = item.name;
            item.unitPrice = 120;
            item.category = ItemCategory::structure;
            item.catalogId = QStringLiteral("default_catalog");
            PriceListBrowser* browser = openPriceList(s, {item});
            // Sends real key presses, as a user would, instead of setting the text.
            QTest::keyClicks(browser->findChild<QLineEdit*>(QStringLiteral("priceListSearchField")), QStringLiteral("350 kg"));
            // The filtered list may appear some time after the typing, so this polls for the
            // article's menu button rather than looking once.
            QTRY_VERIFY(browser->findChild<QToolButton*>(QStringLiteral("articleMenu")));
            // Triggers the menu's action directly. Opening the menu on screen could block the test
            // until it closes.
            browser->findChild<QToolButton*>(QStringLiteral("articleMenu"))
                ->findChild<QMenu*>()
                ->findChild<QAction*>(QStringLiteral("delete"))
                ->trigger();
            // This button belongs to the confirmation, which lies over the price list. Two dialogs
            // are then open, and the test takes the last one.
            s.primary = QStringLiteral("deleteArticleConfirm");
        }) << Outcome::answers;
        QTest::newRow("price list: new folder (choices)") << Opener([](Scene& s) {
            PriceListBrowser* browser = openPriceList(s, {});
            QTest::mouseClick(browser->findChild<QPushButton*>(QStringLiteral("priceListHeaderAction")), Qt::LeftButton);
        }) << Outcome::staysOpen;
        QTest::newRow("article editor") << Opener([t](Scene& s) {
            CatalogItem item;
            item.name = QStringLiteral("Béton dosé à 350 kg/m³");
            s.keep(showArticleEditor(s.window, item, false, CurrencyType::eur, t));
            s.field = QStringLiteral("articlePriceField");
            s.primary = QStringLiteral("saveArticleButton");
        }) << Outcome::answers;
        QTest::newRow("margin and tax") << Opener([](Scene& s) {
            // The translations provider is built on the notifier and the dialog uses the provider,
            // so the scene keeps both.
            auto* language = s.own(std::make_unique<LanguageNotifier>());
            auto* translations = s.own(std::make_unique<TranslationsProvider>(*language));
            s.keep(showMarginTaxDialog(s.window, *translations, 10, 0));
            s.field = QStringLiteral("marginField");
            s.primary = QStringLiteral("confirmButton");
        }) << Outcome::answers;

        // follow-up
        QTest::newRow("confirmation") << Opener([](Scene& s) {
            s.keep(showConfirmDialog(s.window, QStringLiteral("Delete"), QStringLiteral("Sure?")));
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("new price") << Opener([t](Scene& s) {
            s.keep(showNewPriceDialog(s.window, t, CurrencyType::eur));
            // The description is filled in first, and the focus then goes to the price: Enter must
            // work from a field other than the one just typed in.
            s.prepare = [](QWidget* d) { typeIn(d, "newPriceDescription", QStringLiteral("Enduit de façade")); };
            s.field = QStringLiteral("newPriceUnitPrice");
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("approved quantity") << Opener([t](Scene& s) {
            VariantItem variant;
            variant.description = QStringLiteral("Carrelage");
            variant.baselineQuantity = 12;
            s.keep(showApprovedQuantityDialog(s.window, t, variant));
            s.field = QStringLiteral("approvedQuantityField");
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("add a revision") << Opener([t](Scene& s) {
            s.keep(showAddRevisionDialog(s.window, t, CurrencyType::eur));
            s.prepare = [](QWidget* d) {
                typeIn(d, "revisionDescription", QStringLiteral("Acier HA"));
                // The price is written with a comma although the default locale is British. The
                // row expects the dialog to accept it.
                typeIn(d, "revisionContractPrice", QStringLiteral("1,20"));
            };
            s.field = QStringLiteral("revisionContractPrice");
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("add a revision without description") << Opener([t](Scene& s) {
            s.keep(showAddRevisionDialog(s.window, t, CurrencyType::eur));
            // No description is typed, so the row asks only for a single press of the button and
            // leaves open whether the dialog closes.
            s.field = QStringLiteral("revisionQuantity");
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::pressesPrimary;
        QTest::newRow("economic summary settings") << Opener([t](Scene& s) {
            s.keep(showEconomicSummarySettingsDialog(s.window, t, CurrencyType::eur, EconomicSummary{}));
            s.field = QStringLiteral("qeVatField");
            s.primary = QStringLiteral("dialogConfirm");
        }) << Outcome::answers;
        QTest::newRow("billing period") << Opener([t](Scene& s) {
            // The fixed date and time keep the proposed period independent of the day the test
            // runs.
            s.keep(showSalPeriodDialog(s.window, t, LanguageType::en, CurrencyType::eur, {}, 1000,
                                       QDateTime(QDate(2025, 3, 10), QTime(9, 0))));
            s.field = QStringLiteral("salDiscountField");
            s.primary = QStringLiteral("salConfirm");
        }) << Outcome::answers;
        QTest::newRow("billing period, date field") << Opener([t](Scene& s) {
            s.keep(showSalPeriodDialog(s.window, t, LanguageType::en, CurrencyType::eur, {}, 1000,
                                       QDateTime(QDate(2025, 3, 10), QTime(9, 0))));
            // A date edit finishes its own editing on Enter and then ignores the key event, so the
            // key can still travel on to the dialog.
            s.field = QStringLiteral("salPeriodStart");
            s.primary = QStringLiteral("salConfirm");
        }) << Outcome::answers;

        // documents
        QTest::newRow("e-mail") << Opener([](Scene& s) {
            // The callback below captures this plain pointer. The scene owns the folder, which is
            // deleted from disk with it.
            auto* outbox = s.own(std::make_unique<QTemporaryDir>());
            QuotePdfInput input;
            input.translations = Translations(LanguageType::fr);
            input.config.clientName = QStringLiteral("Dupont & Fils");
            s.keep(showEmailDialog(
                s.window, EmailAttachmentType::excel, input, [outbox] { return outbox->path(); },
                [](QString, QString, QString, QStringList) -> QCoro::Task<MailHandoffMode> {
                    // Takes the place of the handoff to a mail program: it reports success and
                    // sends nothing.
                    co_return MailHandoffMode::mailApp;
                }));
            s.prepare = [](QWidget* d) {
                auto* dialog = d->findChild<EmailDialog*>();
                QVERIFY(dialog);
                // The dialog prepares its attachment first. The wait keeps events running for up
                // to 30 seconds (30000 ms) and ends as soon as the preparation does; an error is
                // then reported with its own text.
                QVERIFY(QTest::qWaitFor([dialog] { return !dialog->isPreparing(); }, 30000));
                QVERIFY2(!dialog->error(), qPrintable(dialog->error().value_or(QString())));
                typeIn(d, "emailRecipient", QStringLiteral("chantier@exemple.fr"));
            };
            s.field = QStringLiteral("emailRecipient");
            s.primary = QStringLiteral("emailSendButton");
        }) << Outcome::answers;
        QTest::newRow("bill-of-quantities import") << Opener([](Scene& s) {
            auto* container = s.own(std::make_unique<AppContainer>());
            auto language = std::make_unique<LanguageNotifier>();
            // The provider refers to the notifier object itself. Moving the unique_ptr into the
            // container afterwards transfers ownership but leaves the object where it is, so the
            // reference stays valid. It must be built before that move, while the local pointer
            // still holds the notifier.
            auto translations = std::make_unique<TranslationsProvider>(*language);
            container->set<LanguageNotifier>(std::move(language));
            container->set<TranslationsProvider>(std::move(translations));
            container->set<FileDialogs>(std::make_unique<NoFileDialogs>());
            // With no file chosen the import has nothing to go on with, so this row counts the
            // press and expects no answer.
            s.keep(ui::showOverlayDialog(s.window, new BoqImportDialog(*container)));
            s.primary = QStringLiteral("importSelectFile");
        }) << Outcome::pressesPrimary;
    }

    // Runs one row: opens the dialog, prepares it, sets the focus, checks which button the dialog
    // calls primary, attaches the spies and presses Return once. The spies must exist before the
    // key is sent, or they would miss its signals.
    void enterAnswersThePrimaryAction()
    {
        QFETCH(Opener, open);
        QFETCH(Outcome, outcome);
        Scene scene;
        scene.ownWindow = std::make_unique<QWidget>();
        scene.window = scene.ownWindow.get();
        scene.window->resize(1280, 720);
        scene.window->show();
        // Focus and key handling need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(scene.window));
        open(scene);
        settle();
        // The dialog on top (a dialog may open over another).
        const QList<ui::OverlayDialog*> shown = scene.window->findChildren<ui::OverlayDialog*>();
        // last() may not be called on an empty list, so an opener that showed nothing has to fail
        // here.
        QVERIFY(!shown.isEmpty());
        ui::OverlayDialog* dialog = shown.last();
        // Comes before the focus is set, because typing or drawing in the dialog may move it.
        if (scene.prepare)
            scene.prepare(dialog);
        QWidget* target = dialog;
        // The search is skipped for an empty name, since a null name would match the first child
        // widget found.
        if (!scene.field.isEmpty())
            target = dialog->findChild<QWidget*>(scene.field);
        QVERIFY2(target, qPrintable(scene.field));
        target->setFocus(Qt::OtherFocusReason);
        settle();

        QPushButton* primary =
            scene.primary.isEmpty() ? nullptr : dialog->findChild<QPushButton*>(scene.primary);
        // Separates a button that was not found from a row that names none. Without it, a
        // misspelled name would give null and could match a dialog without a primary button.
        QVERIFY(scene.primary.isEmpty() || primary);
        // For a row without a primary, this compares with null.
        QCOMPARE(dialog->primaryButton(), primary);
        QSignalSpy answered(dialog, &ui::OverlayDialog::finished);
        // Stays null when the row names no button, so the staysOpen branch must not read it.
        std::unique_ptr<QSignalSpy> pressed;
        if (primary)
            // Pressed rather than clicked: a click handler may rebuild the
            // buttons before a late observer hears of it.
            pressed = std::make_unique<QSignalSpy>(primary, &QAbstractButton::pressed);

        QTest::keyClick(target, Qt::Key_Return);
        settle();

        switch (outcome) {
        case Outcome::answers:
            // settle() may have deleted the finished dialog by now, so this branch reads only the
            // spies, which keep their records.
            QCOMPARE(answered.count(), 1);
            // The signal carries the answer as a QVariant. An invalid one means the dialog was
            // closed without an answer, as finish({}) does further down.
            QVERIFY(answered.at(0).at(0).value<QVariant>().isValid());
            // A field that presses the button itself is not answered twice.
            QVERIFY(pressed->count() <= 1);
            break;
        case Outcome::pressesPrimary:
            QCOMPARE(pressed->count(), 1);
            break;
        case Outcome::staysOpen:
            QCOMPARE(answered.count(), 0);
            QVERIFY(!dialog->isFinished());
            break;
        }
    }

    // The keypad's Enter is Enter too; a multi-line field keeps it for its
    // new line; a focused plain button answers for itself.
    void enterKeys_data()
    {
        // The key is stored as a plain int and turned back into Qt::Key when it is sent. The notes
        // text is compared only in the row where the dialog stays open.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("notes");
        QTest::newRow("keypad enter in a field") << "salWithholdingField" << int(Qt::Key_Enter) << true << "";
        QTest::newRow("return in the notes") << "salNotesField" << int(Qt::Key_Return) << false << "\n";
        QTest::newRow("return on cancel") << "salCancel" << int(Qt::Key_Return) << false << "";
    }
    void enterKeys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, confirmed);
        QFETCH(QString, notes);
        QWidget window;
        window.resize(1280, 720);
        window.show();
        // Two levels tell three cases apart. The outer one is empty while the dialog is open; an
        // empty inner one means it was cancelled; a filled inner one holds the confirmed period.
        std::optional<std::optional<SalPeriodRequest>> got;
        auto task = showSalPeriodDialog(&window, english(), LanguageType::en, CurrencyType::eur, {}, 1000,
                                        QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
        // Stores the result when the dialog closes. The lambda writes to got by reference, so got
        // is declared before both tasks and outlives them.
        auto then = task.then([&got](std::optional<SalPeriodRequest> r) { got = r; });
        settle();
        auto* dialog = window.findChild<ui::OverlayDialog*>();
        QVERIFY(dialog);
        QWidget* target = dialog->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        // The keypad's Enter arrives from a real keyboard with this modifier, so a check for "no
        // modifiers" in the dialog would wrongly reject it.
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        settle();
        if (confirmed) {
            QVERIFY(got.has_value() && got->has_value());
        } else if (focus == QLatin1String("salCancel")) {
            QVERIFY(got.has_value() && !got->has_value());
        } else {
            // Return in the notes must do two things: leave the dialog unanswered and add exactly
            // one line break to the empty field.
            QVERIFY(!got.has_value());
            QCOMPARE(dialog->findChild<QPlainTextEdit*>(QStringLiteral("salNotesField"))->toPlainText(), notes);
        }
    }

    // A field whose Enter presses the primary button itself, which keeps the
    // dialog open (its input is refused): pressed once, not twice.
    void fieldThatPressesItselfIsNotAnsweredTwice()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* content = new QFrame;
        auto* field = new QLineEdit(content);
        auto* confirm = new QPushButton(QStringLiteral("OK"), content);
        // The frame has no layout, so the button is moved down to keep it from covering the field.
        confirm->move(0, 40);
        ui::setKind(confirm, ui::kind::filled);
        // click() also emits pressed(). If the dialog answered the same key as well, one Return
        // would count as 2.
        QObject::connect(field, &QLineEdit::returnPressed, confirm, &QPushButton::click);
        auto task = ui::showOverlayDialog(&window, content);
        settle();
        QSignalSpy pressed(confirm, &QAbstractButton::pressed);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        // Key clicks are delivered at once, so the count can be read without settle().
        QCOMPARE(pressed.count(), 1);
        // Nothing connected here closes the dialog, so a second Return must be answered again. The
        // count going from 1 to 2 shows that the guard against double presses does not swallow
        // later keys.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(pressed.count(), 2);
    }

    // Enter never reaches the page under the scrim, and a held key does not
    // confirm one dialog and then the next.
    void enterStaysInTheDialog()
    {
        KeyRecordingWindow window;
        window.resize(800, 600);
        window.show();
        auto list = DuplicateProjectDialog::ask(&window, english());
        settle();
        auto* dialog = window.findChild<ui::OverlayDialog*>();
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Return);
        settle();
        // This dialog has no primary button to press, yet it must still consume the key: an
        // ignored one would reach the window and be listed.
        QCOMPARE(window.keys, QList<int>());
        // Closes the list without an answer. It has to be deleted before the next search, which
        // takes the first overlay dialog it finds.
        dialog->finish({});
        settle();

        auto confirm = ConfirmDialog::ask(&window, createNewWarning(english()));
        settle();
        dialog = window.findChild<ui::OverlayDialog*>();
        QVERIFY(dialog);
        QSignalSpy answered(dialog, &ui::OverlayDialog::finished);
        // The last argument marks the event as an auto-repeat, which is what a held key sends.
        // QTest's key clicks are fresh presses, so the event is built and sent by hand.
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(dialog, &repeated);
        settle();
        QCOMPARE(answered.count(), 0);
        // A fresh press must still be accepted after the repeated one was refused, and its answer
        // must be the confirming one, true.
        QTest::keyClick(dialog, Qt::Key_Return);
        QCOMPARE(answered.count(), 1);
        QCOMPARE(answered.at(0).at(0).value<QVariant>(), QVariant(true));
    }
};

// Creates a QApplication, which the widgets need, and runs the test class. The class is declared
// in a source file, so its generated meta-object code is included below.
QTEST_MAIN(TestDialogEnter)
#include "tst_dialog_enter.moc"
