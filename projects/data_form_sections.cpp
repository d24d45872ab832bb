// The project data form's sections: the project, the client and the
// technician cards with their captions, editors and error lines, and their
// texts in the current language.

#include "projects/data_form.h"
#include "projects/data_form_fields.h"

#include "core/errors.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/calendar.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/save_error.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "core/validators.h"
#include "projects/data_form_inputs.h"
#include "projects/data_form_widgets.h"
#include "projects/project_pages.h"
#include "store/project/user_scope.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace qd {

namespace {

// Private-use code points handed to ui::materialIcon for the two client type segments.
constexpr char16_t kPersonGlyph = 0xE7FD;
constexpr char16_t kBusinessGlyph = 0xE0AF;

// Labels name their role in the application's sheet.
QLabel* makeFormLabel(QWidget* parent, const QString& objectName, const char* kind)
{
    // The parent owns the label. The text stays empty until retranslate() fills it in.
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    ui::setKind(label, kind);
    return label;
}

// An input's label: the theme's secondary colour, weight 500.
QLabel* makeCaption(QWidget* parent, const QString& objectName)
{
    QLabel* label = makeFormLabel(parent, objectName, ui::kind::secondary);
    QFont f = label->font();
    // The weight is changed on a copy of the font, so it takes effect only through setFont.
    f.setWeight(QFont::Medium);
    label->setFont(f);
    return label;
}

// The line starts explicitly hidden and so stays hidden when its card is shown. retranslate()
// reads that state to tell whether a message is on display. Word wrap lets a long message grow
// downwards instead of widening the card.
QLabel* makeErrorLine(QWidget* parent, const QString& objectName)
{
    QLabel* label = makeFormLabel(parent, objectName, ui::kind::fieldError);
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

// Creates the widgets from top to bottom and fills them from m_draft and the form's current
// values. Captions and titles are left without text, so retranslate() has to run afterwards, and
// it relies on the members set here being valid. Initial values are put in before the change
// signals are connected, or through calls that do not emit them, so that filling the form does not
// count as an edit.
void ProjectDataForm::buildForm(QWidget* column)
{
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // Project data.
    auto* project = new FormSectionCard(QStringLiteral("projectDataCard"), column);
    // The order of appending matters: retranslate() titles the cards by index, with 0 for the
    // project, 1 for the client and 2 for the technician.
    m_cards.append(project);
    project->body()->addWidget(addField(Field::projectRef, project));

    // The country has its own editor class and no row in the field table, so its box is put
    // together by hand in the same shape that addField() gives the others.
    auto* countryBox = new QWidget(project);
    auto* countryColumn = new QVBoxLayout(countryBox);
    countryColumn->setContentsMargins(0, 0, 0, 0);
    countryColumn->setSpacing(6);
    m_countryCaption = makeCaption(countryBox, QStringLiteral("countryCaption"));
    m_countryField = new CountryAutocompleteField(m_draft.country, countryBox);
    m_countryField->setObjectName(QStringLiteral("countryField"));
    capitaliseWords(m_countryField);
    m_countryError = makeErrorLine(countryBox, QStringLiteral("countryError"));
    countryColumn->addWidget(m_countryCaption);
    countryColumn->addWidget(m_countryField);
    countryColumn->addWidget(m_countryError);
    // Fires when the committed country changes, not on each keystroke: a half-typed name does not
    // mark the form unsaved by itself.
    connect(m_countryField, &CountryAutocompleteField::countryChanged, this, [this] { markUnsaved(); });
    // textEdited comes from user edits and not from setText, so the initial country does not count
    // as touched.
    connect(m_countryField, &QLineEdit::textEdited, this, [this] { m_countryTouched = true; });
    // textChanged also fires when the field sets its own text, on picking an option or on
    // restoring the last country when focus leaves. The message is thus refreshed in those cases
    // too. While typing, textEdited is emitted first, so the flag is already set at the first
    // keystroke.
    connect(m_countryField, &QLineEdit::textChanged, this, [this] {
        if (m_countryTouched)
            showCountryValidation();
    });
    project->body()->addWidget(countryBox);

    auto* place = new QHBoxLayout;
    place->setSpacing(12);
    // Equal stretch gives both fields half the row. Top alignment keeps the editors level when an
    // error line makes just one of the boxes taller.
    place->addWidget(addField(Field::city, project), 1, Qt::AlignTop);
    place->addWidget(addField(Field::municipality, project), 1, Qt::AlignTop);
    project->body()->addLayout(place);
    project->body()->addWidget(addField(Field::projectAddress, project));

    auto* dateBox = new QWidget(project);
    auto* dateColumn = new QVBoxLayout(dateBox);
    dateColumn->setContentsMargins(0, 0, 0, 0);
    dateColumn->setSpacing(6);
    m_dateCaption = makeCaption(dateBox, QStringLiteral("projectDateCaption"));
    m_dateField = new DateInputField(dateBox);
    m_dateField->setObjectName(QStringLiteral("projectDateField"));
    // The field only displays the date; m_projectDate is the form's own copy. A tap leads to
    // pickDate().
    m_dateField->setDate(m_projectDate);
    connect(m_dateField, &DateInputField::tapped, this, [this] { pickDate(); });
    dateColumn->addWidget(m_dateCaption);
    dateColumn->addWidget(m_dateField);
    project->body()->addWidget(dateBox);

    m_currencyCaption = makeCaption(project, QStringLiteral("currencyCaption"));
    project->body()->addWidget(m_currencyCaption);
    m_currencyChoice = new SegmentedChoice(project);
    m_currencyChoice->setObjectName(QStringLiteral("currencyChoice"));
    // Glyph 0 means a segment without an icon. The currency label serves as both the text and the
    // end of the object name, and retranslate() does not touch it.
    for (CurrencyType c : kCurrencyTypes) {
        m_currencyChoice->addOption(int(c), 0, QStringLiteral("currency_") + currencyLabel(c));
        m_currencyChoice->setOptionText(int(c), currencyLabel(c));
    }
    // addOption() has made the first currency current, so the form's real value is set once all
    // the options exist.
    m_currencyChoice->setCurrent(int(m_currency));
    // Emitted only when a click picks a different currency, so clicking the current one again
    // leaves the form as it was.
    connect(m_currencyChoice, &SegmentedChoice::chosen, this, [this](int value) {
        m_currency = CurrencyType(value);
        markUnsaved();
    });
    project->body()->addWidget(m_currencyChoice);
    // Built hidden; its text is still kept in the current language by retranslate(), so it can be
    // shown at any moment.
    m_currencyLockedHint = makeFormLabel(project, QStringLiteral("currencyLockedHint"), ui::kind::hint);
    m_currencyLockedHint->setWordWrap(true);
    m_currencyLockedHint->hide();
    project->body()->addWidget(m_currencyLockedHint);
    layout->addWidget(project);

    // Client.
    auto* client = new FormSectionCard(QStringLiteral("clientCard"), column);
    m_cards.append(client);
    // The segments get their icons and object names here and their words in retranslate(), which
    // finds them again by the ClientType value used as id.
    m_clientTypeChoice = new SegmentedChoice(client);
    m_clientTypeChoice->setObjectName(QStringLiteral("clientTypeChoice"));
    m_clientTypeChoice->addOption(int(ClientType::physical), kPersonGlyph,
                                  QStringLiteral("physicalPersonButton"));
    m_clientTypeChoice->addOption(int(ClientType::legal), kBusinessGlyph,
                                  QStringLiteral("legalEntityButton"));
    connect(m_clientTypeChoice, &SegmentedChoice::chosen, this, [this](int value) {
        setClientType(ClientType(value));
        markUnsaved();
    });
    client->body()->addWidget(m_clientTypeChoice);
    // The fields are created for either client type, so m_fields has an entry for each of them
    // whatever the type is, and the user can switch type without rebuilding the form.
    for (Field f : {Field::clientName, Field::clientSurname, Field::companyName, Field::rccmClient,
                    Field::clientAddress})
        client->body()->addWidget(addField(f, client));
    layout->addWidget(client);

    // Responsible technician.
    auto* technician = new FormSectionCard(QStringLiteral("technicianCard"), column);
    m_cards.append(technician);
    auto* names = new QHBoxLayout;
    names->setSpacing(12);
    names->addWidget(addField(Field::technicianName, technician), 1, Qt::AlignTop);
    names->addWidget(addField(Field::technicianSurname, technician), 1, Qt::AlignTop);
    technician->body()->addLayout(names);
    for (Field f : {Field::technicianTitle, Field::technicianRccm, Field::technicianAddress})
        technician->body()->addWidget(addField(f, technician));
    layout->addWidget(technician);

    // An embedded form gets no button of its own, which is why retranslate() tests
    // m_saveAndContinue before using it.
    if (!m_embedded) {
        m_saveAndContinue = new QPushButton(column);
        m_saveAndContinue->setObjectName(QStringLiteral("saveAndContinueButton"));
        ui::setKind(m_saveAndContinue, ui::kind::filled);
        m_saveAndContinue->setIcon(ui::materialIcon(ui::icon::arrowForward, Qt::white, 20));
        // Right-to-left layout places the arrow after the text instead of before it.
        m_saveAndContinue->setLayoutDirection(Qt::RightToLeft);
        m_saveAndContinue->setCursor(Qt::PointingHandCursor);
        connect(m_saveAndContinue, &QPushButton::clicked, this, guardedSlot([this] { saveAndContinue(); }));
        layout->addSpacing(4);
        layout->addWidget(m_saveAndContinue);
    }
    // Takes up spare height at the bottom, so the cards stay together at the top of a tall column.
    layout->addStretch(1);

    // Comes last because the client's fields and the type choice must exist by now. setCurrent()
    // does not emit chosen, so the slot above, with its markUnsaved(), does not run for the
    // initial type.
    setClientType(m_clientType);
    m_clientTypeChoice->setCurrent(int(m_clientType));
}

// Builds caption, editor and error line in one box, driven by the field's table row, and registers
// them in m_fields for validation and translation. The caller places the returned box, which
// belongs to the given parent. Call it once per field: a second call would replace the entry while
// the first box stayed on screen. Object names derive from the row, so cityField gives
// cityFieldBox, cityFieldCaption and cityFieldError.
QWidget* ProjectDataForm::addField(Field field, QWidget* parent)
{
    const data_form::FieldSpec& spec = data_form::specOf(field);
    const QString name = QString::fromLatin1(spec.objectName);
    FieldUi ui;
    ui.box = new QWidget(parent);
    ui.box->setObjectName(name + QStringLiteral("Box"));
    auto* column = new QVBoxLayout(ui.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    ui.caption = makeCaption(ui.box, name + QStringLiteral("Caption"));
    column->addWidget(ui.caption);

    QString initial;
    // The link between fields and draft members, which the table does not hold; a new field needs
    // a case here or it starts empty. Optional members without a value also show as empty text.
    switch (field) {
    case Field::projectRef: initial = m_draft.projectRef; break;
    case Field::city: initial = m_draft.city; break;
    case Field::municipality: initial = m_draft.municipality; break;
    case Field::projectAddress: initial = m_draft.projectAddress; break;
    case Field::clientAddress: initial = m_draft.clientAddress; break;
    case Field::technicianAddress: initial = m_draft.technicianAddress; break;
    case Field::clientName: initial = m_draft.clientName; break;
    case Field::clientSurname: initial = m_draft.clientSurname.value_or(QString()); break;
    case Field::companyName: initial = m_draft.companyName.value_or(QString()); break;
    case Field::rccmClient: initial = m_draft.rccmClient.value_or(QString()); break;
    case Field::technicianName: initial = m_draft.technicianName; break;
    case Field::technicianSurname: initial = m_draft.technicianSurname.value_or(QString()); break;
    case Field::technicianTitle: initial = m_draft.technicianTitle; break;
    case Field::technicianRccm: initial = m_draft.technicianRccm; break;
    }

    // Addresses use a multi-line editor of a different class. No filter, capitalisation or live
    // check is attached to it, in keeping with the none entries of the address rows.
    if (spec.address) {
        auto* edit = new AddressField(ui.box);
        edit->setObjectName(name);
        // Must precede the connect: unlike QLineEdit::textEdited, QPlainTextEdit::textChanged also
        // fires for text set by code, and would mark a freshly opened form unsaved.
        edit->setPlainText(initial);
        connect(edit, &QPlainTextEdit::textChanged, this, [this] { markUnsaved(); });
        ui.editor = edit;
    } else {
        auto* edit = new QLineEdit(ui.box);
        edit->setObjectName(name);
        // Stored text is shown as stored: the filters see only what is typed.
        if (spec.filter == data_form::InputFilter::name)
            edit->setValidator(nameInputFilter(edit));
        else if (spec.filter == data_form::InputFilter::allowedText)
            edit->setValidator(allowedTextInputFilter(edit));
        edit->setText(initial);
        // The helper works on key presses only, so a stored name in lower case is left as it is.
        if (spec.capitalises)
            capitaliseWords(edit);
        // The slot looks the entry up by field when it runs, since the local ui is just a copy of
        // what m_fields holds. Setting touched makes a later language change check this field
        // again.
        connect(edit, &QLineEdit::textEdited, this, [this, field] {
            m_fields[field].touched = true;
            markUnsaved();
            showValidation(field);
        });
        ui.editor = edit;
    }
    column->addWidget(ui.editor);
    ui.error = makeErrorLine(ui.box, name + QStringLiteral("Error"));
    column->addWidget(ui.error);
    // Inserted once all the pointers are set, because retranslate() uses caption and error of each
    // entry without a null test.
    m_fields.insert(field, ui);
    return ui.box;
}

// Sets every translated text again, so it serves both the first fill after buildForm() and later
// language changes. Captions come from the field table, the rest is set one by one, and messages
// are renewed last.
void ProjectDataForm::retranslate()
{
    const Translations& t = m_translations.state();
    const QString star = QStringLiteral(" *");
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const data_form::FieldSpec& spec = data_form::specOf(it.key());
        // The city, being required, shows its translated label followed by " *"; the municipality
        // shows the label alone.
        it->caption->setText(t.tr(QString::fromLatin1(spec.labelKey)) + (spec.required ? star : QString()));
    }
    // Editors are stored under a common base type because addresses use another class, so the cast
    // is needed to reach the placeholder.
    if (auto* title = qobject_cast<QLineEdit*>(m_fields.value(Field::technicianTitle).editor))
        title->setPlaceholderText(t.tr(QStringLiteral("professionalTitleHint")));
    // The country is absent from the table, so its required mark is added by hand.
    m_countryCaption->setText(t.tr(QStringLiteral("country")) + star);
    m_dateCaption->setText(t.tr(QStringLiteral("projectDate")));
    m_currencyCaption->setText(t.tr(QStringLiteral("currency")));
    m_currencyLockedHint->setText(t.tr(QStringLiteral("currencyLockedHint")));
    m_clientTypeChoice->setOptionText(int(ClientType::physical), t.tr(QStringLiteral("physicalPerson")));
    m_clientTypeChoice->setOptionText(int(ClientType::legal), t.tr(QStringLiteral("legalEntity")));
    m_cards.at(0)->title()->setText(t.tr(QStringLiteral("projectData")));
    m_cards.at(1)->title()->setText(t.tr(QStringLiteral("client")));
    m_cards.at(2)->title()->setText(t.tr(QStringLiteral("responsibleTechnician")));
    if (m_saveAndContinue)
        m_saveAndContinue->setText(t.tr(QStringLiteral("saveAndContinue")));
    if (m_topBarTitle)
        m_topBarTitle->setText(t.tr(QStringLiteral("projectConfiguration")));
    // Shown messages follow the language too.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // isVisibleTo asks whether the line would show if the form were shown, so a message is
        // also renewed while the form itself is hidden. An untouched field without a message is
        // skipped; otherwise a language change would raise errors on required fields the user has
        // not reached yet.
        if (it->touched || it->error->isVisibleTo(this))
            showValidation(it.key());
    }
    // Same rule as for the table's fields, with the country's separate flag and error line.
    if (m_countryTouched || m_countryError->isVisibleTo(this))
        showCountryValidation();
}

} // namespace qd
