// Importing a bill of quantities from a file into the open project: the
// dialog's flow as the user drives it, the rows stored, and the step undone.

#include "core/app/app_theme.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/known_folders.h"
#include "core/translations.h"
#include "documents/boq_import_dialog.h"
#include "store/rows/computation_rows_notifier.h"
#include "tests/core/auth_test_helpers.h"
#include "tests/store/rows_test_fixture.h"
#include "tests/support/style_faults.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <numeric>

#include <zip.h>

using namespace qd;
using namespace qd::test;

namespace {

// The id under which the rig stores its rows and which it opens as the project, so the holder, the
// repository and the live ids all speak of the same rows.
const QString kProject = QStringLiteral("p1");

// Stands in for the system's file dialogs: nothing is shown, the reply is the one set beforehand,
// and what was asked for is recorded so that a test can check it.
class FakeFileDialogs final : public FileDialogs {
public:
    // Left empty, it plays a user who cancels the dialog. It keeps its value from one pick to the
    // next until a test changes it.
    std::optional<QString> answer;
    QStringList extensions;
    // Filled only through openFileIn, while extensions is filled by both ways of opening, because
    // openFileIn goes on to openFile. One pick through openFileIn therefore adds one entry to each
    // list.
    QStringList openedIn;
    std::optional<QString> openFile(QWidget*, const QString&, const QString& extension) override
    {
        extensions << extension;
        return answer;
    }
    std::optional<QString> openFileIn(QWidget* parent, const QString& title, const QString& extension,
                                      const QString& directory) override
    {
        openedIn << directory;
        return openFile(parent, title, extension);
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

// Writes the parts as a zip archive at path, replacing a file already there, and hands back the
// archive's bytes. The result is empty when the archive cannot be created or read again.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>>& parts, const QString& path)
{
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return {};
    // zip_source_buffer is told not to take over the memory (last argument 0) and libzip reads it
    // only in zip_close, so the bytes must live until then. The list may move its QByteArray
    // handles as it grows, but the character data they point to stays in place.
    QList<QByteArray> keep;
    for (const auto& [name, bytes] : parts) {
        keep.append(bytes);
        zip_file_add(z, name.toUtf8().constData(),
                     zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0),
                     ZIP_FL_OVERWRITE);
    }
    // The archive is put on disk here, so the file can be read back only after this call.
    zip_close(z);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A workbook whose sheets each hold the given rows (inline strings).
void writeWorkbook(const QString& path, const QList<std::pair<QString, QList<QStringList>>>& sheets)
{
    QByteArray workbook = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    QByteArray rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    QList<std::pair<QString, QByteArray>> parts;
    // The number i + 1 ties three places together: the second sheet gets sheetId 2 and rId2 in the
    // workbook, rId2 in the relationships, and its cells in worksheets/s2.xml. If one of them is
    // numbered differently, the sheet name no longer leads to its rows.
    for (int i = 0; i < sheets.size(); ++i) {
        workbook += QString::fromUtf8(R"(<sheet name="%1" sheetId="%2" r:id="rId%2"/>)").arg(sheets[i].first).arg(i + 1).toUtf8();
        rels += QString::fromUtf8(R"(<Relationship Id="rId%1" Target="worksheets/s%1.xml"/>)").arg(i + 1).toUtf8();
        QByteArray data = "<worksheet><sheetData>";
        for (int r = 0; r < sheets[i].second.size(); ++r) {
            data += "<row>";
            const QStringList& cells = sheets[i].second[r];
            // The cell reference is a letter and a row counted from 1: c = 1 and r = 2 give B3.
            // One letter is used, so a row may have at most 26 cells.
            for (int c = 0; c < cells.size(); ++c)
                data += QString::fromUtf8(R"(<c r="%1%2" t="inlineStr"><is><t>%3</t></is></c>)")
                            .arg(QChar(u'A' + c))
                            .arg(r + 1)
                            .arg(cells[c].toHtmlEscaped())
                            .toUtf8();
            data += "</row>";
        }
        // Relationship targets are relative to the xl folder, so "worksheets/s1.xml" above has to
        // be stored here as "xl/worksheets/s1.xml".
        parts.append({QStringLiteral("xl/worksheets/s%1.xml").arg(i + 1), data + "</sheetData></worksheet>"});
    }
    parts.append({QStringLiteral("xl/workbook.xml"), workbook + "</sheets></workbook>"});
    parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>"});
    zipOf(parts, path);
}

// A window with the import dialog over a project in a store of its own. The usual order is to
// write a file, open(), pick(), click, then answer(). Members are destroyed in reverse order, so
// the window and the widgets in it go before the container in rows that they work with.
struct Rig {
    RowsFixture rows;
    // Points to the fake owned by the container, so that a test can set the answer and read what
    // was recorded.
    FakeFileDialogs* dialogs = nullptr;
    QWidget window;
    // A child of window, which deletes it.
    QWidget* screen = nullptr;
    // Becomes null by itself when the dialog is destroyed; answer() relies on this to know whether
    // there is still something to wait for.
    QPointer<BoqImportDialog> dialog;
    // Receives the dialog's result. It stays unfinished while the dialog is open, which lets a
    // test check that a reading problem did not close it.
    std::shared_ptr<Outcome<std::optional<int>>> out = std::make_shared<Outcome<std::optional<int>>>();

    // The stored rows are named old1, old2 and so on and numbered from 1, so imported lines
    // continue from storedRows + 1: with two stored rows, the first import gets number 3.
    explicit Rig(int storedRows = 0)
    {
        auto& c = rows.container;
        c.set(std::make_unique<LanguageNotifier>());
        c.set(std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()));
        // The tests compare the texts on screen word for word in English, so the language must not
        // depend on the machine.
        c.get<LanguageNotifier>().setLanguage(LanguageType::en);
        QDir().mkpath(rows.dir.filePath(QStringLiteral("Documents")));
        c.set<KnownFolders>(std::make_unique<FixedKnownFolders>(rows.dir.filePath(QStringLiteral("Documents")),
                                                                rows.dir.filePath(QStringLiteral("Downloads")),
                                                                rows.dir.filePath(QStringLiteral("AppData"))));
        auto fake = std::make_unique<FakeFileDialogs>();
        // The plain pointer has to be taken before the move below leaves fake empty.
        dialogs = fake.get();
        c.set<FileDialogs>(std::move(fake));
        for (int i = 1; i <= storedRows; ++i)
            rows.store(makeRow(QStringLiteral("old%1").arg(i), kProject, i));
        // The rows are in the store and the project is chosen before loadRows, so the holder
        // starts out showing exactly the stored rows.
        rows.project().update(kProject);
        holder().loadRows();
        settle();
        window.resize(1000, 760);
        screen = new QWidget(&window);
        screen->resize(window.size());
        window.show();
    }

    ComputationRowsNotifier& holder() { return rows.container.get<ComputationRowsNotifier>(); }
    QString file(const QString& name) const { return rows.dir.filePath(name); }
    // The file is closed when f goes out of scope, so all bytes are on disk before a dialog is
    // told to read it. A failing QVERIFY marks the test as failed but leaves only this helper, not
    // the test that called it.
    void writeText(const QString& name, const QByteArray& bytes)
    {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Starts the dialog, with its later answer going to out, and looks it up in the window. The
    // result is null if no dialog came up, so the first test checks it before use.
    BoqImportDialog* open()
    {
        detail::capture(showBoqImportDialog(rows.container, screen), out);
        settle();
        dialog = window.findChild<BoqImportDialog*>();
        return dialog;
    }
    // The file is read on a worker: wait until the dialog shows what it read.
    void pick(BoqImportDialog* dialog, const QString& name)
    {
        // The reply has to be in place before the click, as the fake gives it out the moment it is
        // asked.
        dialogs->answer = file(name);
        // The spy is set up before the click so that no signal is missed. A signal that came
        // during the click is seen by count(); wait() alone would wait for a further one and time
        // out.
        QSignalSpy read(dialog, &BoqImportDialog::fileRead);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("importSelectFile")), Qt::LeftButton);
        QVERIFY(read.count() > 0 || read.wait(10000));
        settle();
    }
    // Reads a bill of 400 lines ("Ligne 1" to "Ligne 400") and starts its
    // import; the worker's rows come back only from the event loop.
    void startImportOf400Lines()
    {
        QString csv = QStringLiteral("Désignation;Unité;Prix;Qté\n");
        for (int i = 1; i <= 400; ++i)
            csv += QStringLiteral("Ligne %1;m2;%2;%3\n").arg(i).arg(i % 9).arg(i % 5 + 1);
        writeText(QStringLiteral("bill.csv"), csv.toUtf8());
        BoqImportDialog* d = open();
        pick(d, QStringLiteral("bill.csv"));
        // Returns straight after the click without running the event loop, so the caller can act
        // while the import is still under way.
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("importRows")), Qt::LeftButton);
    }
    std::optional<int> answer()
    {
        // The rows are written on a worker: the dialog answers, then closes,
        // from the event loop. Run a real one until it is gone (a bare wait
        // that deletes objects ahead of queued calls would drop its answer).
        if (dialog) {
            QSignalSpy closed(dialog.data(), &QObject::destroyed);
            closed.wait(10000);
        }
        // Seeing the dialog destroyed is not enough: the answer is what counts, and it may already
        // be there, in which case this returns at once.
        if (!QTest::qWaitFor([&] { return out->finished; }, 10000))
            qFatal("the dialog never answered");
        // Closing without an import and an outcome without a value both read as nullopt; a refused
        // import reads as 0 instead.
        return out->value.value_or(std::nullopt);
    }
    // Reads what the holder shows, in its order, and not the table; the tests check the table
    // separately.
    QStringList descriptions()
    {
        QStringList d;
        for (const ComputationRow& r : holder().state().rows)
            d << r.description;
        return d;
    }
};

