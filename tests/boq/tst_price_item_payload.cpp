// Price-list item payloads: how the JSON object becomes a row (types,
// defaults, clamps), the clipboard paste with its length limit, and dropped
// ".json" files with the size limit, the letter case of the extension, the
// 800 ms guard and the debug lines.

#include "boq/price_item_payload.h"
#include "tests/boq/grid_rig.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>

using namespace qd;
using namespace qd::test;

namespace {

// Text that is not a JSON object, such as a broken literal or a top-level list, gives an empty
// object here and no error, so a typo in a test literal shows up as a payload without its type.
QJsonObject parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The values differ from what a bare payload gives (unit m3 against m2, rental hot against none,
// isSafety true against false), so a key that is not read fails a comparison. The four percentages
// differ from one another too, which shows up swapped keys.
const QString kValid = QStringLiteral(
    R"({"type":"price_list_item","id":"art-7","name":"Brick wall","description":"Solid bricks, 25 cm",)"
    R"("unitPrice":42.5,"unitType":"m3","category":"masonry","laborPercent":30,"materialPercent":55.5,)"
    R"("equipmentPercent":10,"overheadPercent":4.5,"rentalType":"hot","isSafety":true})");

// A drop handler over a real rows holder that records what it writes.
struct DropRig {
    // Members are built in this order and the initializer of drop dereferences rows.clock, so rows
    // has to stay above drop.
    RowsFixture rows;
    QStringList debug;
    QStringList confirmations;
    PriceItemFileDrop drop{*rows.clock,
                           [this](const QJsonObject& payload, const QString& confirmation) {
                               // The confirmation is noted after the add. When the payload is
                               // refused, the exception leaves this callback first, so
                               // confirmations gets an entry only for an add that went through.
                               addRowFromPriceListPayload(holder(), payload);
                               confirmations << confirmation;
                           },
                           [this](const QString& line) { debug << line; }};

    DropRig()
    {
        rows.project().update(kGridProject);
        holder().loadRows();
        settle();
    }
    ComputationRowsNotifier& holder() { return rows.container.get<ComputationRowsNotifier>(); }
    // The local QFile closes when it goes out of scope, which writes out its buffer, so whoever
    // gets the path reads the whole content. Using a name twice replaces the earlier file.
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = rows.dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    QStringList descriptions()
    {
        QStringList out;
        for (const ComputationRow& r : holder().state().rows)
            out << r.description;
        return out;
    }
};

// A valid payload padded with blanks to exactly `length` characters.
QString paddedPayload(qsizetype length)
{
    QString text = QStringLiteral(R"({"type":"price_list_item","name":"Padded")");
    // Blanks before the closing brace are legal JSON, so the length is the one thing that can make
    // this payload fail. The text so far has 41 characters: for 65536 that gives 65536 - 41 - 1 =
    // 65494 blanks, and the brace fills the last place. The length has to be at least 42.
    text += QString(length - text.size() - 1, QLatin1Char(' '));
    text += QLatin1Char('}');
    return text;
}

} // namespace

class TstPriceItemPayload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsEveryKey();
    void defaultsAndClamps_data();
    void defaultsAndClamps();
    void wrongTypeRefusesWholePayload_data();
    void wrongTypeRefusesWholePayload();
    void clipboardText_data();
    void clipboardText();
    void confirmations_data();
    void confirmations();
    void pasteThroughTheGrid_data();
    void pasteThroughTheGrid();
    void pasteFailureIsReportedNotConfirmed();
    void dropSkipsWhatIsNotAnItem();
    void dropGuard();
    void dropItemsWithoutIdAllCount();
    void dropOnTheGrid();
};

