#pragma once

// The grid's "save_template" and "load_template" commands: the name
// question, the list of templates with its delete button, and the messages.
// Both end quietly when a template cannot be listed, saved or deleted; a
// failure while applying one is the rows holder's error, which the grid
// reports.

#include "store/templates/project_templates.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace qd {

class AppContainer;
class Translations;

// "saveAsTemplate": the trimmed name, or none.
QCoro::Task<std::optional<QString>> showSaveTemplateDialog(QWidget* anchor, const Translations& translations);

// "loadTemplate": the chosen template's id, or none. Each entry's delete
// button runs onDelete; when that answers true the picker closes without a
// choice.
QCoro::Task<std::optional<QString>> showTemplatePicker(
    QWidget* anchor, const Translations& translations, const QList<ProjectTemplate>& templates,
    std::function<QCoro::Task<bool>(QWidget* picker, ProjectTemplate)> onDelete);

// "deleteTemplateConfirm" with the template's name: true only on delete.
QCoro::Task<bool> confirmDeleteTemplate(QWidget* anchor, const Translations& translations, QString name);

QCoro::Task<> saveRowTemplate(QWidget* screen, AppContainer& container);
QCoro::Task<> loadRowTemplate(QWidget* screen, AppContainer& container);

} // namespace qd
