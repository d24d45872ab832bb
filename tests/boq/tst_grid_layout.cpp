// The grid and its row card at the window sizes people use: the card
// scrolls inside the side panel and the bottom sheet with every field at
// its full size, and a narrow list keeps its descriptions readable and its
// headers whole.

#include "boq/grid.h"
#include "boq/grid_delegate.h"
#include "boq/measure_line_table.h"
#include "boq/row_editor.h"
#include "core/platform/known_folders.h"
#include "store/app_database.h"
#include "store/photos/row_photos.h"
#include "boq/row_text.h"
#include "core/format.h"
#include "tests/boq/grid_rig.h"
#include "tests/support/drawn_text.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

using namespace qd;
using namespace qd::test;

namespace {

const QString kLongDescription = QStringLiteral(
    "Démolition des cloisons existantes en carreaux de plâtre, y compris évacuation des gravats et transport à la "
    "décharge agréée");

// A row as people have them: three measure lines, a custom note, cost
// percents and notes.
QList<ComputationRow> measuredRows()
{
    ComputationRow a = gridRow(QStringLiteral("a"), 1, storedKey(ItemCategory::siteInstallation), 0, 48.5,
                               kLongDescription);
    a.manualQuantity.reset();
    a.customNote = QStringLiteral("Note : vérifier l'épaisseur des cloisons avant dépose, côté cage d'escalier");
    a.laborPercent = 40;
    a.materialPercent = 35;
    a.equipmentPercent = 10;
    a.overheadPercent = 15;
    a.notes = QStringLiteral("Accès par l'escalier B uniquement");
    a.rowUnitType = UnitType::m2;
    a.calcMode = CalcMode::area;
    a.length = 4.5;
    a.width = 2.8;
    for (int k = 0; k < 3; ++k) {
        MeasureLine line;
        line.count = k + 1;
        line.length = 3.25 + k;
        line.width = 2.6;
        line.label = QStringLiteral("Chambre %1").arg(k + 1);
        line.calcMode = CalcMode::area;
        a.measureLines << line;
    }
    return {a, gridRow(QStringLiteral("b"), 2, storedKey(ItemCategory::structure), 12, 65.5,
                       QStringLiteral("Béton armé pour dalle de compression, épaisseur 12 cm"))};
}

QRect rectIn(const QWidget* w, const QWidget* ancestor)
{
    return {w->mapTo(ancestor, QPoint(0, 0)), w->size()};
}

// The widgets a user reads or types in.
bool isField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w)
        || qobject_cast<const QTableView*>(w);
}

} // namespace

class TstGridLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The application's style sheet sets the margins and the fields' sizes.
    void initTestCase() { applyAppTheme(false); }
    void editorHoldsItsFields_data();
    void editorHoldsItsFields();
    void wheelOverTheUnitScrollsTheCard();
    void columnsLeaveRoomForTheDescription_data();
    void columnsLeaveRoomForTheDescription();
    void tileWrapsItsDescriptionAfreshWhenItChanges();
    void figuresDrawnWholeOrNotAtAll_data();
    void figuresDrawnWholeOrNotAtAll();
    void listFiguresNeverOverlap_data();
    void listFiguresNeverOverlap();
    void sheetFollowsTheWindowAndCloses();
    void numberFieldsShowTheirWholeText_data();
    void numberFieldsShowTheirWholeText();
};

void TstGridLayout::editorHoldsItsFields_data()
{
    // The grid's height: what a window of that size leaves it under the app
    // bar and the project toolbar, without the totals bar (the sheet is 85 %
    // of the whole window).
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("sheet");
    QTest::newRow("side panel, 1280 x 720") << 1280 << 548 << false;
    QTest::newRow("side panel, 1400 x 900") << 1400 << 728 << false;
    QTest::newRow("sheet, 800 wide") << 800 << 720 << true;
    QTest::newRow("sheet, 500 wide") << 500 << 720 << true;
}