void TstPriceItemPayload::readsEveryKey()
{
    const NewRowFields f = PriceListItemPayload::read(parse(kValid)).toNewRowFields();
    // The JSON key "category" does not reach basic.category. "masonry" lands in sectionName, while
    // the row's own category is newConstruction, as it is for every payload in defaultsAndClamps.
    QCOMPARE(f.basic.category, CategoryType::newConstruction);
    QCOMPARE(f.basic.description, QStringLiteral("Brick wall"));
    QCOMPARE(f.basic.customNote, std::optional<QString>(QStringLiteral("Solid bricks, 25 cm")));
    QCOMPARE(f.basic.unitPrice, 42.5);
    QCOMPARE(f.basic.unit, UnitType::m3);
    QCOMPARE(f.sectionName, QStringLiteral("masonry"));
    QCOMPARE(f.laborPercent, 30.0);
    QCOMPARE(f.materialPercent, 55.5);
    QCOMPARE(f.equipmentPercent, 10.0);
    QCOMPARE(f.overheadPercent, 4.5);
    QCOMPARE(f.rentalType, RentalType::hot);
    QVERIFY(f.isSafety);
    QCOMPARE(f.priceListItemId, std::optional<QString>(QStringLiteral("art-7")));

    // Through the holder: the row as stored.
    DropRig rig;
    addRowFromPriceListPayload(rig.holder(), parse(kValid));
    // The holder started empty, so its last row is the one just added. Its id is used to read the
    // row back through the fixture, which checks what was written and not just the holder's state.
    const ComputationRow stored = rig.rows.storedRow(rig.holder().state().rows.last().id);
    QCOMPARE(stored.description, QStringLiteral("Brick wall"));
    QCOMPARE(stored.unitPrice, 42.5);
    QCOMPARE(stored.sectionName, QStringLiteral("masonry"));
    QCOMPARE(stored.priceListItemId, std::optional<QString>(QStringLiteral("art-7")));
    QCOMPARE(stored.rentalType, RentalType::hot);
    QVERIFY(stored.isSafety);
}

void TstPriceItemPayload::defaultsAndClamps_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("description");
    QTest::addColumn<std::optional<QString>>("note");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("labor");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("rental");
    QTest::addColumn<bool>("safety");
    const auto none = std::optional<QString>();
    QTest::newRow("bare") << R"({"type":"price_list_item"})" << "" << none << 0.0 << 0.0 << int(UnitType::m2)
                          << int(RentalType::none) << false;
    // null counts as a missing key and takes the default, whereas text where a number belongs
    // refuses the whole payload, as wrongTypeRefusesWholePayload shows.
    QTest::newRow("nulls") << R"({"type":"price_list_item","name":null,"unitPrice":null,"unitType":null})" << ""
                           << none << 0.0 << 0.0 << int(UnitType::m2) << int(RentalType::none) << false;
    QTest::newRow("negative price") << R"({"type":"price_list_item","unitPrice":-5})" << "" << none << 0.0 << 0.0
                                    << int(UnitType::m2) << int(RentalType::none) << false;
    // Prices are clamped to the range 0 to 1e12: -5 above becomes 0 and 5e15 here becomes 1e12.
    // The labour percentage is clamped to 0 to 100 in the same way, 150 giving 100 and -3 giving
    // 0.
    QTest::newRow("huge price") << R"({"type":"price_list_item","unitPrice":5e15})" << "" << none << 1e12 << 0.0
                                << int(UnitType::m2) << int(RentalType::none) << false;
    QTest::newRow("labour 150") << R"({"type":"price_list_item","laborPercent":150})" << "" << none << 0.0 << 100.0
                                << int(UnitType::m2) << int(RentalType::none) << false;
    QTest::newRow("labour -3") << R"({"type":"price_list_item","laborPercent":-3})" << "" << none << 0.0 << 0.0
                               << int(UnitType::m2) << int(RentalType::none) << false;
    // An empty name counts as missing for the row, so the description takes its place there, and
    // it still becomes the note as well.
    QTest::newRow("empty name") << R"({"type":"price_list_item","name":"","description":"Plaster"})" << "Plaster"
                                << std::optional<QString>("Plaster") << 0.0 << 0.0 << int(UnitType::m2)
                                << int(RentalType::none) << false;
    QTest::newRow("note equal to name") << R"({"type":"price_list_item","name":"Tile","description":"Tile"})"
                                        << "Tile" << std::optional<QString>("Tile") << 0.0 << 0.0
                                        << int(UnitType::m2) << int(RentalType::none) << false;
    QTest::newRow("unknown unit and rental") << R"({"type":"price_list_item","unitType":"parsec","rentalType":"x"})"
                                             << "" << none << 0.0 << 0.0 << int(UnitType::m2)
                                             << int(RentalType::none) << false;
    // Units are found by their printed label as well as by name, and the rental type is matched
    // without regard to letter case. An unknown text in either falls back to the default, as in
    // the row above.
    QTest::newRow("unit by label") << R"({"type":"price_list_item","unitType":"m³","rentalType":"COLD"})" << ""
                                   << none << 0.0 << 0.0 << int(UnitType::m3) << int(RentalType::cold) << false;
    // isSafety is the lenient key: text or a number in it reads as false and the rest of the
    // payload is kept. A wrong type in the keys of wrongTypeRefusesWholePayload throws instead.
    QTest::newRow("safety as text") << R"({"type":"price_list_item","isSafety":"true"})" << "" << none << 0.0 << 0.0
                                    << int(UnitType::m2) << int(RentalType::none) << false;
    QTest::newRow("safety as 1") << R"({"type":"price_list_item","isSafety":1})" << "" << none << 0.0 << 0.0
                                 << int(UnitType::m2) << int(RentalType::none) << false;
    QTest::newRow("other keys") << R"({"type":"price_list_item","colour":[1,2],"unitPrice":3})" << "" << none << 3.0
                                << 0.0 << int(UnitType::m2) << int(RentalType::none) << false;
}

