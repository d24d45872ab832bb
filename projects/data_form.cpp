#include "projects/data_form.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/calendar.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/save_error.h"
#include "core/ui/spinner.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "core/validators.h"
#include "projects/data_form_inputs.h"
#include "projects/data_form_widgets.h"
#include "projects/project_pages.h"
#include "store/current_project.h"
#include "store/drafts/config_draft_service.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/zones/zones_store.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QGuiApplication>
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

const QString kConfigStep = QStringLiteral("config");

constexpr char16_t kPersonGlyph = 0xE7FD;
constexpr char16_t kBusinessGlyph = 0xE0AF;

using Field = ProjectDataForm::Field;

enum class InputFilter { none, name, allowedText };
enum class Check { none, name, noSpecialCharacters, companyName };

struct FieldSpec {
    Field field;
    const char* objectName;
    const char* labelKey;
    bool required; // the label carries " *"
    InputFilter filter;
    bool capitalises;
    Check check;
    const char* messageKey; // for Check::name and Check::companyName
    bool address;
};

// The fourteen fields: filters, capitalisation and checks.
const FieldSpec kFieldSpecs[] = {
    {Field::projectRef, "projectRefField", "projectRef", false, InputFilter::none, false, Check::none, nullptr, false},
    {Field::city, "cityField", "city", true, InputFilter::name, true, Check::name, "cityRequired", false},
    {Field::municipality, "municipalityField", "municipality", false, InputFilter::allowedText, true,
     Check::noSpecialCharacters, nullptr, false},
    {Field::projectAddress, "projectAddressField", "address", false, InputFilter::none, false, Check::none, nullptr,
     true},
    {Field::clientName, "clientNameField", "name", true, InputFilter::name, true, Check::name, "nameRequired", false},
    {Field::clientSurname, "clientSurnameField", "surname", true, InputFilter::name, true, Check::name,
     "surnameRequired", false},
    {Field::companyName, "companyNameField", "companyName", true, InputFilter::allowedText, true, Check::companyName,
     "companyNameRequired", false},
    {Field::rccmClient, "rccmClientField", "rccm", false, InputFilter::allowedText, false,
     Check::noSpecialCharacters, nullptr, false},
    {Field::clientAddress, "clientAddressField", "address", false, InputFilter::none, false, Check::none, nullptr,
     true},
    {Field::technicianName, "technicianNameField", "name", true, InputFilter::name, true, Check::name,
     "technicianNameRequired", false},
    {Field::technicianSurname, "technicianSurnameField", "surname", false, InputFilter::name, true, Check::none,
     nullptr, false},
    {Field::technicianTitle, "technicianTitleField", "professionalTitle", false, InputFilter::name, true, Check::none,
     nullptr, false},
    {Field::technicianRccm, "technicianRccmField", "registrationRccm", false, InputFilter::allowedText, false,
     Check::noSpecialCharacters, nullptr, false},
    {Field::technicianAddress, "technicianAddressField", "address", false, InputFilter::none, false, Check::none,
     nullptr, true},
};

const FieldSpec& specOf(Field field)
{
    return kFieldSpecs[int(field)];
}

QString editorText(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        return plain->toPlainText();
    return {};
}

void setErrorLook(QWidget* editor, bool error)
{
    ui::setStyleFlag(editor, "invalid", error);
}

// Labels name their role in the application's sheet.
QLabel* makeLabel(QWidget* parent, const QString& objectName, const char* kind)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    ui::setKind(label, kind);
    return label;
}

// An input's label: the theme's secondary colour, weight 500.
QLabel* makeCaption(QWidget* parent, const QString& objectName)
{
    QLabel* label = makeLabel(parent, objectName, ui::kind::secondary);
    QFont f = label->font();
    f.setWeight(QFont::Medium);
    label->setFont(f);
    return label;
}

QLabel* makeErrorLine(QWidget* parent, const QString& objectName)
{
    QLabel* label = makeLabel(parent, objectName, ui::kind::fieldError);
    label->setWordWrap(true);
    label->hide();
    return label;
}


std::optional<QString> optionalText(const QString& text)
{
    return text;
}

} // namespace