void TstGridLayout::editorHoldsItsFields()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, sheet);
    QTemporaryDir folders;
    GridRig rig(
        measuredRows(), width, false,
        [&folders](AppContainer& c) {
            c.set<KnownFolders>(std::make_unique<FixedKnownFolders>(folders.filePath(QStringLiteral("D")),
                                                                    folders.filePath(QStringLiteral("W")),
                                                                    folders.filePath(QStringLiteral("A"))));
            c.set(std::make_unique<RowPhotosRepository>(c.get<AppDatabase>(), c.get<Clock>()));
            c.set(std::make_unique<RowPhotosNotifier>(c.get<RowPhotosRepository>(), c.get<KnownFolders>(),
                                                      c.get<Clock>()));
        },
        height);
    QCOMPARE(rig.grid->isTwoPane(), !sheet);
    if (sheet) {
        rig.grid->onRowTap(0);
        settle();
    }
    RowEditor* editor = sheet ? rig.grid->sheetEditor() : rig.grid->sideEditor();
    QVERIFY(editor);
    QCOMPARE(editor->rowId(), QStringLiteral("a"));

    // The card stays inside the window; what does not fit scrolls.
    QVERIFY(rig.window.rect().contains(rectIn(editor, &rig.window)));
    QScrollArea* area = editor->scrollArea();
    QVERIFY(area);
    QWidget* body = area->widget();
    if (width == 1280)
        QVERIFY(area->verticalScrollBar()->maximum() > 0);

    // Every panel unfolded, with its content.
    for (const char* name : {"measureTable", "notesField", "photosTakePhoto", "photosFromGallery", "costChip_labor"})
        QVERIFY2(editor->findChild<QWidget*>(QString::fromLatin1(name))->isVisible(), name);

    // Under the header line, everything scrolls: no section of the card
    // (the photos, the buttons) stands outside its scroll area and eats the
    // height the others scroll in.
    const QWidget* headerLine = editor->findChild<QLabel*>(QStringLiteral("rowNumberBadge"))->parentWidget();
    for (const char* name : {"descriptionField", "measuresBox", "notesBox", "photosBox", "photosTakePhoto",
                             "duplicateButton", "deleteButton"}) {
        auto* w = editor->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(w && body->isAncestorOf(w), name);
    }
    for (const QWidget* w : editor->findChildren<QWidget*>()) {
        if (w->isVisible() && isField(w) && !w->objectName().startsWith(QLatin1String("qt_"))
            && !qobject_cast<const QScrollBar*>(w->parentWidget()))
            QVERIFY2(body->isAncestorOf(w) || headerLine->isAncestorOf(w), qPrintable(w->objectName()));
    }

    // No field is squeezed below its minimum size.
    for (const QWidget* w : body->findChildren<QWidget*>()) {
        if (!w->isVisible() || !isField(w) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QSize least = w->minimumSizeHint();
        QVERIFY2(w->width() >= least.width() && w->height() >= least.height(),
                 qPrintable(QStringLiteral("%1 %2x%3 below %4x%5")
                                .arg(w->objectName())
                                .arg(w->width())
                                .arg(w->height())
                                .arg(least.width())
                                .arg(least.height())));
    }

    // The measure table shows all its lines; its sideways scroller reaches
    // its right end.
    auto* table = editor->findChild<QTableView*>(QStringLiteral("measureTable"));
    QCOMPARE(table->model()->rowCount(), 4);
    QVERIFY(table->height() >= table->horizontalHeader()->height() + 4 * table->rowHeight(0));
    auto* tableScroll = editor->findChild<QScrollArea*>(QStringLiteral("measureScroll"));
    QVERIFY(tableScroll->viewport()->height() >= tableScroll->widget()->height());
    QVERIFY(tableScroll->horizontalScrollBar()->maximum()
            >= tableScroll->widget()->width() - tableScroll->viewport()->width());

    // The table, its add button and the quantity, unit, price and total
    // row: each can be scrolled into view, and none overlaps another.
    const char* names[] = {"measureTable", "addLineButton", "quantitySumBox", "unitPicker", "priceField",
                           "lineTotal"};
    QList<QRect> placed;
    for (const char* name : names) {
        auto* w = editor->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(w && w->isVisible(), name);
        area->ensureWidgetVisible(w, 0, 0);
        settle();
        const QRect shown = rectIn(w, area->viewport());
        QVERIFY2(shown.top() >= 0 && shown.bottom() < area->viewport()->height(), name);
        // The table's scroller takes it sideways.
        if (!tableScroll->isAncestorOf(w)) {
            QVERIFY2(shown.left() >= 0 && shown.right() < area->viewport()->width(), name);
            QVERIFY2(rig.window.rect().contains(rectIn(w, &rig.window)), name);
        }
        const QRect r = rectIn(w, body);
        for (const QRect& other : placed)
            QVERIFY2(!r.intersects(other), name);
        placed << r;
    }

    // The header line: the badge, and beside the list the fold button, apart.
    auto* badge = editor->findChild<QLabel*>(QStringLiteral("rowNumberBadge"));
    QVERIFY(badge->isVisible());
    QVERIFY(badge->height() >= badge->minimumSizeHint().height());
    if (!sheet) {
        auto* fold = editor->findChild<QWidget*>(QStringLiteral("gridFoldButton"));
        QVERIFY(fold && fold->isVisible());
        QVERIFY(!rectIn(fold, editor).intersects(rectIn(badge, editor)));
        QVERIFY(editor->rect().contains(rectIn(fold, editor)));
        QVERIFY(rectIn(fold, editor).bottom() < rectIn(area, editor).top());
    }
}