void TstPriceItemPayload::defaultsAndClamps()
{
    QFETCH(QString, json);
    QFETCH(QString, description);
    QFETCH(std::optional<QString>, note);
    QFETCH(double, price);
    QFETCH(double, labor);
    QFETCH(int, unit);
    QFETCH(int, rental);
    QFETCH(bool, safety);
    const NewRowFields f = PriceListItemPayload::read(parse(json)).toNewRowFields();
    QCOMPARE(f.basic.description, description);
    QCOMPARE(f.basic.customNote, note);
    QCOMPARE(f.basic.unitPrice, price);
    QCOMPARE(f.laborPercent, labor);
    QCOMPARE(int(f.basic.unit), unit);
    QCOMPARE(int(f.rentalType), rental);
    QCOMPARE(f.isSafety, safety);
    QCOMPARE(f.basic.category, CategoryType::newConstruction);
}

void TstPriceItemPayload::wrongTypeRefusesWholePayload_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("price as text") << R"({"type":"price_list_item","name":"A","unitPrice":"12"})";
    QTest::newRow("name as number") << R"({"type":"price_list_item","name":7})";
    QTest::newRow("id as number") << R"({"type":"price_list_item","id":7})";
    QTest::newRow("description as object") << R"({"type":"price_list_item","description":{}})";
    QTest::newRow("percent as bool") << R"({"type":"price_list_item","overheadPercent":true})";
    QTest::newRow("unit as list") << R"({"type":"price_list_item","unitType":["m2"]})";
    QTest::newRow("category as number") << R"({"type":"price_list_item","category":3})";
    QTest::newRow("rental as number") << R"({"type":"price_list_item","rentalType":1})";
}

void TstPriceItemPayload::wrongTypeRefusesWholePayload()
{
    QFETCH(QString, json);
    DropRig rig;
    QVERIFY_THROWS_EXCEPTION(InvalidPriceItemPayload, addRowFromPriceListPayload(rig.holder(), parse(json)));
    QVERIFY(rig.holder().state().rows.isEmpty());
    QVERIFY(!rig.holder().state().canUndo); // refused before the holder was asked
}

void TstPriceItemPayload::clipboardText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("payload");
    QTest::newRow("valid") << kValid << true;
    // The limit is inclusive: 65536 characters pass and one more is refused, although the padded
    // text is valid JSON of the right type in both cases.
    QTest::newRow("65536 characters") << paddedPayload(65536) << true;
    QTest::newRow("65537 characters") << paddedPayload(65537) << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("not JSON") << "Brick wall 42,50" << false;
    QTest::newRow("a list") << R"([{"type":"price_list_item"}])" << false;
    QTest::newRow("other type") << R"({"type":"price_list_folder","name":"A"})" << false;
    QTest::newRow("type in capitals") << R"({"type":"PRICE_LIST_ITEM"})" << false;
    QTest::newRow("no type") << R"({"name":"A"})" << false;
}

void TstPriceItemPayload::clipboardText()
{
    QFETCH(QString, text);
    QFETCH(bool, payload);
    QCOMPARE(priceItemFromClipboardText(text).has_value(), payload);
}

void TstPriceItemPayload::confirmations_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("paste");
    QTest::addColumn<QString>("drop");
    QTest::newRow("name") << kValid << "✓ Brick wall" << "✓ Brick wall";
    // A name that is present but empty wins here, so the text is a bare tick, although the row
    // itself falls back to "Plaster". A missing name, as in the next row, brings in the
    // description.
    QTest::newRow("empty name") << R"({"type":"price_list_item","name":"","description":"Plaster"})" << "✓ "
                                << "✓ ";
    QTest::newRow("description only") << R"({"type":"price_list_item","description":"Plaster"})" << "✓ Plaster"
                                      << "✓ Plaster";
    // The one case here where the two texts differ: a drop says "Item" when there is neither name
    // nor description, a paste shows the tick alone.
    QTest::newRow("neither") << R"({"type":"price_list_item"})" << "✓ " << "✓ Item";
}

