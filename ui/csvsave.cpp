/*
 * Runs a report export from a window. run() gets a path from a save dialog, or from a
 * ScriptedChooser while one is registered, and remembers that path's folder for the next export of
 * this run. It then hands over to write(), which drives exports::write with a progress dialog and
 * tells the outcome in a message box. The progress callback moves the bar, lets events through and
 * returns false once the user has cancelled.
 */
#include "ui/csvsave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>

#include "ui/msgbox.h"

namespace CsvSave {

namespace {

// The live ScriptedChooser: its constructor sets this, and its destructor clears it only if it is
// still the one registered.
ScriptedChooser *g_chooser = nullptr;

// The folder of the last export of this run.
QString &lastFolder()
{
    // Computed once on first use: the Documents folder, or the home folder when the platform
    // reports none.
    static QString folder = [] {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return docs.isEmpty() ? QDir::homePath() : docs;
    }();
    return folder;
}

QString choosePath(QWidget *parent, const QString &offered)
{
    if (g_chooser) {
        g_chooser->offered << offered;
        return g_chooser->answer(offered);
    }
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), QDir(lastFolder()).filePath(offered),
                                                QStringLiteral("CSV 文件 (*.csv)"));
    // Only a name with no extension gets .csv added; report.txt stays as typed.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    return path;
}

}  // namespace

ScriptedChooser::ScriptedChooser(std::function<QString(const QString &)> a) : answer(std::move(a))
{
    g_chooser = this;
}

ScriptedChooser::~ScriptedChooser()
{
    if (g_chooser == this)
        g_chooser = nullptr;
}

exports::Result run(QWidget *parent, const exports::Request &request)
{
    const QString path = choosePath(parent, exports::fileName(request));
    if (path.isEmpty())
        return {exports::Result::Cancelled, 0, QString()};
    // Only a chosen path moves the remembered folder; a dismissed dialog leaves it unchanged.
    lastFolder() = QFileInfo(path).absolutePath();
    return write(parent, request, path);
}

exports::Result write(QWidget *parent, const exports::Request &request, const QString &path)
{
    QProgressDialog progress(QStringLiteral("正在导出……"), QStringLiteral("取消"), 0, 1000, parent);
    progress.setObjectName(QStringLiteral("ExportProgress"));
    progress.setWindowTitle(QStringLiteral("导出") + exports::title(request.report));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setMinimumWidth(320);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    bool busy = false;  // the share done is not known: a moving bar
    const exports::Result result = exports::write(request, path, [&](qint64 rows, double done) {
        // A negative share turns the bar into a moving bar once; later shares are ignored, so it
        // never goes back to a percentage. A share of 0.25 shows as 250 of 1000.
        if (done < 0 && !busy) {
            busy = true;
            progress.setRange(0, 0);
        } else if (done >= 0 && !busy) {
            progress.setValue(int(done * 1000));
        }
        progress.setLabelText(QStringLiteral("正在导出……已写 %1 行").arg(rows));
        // Until the dialog shows and holds the window, the cashier's clicks
        // wait: nothing may change the list while it is read.
        QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                             : QEventLoop::ExcludeUserInputEvents);
        return !progress.wasCanceled();
    });
    progress.close();
    switch (result.status) {
    case exports::Result::Written:
        Msg::box(QStringLiteral("已导出 %1 行到【%2】").arg(result.rows).arg(QDir::toNativeSeparators(path)),
                 QStringLiteral("系统提示"), Msg::Information);
        break;
    case exports::Result::Failed:
        Msg::box(QStringLiteral("文件【%1】无法写入！").arg(QDir::toNativeSeparators(path)), QStringLiteral("系统提示"),
                 Msg::Warning);
        break;
    case exports::Result::Cancelled:
        break;
    }
    return result;
}

}  // namespace CsvSave