void TstGridLayout::wheelOverTheUnitScrollsTheCard()
{
    GridRig rig(measuredRows(), 1280, false, {}, 548);
    QApplication::setActiveWindow(&rig.window);
    RowEditor* editor = rig.grid->sideEditor();
    QVERIFY(editor);
    QScrollArea* area = editor->scrollArea();
    auto* unit = editor->findChild<QComboBox*>(QStringLiteral("unitPicker"));
    area->ensureWidgetVisible(unit, 0, 0);
    settle();
    QVERIFY(area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum());
    auto wheelDown = [unit] {
        const QPointF at(unit->width() / 2.0, unit->height() / 2.0);
        QWheelEvent wheel(at, unit->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(unit, &wheel);
        settle();
    };

    // Passing over the picker while scrolling leaves the unit alone.
    const int before = area->verticalScrollBar()->value();
    wheelDown();
    QVERIFY(area->verticalScrollBar()->value() > before);
    QCOMPARE(rig.rows.storedRow(QStringLiteral("a")).rowUnitType, UnitType::m2);
    QCOMPARE(unit->currentText(), unitLabel(UnitType::m2));

    // A picker the user is in still takes the wheel.
    area->ensureWidgetVisible(unit, 0, 0);
    unit->setFocus();
    settle();
    wheelDown();
    QCOMPARE(rig.rows.storedRow(QStringLiteral("a")).rowUnitType, UnitType::m3);
}

void TstGridLayout::columnsLeaveRoomForTheDescription_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("priceShown");
    QTest::newRow("500") << 500 << false;
    QTest::newRow("800") << 800 << true;
    QTest::newRow("1280, beside the editor") << 1280 << true;
}

void TstGridLayout::columnsLeaveRoomForTheDescription()
{
    QFETCH(int, width);
    QFETCH(bool, priceShown);
    QList<ComputationRow> rows = measuredRows();
    GridRig rig(rows, width, false, {}, 548);
    settle();
    const GridColumns& columns = rig.grid->model().columns();

    // Every header label whole, inside the header; "TOTAL" among them.
    auto* header = rig.child("gridColumnHeader");
    QVERIFY(header->isVisible());
    QStringList shown;
    for (int i = 0; i < 6; ++i) {
        auto* label = rig.child<QLabel>(qPrintable(QStringLiteral("gridHeader%1").arg(i)));
        if (!label->isVisible())
            continue;
        shown << label->text();
        QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->text()));
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
        QVERIFY2(header->rect().contains(rectIn(label, header)), qPrintable(label->text()));
    }
    QVERIFY(shown.contains(QStringLiteral("TOTAL")));

    // The description box of a tile takes whole words, on two lines.
    const int box = columns.descriptionWidth(rig.grid->view().viewport()->width());
    const QStringList lines = gridDescriptionLines(kLongDescription, rig.grid->view().fontMetrics(), box);
    QCOMPARE(lines.size(), 2);
    const QStringList words = kLongDescription.split(QLatin1Char(' '));
    const QStringList first = lines[0].split(QLatin1Char(' '));
    QString second = lines[1];
    QVERIFY(second.endsWith(QChar(0x2026)));
    second.chop(1);
    const QStringList next = second.trimmed().split(QLatin1Char(' '));
    QVERIFY2(first.size() >= 3, qPrintable(lines[0]));
    QCOMPARE(first, words.mid(0, first.size()));
    QCOMPARE(next, words.mid(first.size(), next.size()));

    // A narrow list makes that room by leaving out the unit price.
    QCOMPARE(columns.price > 0, priceShown);
    QCOMPARE(shown.contains(rig.tr("unitPriceShort").toUpper()), priceShown);
}