void TstPriceItemPayload::confirmations()
{
    QFETCH(QString, json);
    QFETCH(QString, paste);
    QFETCH(QString, drop);
    QCOMPARE(pasteConfirmation(parse(json)), paste);
    QCOMPARE(dropConfirmation(parse(json)), drop);
}

void TstPriceItemPayload::pasteThroughTheGrid_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("message");
    QTest::newRow("valid") << kValid << 1 << "✓ Brick wall";
    QTest::newRow("65536") << paddedPayload(65536) << 1 << "✓ Padded";
    QTest::newRow("65537") << paddedPayload(65537) << 0 << "No valid item in clipboard";
    QTest::newRow("empty") << QString() << 0 << "No valid item in clipboard";
    QTest::newRow("wrong type") << R"({"type":"price_list_item","unitPrice":"12"})" << 0
                                << "No valid item in clipboard";
    // A payload with nothing but its type is still a valid item and adds a blank row, so success
    // has to be judged by the row count and not by a readable message.
    QTest::newRow("neither name nor description") << R"({"type":"price_list_item"})" << 1 << "✓ ";
}

void TstPriceItemPayload::pasteThroughTheGrid()
{
    QFETCH(QString, clipboard);
    QFETCH(int, added);
    QFETCH(QString, message);
    GridRig rig({gridRow(QStringLiteral("a"), 1)});
    QGuiApplication::clipboard()->setText(clipboard);
    rig.grid->onMenuAction(QStringLiteral("paste_elenco"));
    settle();
    QCOMPARE(rig.holder().state().rows.size(), 1 + added);
    QCOMPARE(rig.snack(), message);
    if (added)
        QCOMPARE(ui::currentSnackBar(&rig.window)->durationMs(), 1000);
}

void TstPriceItemPayload::pasteFailureIsReportedNotConfirmed()
{
    GridRig rig({gridRow(QStringLiteral("a"), 1)});
    rig.rows.breakTable();
    QGuiApplication::clipboard()->setText(kValid);
    // The message is cleared before each attempt, so the second one cannot pass on what the first
    // left on screen: a repeated failure has to be reported again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        rig.clearSnack();
        rig.grid->pasteFromClipboard();
        settle();
        QVERIFY2(!rig.snack().isEmpty(), "the failure is reported");
        QVERIFY2(!rig.snack().startsWith(QStringLiteral("✓")), qPrintable(rig.snack()));
    }
}

void TstPriceItemPayload::dropSkipsWhatIsNotAnItem()
{
    DropRig rig;
    const QByteArray item = kValid.toUtf8();
    QByteArray big = R"({"type":"price_list_item","name":"Big")";
    // The size is counted in bytes of the file, with the same arithmetic as in paddedPayload: 38
    // bytes so far, 65537 - 38 - 1 = 65498 blanks and the brace, one byte over the limit. The next
    // file ends at exactly 65536.
    big += QByteArray(65537 - big.size() - 1, ' ') + '}';
    QByteArray fits = R"({"type":"price_list_item","name":"Fits")";
    fits += QByteArray(65536 - fits.size() - 1, ' ') + '}';
    // The one good file comes last, so its row also proves that a skipped or failing file does not
    // stop the ones after it.
    const QStringList paths{
        rig.file(QStringLiteral("capitals.JSON"), item),
        rig.file(QStringLiteral("item.txt"), item),
        rig.file(QStringLiteral("big.json"), big),
        rig.file(QStringLiteral("folder.json"), R"({"type":"price_list_folder"})"),
        rig.file(QStringLiteral("list.json"), R"([{"type":"price_list_item"}])"),
        rig.file(QStringLiteral("broken.json"), "{\"type\":"),
        rig.file(QStringLiteral("wrongtype.json"), R"({"type":"price_list_item","unitPrice":"1"})"),
        rig.rows.dir.filePath(QStringLiteral("missing.json")),
        rig.file(QStringLiteral("fits.json"), fits),
    };
    rig.drop.onFilesDropped(paths);
    QCOMPARE(rig.descriptions(), QStringList{QStringLiteral("Fits")});
    QCOMPARE(rig.confirmations, QStringList{QStringLiteral("✓ Fits")});
    QCOMPARE(rig.debug.first(), QStringLiteral("[main_drop] onDragDone with 9 file(s)"));
    QCOMPARE(rig.debug.filter(QStringLiteral("[main_drop]   path=")).size(), 9);
    QCOMPARE(rig.debug[1], QStringLiteral("[main_drop]   path=") + paths[0]);
    // The list, the broken text, the wrong type and the missing file write the error line.
    const QStringList errors = rig.debug.filter(QStringLiteral("[main_drop] error processing drop: "));
    // The other four, with a refused extension, a size over the limit or another type, are skipped
    // without an error line: 9 files make 1 row, 4 errors and 4 silent skips.
    QCOMPARE(errors.size(), 4);
    for (const QString& e : errors)
        QVERIFY(e.endsWith(QLatin1Char('\n')));
}