// Searches the whole tree below root and gives null when nothing matches, so the tests use it for
// both presence and absence. The dialog swaps widgets as its state changes, so look a widget up
// again after each file read.
template <typename W>
W* child(QWidget* root, const char* name)
{
    return root->findChild<W*>(QString::fromLatin1(name));
}

// Prices use a decimal comma, which the semicolon separator leaves free. Line i has price i,5 and
// quantity 2i, so "Item 5" costs 5.5 and has a quantity of 10.
QByteArray tenRows()
{
    QByteArray csv = "Description;Unit;Price;Qty;Section\n";
    for (int i = 1; i <= 10; ++i)
        csv += QStringLiteral("Item %1;m2;%1,5;%2;masonry\n").arg(i).arg(i * 2).toUtf8();
    return csv;
}

} // namespace

// Each test that opens the dialog builds its own Rig, so rows, undo steps and window state do not
// carry over from one test to the next.
class TestBoqImportDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyAppTheme(false); }

    // The first three columns are what the file's line says; "manual" is the quantity the row must
    // keep as entered by hand, and "computed" the quantity worked out from the row.
    void rowFromLine_data()
    {
        QTest::addColumn<std::optional<double>>("length");
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<std::optional<double>>("quantity");
        QTest::addColumn<std::optional<double>>("manual");
        QTest::addColumn<double>("computed");
        const std::optional<double> none;
        // 2 x 3 is already 6, so no manual quantity is kept and the row goes on following its
        // dimensions.
        QTest::newRow("volume gives the quantity") << std::optional(2.0) << std::optional(3.0) << std::optional(6.0)
                                                   << none << 6.0;
        // The dimensions give 6 but the file says 7: the file wins, and 7 is kept as the manual
        // quantity.
        QTest::newRow("quantity above the volume") << std::optional(2.0) << std::optional(3.0)
                                                   << std::optional(7.0) << std::optional(7.0) << 7.0;
        QTest::newRow("quantity alone") << none << none << std::optional(5.0) << std::optional(5.0) << 5.0;
        // A row without dimensions counts as 1 anyway, so a quantity of 1 needs no manual value.
        QTest::newRow("quantity exactly 1") << none << none << std::optional(1.0) << none << 1.0;
        // A missing dimension does not bring the result to zero: length 4 alone gives 4.
        QTest::newRow("no quantity") << std::optional(4.0) << none << none << none << 4.0;
    }
    void rowFromLine()
    {
        QFETCH(std::optional<double>, length);
        QFETCH(std::optional<double>, width);
        QFETCH(std::optional<double>, quantity);
        QFETCH(std::optional<double>, manual);
        QFETCH(double, computed);
        BoqImportRow line;
        line.description = QStringLiteral("Wall");
        line.length = length;
        line.width = width;
        line.quantity = quantity;
        line.unitPrice = 12.5;
        line.unit = UnitType::ml;
        line.section = QStringLiteral("masonry");
        const ComputationRow row = rowFromImport(line);
        QCOMPARE(row.manualQuantity, manual);
        QCOMPARE(computeRowQuantity(row), computed);
        QCOMPARE(row.length, length);
        QCOMPARE(row.width, width);
        // The line carries no category; an imported row is given this one.
        QCOMPARE(row.category, CategoryType::newConstruction);
        QCOMPARE(row.rowUnitType, UnitType::ml);
        QCOMPARE(row.sectionName, QStringLiteral("masonry"));
        QCOMPARE(row.unitPrice, 12.5);
        QCOMPARE(row.customNote, std::nullopt); // empty notes give none
        line.notes = QStringLiteral("see plan");
        QCOMPARE(rowFromImport(line).customNote, std::optional<QString>(QStringLiteral("see plan")));
    }

    // The name matches in any case and the first match in the workbook's order wins, so "CALCUL"
    // is taken before the later "calcul". Without a match the first sheet is used.
    void preferredSheetIsCalcul()
    {
        QCOMPARE(preferredSheet({"Garde", "CALCUL", "calcul"}), QStringLiteral("CALCUL"));
        QCOMPARE(preferredSheet({"Garde", "Devis"}), QStringLiteral("Garde"));
    }

    void emptyStateThenSelectionAndImport()
    {
        Rig rig(2);
        rig.writeText(QStringLiteral("bill.csv"), tenRows());
        BoqImportDialog* dialog = rig.open();
        QVERIFY(dialog);
        QVERIFY2(styleFaults(dialog).isEmpty(), qPrintable(styleFaults(dialog).join('\n')));
        QCOMPARE(child<QLabel>(dialog, "importFormats")->text(),
                 QStringLiteral("Supported: .csv, .tsv (semicolon or comma separated) • XLSX"));
        // Before a file is read the import button does not exist at all, rather than being
        // disabled.
        QVERIFY(!child<QPushButton>(dialog, "importRows"));

        rig.pick(dialog, QStringLiteral("bill.csv"));
        // The file dialog opens in Documents, as the project file's do.
        QCOMPARE(rig.dialogs->openedIn, QStringList{rig.rows.dir.filePath(QStringLiteral("Documents"))});
        QCOMPARE(rig.dialogs->extensions, QStringList{"csv tsv xlsx"});
        auto* list = child<QListWidget>(dialog, "importList");
        QVERIFY(list);
        QCOMPARE(list->count(), 10);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Item 1"));
        // The second line of an item is kept under its own role: price, quantity with unit, and
        // section. The file's "1,5", "2" and "m2" come out as "1.50", "2.00" and "m²".
        QCOMPARE(list->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("1.50 | 2.00 m² | masonry"));
        auto* import = child<QPushButton>(dialog, "importRows");
        auto* toggle = child<QPushButton>(dialog, "importToggleAll");
        QCOMPARE(import->text(), QStringLiteral("Import rows (10)"));
        QCOMPARE(toggle->text(), QStringLiteral("Deselect all"));

        // Every line is selected after reading, so the first click clears the selection and the
        // second brings all ten back. The import button must follow, as there is nothing to import
        // from an empty selection.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(dialog->state().selected.size(), 0);
        QVERIFY(!import->isEnabled());
        QCOMPARE(toggle->text(), QStringLiteral("Select all"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(dialog->state().selected.size(), 10);
        QVERIFY(import->isEnabled());

        // Keep three, in the file's order whatever the order of clicks.
        for (int i = 0; i < 10; ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
        // These indexes are Item 8, Item 3 and Item 5; they must still arrive as 3, 5, 8.
        for (int i : {7, 2, 4})
            list->item(i)->setCheckState(Qt::Checked);
        QCOMPARE(import->text(), QStringLiteral("Import rows (3)"));
        QTest::mouseClick(import, Qt::LeftButton);
        QCOMPARE(rig.answer(), std::optional<int>(3));

        QCOMPARE(rig.descriptions(), (QStringList{"Row old1", "Row old2", "Item 3", "Item 5", "Item 8"}));
        QCOMPARE(rig.rows.liveIds(kProject).size(), 5);
        // Index 3 comes after the two old rows and Item 3. Its order number is 4 because numbers
        // start at 1, and its quantity of 10 is manual as the file gives no dimensions.
        const ComputationRow item5 = rig.holder().state().rows[3];
        QCOMPARE(item5.unitPrice, 5.5);
        QCOMPARE(item5.manualQuantity, std::optional<double>(10.0));
        QCOMPARE(item5.orderNumber, 4);
        QCOMPARE(rig.rows.storedRow(item5.id).manualQuantity, std::optional<double>(10.0));

        // One step: one undo takes every imported row away.
        rig.holder().undo();
        settle();
        QCOMPARE(rig.descriptions(), (QStringList{"Row old1", "Row old2"}));
        // The ids come from the store, so this shows that the undo reached the table and not just
        // the window.
        QCOMPARE(rig.rows.liveIds(kProject), (QStringList{"old1", "old2"}));
    }

    // The rows are written in bulk on a connection of the worker's own: the
    // table then holds exactly the rows the holder shows, every column.
    void storedRowsReadBackAsShown()
    {
        Rig rig(2);
        // Each line tries something different: a quoted field holding the separator, a quantity
        // equal to its dimensions, a bare quote inside an unquoted field, and a line with nearly
        // every cell empty.
        rig.writeText(QStringLiteral("bill.csv"),
                      QString::fromUtf8("Désignation;Unité;Prix;Qté;Long;Larg;Haut;Lot;Notes\n"
                                        "\"Béton ; dosage 350 kg/m³\";m3;120,5;7;2;3;;gros œuvre;voir plan\n"
                                        "Enduit;m2;12;6;2;3;;façade;\n"
                                        "Tube 12\" acier;ml;3,25;;4;;;;\n"
                                        "Forfait nettoyage;ff;;;;;;;\n")
                          .toUtf8());
        BoqImportDialog* dialog = rig.open();
        rig.pick(dialog, QStringLiteral("bill.csv"));
        QTest::mouseClick(child<QPushButton>(dialog, "importRows"), Qt::LeftButton);
        QCOMPARE(rig.answer(), std::optional<int>(4));
        const QList<ComputationRow> shown = rig.holder().state().rows;
        QCOMPARE(shown.size(), 6);
        QCOMPARE(rig.rows.repository().loadByProject(kProject), shown);
        QCOMPARE(shown[2].description, QString::fromUtf8("Béton ; dosage 350 kg/m³"));
        // 2 x 3 gives 6 while the file says 7, so the 7 has to be kept by hand.
        QCOMPARE(shown[2].manualQuantity, std::optional<double>(7.0));
        QCOMPARE(shown[2].customNote, std::optional<QString>(QStringLiteral("voir plan")));
        QCOMPARE(shown[3].manualQuantity, std::nullopt); // 2 x 3 already gives 6
        QCOMPARE(shown[4].description, QStringLiteral("Tube 12\" acier"));
        QCOMPARE(shown[5].rowUnitType, UnitType::forfait);
        QList<int> numbers;
        for (const ComputationRow& r : shown)
            numbers << r.orderNumber;
        // The numbers go on from the two stored rows without a gap.
        QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 5, 6}));
    }

    // A row edited while the worker stores the lines: the window shows the
    // edit and the lines after it, the table holds exactly that, one undo
    // takes the lines away and redo brings them back.
    void rowEditedWhileTheLinesAreStored()
    {
        Rig rig(300);
        rig.startImportOf400Lines();
        // The worker's rows reach the window only from its event loop.
        QCOMPARE(rig.holder().state().rows.size(), 300);
        ComputationRow edited = rig.holder().state().rows.at(150);
        edited.description = QStringLiteral("edited meanwhile");
        rig.holder().updateRow(edited);
        // Taken after the edit, so it holds the edited text. The import must leave these 300 rows
        // as they are, and undoing it must lead back to exactly this list.
        const QList<ComputationRow> before = rig.holder().state().rows;
        QCOMPARE(rig.answer(), std::optional<int>(400));

        const QList<ComputationRow> shown = rig.holder().state().rows;
        QCOMPARE(shown.size(), 700);
        QCOMPARE(shown.mid(0, 300), before);
        QCOMPARE(shown.at(300).description, QStringLiteral("Ligne 1"));
        QCOMPARE(shown.last().description, QStringLiteral("Ligne 400"));
        QCOMPARE(shown.last().orderNumber, 700);
        QCOMPARE(rig.rows.repository().loadByProject(kProject), shown);
        // The lines joined the window after the edit was made, so the latest step is the import:
        // undo removes the 400 lines and leaves the edit in place.
        rig.holder().undo();
        QCOMPARE(rig.holder().state().rows, before);
        QCOMPARE(rig.rows.repository().loadByProject(kProject), before);
        // Redo has to give back rows equal to the first import, in the window and in the table.
        rig.holder().redo();
        QCOMPARE(rig.holder().state().rows, shown);
        QCOMPARE(rig.rows.repository().loadByProject(kProject), shown);
    }

    // The project read again after the worker committed the lines but
    // before they came back (the window's thread was busy meanwhile): the
    // rows read hold them already, so they show once, as stored, and a sort
    // numbers them without gaps.
    void reloadBetweenTheCommitAndTheRows()
    {
        Rig rig(300);
        rig.startImportOf400Lines();
        // No event is handled here: the worker's rows cannot come back yet.
        const auto storedCount = [&rig]() -> qint64 {
            try {
                return rig.rows.db()
                    .queryValue(QStringLiteral("SELECT COUNT(*) FROM computation_rows WHERE is_deleted = 0"))
                    .integer()
                    .value_or(-1);
            } catch (const std::exception&) {
                return -1; // the worker holds the file
            }
        };
        // msleep blocks this thread without handling events, which keeps the worker's rows from
        // being delivered. If time runs out the loop ends too, and the comparison after it reports
        // the failure.
        QDeadlineTimer deadline(10000);
        while (storedCount() != 700 && !deadline.hasExpired())
            QThread::msleep(5);
        QCOMPARE(storedCount(), 700);
        // Reads 700 rows while the worker's own 400 are still waiting to be delivered.
        rig.holder().loadRows();
        QCOMPARE(rig.holder().state().rows.size(), 700);
        // The event loop runs here, so the worker's rows now meet a holder that already has them.
        // Adding them again would show 1100 rows instead of 700.
        QCOMPARE(rig.answer(), std::optional<int>(400));

        const QList<ComputationRow> shown = rig.holder().state().rows;
        QCOMPARE(shown.size(), 700);
        QCOMPARE(rig.rows.repository().loadByProject(kProject), shown);
        // Sorting numbers the rows anew, so a row held twice or left out would show as a gap or a
        // wrong count against 1 to 700.
        rig.holder().sortByDescription();
        QList<int> numbers;
        for (const ComputationRow& r : rig.holder().state().rows)
            numbers << r.orderNumber;
        QList<int> expected(700);
        std::iota(expected.begin(), expected.end(), 1);
        QCOMPARE(numbers, expected);
        // The sorted order may still be on its way to the table; comparing before writing() is
        // false could read the old numbers.
        QTRY_VERIFY(!rig.holder().writing());
        QCOMPARE(rig.rows.repository().loadByProject(kProject), rig.holder().state().rows);
    }

    void xlsxSheetChoice()
    {
        Rig rig;
        const QList<QStringList> calcul{{"Désignation", "Prix", "Qté"}, {"Béton", "100", "3"}, {"Acier", "2", "5"}};
        // "Calcul" is placed second, so reading it after a dismissal shows that it was chosen by
        // name and not by position.
        writeWorkbook(rig.file(QStringLiteral("two.xlsx")),
                      {{QStringLiteral("Garde"), {{"Projet"}}}, {QStringLiteral("Calcul"), calcul}});
        BoqImportDialog* dialog = rig.open();
        rig.dialogs->answer = rig.file(QStringLiteral("two.xlsx"));
        // Clicked by hand and not through pick(), which would wait for the file to be read while
        // the sheet chooser is still waiting for a choice.
        QTest::mouseClick(child<QPushButton>(dialog, "importSelectFile"), Qt::LeftButton);
        // The workbook is opened on a worker: the chooser comes once it is.
        ListDialog* chooser = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (chooser = rig.window.findChild<ListDialog*>()) != nullptr; }, 5000));
        QCOMPARE(child<QLabel>(chooser, "dialogTitle")->text(), QStringLiteral("Select a sheet"));
        // Dismissed: the preferred sheet is read.
        QTest::keyClick(chooser->parentWidget(), Qt::Key_Escape);
        settle();
        QVERIFY(QTest::qWaitFor([&] { return child<QListWidget>(dialog, "importList") != nullptr; }, 5000));
        // Three rows in the sheet, the first of them the header, leave two lines.
        QCOMPARE(child<QListWidget>(dialog, "importList")->count(), 2);

        // Picked: the other sheet, which has no rows under its header.
        QTest::mouseClick(child<QPushButton>(dialog, "importSelectFile"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return (chooser = rig.window.findChild<ListDialog*>()) != nullptr; }, 5000));
        // The number in the name is the sheet's position, so sheet0 is "Garde". Its single row is
        // taken as the header, which leaves no data.
        QTest::mouseClick(chooser->findChild<QAbstractButton*>(QStringLiteral("sheet0")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return child<QLabel>(dialog, "importError") != nullptr; }, 5000));
        QCOMPARE(child<QLabel>(dialog, "importError")->text(), QStringLiteral("No data found in sheet \"Garde\""));
        QVERIFY(child<QPushButton>(dialog, "importSelectFile")->isEnabled());

        // One sheet: nothing is asked.
        writeWorkbook(rig.file(QStringLiteral("one.xlsx")), {{QStringLiteral("Devis"), calcul}});
        // pick() can be used here because no chooser comes between the click and the reading.
        rig.pick(dialog, QStringLiteral("one.xlsx"));
        QVERIFY(!rig.window.findChild<ListDialog*>());
        QCOMPARE(child<QListWidget>(dialog, "importList")->count(), 2);
        QTest::mouseClick(child<QPushButton>(dialog, "importRows"), Qt::LeftButton);
        QCOMPARE(rig.answer(), std::optional<int>(2));
        QCOMPARE(rig.descriptions(), (QStringList{"Béton", "Acier"}));
    }

    // A file that cannot be read gives an error and no warnings; a file that is read but has no
    // usable lines gives warnings and an empty error. The test chooses its checks by whether the
    // error is empty.
    void readingProblemsKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");       // the red text, or ""
        QTest::addColumn<QStringList>("warnings"); // the orange lines of a file without rows
        // The name promises a workbook while the bytes are plain text.
        QTest::newRow("not a workbook") << "a.xlsx" << QByteArray("a;b\n") << "Not an xlsx workbook" << QStringList{};
        // The byte E9 is "é" in Latin-1. In UTF-8 it would open a sequence of three bytes, and the
        // "s" after it cannot continue one, so the file is refused.
        QTest::newRow("not UTF-8") << "a.csv" << QByteArray("D\xE9signation\nx\n") << "File is not UTF-8 text"
                                   << QStringList{};
        QTest::newRow("no description column")
            << "a.csv" << QByteArray("Prix;Qte\n1;2\n") << ""
            << QStringList{QString::fromUtf8("No description column found. Expected: description, désignation, "
                                             "descrizione, designation, item, libellé, libelle")};
        QTest::newRow("header only") << "a.tsv" << QByteArray("Description\tPrice\n") << ""
                                     << QStringList{"No data rows found"};
        // Lines of blanks and tabs do not count as a header, so the file is called empty and not
        // one without a description column.
        QTest::newRow("only blank lines") << "a.csv" << QByteArray("\n  \n\r\n\t\n") << ""
                                          << QStringList{"Empty file"};
    }
    void readingProblemsKeepTheDialogOpen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(QStringList, warnings);
        Rig rig(1);
        rig.writeText(name, bytes);
        BoqImportDialog* dialog = rig.open();
        rig.pick(dialog, name);
        if (!error.isEmpty()) {
            QCOMPARE(child<QLabel>(dialog, "importError")->text(), error);
            QVERIFY(child<QPushButton>(dialog, "importSelectFile"));
        } else {
            QCOMPARE(child<QLabel>(dialog, "importNoData")->text(), QStringLiteral("No data found in the file"));
            QStringList shown;
            for (QLabel* l : child<QWidget>(dialog, "importErrors")->findChildren<QLabel*>())
                shown << l->text();
            QCOMPARE(shown, warnings);
            QVERIFY(!child<QPushButton>(dialog, "importRows"));
        }
        // A problem with the file is not an answer: the dialog waits for the user to choose again
        // or close.
        QVERIFY(!rig.out->finished);
        // Whatever went wrong, the way on is another file, as the dialog's
        // main button.
        auto* another = child<QPushButton>(dialog, "importSelectFile");
        QVERIFY(another && another->isVisible() && another->isEnabled());
        QCOMPARE(another->property("kind").toString(), QStringLiteral("filled"));
        // A good file after the bad one has to replace the messages, not add to them.
        rig.writeText(QStringLiteral("good.csv"), tenRows());
        rig.pick(dialog, QStringLiteral("good.csv"));
        QCOMPARE(child<QListWidget>(dialog, "importList")->count(), 10);
        QVERIFY(!child<QLabel>(dialog, "importError"));
        QVERIFY(!child<QLabel>(dialog, "importNoData"));
        // Closing with ten lines read and selected still imports nothing: the answer is nullopt
        // and the store keeps its one row.
        QTest::mouseClick(child<QToolButton>(dialog, "importClose"), Qt::LeftButton);
        QCOMPARE(rig.answer(), std::nullopt);
        QCOMPARE(rig.rows.liveIds(kProject), QStringList{"old1"});
    }

    // Lines whose figures the store could not keep are skipped and said so;
    // the others import, and the project reads back.
    void outOfRangeLinesAreSkippedAndTheRestImported()
    {
        Rig rig(1);
        // A double reaches about 1.8e308. "Tiny" would need a unit price of 100 / 1e-320, and
        // "Huge" a total of 1e200 x 1e200, both beyond it; the dimensions of "Under" multiply to
        // 1e-400, which becomes 0. "Wall" is plain, and "Roof" gives no price but a total, from
        // which the price follows.
        rig.writeText(QStringLiteral("bill.csv"), "Description;Price;Qty;Long;Larg;Total\n"
                                                  "Wall;12,5;4\n"
                                                  "Tiny;;1e-320;;;100\n"
                                                  "Huge;1e200;1e200\n"
                                                  "Under;;;1e-200;1e-200;100\n"
                                                  "Roof;;2;;;30\n");
        BoqImportDialog* dialog = rig.open();
        rig.pick(dialog, QStringLiteral("bill.csv"));
        QCOMPARE(child<QListWidget>(dialog, "importList")->count(), 2);
        QCOMPARE(child<QLabel>(dialog, "importCount")->text(), QStringLiteral("2 rows · 3 skipped"));
        QCOMPARE(child<QWidget>(dialog, "importErrors")->findChild<QLabel*>()->text(),
                 QStringLiteral("Lines 3, 4, 5 skipped: price, quantity or total out of range"));
        QTest::mouseClick(child<QPushButton>(dialog, "importRows"), Qt::LeftButton);
        QCOMPARE(rig.answer(), std::optional<int>(2));
        QCOMPARE(rig.descriptions(), (QStringList{"Row old1", "Wall", "Roof"}));
        QCOMPARE(rig.holder().state().error, std::nullopt);
        const QList<ComputationRow> stored = rig.rows.repository().loadByProject(kProject);
        QCOMPARE(stored.size(), 3);
        // Index 2 is "Roof", after the old row and "Wall": a total of 30 over a quantity of 2
        // gives a price of 15.
        QCOMPARE(stored[2].unitPrice, 15.0);
    }

    void workbookOfOnlyOutOfRangeRowsSaysWhy()
    {
        Rig rig;
        // The only row under the header overflows, so the sheet ends up with nothing to import,
        // and the reason must be shown next to the "no data" text. A workbook's message speaks of
        // a "Row" where a text file's speaks of "Lines".
        writeWorkbook(rig.file(QStringLiteral("bad.xlsx")),
                      {{QStringLiteral("Calcul"), {{"Désignation", "Prix", "Qté"}, {"Huge", "1e200", "1e200"}}}});
        BoqImportDialog* dialog = rig.open();
        rig.pick(dialog, QStringLiteral("bad.xlsx"));
        QCOMPARE(child<QLabel>(dialog, "importNoData")->text(), QStringLiteral("No data found in the file"));
        QCOMPARE(child<QWidget>(dialog, "importErrors")->findChild<QLabel*>()->text(),
                 QStringLiteral("Row 2 skipped: price, quantity or total out of range"));
        QVERIFY(!child<QPushButton>(dialog, "importRows"));
    }

    // A huge description is shown cut (eliding it whole on every repaint
    // took seconds) and stored whole.
    void hugeDescriptionIsShownCutAndStoredWhole()
    {
        Rig rig;
        QString description;
        // Staying 6000 characters under the limit leaves room on the same line for the price, the
        // separators and a section of 5000 characters.
        while (description.size() < kMaxBoqLineChars - 6000)
            description += QString::fromUtf8("Mur porteur en béton armé, coffrage soigné ");
        // The cut may fall just after a space; trimming drops it, so the text compared later has
        // no blank at its end.
        description = description.left(kMaxBoqLineChars - 6000).trimmed();
        rig.writeText(QStringLiteral("long.csv"), ("Description;Price;Section\n" + description + ";3;"
                                                   + description.left(5000) + "\nRoof;2;GO\n")
                                                      .toUtf8());
        BoqImportDialog* dialog = rig.open();
        rig.pick(dialog, QStringLiteral("long.csv"));
        auto* list = child<QListWidget>(dialog, "importList");
        QVERIFY(list);
        QVERIFY2(list->item(0)->text().size() <= 300, qPrintable(QString::number(list->item(0)->text().size())));
        // The shown text must be a plain beginning of the description, so a mark for the cut
        // inside the text would fail here.
        QVERIFY(description.startsWith(list->item(0)->text()));
        // The section is 5000 characters long and is part of this second line, so it has to be cut
        // for display too.
        QVERIFY(list->item(0)->data(Qt::UserRole + 1).toString().size() <= 340);
        QCOMPARE(list->item(1)->text(), QStringLiteral("Roof"));
        // Only the list's texts are shortened; the result that the import works from keeps the
        // whole description.
        QCOMPARE(dialog->state().result->rows[0].description, description);
        QTest::mouseClick(child<QPushButton>(dialog, "importRows"), Qt::LeftButton);
        QCOMPARE(rig.answer(), std::optional<int>(2));
        QCOMPARE(rig.holder().state().rows[0].description, description);
        QCOMPARE(rig.rows.storedRow(rig.holder().state().rows[0].id).description, description);
    }

    void cancelledPickKeepsTheEmptyState()
    {
        Rig rig;
        BoqImportDialog* dialog = rig.open();
        rig.dialogs->answer = std::nullopt;
        QTest::mouseClick(child<QPushButton>(dialog, "importSelectFile"), Qt::LeftButton);
        // No file is read after a cancelled pick, so there is no fileRead signal to wait for and
        // settling is enough.
        settle();
        // The dialog must not stay busy after the cancel, and neither a result nor an error may
        // appear.
        QVERIFY(!dialog->state().busy);
        QVERIFY(!dialog->state().result && !dialog->state().error);
        QVERIFY(child<QLabel>(dialog, "importInstructions"));
        QTest::keyClick(dialog->parentWidget(), Qt::Key_Escape);
        QCOMPARE(rig.answer(), std::nullopt);
    }

    void refusedStoreImportsNothingAndSaysSo()
    {
        Rig rig(1);
        rig.writeText(QStringLiteral("bill.csv"), tenRows());
        BoqImportDialog* dialog = rig.open();
        rig.pick(dialog, QStringLiteral("bill.csv"));
        // Broken only after the file has been read, so that the failure falls on writing the rows
        // and not on reading the bill.
        rig.rows.breakTable();
        QTest::mouseClick(child<QPushButton>(dialog, "importRows"), Qt::LeftButton);
        // The dialog closes with 0, which tells a failed import from one the user gave up, where
        // the answer is nullopt.
        QCOMPARE(rig.answer(), std::optional<int>(0));
        // The table has to work again before liveIds below can read it.
        rig.rows.repairTable();
        QCOMPARE(rig.descriptions(), QStringList{"Row old1"});
        QCOMPARE(rig.rows.liveIds(kProject), QStringList{"old1"});
        // The holder's error is how the failure reaches the user, as the dialog itself is gone by
        // now.
        QVERIFY(rig.holder().state().error.has_value());
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included below, after the class.
QTEST_MAIN(TestBoqImportDialog)
#include "tst_boq_import_dialog.moc"
