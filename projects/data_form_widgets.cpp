/*
 * Provides the input widgets of the project data form: a capitalising key filter, a row of
 * exclusive segments, a country field with a suggestion list, a tappable date field, a self-sizing
 * address editor and a titled card. The form fills them through their setters and listens to their
 * signals. The country field keeps two values, the text being typed and the last recognised
 * country, and signals only when the second changes. The segment row likewise remembers its last
 * value, so that repeated clicks stay silent.
 */
#include "projects/data_form_widgets.h"

#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"
#include "projects/data_form_inputs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QCompleter>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace qd {

namespace {
constexpr char16_t kArrowDropDownGlyph = 0xE5C5;
constexpr char16_t kCalendarGlyph = 0xE935;
// Limits the popup in pixels and also determines how many rows it shows.
constexpr int kOptionsMaxHeight = 250;

} // namespace

// ------------------------------------------------------------ capitaliseWords

namespace {
// Sees key presses before the line edit does and, at a word start, swaps the lower-case letter for
// its capital. Text that is pasted or set by code does not pass through here.
class WordCapitaliser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || event->type() != QEvent::KeyPress || edit->isReadOnly())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Only a single lower-case letter qualifies. With Ctrl, Alt or Meta held, the key may be a
        // shortcut and goes on untouched.
        if (typed.size() != 1 || !typed[0].isLower()
            || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
            return false;
        // Typing replaces a selection, so the new letter will land at the selection's start rather
        // than at the cursor.
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        // Builds the text as it would stand up to the new letter. Typing l after "saint " gives
        // "saint l", whose last letter starts a word; typing s after "saint" gives "saints", which
        // does not, and the key is handled as usual.
        QString probe = edit->text().left(start) + typed;
        if (!typedWordStart(probe, probe.size()))
            return false;
        // insert() replaces any selection and still goes through the field's validator. Returning
        // true then swallows the key press; without it the small letter would be entered as well.
        edit->insert(typed.toUpper());
        return true;
    }
};
} // namespace

void capitaliseWords(QLineEdit* edit)
{
    // The line edit is the filter's parent, so both are deleted together.
    edit->installEventFilter(new WordCapitaliser(edit));
}

// ------------------------------------------------------------ SegmentedChoice

SegmentedChoice::SegmentedChoice(QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_row(new QHBoxLayout(this))
{
    m_group->setExclusive(true);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    // The stretch stays the last item; addOption() inserts in front of it, which keeps the
    // segments packed at the start.
    m_row->addStretch();
    // idClicked comes from clicks and not from setChecked, so setCurrent() stays silent. An
    // exclusive group also reports a click on the segment already checked; comparing with
    // lastValue filters that out. The styling is updated before chosen is emitted, so listeners
    // find the row in its final look.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int value) {
        const bool changed = property("lastValue").toInt() != value;
        setProperty("lastValue", value);
        restyle();
        if (changed)
            Q_EMIT chosen(value);
    });
}

// The value becomes the button's id in the group, so it must be unique; -1 is not usable, because
// QButtonGroup then assigns an id of its own. Glyph 0 gives no icon.
QAbstractButton* SegmentedChoice::addOption(int value, char16_t glyph, const QString& objectName)
{
    auto* b = new QPushButton(this);
    b->setObjectName(objectName);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("glyph", int(glyph));
    b->setIconSize(QSize(18, 18));
    m_group->addButton(b, value);
    // With two segments and the stretch the count is 3, so the new one goes in at index 2, just
    // before the stretch.
    m_row->insertWidget(m_row->count() - 1, b);
    // The first option is selected at once, so a filled row always starts with a choice.
    if (m_group->buttons().size() == 1)
        setCurrent(value);
    restyle();
    return b;
}

// The width needed side by side: segments of 80, 90 and 100 with spacing 6 need 270 + 2 * 6 = 282.
// The max keeps an empty row from counting a negative gap.
int SegmentedChoice::rowWidth() const
{
    int width = 0;
    const QList<QAbstractButton*> buttons = m_group->buttons();
    for (QAbstractButton* b : buttons)
        width += b->sizeHint().width();
    return width + m_row->spacing() * std::max(0, int(buttons.size()) - 1);
}

// Reporting the full row width here would stop a parent layout from ever making the widget narrow
// enough to stack its segments.
QSize SegmentedChoice::minimumSizeHint() const
{
    // As narrow as the widest segment; as tall as the segments stand now.
    int widest = 0;
    for (QAbstractButton* b : m_group->buttons())
        widest = std::max(widest, b->sizeHint().width());
    return {widest, m_row->totalMinimumSize().height()};
}

void SegmentedChoice::resizeEvent(QResizeEvent* event)
{
    const auto direction = width() >= rowWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Acts only on a real change of direction. updateGeometry() tells the parent layout that the
    // needed height is now different; the choice depends on the width alone, so the new height
    // does not flip it back.
    if (m_row->direction() != direction) {
        m_row->setDirection(direction);
        updateGeometry();
    }
    QWidget::resizeEvent(event);
}