// A tile keeps the lines of the descriptions it wrapped: each one painted
// again, after its width, its font or its text changed, reads as a tile
// painted the first time.
void TstGridLayout::tileWrapsItsDescriptionAfreshWhenItChanges()
{
    GridRig rig(measuredRows(), 1400);
    ComputationGridModel& model = rig.grid->model();
    auto lineOf = [&](const QString& id) {
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.item(i).kind == GridItem::Row && model.listedRow(model.item(i).listed).id == id)
                return model.index(i, 0);
        }
        return QModelIndex();
    };
    auto paintTile = [&](const ComputationGridDelegate& delegate, const QString& id, int width, const QFont& font) {
        QImage image(width, ComputationGridDelegate::kRowHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.font = font;
        delegate.paint(&painter, option, lineOf(id));
        return image;
    };
    // As painted by a tile that never painted before.
    auto freshTile = [&](const QString& id, int width, const QFont& font) {
        const ComputationGridDelegate fresh;
        return paintTile(fresh, id, width, font);
    };
    const QFont font = rig.grid->view().font();
    QFont larger = font;
    larger.setPixelSize(QFontInfo(font).pixelSize() + 3);
    ComputationGridDelegate used;
    const QImage wide = paintTile(used, QStringLiteral("a"), 1400, font);
    QCOMPARE(paintTile(used, QStringLiteral("a"), 1400, font), wide);

    // Description boxes of about 750, 600 and 950 px.
    for (const int width : {1200, 1050, 1400}) {
        QCOMPARE(paintTile(used, QStringLiteral("a"), width, font), freshTile(QStringLiteral("a"), width, font));
        QCOMPARE(paintTile(used, QStringLiteral("a"), width, larger), freshTile(QStringLiteral("a"), width, larger));
    }
    QVERIFY(paintTile(used, QStringLiteral("a"), 1050, font) != paintTile(used, QStringLiteral("a"), 1050, larger));

    // Another row's text, and then this row's text changed.
    QCOMPARE(paintTile(used, QStringLiteral("b"), 1050, font), freshTile(QStringLiteral("b"), 1050, font));
    ComputationRow edited = rig.holder().state().rows.value(0);
    QCOMPARE(edited.id, QStringLiteral("a"));
    edited.description = QStringLiteral("Cloisons en briques creuses, y compris enduit plâtre sur les deux faces");
    rig.holder().updateRow(edited);
    settle();
    const QImage after = paintTile(used, QStringLiteral("a"), 1400, font);
    QVERIFY(after != wide);
    QCOMPARE(after, freshTile(QStringLiteral("a"), 1400, font));
}

void TstGridLayout::figuresDrawnWholeOrNotAtAll_data()
{
    // Cards of several heights around the foot of the side panel (the
    // default window's grid, and one a little taller) and of the sheets.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("note");
    for (const auto& [width, height] : {std::pair{1280, 548}, std::pair{1280, 560}, std::pair{800, 900}, std::pair{500, 720}})
        for (int lines = 0; lines <= 3; ++lines)
            for (bool note : {false, true})
                QTest::addRow("%dx%d, %d lines%s", width, height, lines, note ? ", note" : "")
                    << width << height << lines << note;
}

void TstGridLayout::figuresDrawnWholeOrNotAtAll()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, lines);
    QFETCH(bool, note);
    QList<ComputationRow> rows = measuredRows();
    ComputationRow& row = rows[0];
    row.measureLines = row.measureLines.mid(0, lines);
    if (!note)
        row.customNote.reset();
    row.unitPrice = 1050;
    GridRig rig(rows, width, false, {}, height);
    if (!rig.grid->isTwoPane()) {
        rig.grid->onRowTap(0);
        settle();
    }
    RowEditor* editor = rig.grid->isTwoPane() ? rig.grid->sideEditor() : rig.grid->sheetEditor();
    QVERIFY(editor);
    QWidget* viewport = editor->scrollArea()->viewport();
    // Drawn whole, or scrolled out of view.
    auto checkWhole = [&](const char* when) {
        for (const char* name : {"lineTotal", "measureTotal", "quantitySum"}) {
            auto* label = editor->findChild<QLabel*>(QString::fromLatin1(name));
            if (!label->isVisibleTo(editor))
                continue;
            const QRect r(label->mapTo(viewport, QPoint(0, 0)), label->size());
            const QRect seen = r & viewport->rect();
            QVERIFY2(seen.isEmpty() || seen.height() == r.height(),
                     qPrintable(QStringLiteral("%1 %2: %3 px of %4 drawn")
                                    .arg(QString::fromLatin1(when), QString::fromLatin1(name))
                                    .arg(seen.height())
                                    .arg(r.height())));
        }
    };
    checkWhole("shown");
    // A price typed, keystroke by keystroke, the total following it.
    auto* price = editor->findChild<QLineEdit*>(QStringLiteral("priceField"));
    price->setFocus();
    price->selectAll();
    QTest::keyClick(price, Qt::Key_Backspace);
    for (const QChar c : QStringLiteral("1234,5")) {
        QTest::keyClick(price, c.toLatin1());
        settle();
        checkWhole("typed");
    }
    QCOMPARE(rig.holder().state().rows.value(0).unitPrice, 1234.5);
}