ProjectConfig projectConfigToPublish(const ConfigDraft& draft, const ProjectConfig& open)
{
    ProjectConfig config = ProjectConfig::fromDraft(draft);
    if (open.projectId == draft.draftId)
        config = config.copyWith({.hourlyRate = open.hourlyRate, .kSg = open.kSg, .kUi = open.kUi});
    return config;
}

// ------------------------------------------------------------ ProjectDataForm

ProjectDataForm::ProjectDataForm(AppContainer& container, ConfigDraft draft, bool embedded, int autosavePeriodMs,
                                 QWidget* parent)
    : ui::Page(parent),
      m_container(container),
      m_service(userScoped<ConfigDraftService>(container)),
      m_translations(container.get<TranslationsProvider>()),
      m_embedded(embedded),
      m_draft(std::move(draft)),
      m_currency(m_draft.currency),
      m_clientType(m_draft.clientType)
{
    setObjectName(QStringLiteral("projectDataForm"));
    if (m_draft.projectDate)
        m_projectDate = m_draft.projectDate->date();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    if (!m_embedded) {
        QWidget* bar = ui::buildTopNavigationBar(this, m_translations.state(), [this] { goHome(); },
                                                 m_translations.state().tr(QStringLiteral("projectConfiguration")),
                                                 {}, true);
        m_topBarTitle = bar->findChild<QLabel*>(QStringLiteral("topBarTitle"));
        root->addWidget(bar);
    }

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dataFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("dataFormBody"));
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(16, 20, 16, 24);
    auto* column = new QWidget(inner);
    column->setObjectName(QStringLiteral("dataFormColumn"));
    column->setMaximumWidth(700);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred, at most 700 wide: the side stretches take what is left.
    centre->addStretch(1);
    centre->addWidget(column, 1000);
    centre->addStretch(1);
    scroll->setWidget(inner);
    root->addWidget(scroll, 1);

    buildForm(column);
    retranslate();
    connect(&m_translations, &StateHolderBase::changed, this, guardedSlot([this] { retranslate(); }));

    // The application's lifecycle: paused or inactive, and its end.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            guardedSlot([this](Qt::ApplicationState state) { didChangeAppLifecycleState(state); }));
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, guardedSlot([this] { saveIfDirty(); }));

    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setInterval(autosavePeriodMs);
    connect(m_autosaveTimer, &QTimer::timeout, this, guardedSlot([this] { autosave(); }));
    startAutosaveTimer();

    QTimer::singleShot(0, this, guardedSlot([this] { runStartChecks(); }));
}

void ProjectDataForm::changeEvent(QEvent* event)
{
    ui::Page::changeEvent(event);
    // A theme switch repaints the segment icons in its colours.
    if (event->type() == QEvent::PaletteChange && !m_recolouring) {
        m_recolouring = true;
        m_currencyChoice->refreshLook();
        m_clientTypeChoice->refreshLook();
        m_recolouring = false;
    }
}

ProjectDataForm::~ProjectDataForm()
{
    m_autosaveTimer->stop();
    guarded([this] { saveIfDirty(); });
}