void SegmentedChoice::setOptionText(int value, const QString& text)
{
    if (QAbstractButton* b = m_group->button(value))
        b->setText(text);
}

// Selects without emitting chosen. The stored lastValue makes a later click on the same segment
// count as no change.
void SegmentedChoice::setCurrent(int value)
{
    if (QAbstractButton* b = m_group->button(value))
        b->setChecked(true);
    setProperty("lastValue", value);
    restyle();
}

// Answers -1 while there are no options.
int SegmentedChoice::current() const
{
    return m_group->checkedId();
}

void SegmentedChoice::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Disabled, every segment is dimmed alike, the chosen one included.
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            // Removing the effect also deletes it, since the widget owns the effect it was given.
            setGraphicsEffect(nullptr);
        } else {
            auto* dim = new QGraphicsOpacityEffect(this);
            dim->setOpacity(0.5);
            setGraphicsEffect(dim);
        }
    }
}

// Must follow each change of the checked segment, because fill and icon colour are set here and do
// not follow the checked state by themselves.
void SegmentedChoice::restyle()
{
    for (QAbstractButton* b : m_group->buttons()) {
        ui::setKind(b, b->isChecked() ? ui::kind::filled : ui::kind::outlined);
        // The icon takes the label's colour: white on the filled segment.
        if (const int glyph = b->property("glyph").toInt())
            b->setIcon(ui::materialIcon(char16_t(glyph), b->isChecked() ? QColor(Qt::white) : ui::primaryTextColor(),
                                        18));
    }
}

// --------------------------------------------------- CountryAutocompleteField

CountryAutocompleteField::CountryAutocompleteField(const QString& country, QWidget* parent)
    : QLineEdit(parent), m_country(country), m_completer(new QCompleter(this)), m_model(new QStandardItemModel(this))
{
    setValidator(nameInputFilter(this));
    setText(country);
    m_completer->setModel(m_model);
    // filterCountryOptions has already chosen the rows and matches inside names, so the completer
    // has to show the model as it is instead of filtering again.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Attached as a plain widget, not as the line edit's completer: moving
    // the highlight must not rewrite the typed text.
    m_completer->setWidget(this);
    m_completer->popup()->setObjectName(QStringLiteral("countryOptions"));
    m_completer->popup()->setMaximumHeight(kOptionsMaxHeight);
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) { choose(index.data().toString()); });
    connect(this, &QLineEdit::textEdited, this, &CountryAutocompleteField::onEdited);
    QAction* arrow = addAction(ui::materialIcon(kArrowDropDownGlyph, ui::secondaryTextColor(), 22),
                               QLineEdit::TrailingPosition);
    // The field takes focus first, so that keys typed next reach it and leaving it later triggers
    // focusOutEvent.
    connect(arrow, &QAction::triggered, this, [this] {
        setFocus(Qt::MouseFocusReason);
        showOptions();
    });
    refreshOptions();
}

QStringList CountryAutocompleteField::options() const
{
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row)
        names.append(m_model->item(row)->text());
    return names;
}

// The highlighted row counts only while the popup is open; otherwise the first offered name stands
// in, so Enter works with the list closed. There is no answer when nothing matches.
std::optional<QString> CountryAutocompleteField::highlightedOption() const
{
    QAbstractItemView* popup = m_completer->popup();
    if (popup->isVisible() && popup->currentIndex().isValid())
        return popup->currentIndex().data().toString();
    if (m_model->rowCount() > 0)
        return m_model->item(0)->text();
    return std::nullopt;
}

// Commits a country. The early return ensures that countryChanged means a real change; the refresh
// moves the marking to the new country's row.
void CountryAutocompleteField::setCountry(const QString& country)
{
    if (country == m_country)
        return;
    m_country = country;
    refreshOptions();
    Q_EMIT countryChanged(m_country);
}

// The text is set first so that the refresh filters by the new name. The last refresh is still
// needed: when the same country is picked again, setCountry() returns early and the rows would
// stay filtered by the old text.
void CountryAutocompleteField::choose(const QString& name)
{
    m_completer->popup()->hide();
    setText(name);
    setCountry(name);
    refreshOptions();
}

// A full name commits its country, a blank text commits an empty one, and anything else keeps the
// previous country. Typing "nigeria" commits Niger at the fifth letter, keeps it at "nigeri" and
// commits Nigeria at the last. The typed text itself is not rewritten here.
void CountryAutocompleteField::onEdited(const QString& text)
{
    if (std::optional<QString> named = countryNamed(text))
        setCountry(*named);
    else if (text.trimmed().isEmpty())
        setCountry(QString());
    refreshOptions();
    showOptions();
}

