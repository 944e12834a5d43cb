#include "framework/qt/file_choosers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace tolvik::fw::qt {

namespace {

QString toQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString toQtPatterns(const std::string& patterns) {
    QStringList parts = toQt(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& part : parts) {
        part = part.trimmed();
        // The platform's "*.*" takes every file; the toolkit's would want a dot in the name.
        if (part == QLatin1String("*.*")) {
            part = QStringLiteral("*");
        }
    }
    parts.removeAll(QString());
    if (parts.isEmpty()) {
        parts << QStringLiteral("*");
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

QStringList nameFilters(const FileChooserRecord& record) {
    QStringList filters;
    for (const auto& [text, patterns] : record.filters) {
        const QString qtPatterns = toQtPatterns(patterns);
        QString shown = toQt(text);
        // A text that already ends in its own pattern list, as "SNES ROMs (*.smc *.sfc)" does, is
        // shown as it is.
        if (shown.endsWith(QStringLiteral(" (%1)").arg(qtPatterns)) && shown.count(QLatin1Char('(')) == 1) {
            filters << shown;
            continue;
        }
        // Other parentheses in the shown text would be taken for the pattern list.
        shown.replace(QLatin1Char('('), QLatin1Char('[')).replace(QLatin1Char(')'), QLatin1Char(']'));
        filters << QStringLiteral("%1 (%2)").arg(shown, qtPatterns);
    }
    return filters;
}

int filterPosition(int filterIndex, int filterCount) {
    if (filterIndex <= 1 || filterIndex > filterCount) {
        return 0;
    }
    return filterIndex - 1;
}

std::string withDefaultExtension(const std::string& path, const std::string& extension) {
    const std::size_t separator = path.find_last_of('/');
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const bool hasName = nameStart < path.size();
    const bool hasExtension = path.find('.', nameStart) != std::string::npos;
    if (extension.empty() || !hasName || hasExtension) {
        return path;
    }
    return path + "." + extension;
}

void configureChooser(QFileDialog& dialog, const FileChooserRecord& record, ChooserKind kind) {
    // The toolkit's own dialog everywhere, so that filters behave alike on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
    if (kind == ChooserKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(record.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !record.overwritePrompt);
    }
    if (!record.title.empty()) {
        dialog.setWindowTitle(toQt(record.title));
    }
    const QStringList filters = nameFilters(record);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(
            filters.at(filterPosition(record.filterIndex, static_cast<int>(filters.size()))));
    }
    QDir directory(record.initialDirectory.empty() ? QDir::currentPath() : toQt(record.initialDirectory));
    if (directory.exists()) {
        dialog.setDirectory(directory.absolutePath());
    }
    if (!record.fileName.empty()) {
        dialog.selectFile(toQt(record.fileName));
    }
    // Size, type and date are short: each column as wide as what it shows, the name takes the rest,
    // whatever widths the toolkit kept from an earlier chooser of another program.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
}

QSize initialChooserSize(const QWidget& dialog) {
    // Wide enough for a long file name beside its size, type and date; no larger than the screen.
    const QFontMetrics metrics = dialog.fontMetrics();
    QSize size(metrics.averageCharWidth() * 110, metrics.lineSpacing() * 34);
    if (const QScreen* screen = dialog.screen()) {
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    }
    return size;
}

void storeChosenFilter(const QFileDialog& dialog, FileChooserRecord& record) {
    const qsizetype chosen = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
    if (chosen >= 0) {
        record.filterIndex = static_cast<int>(chosen) + 1;
    }
}

std::optional<ChosenFiles> openResult(const QStringList& selected) {
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    ChosenFiles chosen;
    QString directory = QFileInfo(selected.first()).absolutePath();
    // The root folder is named by its separator alone; joining a name to it adds the separator back.
    if (directory == QLatin1String("/")) {
        directory.clear();
    }
    // As the file layer names files: QFile's encoding of the toolkit's names.
    chosen.directory = QFile::encodeName(QDir::toNativeSeparators(directory)).toStdString();
    for (const QString& path : selected) {
        chosen.names.push_back(QFile::encodeName(QFileInfo(path).fileName()).toStdString());
    }
    return chosen;
}

}  // namespace tolvik::fw::qt
