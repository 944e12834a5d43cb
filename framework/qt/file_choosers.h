#pragma once
// The open and save choosers on QFileDialog, set up from the shared chooser record and read back
// into it. Split from showing them so the set-up can be checked without a user.

#include <QFileDialog>
#include <QStringList>
#include <optional>
#include <string>

#include "framework/services.h"

namespace tolvik::fw::qt {

// "shown text (patterns)" per filter, or the shown text alone when it ends in that pattern list
// already. A pattern of "*.*" matches every file, names without a dot included; ';' separates
// patterns as ' ' does.
QStringList nameFilters(const FileChooserRecord& record);

// The position (from 0) of the filter a 1-based filter index names: 0 and 1 both give the first,
// and so does an index past the last filter.
int filterPosition(int filterIndex, int filterCount);

// `path` with "." and the extension added when its file name has no extension of its own.
std::string withDefaultExtension(const std::string& path, const std::string& extension);

enum class ChooserKind { Open, Save };
void configureChooser(QFileDialog& dialog, const FileChooserRecord& record, ChooserKind kind);
// The size a chooser first opens at: its columns readable, within the screen.
QSize initialChooserSize(const QWidget& dialog);

// What the chooser gives back once accepted: the filter chosen goes into the record.
void storeChosenFilter(const QFileDialog& dialog, FileChooserRecord& record);
std::optional<ChosenFiles> openResult(const QStringList& selected);

}  // namespace tolvik::fw::qt