void ProjectDataForm::buildForm(QWidget* column)
{
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // Project data.
    auto* project = new FormSectionCard(QStringLiteral("projectDataCard"), column);
    m_cards.append(project);
    project->body()->addWidget(addField(Field::projectRef, project));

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
    connect(m_countryField, &CountryAutocompleteField::countryChanged, this, [this] { markUnsaved(); });
    connect(m_countryField, &QLineEdit::textEdited, this, [this] { m_countryTouched = true; });
    connect(m_countryField, &QLineEdit::textChanged, this, [this] {
        if (m_countryTouched)
            showCountryValidation();
    });
    project->body()->addWidget(countryBox);

    auto* place = new QHBoxLayout;
    place->setSpacing(12);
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
    m_dateField->setDate(m_projectDate);
    connect(m_dateField, &DateInputField::tapped, this, [this] { pickDate(); });
    dateColumn->addWidget(m_dateCaption);
    dateColumn->addWidget(m_dateField);
    project->body()->addWidget(dateBox);

    m_currencyCaption = makeCaption(project, QStringLiteral("currencyCaption"));
    project->body()->addWidget(m_currencyCaption);
    m_currencyChoice = new SegmentedChoice(project);
    m_currencyChoice->setObjectName(QStringLiteral("currencyChoice"));
    for (CurrencyType c : kCurrencyTypes) {
        m_currencyChoice->addOption(int(c), 0, QStringLiteral("currency_") + currencyLabel(c));
        m_currencyChoice->setOptionText(int(c), currencyLabel(c));
    }
    m_currencyChoice->setCurrent(int(m_currency));
    connect(m_currencyChoice, &SegmentedChoice::chosen, this, [this](int value) {
        m_currency = CurrencyType(value);
        markUnsaved();
    });
    project->body()->addWidget(m_currencyChoice);
    m_currencyLockedHint = makeLabel(project, QStringLiteral("currencyLockedHint"), ui::kind::hint);
    m_currencyLockedHint->setWordWrap(true);
    m_currencyLockedHint->hide();
    project->body()->addWidget(m_currencyLockedHint);
    layout->addWidget(project);

    // Client.
    auto* client = new FormSectionCard(QStringLiteral("clientCard"), column);
    m_cards.append(client);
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

    if (!m_embedded) {
        m_saveAndContinue = new QPushButton(column);
        m_saveAndContinue->setObjectName(QStringLiteral("saveAndContinueButton"));
        ui::setKind(m_saveAndContinue, ui::kind::filled);
        m_saveAndContinue->setIcon(ui::materialIcon(ui::icon::arrowForward, Qt::white, 20));
        m_saveAndContinue->setLayoutDirection(Qt::RightToLeft);
        m_saveAndContinue->setCursor(Qt::PointingHandCursor);
        connect(m_saveAndContinue, &QPushButton::clicked, this, guardedSlot([this] { saveAndContinue(); }));
        layout->addSpacing(4);
        layout->addWidget(m_saveAndContinue);
    }
    layout->addStretch(1);

    setClientType(m_clientType);
    m_clientTypeChoice->setCurrent(int(m_clientType));
}

QWidget* ProjectDataForm::addField(Field field, QWidget* parent)
{
    const FieldSpec& spec = specOf(field);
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

    if (spec.address) {
        auto* edit = new AddressField(ui.box);
        edit->setObjectName(name);
        edit->setPlainText(initial);
        connect(edit, &QPlainTextEdit::textChanged, this, [this] { markUnsaved(); });
        ui.editor = edit;
    } else {
        auto* edit = new QLineEdit(ui.box);
        edit->setObjectName(name);
        // Stored text is shown as stored: the filters see only what is typed.
        if (spec.filter == InputFilter::name)
            edit->setValidator(nameInputFilter(edit));
        else if (spec.filter == InputFilter::allowedText)
            edit->setValidator(allowedTextInputFilter(edit));
        edit->setText(initial);
        if (spec.capitalises)
            capitaliseWords(edit);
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
    m_fields.insert(field, ui);
    return ui.box;
}

void ProjectDataForm::retranslate()
{
    const Translations& t = m_translations.state();
    const QString star = QStringLiteral(" *");
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const FieldSpec& spec = specOf(it.key());
        it->caption->setText(t.tr(QString::fromLatin1(spec.labelKey)) + (spec.required ? star : QString()));
    }
    if (auto* title = qobject_cast<QLineEdit*>(m_fields.value(Field::technicianTitle).editor))
        title->setPlaceholderText(t.tr(QStringLiteral("professionalTitleHint")));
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
        if (it->touched || it->error->isVisibleTo(this))
            showValidation(it.key());
    }
    if (m_countryTouched || m_countryError->isVisibleTo(this))
        showCountryValidation();
}

// ----------------------------------------------------------------- the state

QString ProjectDataForm::country() const
{
    return m_countryField->country();
}

bool ProjectDataForm::autosaveRunning() const
{
    return m_autosaveTimer->isActive();
}

QString ProjectDataForm::fieldText(Field field) const
{
    return editorText(m_fields.value(field).editor);
}

void ProjectDataForm::markUnsaved()
{
    m_hasUnsavedChanges = true;
}

void ProjectDataForm::setClientType(ClientType type)
{
    m_clientType = type;
    const bool physical = type == ClientType::physical;
    m_fields[Field::clientName].box->setVisible(physical);
    m_fields[Field::clientSurname].box->setVisible(physical);
    m_fields[Field::companyName].box->setVisible(!physical);
    m_fields[Field::rccmClient].box->setVisible(!physical);
}