void TstGridLayout::listFiguresNeverOverlap_data()
{
    // The list's width: the window's, less the side editor or a module's
    // pane beside the grid.
    QTest::addColumn<int>("width");
    QTest::addColumn<CurrencyType>("currency");
    QTest::addColumn<LanguageType>("language");
    QTest::addColumn<bool>("whole");
    const struct {
        const char* name;
        int width;
        bool whole;
    } widths[] = {
        {"1280 with the side editor", 1280, true},
        {"1100 with the measurement book", 550, true},
        {"1000", 1000, true},
        {"900", 900, true},
        {"900 with a module", 450, false},
        {"800", 800, true},
        {"500, or 1000 with a module", 500, true},
        {"380", 380, false},
    };
    for (const auto& w : widths) {
        for (const LanguageType language : {LanguageType::fr, LanguageType::it}) {
            const QByteArray code = languageCode(language).toLatin1();
            QTest::addRow("%s, EUR, %s", w.name, code.constData())
                << w.width << CurrencyType::eur << language << w.whole;
            QTest::addRow("%s, FCFA, %s", w.name, code.constData())
                << w.width << CurrencyType::fcfa << language << w.whole;
        }
    }
}

// Every figure of the list (quantity, unit price, total, the section and
// work-type subtotals) is drawn whole in a column wide enough for it, or
// elided so that the cut shows; none is drawn over another text nor cut by
// its cell.
void TstGridLayout::listFiguresNeverOverlap()
{
    QFETCH(int, width);
    QFETCH(CurrencyType, currency);
    QFETCH(LanguageType, language);
    QFETCH(bool, whole);
    // 1 000 000 x 15 547,52 (an 11-digit total), 14-digit totals and
    // a 15-digit subtotal, a negative line.
    const bool fcfa = currency == CurrencyType::fcfa;
    QList<ComputationRow> rows{
        gridRow(QStringLiteral("a"), 1, storedKey(ItemCategory::structure), 1000000, fcfa ? 15547 : 15547.52,
                QStringLiteral("Béton armé pour dalle")),
        gridRow(QStringLiteral("b"), 2, storedKey(ItemCategory::structure), 1000000,
                fcfa ? 98765432 : 12345678.91, QStringLiteral("Poteaux")),
        gridRow(QStringLiteral("c"), 3, storedKey(ItemCategory::masonry), -250, 1234.5,
                QStringLiteral("Reprise")),
        gridRow(QStringLiteral("d"), 4, storedKey(ItemCategory::masonry), 9876543.21, fcfa ? 99999999 : 9999999.99,
                kLongDescription),
    };
    rows[1].category = CategoryType::demolition;
    GridRig rig(rows, width, false, [currency, language](AppContainer& c) {
        c.get<ProjectCurrencyProvider>().update(currency);
        c.get<LanguageNotifier>().setLanguage(language);
    }, 720);
    settle();
    const QString shots = qEnvironmentVariable("QD_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        for (const bool dark : {false, true}) {
            applyAppTheme(dark);
            settle();
            rig.window.grab().save(QDir(shots).filePath(
                QStringLiteral("grid_%1_%2_%3_%4.png")
                    .arg(width)
                    .arg(currency == CurrencyType::eur ? QStringLiteral("eur") : QStringLiteral("fcfa"),
                         languageCode(language), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        applyAppTheme(false);
        settle();
    }
    QCOMPARE(rig.grid->model().currency(), currency);
    const ComputationGridView& view = rig.grid->view();
    const ComputationGridModel& model = rig.grid->model();
    const bool priceShown = model.columns().price > 0;

    // The column header holds its labels whole over the columns they name.
    auto* header = rig.child("gridColumnHeader");
    for (int i = 0; i < 6; ++i) {
        auto* label = rig.child<QLabel>(qPrintable(QStringLiteral("gridHeader%1").arg(i)));
        if (!label->isVisible())
            continue;
        QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->text()));
        QVERIFY2(header->rect().contains(rectIn(label, header)), qPrintable(label->text()));
    }

    const auto money = [currency](double v) { return formatCurrencyAmount(currency, v).trimmed(); };
    int checked = 0;
    for (int line = 0; line < model.rowCount(); ++line) {
        const QModelIndex index = model.index(line, 0);
        const QRect rect = view.visualRect(index);
        QVERIFY(view.viewport()->rect().contains(rect));
        TextRecorder recorder(view.viewport()->size());
        {
            QPainter painter(&recorder);
            QStyleOptionViewItem option;
            option.rect = rect;
            option.font = view.font();
            view.itemDelegate()->paint(&painter, option, index);
        }
        const QList<DrawnText>& runs = recorder.runs();
        const GridItem& item = model.item(line);
        const ComputationRow& row = model.listedRow(item.listed);
        QStringList figures;
        if (item.kind == GridItem::Section) {
            figures << formatMoney(item.subtotal, currency);
        } else if (item.kind == GridItem::Category) {
            figures << money(item.subtotal);
        } else {
            figures << formatAmount(computeRowQuantity(row)) << money(gridLineTotal(row));
            if (priceShown)
                figures << money(row.unitPrice);
        }
        const QString where = QStringLiteral("line %1 (%2)").arg(line).arg(model.lineText(line));
        for (const QString& figure : figures) {
            const QChar ellipsis(0x2026);
            const auto shows = [&](const DrawnText& run) {
                return run.text == figure
                    || (run.text.endsWith(ellipsis) && figure.startsWith(run.text.chopped(1)) && run.text.size() > 1);
            };
            const auto drawn = std::find_if(runs.begin(), runs.end(), shows);
            QVERIFY2(drawn != runs.end(), qPrintable(QStringLiteral("%1: %2 not drawn").arg(where, figure)));
            QVERIFY2(drawn->whole(), qPrintable(QStringLiteral("%1: %2 cut to %3 of %4 px")
                                                    .arg(where, figure)
                                                    .arg(drawn->visible.width())
                                                    .arg(drawn->rect.width())));
            QVERIFY2(rect.contains(drawn->rect.toAlignedRect().adjusted(1, 1, -1, -1)),
                     qPrintable(QStringLiteral("%1: %2 outside its line").arg(where, figure)));
            if (whole)
                QVERIFY2(drawn->text == figure,
                         qPrintable(QStringLiteral("%1: %2 elided to %3").arg(where, figure, drawn->text)));
            ++checked;
        }
        // No figure over another text of its line.
        const auto holdsFigure = [](const DrawnText& run) {
            return std::any_of(run.text.begin(), run.text.end(), [](QChar c) { return c.isDigit(); });
        };
        for (int i = 0; i < runs.size(); ++i) {
            for (int j = i + 1; j < runs.size(); ++j) {
                if (!holdsFigure(runs[i]) && !holdsFigure(runs[j]))
                    continue;
                const QRectF both = runs[i].visible & runs[j].visible;
                QVERIFY2(both.width() < 0.5 || both.height() < 0.5,
                         qPrintable(QStringLiteral("%1: \"%2\" drawn over \"%3\"")
                                        .arg(where, runs[i].text, runs[j].text)));
            }
        }
    }
    // Two sections with a sub-header each, another for the demolition row.
    QCOMPARE(checked, 2 + 3 + 4 * (priceShown ? 3 : 2));
}

// The sheet is modal and follows the window: shrunk, it re-lays out to the
// new width with every control in reach; Esc, its close button and a click
// on the scrim close it; widened to two panes, the side editor takes the row.
void TstGridLayout::sheetFollowsTheWindowAndCloses()
{
    GridRig rig(measuredRows(), 800, false, {}, 900);
    QApplication::setActiveWindow(&rig.window);
    auto resize = [&rig](int width, int height) {
        rig.window.resize(width, height);
        rig.grid->setGeometry(0, 0, width, height);
        settle();
    };
    auto* scrim = rig.child("gridSheetScrim");
    QVERIFY(!scrim);
    rig.grid->onRowTap(0);
    settle();
    scrim = rig.child("gridSheetScrim");
    auto* sheet = rig.child("gridRowSheet");
    QVERIFY(scrim && sheet && sheet->isVisible());
    QCOMPARE(scrim->geometry(), rig.window.rect());

    resize(500, 900);
    QCOMPARE(scrim->geometry(), QRect(0, 0, 500, 900));
    QCOMPARE(sheet->geometry(), QRect(0, 900 - int(900 * 0.85), 500, int(900 * 0.85)));
    RowEditor* editor = rig.grid->sheetEditor();
    QVERIFY(editor);
    QVERIFY(editor->width() <= 500);
    QScrollArea* area = editor->scrollArea();
    for (const char* name : {"gridSheetClose", "priceField", "lineTotal", "deleteButton", "measureTable"}) {
        auto* w = rig.child(name);
        QVERIFY2(w && w->isVisible(), name);
        if (area->widget()->isAncestorOf(w))
            area->ensureWidgetVisible(w, 0, 0);
        settle();
        const QRect placed(w->mapTo(&rig.window, QPoint(0, 0)), w->size());
        QVERIFY2(rig.window.rect().contains(placed), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                                    .arg(QString::fromLatin1(name))
                                                                    .arg(placed.x())
                                                                    .arg(placed.y())
                                                                    .arg(placed.width())
                                                                    .arg(placed.height())));
    }

    // Esc from the field being typed in.
    auto* price = rig.child<QLineEdit>("priceField");
    price->setFocus();
    settle();
    QTest::keyClick(price, Qt::Key_Escape);
    settle();
    QVERIFY(!sheet->isVisible());
    QVERIFY(!rig.grid->sheetEditor());

    // A click on the sheet keeps it; one on the scrim above it closes it.
    rig.grid->onRowTap(1);
    settle();
    QVERIFY(sheet->isVisible());
    QTest::mouseClick(scrim, Qt::LeftButton, {}, sheet->geometry().center());
    settle();
    QVERIFY(sheet->isVisible());
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(250, sheet->y() / 2));
    settle();
    QVERIFY(!sheet->isVisible());

    // The close button; then Esc with the focus left outside the sheet.
    rig.grid->onRowTap(1);
    settle();
    rig.child<QAbstractButton>("gridSheetClose")->click();
    settle();
    QVERIFY(!sheet->isVisible());
    rig.grid->onRowTap(1);
    settle();
    rig.grid->setFocus();
    QTest::keyClick(rig.grid, Qt::Key_Escape);
    settle();
    QVERIFY(!sheet->isVisible());

    // Widened to two panes: the row goes to the side editor.
    rig.grid->onRowTap(1);
    settle();
    QVERIFY(sheet->isVisible());
    resize(1400, 900);
    QVERIFY(!scrim->isVisible());
    QVERIFY(!rig.grid->sheetEditor());
    QVERIFY(rig.grid->isTwoPane());
    QVERIFY(rig.grid->sideEditor());
    QCOMPARE(rig.grid->sideEditor()->rowId(), QStringLiteral("b"));
}