void TstPriceItemPayload::dropGuard()
{
    DropRig rig;
    const QString a = rig.file(QStringLiteral("a.json"), kValid.toUtf8());
    const QString b = rig.file(QStringLiteral("b.json"),
                               R"({"type":"price_list_item","id":"art-8","name":"Other"})");
    rig.drop.onFilesDropped({a});
    rig.rows.clock->advanceMs(799);
    rig.drop.onFilesDropped({a}); // the same item too soon: ignored
    QCOMPARE(rig.holder().state().rows.size(), 1);
    QCOMPARE(rig.debug.last(), QStringLiteral("[main_drop] DUPLICATE drop ignored (id=art-7 within 800ms)"));
    rig.rows.clock->advanceMs(1); // 800 ms after the accepted drop, not the ignored one
    rig.drop.onFilesDropped({a});
    QCOMPARE(rig.holder().state().rows.size(), 2);
    // Another item in between makes the next drop of the first one new again.
    rig.drop.onFilesDropped({b, a});
    // The clock has not moved since the last accepted drop. b passes because its id differs from
    // art-7, and a passes because the guard compares with the latest accepted item, which is now
    // b: 2 + 2 = 4.
    QCOMPARE(rig.holder().state().rows.size(), 4);
    // Within one drop, the guard holds between files too.
    rig.drop.onFilesDropped({b, b});
    // The last accepted item was a, so the first b is new and the second repeats it at the same
    // clock time: 4 + 1 = 5.
    QCOMPARE(rig.holder().state().rows.size(), 5);
}

void TstPriceItemPayload::dropItemsWithoutIdAllCount()
{
    DropRig rig;
    const QString one = rig.file(QStringLiteral("one.json"), R"({"type":"price_list_item","name":"One"})");
    const QString two = rig.file(QStringLiteral("two.json"), R"({"type":"price_list_item"})");
    // The guard needs an id to compare. Without one, even the same file twice within one drop,
    // with the clock standing still, adds two rows.
    rig.drop.onFilesDropped({one, two, one});
    QCOMPARE(rig.descriptions(), (QStringList{"One", "", "One"}));
    QCOMPARE(rig.confirmations, (QStringList{"✓ One", "✓ Item", "✓ One"}));
}

void TstPriceItemPayload::dropOnTheGrid()
{
    for (const bool readOnly : {false, true}) {
        GridRig rig({gridRow(QStringLiteral("a"), 1)}, 1400, readOnly);
        QStringList debug;
        rig.grid->setDropDebugSink([&debug](const QString& line) { debug << line; });
        const QString path = rig.rows.dir.filePath(QStringLiteral("item.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kValid.toUtf8());
        // Closed by hand, since f is still in scope while the grid reads the path and buffered
        // bytes would be missing from the file.
        f.close();
        rig.grid->onFilesDropped({path});
        settle();
        // A read-only grid turns the drop away before anything is logged or shown, so rows,
        // message and debug lines all stay as they were.
        QCOMPARE(rig.holder().state().rows.size(), readOnly ? 1 : 2);
        QCOMPARE(rig.snack(), readOnly ? QString() : QStringLiteral("✓ Brick wall"));
        QCOMPARE(debug.isEmpty(), readOnly);
        if (!readOnly) {
            // A failing add is reported, not confirmed.
            rig.rows.clock->advanceSecs(5);
            // The clock was moved 5 s first because the path holds the same art-7: within 800 ms
            // the guard would ignore the drop and the failing add would not be reached.
            rig.rows.breakTable();
            rig.clearSnack();
            rig.grid->onFilesDropped({path});
            settle();
            QVERIFY(!rig.snack().isEmpty());
            QVERIFY(!rig.snack().startsWith(QStringLiteral("✓")));
        }
    }
}

QTEST_MAIN(TstPriceItemPayload)
#include "tst_price_item_payload.moc"
