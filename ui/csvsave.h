#pragma once
// "导出" of the report windows: where to save (a save dialog on the name
// the report gives itself), the export with a progress dialog that can be
// cancelled, and what came of it.

#include <QString>
#include <QStringList>
#include <functional>

#include "reports/export_ops.h"

class QWidget;

namespace CsvSave {

// Asks where to save REQUEST's report, offering exports::fileName() in the
// folder used last, and writes it there with write(). Nothing is written
// when the dialog is dismissed. A statement that fails throws DbError, as
// in any handler, and leaves no file.
exports::Result run(QWidget *parent, const exports::Request &request);

// Writes the report to PATH. A progress dialog over PARENT shows when the
// export takes more than a moment, and its "取消" stops it with nothing
// written. The rows written are told in a box, a file that cannot be
// written in a warning.
exports::Result write(QWidget *parent, const exports::Request &request, const QString &path);

// For tests: answers the save dialog while it lives. ANSWER gets the name
// offered and returns the path chosen, or an empty text for a dismissed
// dialog.
class ScriptedChooser {
public:
    explicit ScriptedChooser(std::function<QString(const QString &offered)> answer);
    ~ScriptedChooser();
    ScriptedChooser(const ScriptedChooser &) = delete;
    ScriptedChooser &operator=(const ScriptedChooser &) = delete;

    std::function<QString(const QString &)> answer;
    QStringList offered;  // every name offered, in turn
};

}  // namespace CsvSave