void TstGridLayout::numberFieldsShowTheirWholeText_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("lines");
    for (const int width : {1280, 500})
        for (const bool lines : {false, true})
            QTest::addRow("%s at %d, %s", width >= 1160 ? "side editor" : "sheet", width,
                          lines ? "three lines" : "own line only")
                << width << lines;
}

// The widest figures people type: a count of a million, dimensions of
// 99 999,99 and a 14-digit price. Each number field and cell of the card,
// while not being typed in, shows its text whole or visibly cut with "…",
// never clipped at its edge with nothing to say so ("1000000" read as
// "1000").
void TstGridLayout::numberFieldsShowTheirWholeText()
{
    QFETCH(int, width);
    QFETCH(bool, lines);
    // Each wide text in its own field, the row's figures kept to what people
    // have (the typed quantity, or lines of a few units).
    QList<ComputationRow> rows = measuredRows();
    ComputationRow& row = rows[0];
    row.calcMode = CalcMode::volume;
    row.multiplier = 1000000;
    row.unitPrice = 123456789012.34;
    if (lines) {
        row.length = row.width = row.height = 0.01;
        const double wide = 99999.99;
        row.measureLines = {MeasureLine{.count = 2, .length = wide, .width = 0.01, .height = 0.01},
                            MeasureLine{.count = 3, .length = 0.01, .width = wide, .height = 0.01},
                            MeasureLine{.count = 1000000, .length = 0.01, .width = 0.01, .height = wide}};
    } else {
        row.length = row.width = row.height = 99999.99;
        row.measureLines.clear();
        row.manualQuantity = 1000000;
        row.unitPrice = 12.5;
    }
    GridRig rig(rows, width, false, {}, width >= 1160 ? 548 : 720);
    if (!rig.grid->isTwoPane()) {
        rig.grid->onRowTap(0);
        settle();
    }
    RowEditor* editor = rig.grid->isTwoPane() ? rig.grid->sideEditor() : rig.grid->sheetEditor();
    QVERIFY(editor);
    QScrollArea* area = editor->scrollArea();
    QStringList faults;
    // What a run of text shows of the figure it stands for: all of it, or a
    // beginning of it ended by "…", never cut by its cell or field.
    auto check = [&faults](const QString& where, const QString& figure, const QList<DrawnText>& runs,
                           const QRectF& box) {
        const auto at = std::find_if(runs.begin(), runs.end(), [&](const DrawnText& r) {
            return r.text == figure || (r.text.endsWith(QChar(0x2026)) && figure.startsWith(r.text.chopped(1)));
        });
        if (at == runs.end()) {
            QStringList drawn;
            for (const DrawnText& r : runs)
                drawn << r.text;
            faults << QStringLiteral("%1: %2 not drawn (%3)").arg(where, figure, drawn.join(QLatin1Char('|')));
            return;
        }
        if (at->visible.width() < at->rect.width() - 0.5 || at->rect.left() < box.left() - 0.5
            || at->rect.right() > box.right() + 0.5)
            faults << QStringLiteral("%1: \"%2\" cut to %3 of %4 px")
                          .arg(where, at->text)
                          .arg(at->visible.width())
                          .arg(at->rect.width());
    };

    // The measure table's number cells.
    auto* table = editor->findChild<MeasureLineTable*>(QStringLiteral("measureTable"));
    QVERIFY(table);
    area->ensureWidgetVisible(table, 0, 0);
    settle();
    const MeasureLineModel* model = table->lineModel();
    int cells = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->isFoot(r))
            continue;
        for (const int column : {MeasureLineModel::count, MeasureLineModel::length, MeasureLineModel::width,
                                 MeasureLineModel::height}) {
            const QModelIndex index = model->index(r, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty() || text == QStringLiteral("—") || table->isColumnHidden(column))
                continue;
            const QRect rect = table->visualRect(index);
            TextRecorder recorder(table->viewport()->size());
            {
                QPainter painter(&recorder);
                QStyleOptionViewItem option;
                option.rect = rect;
                option.font = table->font();
                table->itemDelegate()->paint(&painter, option, index);
            }
            check(QStringLiteral("line %1 column %2").arg(model->lineOf(r)).arg(column), text, recorder.runs(),
                  rect.adjusted(0, 0, -MeasureLineModel::kGap, 0));
            ++cells;
        }
    }
    QCOMPARE(cells, lines ? 16 : 4);
    // The cells the card shows: the table is not scrolled sideways to read them.
    auto* tableScroll = editor->findChild<QScrollArea*>(QStringLiteral("measureScroll"));
    if (tableScroll->horizontalScrollBar()->maximum() > 0)
        faults << QStringLiteral("the measure table scrolls sideways: %1 px in %2")
                      .arg(table->width())
                      .arg(tableScroll->viewport()->width());

    // The quantity and price fields, as they show when not typed in.
    for (const char* name : {"quantityField", "priceField"}) {
        auto* field = editor->findChild<QLineEdit*>(QString::fromLatin1(name));
        QVERIFY(field);
        if (!field->isVisibleTo(editor))
            continue;
        QVERIFY(!field->hasFocus());
        area->ensureWidgetVisible(field, 0, 0);
        settle();
        const QString text = field->text().isEmpty() ? field->placeholderText() : field->text();
        QVERIFY(!text.isEmpty());
        TextRecorder recorder(field->size());
        field->render(&recorder);
        check(QString::fromLatin1(name), text, recorder.runs(), QRectF(field->rect()));
        const QRect placed(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
        if (placed.left() < 0 || placed.right() >= area->viewport()->width())
            faults << QStringLiteral("%1 stands past the card's edge").arg(QString::fromLatin1(name));
    }
    if (const QString dir = qEnvironmentVariable("QD_SCREENSHOT_DIR"); !dir.isEmpty())
        rig.window.grab().save(QDir(dir).filePath(QStringLiteral("wide_figures_%1_%2.png")
                                                      .arg(width)
                                                      .arg(lines ? QStringLiteral("lines") : QStringLiteral("own"))));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

QTEST_MAIN(TstGridLayout)
#include "tst_grid_layout.moc"