ConfigDraft ProjectDataForm::buildDraft() const
{
    auto text = [this](Field f) { return fieldText(f).trimmed(); };
    ConfigDraft::Changes changes;
    changes.country = country();
    changes.city = text(Field::city);
    changes.municipality = text(Field::municipality);
    changes.projectRef = text(Field::projectRef);
    changes.projectAddress = text(Field::projectAddress);
    changes.clientAddress = text(Field::clientAddress);
    changes.technicianAddress = text(Field::technicianAddress);
    // The stored time of day stays when the day is the same.
    if (m_projectDate && !(m_draft.projectDate && m_draft.projectDate->date() == *m_projectDate))
        changes.projectDate = QDateTime(*m_projectDate, QTime(0, 0), Qt::LocalTime);
    changes.clientType = m_clientType;
    if (m_clientType == ClientType::physical) {
        changes.clientName = text(Field::clientName);
        changes.clientSurname = optionalText(text(Field::clientSurname));
    } else {
        changes.clientName = text(Field::companyName);
        changes.companyName = optionalText(text(Field::companyName));
        changes.rccmClient = optionalText(text(Field::rccmClient));
    }
    changes.technicianName = text(Field::technicianName);
    changes.technicianSurname = optionalText(text(Field::technicianSurname));
    changes.technicianTitle = text(Field::technicianTitle);
    changes.technicianRccm = text(Field::technicianRccm);
    changes.currency = m_currency;
    changes.language = m_container.get<LanguageNotifier>().state();
    return m_draft.copyWith(m_container.get<Clock>().now(), changes);
}

// -------------------------------------------------------------------- saving

void ProjectDataForm::saveFields(const ConfigDraft& draft)
{
    // Only the form's own columns: a status, completion time, last step or
    // price analysis set elsewhere meanwhile stays as it is.
    if (!m_service->saveFormFields(draft))
        throw StorageException(QStringLiteral("Failed to save config draft"),
                               QStringLiteral("the project no longer exists"));
}

void ProjectDataForm::saveIfDirty()
{
    autosave();
}

bool ProjectDataForm::autosave()
{
    if (!m_hasUnsavedChanges)
        return true;
    m_hasUnsavedChanges = false;
    const ConfigDraft next = buildDraft();
    m_draft = next;
    try {
        saveFields(next);
    } catch (...) {
        // Kept unsaved, so the next trigger writes it again.
        m_hasUnsavedChanges = true;
        reportFailure(std::current_exception());
        return false;
    }
    m_failing = false;
    publishToProjectConfig(next);
    return true;
}

void ProjectDataForm::publishToProjectConfig(const ConfigDraft& draft)
{
    if (!m_embedded)
        return;
    ProjectConfigNotifier& holder = configHolder();
    // Only while this project is the open one: publishing would otherwise
    // switch the whole application to it.
    if (holder.state().config.projectId != draft.draftId)
        return;
    try {
        holder.save(projectConfigToPublish(draft, holder.state().config));
    } catch (...) {
        reportFailure(std::current_exception());
    }
}

bool ProjectDataForm::saveAndContinue()
{
    if (m_embedded || !validateAll())
        return false;
    m_autosaveTimer->stop();
    m_hasUnsavedChanges = false;
    const ConfigDraft next = buildDraft();
    m_draft = next;
    bool saved = false;
    try {
        saveFields(next);
        saved = true;
        m_service->setLastStep(next.draftId, kDraftMetricsStep);
        ProjectConfigNotifier& holder = configHolder();
        holder.save(projectConfigToPublish(next, holder.state().config));
    } catch (...) {
        // Stay on the form, say so, and keep saving while it is shown.
        if (!saved)
            m_hasUnsavedChanges = true;
        m_failing = true;
        ui::reportSaveError(QPointer<QWidget>(this), m_translations.state(), std::current_exception());
        startAutosaveTimer();
        return false;
    }
    m_failing = false;
    m_timerCancelled = true;
    // The workspace opens on the project just published, editable, on its
    // measurements.
    if (ui::Navigator* nav = ui::Navigator::of(this)) {
        auto workspace = m_container.get<ProjectPages>().workspace;
        nav->push(ui::slideRightRoute([workspace] { return workspace(WorkspaceOpening{}); }));
    }
    return true;
}