void CountryAutocompleteField::refreshOptions()
{
    const QStringList names = filterCountryOptions(text());
    // Deletes the old items; the model takes ownership of the new ones through appendRow.
    m_model->clear();
    QColor tint = QColor::fromRgba(ui::kPrimaryBlue);
    tint.setAlphaF(0.12f);
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    for (const QString& name : names) {
        auto* item = new QStandardItem(name);
        item->setEditable(false);
        // An exact comparison, so the marking appears when the committed country is spelled as in
        // the list.
        if (name == m_country) {
            item->setFont(semibold);
            item->setBackground(tint);
        }
        m_model->appendRow(item);
    }
}

void CountryAutocompleteField::showOptions()
{
    QAbstractItemView* popup = m_completer->popup();
    // Without matches an open popup is closed rather than left showing old rows.
    if (m_model->rowCount() == 0 || !isVisible()) {
        popup->hide();
        return;
    }
    m_completer->setCompletionPrefix(QString());
    // The font-based minimum keeps the divisor below positive even if the view reports no row
    // height. At 25 pixels a row, 250 / 25 shows ten rows.
    const int rowHeight = std::max(popup->sizeHintForRow(0), fontMetrics().height() + 8);
    m_completer->setMaxVisibleItems(std::max(1, kOptionsMaxHeight / rowHeight));
    m_completer->complete();
    // Preselects the first row, which highlightedOption() then reports to the Enter key.
    popup->setCurrentIndex(m_completer->completionModel()->index(0, 0));
}

void CountryAutocompleteField::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // Done after the base class, whose press handling would clear the selection again. With all
    // the text selected, the next key replaces the old country.
    selectAll();
    refreshOptions();
    showOptions();
}

void CountryAutocompleteField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Opening the popup can itself take the focus; treating that as leaving would close the list
    // at once and discard the typed text.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_completer->popup()->hide();
    // Falls back to the committed country: a partial "fra" is dropped, while "france" has been
    // committed and now shows as "France".
    if (text() != m_country) {
        setText(m_country);
        refreshOptions();
    }
}

void CountryAutocompleteField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter takes the offered name and is accepted, so it does not travel on to a parent
        // widget. With no option it is handled as in a plain line edit.
        if (std::optional<QString> name = highlightedOption()) {
            choose(*name);
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// ------------------------------------------------------------- DateInputField

DateInputField::DateInputField(QWidget* parent) : QLineEdit(parent)
{
    // The text can then change only through code, which keeps it in step with m_date as long as
    // setDate() is used.
    setReadOnly(true);
    setCursor(Qt::PointingHandCursor);
    setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
    QAction* calendar =
        addAction(ui::materialIcon(kCalendarGlyph, ui::secondaryTextColor(), 20), QLineEdit::TrailingPosition);
    // The icon is a separate button that takes its own clicks, so it needs its own connection
    // besides mouseReleaseEvent.
    connect(calendar, &QAction::triggered, this, &DateInputField::tapped);
}

void DateInputField::setDate(const std::optional<QDate>& date)
{
    m_date = date;
    // No date gives an empty text, which lets the placeholder show. In Qt's format MM is the
    // month, and the fifth of March starts with 05/03.
    setText(date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

void DateInputField::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    Q_EMIT tapped();
}

void DateInputField::keyPressEvent(QKeyEvent* event)
{
    // Lets keyboard users open the date choice; these keys are not passed on to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// --------------------------------------------------------------- AddressField

AddressField::AddressField(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab moves to the next field instead of entering a tab character.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is governed by fitHeight() alone, so the layout must not stretch it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One line of text as high as a one-line field.
    document()->setDocumentMargin(1);
    connect(document(), &QTextDocument::contentsChanged, this, &AddressField::fitHeight);
    fitHeight();
}

void AddressField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width can wrap the text differently and so change the number of lines.
    fitHeight();
}

void AddressField::fitHeight()
{
    // The plain-text layout measures its document in lines.
    const int lines = std::clamp(int(document()->size().height()), 1, 2);
    // The frame width holds the style's border and padding.
    const int height =
        lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + 2 * frameWidth();
    // With a line spacing of 17, a margin of 1 and a frame of 9, one line gives 17 + 2 + 18 = 37
    // and two give 54. Setting the height triggers resizeEvent, which calls back here; the
    // comparison ends that cycle.
    if (height != this->height())
        setFixedHeight(height);
}

// ------------------------------------------------------------ FormSectionCard

FormSectionCard::FormSectionCard(const QString& objectName, QWidget* parent)
    : QFrame(parent), m_title(new QLabel(this)), m_body(new QVBoxLayout)
{
    setObjectName(objectName);
    ui::setKind(this, ui::kind::card);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(14);
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    QFont f = m_title->font();
    // Scales the inherited size, so a 10 point font gives a 12 point title.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    f.setWeight(QFont::DemiBold);
    m_title->setFont(f);
    column->addWidget(m_title);
    m_body->setSpacing(12);
    // Hands the body layout over to the card; widgets that the form later adds through body()
    // appear below the title.
    column->addLayout(m_body);
}

} // namespace qd