void ProjectDataForm::reportFailure(std::exception_ptr failure)
{
    if (m_failing)
        return;
    m_failing = true;
    ui::reportSaveError(QPointer<QWidget>(reportAnchor()), m_translations.state(), failure);
}

QWidget* ProjectDataForm::reportAnchor() const
{
    // While the form goes away its window still shows the message.
    QWidget* anchor = const_cast<ProjectDataForm*>(this);
    if (!isVisible()) {
        QWidget* w = window();
        anchor = (w != this && w->isVisible()) ? w : nullptr;
    }
    return anchor;
}

void ProjectDataForm::startAutosaveTimer()
{
    if (!m_timerCancelled && m_autosaveTimer->interval() > 0)
        m_autosaveTimer->start();
}

void ProjectDataForm::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationInactive)
        saveIfDirty();
}

bool ProjectDataForm::mayPop()
{
    if (m_embedded || !m_hasUnsavedChanges)
        return true;
    // A failed save keeps the page, with its message, so nothing typed is
    // lost; the home button still leaves.
    return autosave();
}

ProjectConfigNotifier& ProjectDataForm::configHolder()
{
    if (!m_configHolder)
        m_configHolder = &m_container.get<ProjectConfigNotifier>();
    return *m_configHolder;
}

void ProjectDataForm::goHome()
{
    if (ui::Navigator* nav = ui::Navigator::of(this))
        nav->pushAndRemoveAll(ui::fadeThroughRoute(m_container.get<ProjectPages>().home));
}

// ---------------------------------------------------------------- start checks

void ProjectDataForm::runStartChecks()
{
    // Both checks ask the same count: live rows lock the currency, none put
    // the project back at its set-up step.
    int rows = 0;
    try {
        rows = m_service->countProjectRows(m_draft.draftId);
    } catch (const std::exception&) {
        return;
    }
    if (rows > 0) {
        m_currencyLocked = true;
        m_currencyChoice->setEnabled(false);
        m_currencyLockedHint->show();
        return;
    }
    try {
        m_service->setLastStep(m_draft.draftId, kConfigStep);
    } catch (const std::exception&) {
    }
}

// ------------------------------------------------------------------ validation

std::optional<QString> ProjectDataForm::validationMessage(Field field) const
{
    const FieldSpec& spec = specOf(field);
    const QString text = fieldText(field);
    const Translations& t = m_translations.state();
    switch (spec.check) {
    case Check::none: return std::nullopt;
    case Check::name: return validateName(text, t.tr(QString::fromLatin1(spec.messageKey)));
    case Check::noSpecialCharacters: return validateNoSpecialCharacters(text);
    case Check::companyName: return validateCompanyName(text, t.tr(QString::fromLatin1(spec.messageKey)));
    }
    return std::nullopt;
}

void ProjectDataForm::showValidation(Field field)
{
    const FieldUi& ui = m_fields[field];
    const std::optional<QString> message = validationMessage(field);
    ui.error->setText(message.value_or(QString()));
    ui.error->setVisible(message.has_value());
    setErrorLook(ui.editor, message.has_value());
}

void ProjectDataForm::showCountryValidation()
{
    const bool empty = m_countryField->text().trimmed().isEmpty();
    m_countryError->setText(empty ? m_translations.state().tr(QStringLiteral("countryRequired")) : QString());
    m_countryError->setVisible(empty);
    setErrorLook(m_countryField, empty);
}

bool ProjectDataForm::validateAll()
{
    bool valid = true;
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        if (!it->box->isVisibleTo(this))
            continue;
        it->touched = true;
        showValidation(it.key());
        valid = valid && !validationMessage(it.key()).has_value();
    }
    m_countryTouched = true;
    showCountryValidation();
    return valid && !m_countryField->text().trimmed().isEmpty();
}

std::optional<QString> ProjectDataForm::shownError(Field field) const
{
    const FieldUi ui = m_fields.value(field);
    if (!ui.error || !ui.error->isVisibleTo(this))
        return std::nullopt;
    return ui.error->text();
}

std::optional<QString> ProjectDataForm::shownCountryError() const
{
    if (!m_countryError->isVisibleTo(this))
        return std::nullopt;
    return m_countryError->text();
}

// ----------------------------------------------------------------- date picker

void ProjectDataForm::pickDate()
{
    if (m_datePickerOpen)
        return;
    const Translations& t = m_translations.state();
    auto* content = new QFrame;
    content->setObjectName(QStringLiteral("projectDatePicker"));
    ui::setKind(content, ui::kind::dialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 12);
    QCalendarWidget* calendar = ui::createCalendar(m_container.get<LanguageNotifier>().state(), content);
    calendar->setObjectName(QStringLiteral("projectDateCalendar"));
    calendar->setMinimumSize(340, 260);
    const QDate today = m_container.get<Clock>().now().date();
    calendar->setDateRange(QDate(2020, 1, 1), today.addDays(730));
    // A stored date outside the range opens on the nearest selectable day.
    calendar->setSelectedDate(m_projectDate.value_or(today));
    column->addWidget(calendar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(t.tr(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("datePickerCancel"));
    ui::setKind(cancel, ui::kind::text);
    auto* confirm = new QPushButton(t.tr(QStringLiteral("confirm")), content);
    confirm->setObjectName(QStringLiteral("datePickerConfirm"));
    ui::setKind(confirm, ui::kind::text);
    confirm->setDefault(true); // Enter picks the selected day
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    auto finish = [content](const QVariant& answer) {
        if (auto* dialog = qobject_cast<ui::OverlayDialog*>(content->parentWidget()))
            dialog->finish(answer);
    };
    connect(cancel, &QPushButton::clicked, content, [finish] { finish(QVariant()); });
    connect(confirm, &QPushButton::clicked, content,
            [finish, calendar] { finish(QVariant::fromValue(calendar->selectedDate())); });
    connect(calendar, &QCalendarWidget::activated, content,
            [finish](QDate date) { finish(QVariant::fromValue(date)); });

    m_datePickerOpen = true;
    runGuarded([](QPointer<ProjectDataForm> self, QWidget* content) -> QCoro::Task<> {
        const std::optional<QVariant> answer = co_await ui::showOverlayDialog(self, content);
        if (!self)
            co_return;
        self->m_datePickerOpen = false;
        if (!answer || !answer->canConvert<QDate>())
            co_return;
        self->m_projectDate = answer->toDate();
        self->m_dateField->setDate(self->m_projectDate);
        self->markUnsaved();
    }(QPointer<ProjectDataForm>(this), content));
}

// ------------------------------------------------------ ProjectCoordinatesPage

ProjectCoordinatesPage::ProjectCoordinatesPage(AppContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("projectCoordinatesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new ui::Spinner(this);
    spinner->setObjectName(QStringLiteral("coordinatesSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    QTimer::singleShot(0, this, guardedSlot([this] { load(); }));
}

void ProjectCoordinatesPage::load()
{
    std::optional<ConfigDraft> draft;
    try {
        const QString id = m_container.get<CurrentProjectIdProvider>().value();
        draft = userScoped<ConfigDraftService>(m_container)->loadDraft(id);
    } catch (const std::exception&) {
    }
    if (QWidget* spinner = findChild<QWidget*>(QStringLiteral("coordinatesSpinner")))
        delete spinner;
    if (!draft)
        return;
    m_form = new ProjectDataForm(m_container, *draft, true, ProjectDataForm::kAutosavePeriodMs, this);
    layout()->addWidget(m_form);
}

// --------------------------------------------------------- markMeasurementStep

void markMeasurementStep(AppContainer& container)
{
    try {
        const QString id = container.get<CurrentProjectIdProvider>().value();
        const std::shared_ptr<ConfigDraftService> service = userScoped<ConfigDraftService>(container);
        const std::optional<ConfigDraft> draft = service->loadDraft(id);
        if (!draft)
            return;
        service->setLastStep(draft->draftId, kDraftMetricsStep);
        container.get<ZonesNotifier>().load(draft->draftId);
    } catch (const std::exception&) {
        // The step is a hint for the next opening; nothing to tell the user.
    }
}

} // namespace qd
